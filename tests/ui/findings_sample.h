#pragma once

#include <QBuffer>
#include <QColor>
#include <QImage>

#include "tests/ui/test_files.h"

namespace zelbrin {

/// A Windows bitmap of `size` x `size` pixels, all `colour`, as Qt writes it
/// (24 bits a pixel).
inline QByteArray SolidBitmap(int size, QColor colour) {
  QImage image(size, size, QImage::Format_RGB32);
  image.fill(colour);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "BMP");
  return bytes;
}

/// An items folder and a table in `folder` with every kind of finding:
///   row  Id  sprite    line  status
///   0    1   alpha     2     found
///   1    2   Potion    3     case mismatch: POTION.bmp, beside potion.bmp
///   2    3   sub\gem   4     case mismatch: Sub/Gem.bmp
///   3    4   shield    5     missing, beside shield.png
///   4    1   sword     6     found, the Id of line 2 again
///   5    1   swrod     7     missing, one swap from sword.bmp, the Id again
/// and the orphan bitmaps Sub/Old.BMP and potion.bmp. Every bitmap is 8 x 8
/// pixels of its own colour. Returns false when a file cannot be written.
inline bool WriteFindingsSample(const QString& folder) {
  const struct {
    const char* file;
    QColor colour;
  } bitmaps[] = {{"item/alpha.bmp", Qt::red},       {"item/POTION.bmp", Qt::green},
                 {"item/potion.bmp", Qt::blue},     {"item/Sub/Gem.bmp", Qt::yellow},
                 {"item/Sub/Old.BMP", Qt::magenta}, {"item/sword.bmp", Qt::cyan}};
  for (const auto& bitmap : bitmaps) {
    if (!WriteBytes(folder + "/" + bitmap.file, SolidBitmap(8, bitmap.colour))) return false;
  }
  return WriteBytes(folder + "/item/shield.png", "x") &&
         WriteBytes(folder + "/table.txt",
                    "// items\n1#alpha#\n2#Potion#\n3#sub\\gem#\n4#shield#\n1#sword#\n1#swrod#\n");
}

}  // namespace zelbrin
