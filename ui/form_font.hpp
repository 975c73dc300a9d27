// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFont>

namespace morvanta {

// The font of every window. The forms place their widgets at fixed pixel
// positions and size the entries in average characters, so the font decides
// whether a form fits its window: see form_font.cpp.
QFont formFont();

// Makes formFont() the application font. Call right after creating the
// QApplication, before any window exists.
void useFormFont();

}  // namespace morvanta
