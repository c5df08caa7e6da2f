#include "ui/thumbnail_cache.h"

#include <QFile>
#include <QImageReader>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/path_resolver.h"
#include "platform/readable_file.h"
#include "ui/display_text.h"

namespace zelbrin {
namespace {

// The pictures kept, in KiB: the largest accepted picture (4096 x 4096 at
// 4 bytes a pixel, 64 MiB) fits twice.
constexpr qsizetype MaxCostKiB = 128 * 1024;

QString SystemReason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

uint32_t LittleEndianAt(const QByteArray& bytes, int offset, int width) {
  uint32_t value = 0;
  for (int i = width - 1; i >= 0; --i) value = value << 8 | uint8_t(bytes[offset + i]);
  return value;
}

// Qt decodes a bitmap cut short without complaint, leaving the missing rows
// blank; the header tells how long the file must be. Returns the bytes needed
// (0 when the header does not tell) for the file that begins with `header`.
int64_t BitmapLength(const QByteArray& header) {
  if (header.size() < 18 || !header.startsWith("BM")) return 0;
  const int64_t pixelsAt = LittleEndianAt(header, 10, 4);
  const int64_t infoSize = LittleEndianAt(header, 14, 4);
  // However odd the header, the file holds at least all of it; one cut
  // short inside it would be decoded from memory the file never filled.
  const int64_t headerEnd = 14 + infoSize;
  int64_t width = 0, height = 0, bits = 0, compression = 0, imageSize = 0;
  if (infoSize == 12 && header.size() >= 26) {  // the old OS/2 header
    width = LittleEndianAt(header, 18, 2);
    height = LittleEndianAt(header, 20, 2);
    bits = LittleEndianAt(header, 24, 2);
  } else if (infoSize >= 40 && header.size() >= 38) {
    width = int32_t(LittleEndianAt(header, 18, 4));
    height = int32_t(LittleEndianAt(header, 22, 4));
    bits = LittleEndianAt(header, 28, 2);
    compression = LittleEndianAt(header, 30, 4);
    imageSize = LittleEndianAt(header, 34, 4);
  } else {
    return headerEnd;
  }
  // Sizes past the painter's limit are refused on their own; here they would
  // only overflow the arithmetic.
  if (std::abs(width) > 65536 || std::abs(height) > 65536 || bits > 64) return headerEnd;
  constexpr int64_t Uncompressed = 0, RunLength8 = 1, RunLength4 = 2, BitFields = 3, AlphaBitFields = 6;
  if (compression == Uncompressed || compression == BitFields || compression == AlphaBitFields) {
    const int64_t rowBytes = (std::abs(width) * bits + 31) / 32 * 4;
    return std::max(headerEnd, pixelsAt + rowBytes * std::abs(height));
  }
  if (compression == RunLength8 || compression == RunLength4) return std::max(headerEnd, pixelsAt + imageSize);
  return headerEnd;
}

// Whether the header's info block has one of the sizes that Windows and
// OS/2 bitmaps use; the decoder reads other sizes as it may, pixels included
// that the file never held.
bool KnownInfoHeader(const QByteArray& header) {
  if (header.size() < 18) return false;
  switch (LittleEndianAt(header, 14, 4)) {
    case 12: case 16: case 40: case 52: case 56: case 64: case 108: case 124: return true;
    default: return false;
  }
}

}  // namespace

ThumbnailCache::ThumbnailCache() : entries_(MaxCostKiB) {}

const Thumbnail& ThumbnailCache::Get(const std::string& pathText) {
  if (Entry* entry = entries_.object(QByteArray::fromStdString(pathText))) return entry->thumbnail;
  return Load(pathText, ResolvePath(pathText).path).thumbnail;
}

bool ThumbnailCache::Refresh(const std::string& pathText) {
  Entry* entry = entries_.object(QByteArray::fromStdString(pathText));
  if (entry == nullptr) {
    Load(pathText, ResolvePath(pathText).path);
    return true;
  }
  NativePath nativePath = entry->nativePath;
  FileStamp now = StampOf(nativePath);
  // Gone, or now spelt in another case: look the path text up again.
  if (now.error != 0) {
    nativePath = ResolvePath(pathText).path;
    now = StampOf(nativePath);
  }
  if (now == entry->stamp && nativePath == entry->nativePath) return false;
  Load(pathText, std::move(nativePath));
  return true;
}

void ThumbnailCache::Clear() { entries_.clear(); }

ThumbnailCache::Entry& ThumbnailCache::Load(const std::string& pathText, NativePath nativePath) {
  auto entry = std::make_unique<Entry>();
  entry->nativePath = std::move(nativePath);
  Thumbnail& thumbnail = entry->thumbnail;
  ReadableFile file(entry->nativePath);
  // A missing file keeps its error as its stamp, so that it is not loaded
  // again on every tick while it stays missing.
  entry->stamp = file.Stamp();
  if (file.Refused()) {
    thumbnail.Error = QStringLiteral("not a regular file");
  } else if (file.Error() != 0) {
    thumbnail.Error = SystemReason(file.Error());
  } else if (file.Stamp().size > 0) {  // an empty file is an empty picture: nothing to draw, nothing wrong
    Decode(file.Release(), thumbnail);
  }
  if (thumbnail.Broken()) thumbnail.Error = DisplayText(pathText) + QStringLiteral(": ") + thumbnail.Error;
  const qsizetype cost = thumbnail.Image.sizeInBytes() / 1024 + 1;
  Entry& stored = *entry;
  entries_.insert(QByteArray::fromStdString(pathText), entry.release(), cost);
  return stored;
}

void ThumbnailCache::Decode(int fd, Thumbnail& thumbnail) {
  QFile file;
  if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    thumbnail.Error = file.errorString();
    return;
  }
  const QByteArray header = file.peek(38);
  QImageReader reader(&file, "bmp");
  reader.setAutoDetectImageFormat(false);
  if (!KnownInfoHeader(header) || !reader.canRead()) {
    thumbnail.Error = QStringLiteral("not a Windows bitmap");
    return;
  }
  // The header's size, read before any pixel: a huge claim is refused here.
  // A top-down bitmap reports a negative height.
  const int width = std::abs(reader.size().width()), height = std::abs(reader.size().height());
  if (width > MaxSide || height > MaxSide) {
    thumbnail.Error = QStringLiteral("%1 x %2 pixels, more than %3 x %3").arg(width).arg(height).arg(MaxSide);
    return;
  }
  const int64_t needed = BitmapLength(header);
  if (file.size() < needed) {
    thumbnail.Error = QStringLiteral("truncated: %1 of %2 bytes").arg(file.size()).arg(needed);
    return;
  }
  ++decodeCount_;
  QImage image;
  if (!reader.read(&image)) {
    thumbnail.Error = QStringLiteral("cannot be decoded (%1)").arg(reader.errorString());
    return;
  }
  // Converted once here, so that painting copies pixels and converts nothing.
  thumbnail.Image = image.convertToFormat(image.hasAlphaChannel()
                                              ? QImage::Format_ARGB32_Premultiplied
                                              : QImage::Format_RGB32);
}

}  // namespace zelbrin
