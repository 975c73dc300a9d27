// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>

namespace morvanta {

// The 20 x 17 PNG of "f(x)" as base64 text (icon_png.cpp, written by
// resources/make_icon.cpp).
extern const char kIconPngBase64[];

// The main window's icon, decoded from kIconPngBase64.
QIcon morvantaIcon();

}  // namespace morvanta
