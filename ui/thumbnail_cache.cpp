#include "ui/thumbnail_cache.h"

#include <QFile>
#include <QImageReader>
#include <QRect>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>

#include "core/bitmap_header.h"
#include "platform/readable_file.h"
#include "ui/display_text.h"

namespace zelbrin {
namespace {

QString SystemReason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// Why a picture of these sides is refused, or the empty text. A side longer
// than the limit is refused whatever the other: a side of 0 makes no picture.
QString SizeFault(int64_t width, int64_t height) {
  constexpr int64_t kMax = ThumbnailCache::kMaxPixels;
  if (std::max(width, height) <= kMax && width * height <= kMax) return {};
  return QStringLiteral("too large: %1 x %2 pixels, more than %3 in all")
      .arg(width)
      .arg(height)
      .arg(kMax);
}

// Whether `thumbnail` holds all of the part `shown` of its picture.
bool Holds(const Thumbnail& thumbnail, QSize shown) {
  if (thumbnail.image.isNull()) return true;  // nothing to draw, nothing more to load
  const QSize needed = thumbnail.whole.boundedTo(shown);
  return thumbnail.image.width() >= needed.width() && thumbnail.image.height() >= needed.height();
}

}  // namespace

ThumbnailCache::Entry* ThumbnailCache::Find(Entries& entries, const std::string& key) {
  const auto found = entries.find(key);
  if (found == entries.end()) return nullptr;
  found->second.pass = pass_;
  return &found->second;
}

const Thumbnail& ThumbnailCache::Get(const std::string& pathText, QSize shown) {
  shown = shown.expandedTo({1, 1});
  Entry* entry = Find(entries_, pathText);
  if (entry == nullptr)
    return Load(entries_, pathText, resolver_.Resolve(pathText).path, pathText, shown).thumbnail;
  if (Holds(entry->thumbnail, shown)) return entry->thumbnail;
  return Load(entries_, pathText, entry->nativePath, pathText, shown).thumbnail;
}

bool ThumbnailCache::Refresh(const std::string& pathText, QSize shown) {
  shown = shown.expandedTo({1, 1});
  Entry* entry = Find(entries_, pathText);
  if (entry == nullptr) {
    Load(entries_, pathText, resolver_.Resolve(pathText).path, pathText, shown);
    return true;
  }
  FileStamp now = StampOf(entry->nativePath);
  if (now.error == 0) {
    if (now == entry->stamp && Holds(entry->thumbnail, shown)) return false;
    Load(entries_, pathText, NativePath(entry->nativePath), pathText, shown);
    return true;
  }
  // Gone, or now spelt in another case: look the path text up again. The
  // resolver lists a folder again only once it has changed.
  NativePath nativePath = resolver_.Resolve(pathText).path;
  now = StampOf(nativePath);
  if (now == entry->stamp && nativePath == entry->nativePath && Holds(entry->thumbnail, shown)) {
    return false;
  }
  Load(entries_, pathText, std::move(nativePath), pathText, shown);
  return true;
}

const Thumbnail& ThumbnailCache::Get(const NativePath& file, QSize shown) {
  shown = shown.expandedTo({1, 1});
  Entry* entry = Find(nativeEntries_, file.Native());
  if (entry != nullptr && Holds(entry->thumbnail, shown)) return entry->thumbnail;
  return Load(nativeEntries_, file.Native(), file, file.Shown(), shown).thumbnail;
}

bool ThumbnailCache::Refresh(const NativePath& file, QSize shown) {
  shown = shown.expandedTo({1, 1});
  Entry* entry = Find(nativeEntries_, file.Native());
  // A missing file's stamp is its error, equal from tick to tick while it
  // stays missing.
  if (entry != nullptr && StampOf(file) == entry->stamp && Holds(entry->thumbnail, shown)) {
    return false;
  }
  Load(nativeEntries_, file.Native(), file, file.Shown(), shown);
  return true;
}

void ThumbnailCache::StartPass() {
  ++pass_;
  resolver_.NextRound();
}

void ThumbnailCache::EndPass() {
  const auto unseen = [this](const auto& item) { return item.second.pass != pass_; };
  std::erase_if(entries_, unseen);
  std::erase_if(nativeEntries_, unseen);
}

void ThumbnailCache::Clear() {
  entries_.clear();
  nativeEntries_.clear();
  resolver_.Clear();
}

void ThumbnailCache::SetMagentaTransparent(bool transparent) {
  if (transparent == magentaTransparent_) return;
  magentaTransparent_ = transparent;
  Clear();
}

int64_t ThumbnailCache::PictureBytes() const {
  int64_t bytes = 0;
  for (const Entries* entries : {&entries_, &nativeEntries_}) {
    for (const auto& [key, entry] : *entries) bytes += entry.thumbnail.image.sizeInBytes();
  }
  return bytes;
}

ThumbnailCache::Entry& ThumbnailCache::Load(Entries& entries, const std::string& key,
                                            NativePath nativePath, std::string_view pathText,
                                            QSize shown) {
  // Built aside and then put in place: the entry kept until now may be
  // where `nativePath` came from.
  Entry entry;
  entry.nativePath = std::move(nativePath);
  entry.pass = pass_;
  Thumbnail& thumbnail = entry.thumbnail;
  ReadableFile file(entry.nativePath);
  // A missing file keeps its error as its stamp, so that it is not loaded
  // again on every tick while it stays missing.
  entry.stamp = file.Stamp();
  if (file.Refused()) {
    thumbnail.error = QStringLiteral("not a regular file");
  } else if (file.Error() != 0) {
    thumbnail.error = SystemReason(file.Error());
  } else if (file.Stamp().size > 0) {
    // An empty file is an empty picture: nothing to draw, nothing wrong.
    Decode(file.Release(), shown, entry);
  }
  if (thumbnail.Broken())
    thumbnail.error = DisplayText(pathText) + QStringLiteral(": ") + thumbnail.error;
  Entry& stored = entries[key];
  stored = std::move(entry);
  return stored;
}

void ThumbnailCache::Decode(int fd, QSize shown, Entry& entry) {
  Thumbnail& thumbnail = entry.thumbnail;
  QFile file;
  if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    thumbnail.error = file.errorString();
    return;
  }
  const QByteArray peeked = file.peek(kBitmapHeaderBytes);
  const std::string_view header(peeked.constData(), size_t(peeked.size()));
  // Qt reads an info header of any other size as it may, pixels included
  // that the file never held.
  if (!HasKnownInfoHeader(header)) {
    thumbnail.error = QStringLiteral("not a Windows bitmap");
    return;
  }
  // The sides, read by our own rule before any pixel: a huge claim is
  // refused here, with what it claims; Qt calls sides it finds absurd "not
  // a bitmap".
  const BitmapSides sides = BitmapSidesOf(header);
  thumbnail.error = SizeFault(sides.width, sides.height);
  if (thumbnail.Broken()) return;
  QImageReader reader(&file, "bmp");
  reader.setAutoDetectImageFormat(false);
  if (!reader.canRead()) {
    thumbnail.error = QStringLiteral("not a Windows bitmap");
    return;
  }
  // Qt's reading of the sides, which its decoder goes by; a top-down bitmap
  // reports a negative height.
  const int64_t width = std::abs(int64_t{reader.size().width()});
  const int64_t height = std::abs(int64_t{reader.size().height()});
  thumbnail.error = SizeFault(width, height);
  if (thumbnail.Broken()) return;
  // Qt decodes a bitmap cut short without complaint, leaving the missing rows
  // blank; the header tells how long the file must be.
  const int64_t needed = BitmapFileLength(header);
  if (file.size() < needed) {
    thumbnail.error = QStringLiteral("truncated: %1 of %2 bytes").arg(file.size()).arg(needed);
    return;
  }
  ++decodeCount_;
  // Qt's decoder draws into the image it is given when that has the sides
  // and the format the header asks for, and leaves every pixel that a
  // run-length stream skips or never reaches as it was. Filled with palette
  // index 0 beforehand, the same file gives the same picture every time.
  thumbnail.whole = QSize(int(width), int(height));
  thumbnail.bitsPerPixel = BitmapBitsPerPixel(header);
  QImage image(thumbnail.whole, reader.imageFormat());
  if (image.isNull()) {
    thumbnail.error =
        QStringLiteral("cannot be decoded (no memory for %1 x %2 pixels)").arg(width).arg(height);
    return;
  }
  image.fill(0);
  const uchar* const filled = image.constBits();
  if (!reader.read(&image)) {
    thumbnail.error = QStringLiteral("cannot be decoded (%1)").arg(reader.errorString());
    return;
  }
  if (image.constBits() != filled && IsRunLengthEncoded(header)) {
    // The decoder made an image of its own, whose unreached pixels are
    // whatever the allocator gave.
    thumbnail.error = QStringLiteral("cannot be decoded (pixels left unset)");
    return;
  }
  // Only the part that can show is kept, converted once here, so that
  // painting copies pixels and converts nothing.
  const QSize kept = thumbnail.whole.boundedTo(shown);
  const QImage part = kept == image.size() ? image : image.copy(QRect(QPoint(0, 0), kept));
  image = QImage();
  if (!magentaTransparent_) {
    thumbnail.image = part.convertToFormat(
        part.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    return;
  }
  QImage keyed = part.convertToFormat(QImage::Format_ARGB32);
  constexpr QRgb kMagenta = 0xFF00FF;
  for (int y = 0; y < keyed.height(); ++y) {
    auto* const line = reinterpret_cast<QRgb*>(keyed.scanLine(y));
    for (int x = 0; x < keyed.width(); ++x) {
      if ((line[x] & 0xFFFFFF) == kMagenta) line[x] = 0;
    }
  }
  thumbnail.image = keyed.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

}  // namespace zelbrin
