#pragma once

#include <sys/inotify.h>
#include <unistd.h>

#include <climits>
#include <cstddef>
#include <string>

namespace zelbrin::test_support {

/// Counts how often one folder is opened, as listing it does, from the
/// system's file events (inotify): what the code under test does, not what
/// it says it does. Opens and closes are watched both, so that two listings
/// in a row are not merged into one event.
class FolderListings {
 public:
  explicit FolderListings(const std::string& folder)
      : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)),
        watch_(inotify_add_watch(fd_, folder.c_str(), IN_OPEN | IN_CLOSE_NOWRITE | IN_ONLYDIR)) {}
  ~FolderListings() { ::close(fd_); }
  FolderListings(const FolderListings&) = delete;
  FolderListings& operator=(const FolderListings&) = delete;

  /// Whether the folder is watched.
  bool Watching() const { return fd_ >= 0 && watch_ >= 0; }

  /// How many times the folder was opened since the last call.
  int Take() {
    int opens = 0;
    alignas(inotify_event) char buffer[64 * (sizeof(inotify_event) + NAME_MAX + 1)];
    for (ssize_t got = 0; (got = ::read(fd_, buffer, sizeof buffer)) > 0;) {
      for (ssize_t at = 0; at < got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        // The folder itself: an event without a name. Entries inside it
        // being opened carry theirs.
        if ((event->mask & IN_OPEN) != 0 && event->len == 0) ++opens;
        at += ssize_t(sizeof(inotify_event) + event->len);
      }
    }
    return opens;
  }

 private:
  int fd_;
  int watch_;
};

}  // namespace zelbrin::test_support
