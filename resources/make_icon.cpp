// SPDX-License-Identifier: GPL-3.0-or-later
// Draws the program icon, "f(x)" in dark green with soft edges on a
// transparent background, and writes:
//   resources/morvanta.png      20 x 17, the window icon
//   resources/morvanta-22.png   the same pixels centred on 22 x 22 (icon theme size)
//   resources/morvanta-48.png   drawn again at 48 x 48 for menus and launchers
//   ui/icon_png.cpp             the window icon as base64 text, compiled into the program
// Usage: morvanta-make-icon <source dir>

#include <QBuffer>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QTransform>
#include <algorithm>
#include <cstdio>

namespace {

const QRgb kInk = qRgb(0x00, 0x33, 0x00);

// The glyph outlines of "f(x)", scaled so that their ink fills the area with
// half a pixel to spare (italic overhangs would be cut off by text layout).
// Antialiased paths need a premultiplied target; plain ARGB32 darkens the
// blended edge pixels. Afterwards every pixel gets the ink colour and only the
// coverage is kept as alpha. At 20 pixels the stems are thinner than a pixel
// and the rasteriser's coverage stays below 255 even in their middle, so the
// coverage is raised by a third: the cores become opaque, the edges stay soft.
QImage draw(QSize canvas, QRectF area) {
  QFont font("DejaVu Serif");
  font.setItalic(true);
  font.setPixelSize(100);
  QPainterPath path;
  path.addText(0, 0, font, "f(x)");
  const QRectF ink = path.boundingRect();
  const QRectF room = area.adjusted(0.5, 0.5, -0.5, -0.5);
  const qreal scale = std::min(room.width() / ink.width(), room.height() / ink.height());
  QTransform t;
  t.translate(room.center().x(), room.center().y());
  t.scale(scale, scale);
  t.translate(-ink.center().x(), -ink.center().y());

  QImage img(canvas, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  {
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(t.map(path), QColor(kInk));
  }
  img = img.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < img.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < img.width(); ++x) {
      const int alpha = std::min(255, qAlpha(line[x]) * 4 / 3);
      line[x] = qRgba(qRed(kInk), qGreen(kInk), qBlue(kInk), alpha);
    }
  }
  return img;
}

QByteArray png(const QImage& img) {
  QByteArray bytes;
  QBuffer buf(&bytes);
  buf.open(QIODevice::WriteOnly);
  img.save(&buf, "PNG");
  return bytes;
}

bool writeFile(const QString& path, const QByteArray& data) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size()) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <source dir>\n", argv[0]);
    return 2;
  }
  const QString root = QString::fromLocal8Bit(argv[1]);

  const QImage icon = draw({20, 17}, QRectF(0, 0, 20, 17));
  QImage icon22(22, 22, QImage::Format_ARGB32);
  icon22.fill(Qt::transparent);
  {
    QPainter p(&icon22);
    p.drawImage(1, 2, icon);
  }
  const QImage icon48 = draw({48, 48}, QRectF(0, 4, 48, 41));

  const QByteArray iconPng = png(icon);
  QByteArray source =
      "// SPDX-License-Identifier: GPL-3.0-or-later\n"
      "// Written by morvanta-make-icon (resources/make_icon.cpp): the 20 x 17 window icon as PNG data.\n"
      "#include \"ui/icon.hpp\"\n\n"
      "namespace morvanta {\n\n"
      "const char kIconPngBase64[] =\n";
  const QByteArray base64 = iconPng.toBase64();
  for (qsizetype i = 0; i < base64.size(); i += 72) {
    source += "    \"" + base64.mid(i, 72) + "\"";
    source += i + 72 < base64.size() ? "\n" : ";\n";
  }
  source += "\n}  // namespace morvanta\n";

  const bool ok = writeFile(root + "/resources/morvanta.png", iconPng) &&
                  writeFile(root + "/resources/morvanta-22.png", png(icon22)) &&
                  writeFile(root + "/resources/morvanta-48.png", png(icon48)) &&
                  writeFile(root + "/ui/icon_png.cpp", source);
  return ok ? 0 : 1;
}
