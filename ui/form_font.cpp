// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/form_font.hpp"

#include <QApplication>
#include <QFontMetrics>

namespace morvanta {

namespace {

// The widest entry: the 75-character formula field of the tool windows, which
// starts at x = 5 in a 500-pixel window. At 6 pixels per average character it
// ends at 455 and the 36-character fields on the right of the main window at
// 466; at 7 they would be cut off.
constexpr int kWidestEntryChars = 75;
constexpr int kWidestEntryRoom = 500 - 5;

// Largest pixel size tried. At 11 px the Japanese labels of eight full-width
// characters ("変数および定数：") are 88 px wide and end at x = 93, before their
// entries at x = 100; at 12 px they would run into them.
constexpr int kPixelSize = 11;
constexpr int kSmallestPixelSize = 8;

}  // namespace

QFont formFont() {
  // Latin text in DejaVu Sans, Japanese in IPAexGothic. Both are named rather
  // than left to the locale: under a Japanese locale the default "Sans Serif"
  // resolves to a CJK font twice as wide, which would push the right-hand
  // fields out of the window; a Latin-only font alone leaves empty boxes for
  // the labels and menus. The layout is in pixels, so the size is too.
  QFont font;
  font.setFamilies({"DejaVu Sans", "IPAexGothic"});
  font.setStyleHint(QFont::SansSerif);
  for (int px = kPixelSize; px >= kSmallestPixelSize; --px) {
    font.setPixelSize(px);
    // Other fonts may stand in where these two are missing; shrink until the
    // widest field fits.
    if (QFontMetrics(font).averageCharWidth() * kWidestEntryChars <= kWidestEntryRoom) break;
  }
  return font;
}

void useFormFont() { QApplication::setFont(formFont()); }

}  // namespace morvanta
