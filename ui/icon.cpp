// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/icon.hpp"

#include <QByteArray>
#include <QPixmap>

namespace morvanta {

// Decodes the embedded base64 text to PNG bytes in memory, reading no image file.
QIcon morvantaIcon() {
  QPixmap pixmap;
  pixmap.loadFromData(QByteArray::fromBase64(kIconPngBase64), "PNG");
  return QIcon(pixmap);
}

}  // namespace morvanta
