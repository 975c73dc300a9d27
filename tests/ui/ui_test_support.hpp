// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the window tests share: a main() that sets the application up the way
// the program does, the ways a button can be poked at, and report helpers.

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRect>
#include <QTest>
#include <QWindow>
#include <clocale>
#include <string>

#include "ui/form_font.hpp"

namespace morvanta::test {

// Ways of trying to set off a button.
enum class Poke {
  LeftPress,
  LeftPressReleasedElsewhere,
  DoubleClick,
  RightPress,
  Space,
  Return,
  KeypadEnter
};

// Pokes `button` inside `window`. Mouse input goes through the window's
// platform window, so the press grabs the mouse as a real one does and a
// release outside the button really happens elsewhere.
inline void poke(QWidget* window, QPushButton* button, Poke how) {
  QWindow* handle = window->windowHandle();
  const QPoint centre = button->mapTo(window, button->rect().center());
  const QPoint outside = button->mapTo(window, QPoint(-40, -40));
  switch (how) {
    case Poke::LeftPress:
      QTest::mousePress(handle, Qt::LeftButton, {}, centre);
      QTest::mouseRelease(handle, Qt::LeftButton, {}, centre);
      break;
    case Poke::LeftPressReleasedElsewhere:
      QTest::mousePress(handle, Qt::LeftButton, {}, centre);
      QTest::mouseMove(handle, outside);
      QTest::mouseRelease(handle, Qt::LeftButton, {}, outside);
      break;
    case Poke::DoubleClick:
      QTest::mouseDClick(handle, Qt::LeftButton, {}, centre);
      break;
    case Poke::RightPress:
      QTest::mousePress(handle, Qt::RightButton, {}, centre);
      QTest::mouseRelease(handle, Qt::RightButton, {}, centre);
      break;
    case Poke::Space:
      button->setFocus();
      QTest::keyClick(button, Qt::Key_Space);
      break;
    case Poke::Return:
      button->setFocus();
      QTest::keyClick(button, Qt::Key_Return);
      break;
    case Poke::KeypadEnter:
      button->setFocus();
      QTest::keyClick(button, Qt::Key_Enter, Qt::KeypadModifier);
      break;
  }
  QCoreApplication::processEvents();
}

// How often `needle` occurs in `text`.
inline int occurrences(const std::string& text, const std::string& needle) {
  int n = 0;
  for (auto at = text.find(needle); at != std::string::npos; at = text.find(needle, at + needle.size())) ++n;
  return n;
}

inline void setField(QWidget* window, const char* name, const char* text) {
  auto* entry = window->findChild<QLineEdit*>(name);
  QVERIFY2(entry, name);
  entry->setText(QString::fromUtf8(text));
}

}  // namespace morvanta::test

Q_DECLARE_METATYPE(morvanta::test::Poke)

// Like QTEST_MAIN, but with the program's font and numeric locale, and on the
// offscreen platform unless another one is asked for.
#define MORVANTA_UI_TEST_MAIN(TestClass)                                                         \
  int main(int argc, char** argv) {                                                              \
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen"); \
    QApplication app(argc, argv);                                                                \
    std::setlocale(LC_NUMERIC, "C");                                                             \
    morvanta::useFormFont();                                                                     \
    TestClass test;                                                                              \
    return QTest::qExec(&test, argc, argv);                                                      \
  }
