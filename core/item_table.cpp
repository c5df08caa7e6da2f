#include "core/item_table.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/byte_scan.h"
#include "platform/line_reader.h"

namespace zelbrin {

bool ParseItemLine(std::string_view line, ItemEntry& entry) {
  // A NUL ends the line's text. One scan finds it or the first '#', which
  // ends the Id, and another the NUL or the '#' that ends the SpriteName.
  const size_t first = byte_scan::FindFirstOf(line, '#', '\0');
  const bool hasName = first < line.size() && line[first] == '#';
  if (!hasName) line = line.substr(0, first);
  if (line.empty() || line.starts_with("//")) return false;
  if (!hasName) {
    entry = {line, {}};
    return true;
  }
  const std::string_view rest = line.substr(first + 1);
  entry = {line.substr(0, first), rest.substr(0, byte_scan::FindFirstOf(rest, '#', '\0'))};
  return true;
}

namespace {

// A few thousand lines of a table as the line reader gave them: their texts
// back to back, and each one's size and number.
struct LineBatch {
  struct Line {
    uint32_t size;
    uint32_t number;
  };
  std::string texts;
  std::vector<Line> lines;
  bool last = false;  // the file ends with this batch

  // Room for `count` lines of about a table line's length, so that the
  // first batches do not grow through copies of themselves.
  void Reserve(size_t count) {
    texts.reserve(count * 32);
    lines.reserve(count);
  }

  void Clear() {
    texts.clear();
    lines.clear();
    last = false;
  }
  void Add(std::string_view line, uint32_t number) {
    texts.append(line);
    lines.push_back({static_cast<uint32_t>(line.size()), number});
  }
};

void AddEntry(ItemTable& table, std::string_view id, std::string_view spriteName, uint32_t line) {
  table.IdList.push_back(id);
  table.SpriteNameList.push_back(spriteName);
  table.LineList.push_back(line);
  ++table.EntryCount;
}

// A count that threads take from, waiting while it is 0, and add to.
class Count {
 public:
  explicit Count(size_t start) : count_(start) {}
  void Take() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return count_ > 0; });
    --count_;
  }
  void Add() {
    {
      const std::lock_guard lock(mutex_);
      ++count_;
    }
    changed_.notify_one();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  size_t count_;
};

// Reads the entries of `reader` into `table` on two threads: one reads the
// lines into batches, this one splits them and fills the table's lists.
// Each does about half of the work.
void ReadInTwoStages(LineReader& reader, ItemTable& table) {
  constexpr size_t kBatches = 4;
  constexpr size_t kBatchLines = 8192;
  std::array<LineBatch, kBatches> batches;
  for (LineBatch& batch : batches) batch.Reserve(kBatchLines);
  Count filled(0), empty(kBatches);
  std::atomic<bool> stop{false};  // this thread gave up: the reader must too
  std::exception_ptr failure;
  std::thread lineReader([&] {
    size_t b = 0;
    uint32_t number = 0;
    std::string_view line;
    try {
      for (bool more = true; more; ++b) {
        empty.Take();
        LineBatch& batch = batches[b % kBatches];
        batch.Clear();
        if (stop) return;
        while (batch.lines.size() < kBatchLines && (more = reader.Next(line))) {
          batch.Add(line, ++number);
        }
        batch.last = !more;
        filled.Add();
      }
    } catch (...) {
      failure = std::current_exception();
      batches[b % kBatches].last = true;
      filled.Add();
    }
  });
  try {
    ItemEntry entry;
    for (size_t b = 0;; ++b) {
      filled.Take();
      LineBatch& batch = batches[b % kBatches];
      std::string_view texts = batch.texts;
      for (const LineBatch::Line& line : batch.lines) {
        if (ParseItemLine(texts.substr(0, line.size), entry)) {
          AddEntry(table, entry.Id, entry.SpriteName, line.number);
        }
        texts.remove_prefix(line.size);
      }
      const bool last = batch.last;
      empty.Add();
      if (last) break;
    }
  } catch (...) {
    stop = true;
    empty.Add();
    lineReader.join();
    throw;
  }
  lineReader.join();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace

void ReadItemTable(const NativePath& path, ItemTable& table) {
  LineReader reader(path, MaxLineChars);
  table.IdList.clear();
  table.SpriteNameList.clear();
  table.LineList.clear();
  table.EntryCount = 0;
  // No entry is longer than its line, so the file's size bounds the bytes of
  // both lists, and few tables have lines under 8 bytes. Reserved pages
  // that stay untouched cost no memory, while growing a list on the way
  // copies it and clears twice the pages.
  const size_t bytes = reader.FileSize();
  const size_t entries = bytes / 8 + 16;
  table.IdList.reserve(entries, bytes);
  table.SpriteNameList.reserve(entries, bytes);
  table.LineList.reserve(entries);
  // A big table is read in two stages at once (see ReadInTwoStages).
  if (bytes >= kTwoStagesFrom) {
    ReadInTwoStages(reader, table);
    return;
  }
  std::string_view line;
  ItemEntry entry;
  uint32_t lineNumber = 0;
  while (reader.Next(line)) {
    ++lineNumber;
    if (ParseItemLine(line, entry)) AddEntry(table, entry.Id, entry.SpriteName, lineNumber);
  }
}

}  // namespace zelbrin
