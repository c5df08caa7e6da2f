#pragma once

#include <QCache>
#include <QImage>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/native_path.h"
#include "platform/readable_file.h"

namespace zelbrin {

/// What the painter has of one bitmap file: its picture, or why there is none.
struct Thumbnail {
  QImage image;   ///< null for an empty file and for one that does not load
  QString error;  ///< the reason a file does not load; empty when it loads

  bool Broken() const { return !error.isEmpty(); }
};

/// Loads sprite bitmaps and keeps them, keyed by their path text, for the
/// rows on screen. A failed load is kept as a Thumbnail with its error, never
/// thrown or shown. Not a widget: the grid owns one.
class ThumbnailCache {
 public:
  /// The largest width and height accepted; a file claiming more is refused
  /// before any pixel is decoded.
  static constexpr int kMaxSide = 4096;

  ThumbnailCache();

  /// The thumbnail of the bitmap at `pathText`, resolved and loaded on first
  /// use. Valid until the next call that loads.
  const Thumbnail& Get(const std::string& pathText);

  /// Compares the file at `pathText` (size, modification time, identity)
  /// with what its thumbnail was loaded from and reloads it when it differs
  /// or was never loaded. Returns true when it loaded.
  bool Refresh(const std::string& pathText);

  /// Forgets every thumbnail.
  void Clear();

  /// How many images have been decoded since the cache was made.
  size_t DecodeCount() const { return decodeCount_; }

 private:
  struct Entry {
    Thumbnail thumbnail;
    FileStamp stamp;
    NativePath nativePath;
  };

  Entry& Load(const std::string& pathText, NativePath nativePath);
  // Decodes the bitmap open at `fd` into `thumbnail`.
  void Decode(int fd, Thumbnail& thumbnail);

  QCache<QByteArray, Entry> entries_;
  size_t decodeCount_ = 0;
};

}  // namespace zelbrin
