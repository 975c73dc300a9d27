// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPushButton>

namespace morvanta {

// A push button whose one action is the press of the primary mouse button.
// QPushButton's own signals also fire on Space (pressed, clicked) or only on
// release inside the button (clicked), so the forms use primaryPressed
// instead: a press that is released elsewhere still counts, the right button
// and the keyboard do nothing.
class PressButton : public QPushButton {
  Q_OBJECT

 public:
  using QPushButton::QPushButton;

 signals:
  void primaryPressed();

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    QPushButton::mousePressEvent(event);  // keeps the sunken look while held
    if (event->button() != Qt::LeftButton) return;
    emit primaryPressed();
    // The calculation that the press started took all input while it ran,
    // the release too: if the button was let go meanwhile, end the press
    // here as a release outside the button would.
    if (isDown() && !(QGuiApplication::mouseButtons() & Qt::LeftButton)) {
      QMouseEvent release(QEvent::MouseButtonRelease, QPointF(-1, -1), QPointF(-1, -1), Qt::LeftButton,
                          Qt::NoButton, Qt::NoModifier);
      QPushButton::mouseReleaseEvent(&release);
    }
  }
};

}  // namespace morvanta
