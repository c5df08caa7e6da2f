#include "ui/search_watcher.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <string_view>
#include <unordered_set>

#include "core/search_pipeline.h"
#include "platform/path_resolver.h"

namespace zelbrin {

SearchWatcher::SearchWatcher(QObject* parent) : QObject(parent) {
  quiet_.setSingleShot(true);
  quiet_.setInterval(kQuietMilliseconds);
  connect(&quiet_, &QTimer::timeout, this, &SearchWatcher::Changed);
  connect(&watcher_, &QFileSystemWatcher::fileChanged, this, &SearchWatcher::Noticed);
  connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, &SearchWatcher::Noticed);
}

void SearchWatcher::Stop() {
  quiet_.stop();
  if (!watcher_.files().isEmpty()) watcher_.removePaths(watcher_.files());
  if (!watcher_.directories().isEmpty()) watcher_.removePaths(watcher_.directories());
  table_.clear();
  tableFolder_.clear();
  bitmapFolders_.clear();
}

void SearchWatcher::Watch(const SearchPlan& plan, const SpriteSearch& search) {
  Stop();
  if (plan.table.empty()) return;
  table_ = QFile::decodeName(plan.table.CStr());
  tableFile_ = plan.table;
  tableStamp_ = StampOf(tableFile_);
  // An editor that saves by writing a new file and renaming it over the
  // table leaves a watch on the old one: its folder tells of the new one.
  tableFolder_ = QFileInfo(table_).absolutePath();
  QStringList folders;
  if (plan.itemsFolder) {
    folders << QFile::decodeName(plan.itemsFolder->CStr());
    // The folders below the items folder that missing sprites name: where
    // a bitmap that appears would make a row found.
    std::unordered_set<std::string_view> named;
    for (size_t i = 0; i < search.size() && int(named.size()) < kMostFolders; ++i) {
      if (search.Found(i)) continue;
      const std::string_view name = search.SpriteNameText(i);
      const size_t slash = name.find_last_of("\\/");
      if (slash == std::string_view::npos || !named.insert(name.substr(0, slash)).second) continue;
      const ResolvedPath folder =
          ResolvePath(plan.itemsFolderText + "\\" + std::string(name.substr(0, slash)));
      if (folder.IsDirectory()) folders << QFile::decodeName(folder.path.CStr());
    }
  }
  for (const QString& folder : folders) bitmapFolders_.insert(folder);
  QStringList paths = QStringList{table_, tableFolder_} + folders;
  paths.removeDuplicates();
  watcher_.addPaths(paths);
}

void SearchWatcher::Noticed(const QString& path) {
  const FileStamp stamp = StampOf(tableFile_);
  const bool tableChanged = !(stamp == tableStamp_);
  tableStamp_ = stamp;
  if (path == tableFolder_ && !bitmapFolders_.contains(path) && !tableChanged) return;
  // A table replaced by a rename is a new file: watch it again.
  if (!watcher_.files().contains(table_) && QFileInfo::exists(table_)) watcher_.addPath(table_);
  quiet_.start();
}

}  // namespace zelbrin
