// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/form_layout.hpp"

#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <algorithm>

#include "ui/press_button.hpp"

namespace morvanta {

namespace {

// The height of a single-line entry in the parent's font.
int entryHeight(QWidget* parent) {
  // Never shown and has no parent; it exists only to be measured, and takes the font explicitly
  // because it inherits none.
  QLineEdit probe;
  probe.setFont(parent->font());
  return probe.sizeHint().height();
}

}  // namespace

QLabel* placeLabel(QWidget* parent, const char* name, const QString& text, int x, int y) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  // The larger height wins: with a 14-pixel label and a 20-pixel entry, the label gets 20 and its
  // centred text lines up with the entry's.
  label->setGeometry(x, y, label->sizeHint().width(),
                     std::max(label->sizeHint().height(), entryHeight(parent)));
  return label;
}

QLineEdit* placeEntry(QWidget* parent, const char* name, const std::string& text, int x, int y, int chars) {
  auto* entry = new QLineEdit(parent);
  entry->setObjectName(name);
  entry->setText(QString::fromStdString(text));
  entry->setCursorPosition(0);  // show the start of a text longer than the field
  // At 6 pixels per average character, 36 characters give 216 pixels, so an entry at x = 250 ends
  // at 466.
  entry->setGeometry(x, y, parent->fontMetrics().averageCharWidth() * chars, entry->sizeHint().height());
  return entry;
}

PressButton* placeButton(QWidget* parent, const char* name, const QString& caption, int x, int y, int chars,
                         int lines) {
  auto* button = new PressButton(caption, parent);
  button->setObjectName(name);
  const QFontMetrics fm = parent->fontMetrics();
  // Measured in the parent's font, like the entries; 15 characters at 6 pixels make a button 90
  // pixels wide.
  button->setGeometry(x, y, fm.averageCharWidth() * chars, fm.lineSpacing() * lines);
  return button;
}

}  // namespace morvanta
