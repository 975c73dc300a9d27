// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <string>

class QLabel;
class QLineEdit;
class QWidget;

namespace morvanta {

class PressButton;

// Widgets of a fixed form, placed at absolute positions in the parent's
// coordinates. Entries are as wide as `chars` average characters of the
// parent's font; buttons `chars` wide and `lines` text lines high. Each widget
// gets `name` as its object name. Nothing moves or stretches with the window.

// A label as high as an entry, its text centred vertically, so that it lines
// up with an entry placed at the same y.
QLabel* placeLabel(QWidget* parent, const char* name, const QString& text, int x, int y);

// An entry holding `text`, set right after it is created.
QLineEdit* placeEntry(QWidget* parent, const char* name, const std::string& text, int x, int y, int chars);

PressButton* placeButton(QWidget* parent, const char* name, const QString& caption, int x, int y, int chars,
                         int lines);

}  // namespace morvanta
