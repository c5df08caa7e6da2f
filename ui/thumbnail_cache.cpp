#include "ui/thumbnail_cache.h"

#include <QFile>
#include <QImageReader>

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

#include "core/bitmap_header.h"
#include "platform/path_resolver.h"
#include "platform/readable_file.h"
#include "ui/display_text.h"

namespace zelbrin {
namespace {

// The pictures kept, in KiB: the largest accepted picture (4096 x 4096 at
// 4 bytes a pixel, 64 MiB) fits twice.
constexpr qsizetype kMaxCostKiB = qsizetype{128} * 1024;

QString SystemReason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

}  // namespace

ThumbnailCache::ThumbnailCache() : entries_(kMaxCostKiB) {}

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
    thumbnail.error = QStringLiteral("not a regular file");
  } else if (file.Error() != 0) {
    thumbnail.error = SystemReason(file.Error());
  } else if (file.Stamp().size >
             0) {  // an empty file is an empty picture: nothing to draw, nothing wrong
    Decode(file.Release(), thumbnail);
  }
  if (thumbnail.Broken())
    thumbnail.error = DisplayText(pathText) + QStringLiteral(": ") + thumbnail.error;
  const qsizetype cost = thumbnail.image.sizeInBytes() / 1024 + 1;
  Entry& stored = *entry;
  entries_.insert(QByteArray::fromStdString(pathText), entry.release(), cost);
  return stored;
}

void ThumbnailCache::Decode(int fd, Thumbnail& thumbnail) {
  QFile file;
  if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    thumbnail.error = file.errorString();
    return;
  }
  const QByteArray peeked = file.peek(kBitmapHeaderBytes);
  const std::string_view header(peeked.constData(), size_t(peeked.size()));
  QImageReader reader(&file, "bmp");
  reader.setAutoDetectImageFormat(false);
  // Qt reads an info header of any other size as it may, pixels included
  // that the file never held.
  if (!HasKnownInfoHeader(header) || !reader.canRead()) {
    thumbnail.error = QStringLiteral("not a Windows bitmap");
    return;
  }
  // The header's size, read before any pixel: a huge claim is refused here.
  // A top-down bitmap reports a negative height.
  const int width = std::abs(reader.size().width()), height = std::abs(reader.size().height());
  if (width > kMaxSide || height > kMaxSide) {
    thumbnail.error =
        QStringLiteral("%1 x %2 pixels, more than %3 x %3").arg(width).arg(height).arg(kMaxSide);
    return;
  }
  // Qt decodes a bitmap cut short without complaint, leaving the missing rows
  // blank; the header tells how long the file must be.
  const int64_t needed = BitmapFileLength(header);
  if (file.size() < needed) {
    thumbnail.error = QStringLiteral("truncated: %1 of %2 bytes").arg(file.size()).arg(needed);
    return;
  }
  ++decodeCount_;
  QImage image;
  if (!reader.read(&image)) {
    thumbnail.error = QStringLiteral("cannot be decoded (%1)").arg(reader.errorString());
    return;
  }
  // Converted once here, so that painting copies pixels and converts nothing.
  thumbnail.image = image.convertToFormat(
      image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
}

}  // namespace zelbrin
