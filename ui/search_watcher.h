#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QSet>
#include <QTimer>

#include "platform/native_path.h"
#include "platform/readable_file.h"

namespace zelbrin {

class SpriteSearch;
struct SearchPlan;

/// Tells when the files a search read have changed on disk: the table file,
/// and the folders where its bitmaps are or would be (the items folder and
/// the folders below it that missing sprites name). Changes are gathered
/// until none has come for a quiet moment, then `Changed` is emitted once.
/// In the table's folder only a change of the table counts: a file saved
/// beside it (an export, say) is none.
class SearchWatcher : public QObject {
  Q_OBJECT

 public:
  /// How long the files must stay unchanged before `Changed`.
  static constexpr int kQuietMilliseconds = 600;
  /// At most this many folders below the items folder are watched.
  static constexpr int kMostFolders = 256;

  explicit SearchWatcher(QObject* parent = nullptr);

  /// Watches what `search`, made by `plan`, read; forgets what was
  /// watched before.
  void Watch(const SearchPlan& plan, const SpriteSearch& search);
  /// Watches nothing.
  void Stop();

 signals:
  void Changed();

 private:
  void Noticed(const QString& path);

  QFileSystemWatcher watcher_;
  QTimer quiet_;
  QString table_;
  NativePath tableFile_;
  FileStamp tableStamp_;
  QString tableFolder_;
  QSet<QString> bitmapFolders_;
};

}  // namespace zelbrin
