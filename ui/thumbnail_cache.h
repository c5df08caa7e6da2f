#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/lasting_resolver.h"
#include "platform/native_path.h"
#include "platform/readable_file.h"

namespace zelbrin {

/// What the painter has of one bitmap file: its picture, or why there is none.
struct Thumbnail {
  QImage image;          ///< null for an empty file and for one that does not load
  QString error;         ///< the reason a file does not load; empty when it loads
  QSize whole;           ///< the picture's size as the file has it, once decoded
  int bitsPerPixel = 0;  ///< as the file's header says, once decoded

  bool Broken() const { return !error.isEmpty(); }
};

/// Loads sprite bitmaps and keeps them, keyed by their path text or by the
/// native path a lookup found them at, for the rows on screen. Of each picture it keeps only the
/// part that can show, its top left corner of the size the caller gives. A failed load is kept as a
/// Thumbnail with its error, never thrown or shown. Not a widget: the grid
/// owns one.
///
/// The grid looks at the rows on screen in passes (a tick, a paint): what a
/// pass did not look at goes at its end, and nothing else ever does, so the
/// rows on screen are always all kept, whatever their pictures' sizes.
class ThumbnailCache {
 public:
  /// The most pixels a picture may have; a file claiming more is refused
  /// before any pixel is decoded.
  static constexpr int64_t kMaxPixels = int64_t{64} * 1024 * 1024;
  /// The part to keep when all of a picture can show.
  static constexpr QSize kWholePicture{INT_MAX, INT_MAX};

  /// The thumbnail of the bitmap at `pathText`, resolved and loaded on first
  /// use, holding at least the part `shown` of its picture (loaded again
  /// when more of it can show than was kept). Valid until the next call
  /// that loads.
  const Thumbnail& Get(const std::string& pathText, QSize shown = kWholePicture);

  /// Compares the file at `pathText` (size, modification time, identity)
  /// with what its thumbnail was loaded from and reloads it when it differs,
  /// was never loaded, or holds less of the picture than `shown`. Returns
  /// true when it loaded.
  bool Refresh(const std::string& pathText, QSize shown = kWholePicture);

  /// Get for a bitmap whose native path is known (found by a lookup that
  /// read the names in a code page): `file` is opened as it stands, never
  /// resolved as a text, and messages name `file.Shown()`.
  const Thumbnail& Get(const NativePath& file, QSize shown = kWholePicture);

  /// Refresh for a known native path: compares the file at `file` with
  /// what its thumbnail was loaded from. A file that is gone is not looked
  /// for elsewhere; it shows as a file that fails to open.
  bool Refresh(const NativePath& file, QSize shown = kWholePicture);

  /// Starts a pass over the rows on screen; the folders of missing files
  /// are looked at again, once each.
  void StartPass();
  /// Ends the pass: every thumbnail that it did not look at goes.
  void EndPass();

  /// Forgets every thumbnail and every folder.
  void Clear();

  /// Whether pixels of pure magenta (255, 0, 255), the colour key of many
  /// sprites, load as transparent; a change forgets every thumbnail.
  void SetMagentaTransparent(bool transparent);
  bool MagentaTransparent() const { return magentaTransparent_; }

  /// How many images have been decoded since the cache was made.
  size_t DecodeCount() const { return decodeCount_; }
  /// How many thumbnails are kept.
  size_t Count() const { return entries_.size() + nativeEntries_.size(); }
  /// The bytes of the pictures kept.
  int64_t PictureBytes() const;
  /// How many times a folder was taken up afresh for the lookup of a path
  /// text (see LastingResolver::FreshStarts).
  size_t FolderFreshStarts() const { return resolver_.FreshStarts(); }

 private:
  struct Entry {
    Thumbnail thumbnail;
    FileStamp stamp;
    NativePath nativePath;
    uint64_t pass = 0;
  };

  // Thumbnails by the key their callers look them up with.
  using Entries = std::unordered_map<std::string, Entry>;

  // The entry kept under `key`, marked as looked at in this pass; null when none.
  Entry* Find(Entries& entries, const std::string& key);
  // Loads the file at `nativePath` into the entry of `key`; a failure's
  // reason names `pathText`.
  Entry& Load(Entries& entries, const std::string& key, NativePath nativePath,
              std::string_view pathText, QSize shown);
  // Decodes the bitmap open at `fd` into `entry`, keeping the part `shown`.
  void Decode(int fd, QSize shown, Entry& entry);

  Entries entries_;        // by path text, resolved through resolver_
  Entries nativeEntries_;  // by the bytes of a native path, opened as it stands
  LastingResolver resolver_;
  uint64_t pass_ = 0;
  size_t decodeCount_ = 0;
  bool magentaTransparent_ = false;
};

}  // namespace zelbrin
