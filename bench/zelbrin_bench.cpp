// In-process timings of the item table reader and the sprite lookup on a
// generated workload, so that they run without Python or the command line.

#include <benchmark/benchmark.h>
#include <cstdlib>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/findings.h"
#include "core/item_table.h"
#include "core/row_index.h"
#include "core/sprite_lookup.h"
#include "platform/path_resolver.h"

namespace {

namespace fs = std::filesystem;
using zelbrin::ItemTable;
using zelbrin::PathResolver;

constexpr int kEntries = 100'000;
constexpr int kBitmaps = 10'000;

/// An item table of kEntries entries and an items folder of kBitmaps files in
/// a fresh temporary folder, made on first use and removed at exit. About 70%
/// of the entries find their file, 2% of them only ignoring ASCII case.
class Workload {
 public:
  static const Workload& Get() {
    static const Workload workload;
    return workload;
  }

  ~Workload() {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  Workload(const Workload&) = delete;
  Workload& operator=(const Workload&) = delete;

  const std::string& TablePath() const { return tablePath_; }
  const std::string& ItemsFolder() const { return itemsFolder_; }
  const ItemTable& Table() const { return table_; }
  int64_t FoundCount() const { return foundCount_; }
  int64_t TableBytes() const { return tableBytes_; }

 private:
  Workload() {
    std::string pattern = (fs::temp_directory_path() / "zelbrin-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
      throw fs::filesystem_error("cannot make a temporary folder", pattern,
                                 std::error_code(errno, std::generic_category()));
    }
    root_ = pattern;
    itemsFolder_ = (root_ / "items").string();
    tablePath_ = (root_ / "table.txt").string();
    fs::create_directory(itemsFolder_);

    std::mt19937 random(1);
    // Names drawn from 64 bytes; a file name holds no '~', a missing one
    // starts with it, so the two never meet in any case.
    auto draw = [&random](std::string prefix) {
      static constexpr char kBytes[] =
          "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-";
      size_t length = 4 + random() % 27;
      while (prefix.size() < length) prefix += kBytes[random() % 64];
      return prefix;
    };
    std::vector<std::string> files;
    std::unordered_set<std::string> folded;
    while (files.size() < static_cast<size_t>(kBitmaps)) {
      std::string name = draw("");
      std::string lower = name;
      for (char& c : lower) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
      if (!folded.insert(lower).second) continue;
      std::ofstream(itemsFolder_ + "/" + name + ".bmp", std::ios::binary) << "BM";
      files.push_back(std::move(name));
    }

    std::ofstream table(tablePath_, std::ios::binary);
    table << "// generated item table\r\n";
    for (int i = 0; i < kEntries; ++i) {
      if (i % 50 == 49) table << "// items " << i << " and on\r\n";
      uint32_t roll = random() % 1000;
      std::string name;
      if (roll < 686) {
        name = files[random() % files.size()];
      } else if (roll < 700) {
        name = files[random() % files.size()];
        for (char& c : name) {
          if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) c ^= 0x20;
        }
      } else {
        name = draw("~");
      }
      foundCount_ += roll < 700;
      table << 1000 + i << '#' << name << "#\r\n";
    }
    table.close();
    tableBytes_ = static_cast<int64_t>(fs::file_size(tablePath_));
    zelbrin::ReadItemTable(zelbrin::NativePath(tablePath_), table_);
  }

  fs::path root_;
  std::string itemsFolder_;
  std::string tablePath_;
  ItemTable table_;
  int64_t foundCount_ = 0;
  int64_t tableBytes_ = 0;
};

void TableRead(benchmark::State& state) {
  const Workload& workload = Workload::Get();
  for (auto _ : state) {
    ItemTable table;
    zelbrin::ReadItemTable(zelbrin::NativePath(workload.TablePath()), table);
    benchmark::DoNotOptimize(table.EntryCount);
  }
  state.SetItemsProcessed(state.iterations() * kEntries);
  state.SetBytesProcessed(state.iterations() * workload.TableBytes());
}
BENCHMARK(TableRead)->Unit(benchmark::kMillisecond);

// The whole lookup of one search, from a copy of the table that it takes over
// (the copy is not timed).
void SpriteLookup(benchmark::State& state) {
  const Workload& workload = Workload::Get();
  for (auto _ : state) {
    state.PauseTiming();
    ItemTable table = workload.Table();
    state.ResumeTiming();
    zelbrin::SpriteSearch search = zelbrin::LookUpSprites(std::move(table), workload.ItemsFolder());
    if (static_cast<int64_t>(search.FoundCount()) != workload.FoundCount()) {
      state.SkipWithError(
          "LookUpSprites found a different number of bitmaps than the workload holds");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(SpriteLookup)->Unit(benchmark::kMillisecond);

// The paths of the found bitmaps, as the command line prints them.
void SpritePathTexts(benchmark::State& state) {
  const Workload& workload = Workload::Get();
  zelbrin::SpriteSearch search = zelbrin::LookUpSprites(workload.Table(), workload.ItemsFolder());
  for (auto _ : state) {
    for (size_t i = 0; i < search.size(); ++i) benchmark::DoNotOptimize(search.SpritePath(i));
  }
  state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(SpritePathTexts)->Unit(benchmark::kMillisecond);

// The bitmaps of the folder that no entry uses, after a search.
void OrphanBitmaps(benchmark::State& state) {
  const Workload& workload = Workload::Get();
  zelbrin::SpriteSearch search = zelbrin::LookUpSprites(workload.Table(), workload.ItemsFolder());
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        zelbrin::FindOrphanBitmaps(search, zelbrin::NativePath(workload.ItemsFolder())));
  }
  state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(OrphanBitmaps)->Unit(benchmark::kMillisecond);

// The hints of every missing entry: the indexes of the folder, then the
// questions of all missing entries at once, as a search asks them.
void MissingEntryHints(benchmark::State& state) {
  const Workload& workload = Workload::Get();
  zelbrin::SpriteSearch search = zelbrin::LookUpSprites(workload.Table(), workload.ItemsFolder());
  const zelbrin::FolderTree tree{zelbrin::NativePath(workload.ItemsFolder())};
  std::vector<size_t> missing;
  for (size_t i = 0; i < search.size(); ++i) {
    if (!search.Found(i)) missing.push_back(i);
  }
  for (auto _ : state) {
    const zelbrin::MissingHints hints(tree, search);
    benchmark::DoNotOptimize(hints.For(missing.size(), [&](size_t k, std::string& file) {
      zelbrin::AssignSpriteFileName(file, search.Table().SpriteNameList[missing[k]]);
    }));
  }
  state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(MissingEntryHints)->Unit(benchmark::kMillisecond);

// The two ways of testing existence, for the first `entries` entries against
// the whole folder: a stat() per name, or one listing and a probe per name.
// A fresh resolver per iteration, as each search makes one.
void ExistenceStrategies(benchmark::State& state) {
  const Workload& workload = Workload::Get();
  auto strategy = static_cast<PathResolver::Strategy>(state.range(0));
  size_t entries = static_cast<size_t>(state.range(1));
  std::vector<std::string> spriteFiles;
  for (size_t i = 0; i < entries; ++i) {
    spriteFiles.push_back(zelbrin::SpriteFileName(workload.Table().SpriteNameList[i]));
  }
  state.SetLabel(strategy == PathResolver::Strategy::kStatFirst ? "StatFirst" : "ListDirectory");
  for (auto _ : state) {
    PathResolver resolver(strategy);
    PathResolver::Directory* folder =
        resolver.DirectoryAt(resolver.Resolve(workload.ItemsFolder()).path);
    size_t found = 0;
    for (const std::string& file : spriteFiles) found += resolver.IsFile(folder, file);
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(entries));
}
BENCHMARK(ExistenceStrategies)
    ->ArgNames({"strategy", "entries"})
    ->ArgsProduct({{static_cast<int64_t>(PathResolver::Strategy::kStatFirst),
                    static_cast<int64_t>(PathResolver::Strategy::kListDirectory)},
                   {1'000, 10'000, kEntries}})
    ->Unit(benchmark::kMillisecond);

// A search of 1,000,000 entries made in memory, as the GUI's benchmarks
// search them: Ids 1000 and on, sprites "sprite0" to "sprite142856" in turn,
// the first 100,000 of them found.
const zelbrin::SpriteSearch& MillionEntrySearch() {
  static const zelbrin::SpriteSearch search = [] {
    constexpr size_t kRows = 1'000'000;
    constexpr size_t kNames = 142'857;
    ItemTable table;
    std::vector<bool> found(kRows);
    for (size_t i = 0; i < kRows; ++i) {
      table.IdList.push_back(std::to_string(1000 + i));
      table.SpriteNameList.push_back("sprite" + std::to_string(i % kNames));
      table.LineList.push_back(uint32_t(i + 1));
      found[i] = i % kNames < 100'000;
    }
    table.EntryCount = int32_t(kRows);
    return zelbrin::SpriteSearch(std::move(table), "items", std::move(found));
  }();
  return search;
}

// Changes of a row index over MillionEntrySearch that alternate.
void AlternatingChanges(benchmark::State& state,
                        const std::function<void(zelbrin::RowIndex&, size_t)>& change) {
  const zelbrin::Findings findings;
  zelbrin::RowIndex index;
  index.Reset(MillionEntrySearch(), findings);
  size_t k = 0;
  for (auto _ : state) change(index, k++);
  state.counters["rows_kept"] = double(index.size());
}

// A find text that does not narrow the one before, so every row is asked.
void RowIndexFind(benchmark::State& state) {
  AlternatingChanges(state, [](zelbrin::RowIndex& index, size_t k) {
    index.SetFind(k % 2 == 0 ? "e9" : "te8");
  });
}
BENCHMARK(RowIndexFind)->Unit(benchmark::kMillisecond);

void RowIndexFilter(benchmark::State& state) {
  AlternatingChanges(state, [](zelbrin::RowIndex& index, size_t k) {
    index.SetFilter(k % 2 == 0 ? zelbrin::RowFilter::kMissing : zelbrin::RowFilter::kFound);
  });
}
BENCHMARK(RowIndexFilter)->Unit(benchmark::kMillisecond);

// A sort by one column (0 number, 1 Id, 2 sprite, 3 status), descending
// when the second argument is 1.
void RowIndexSort(benchmark::State& state) {
  const zelbrin::Findings findings;
  zelbrin::RowIndex index;
  index.Reset(MillionEntrySearch(), findings);
  const auto order = static_cast<zelbrin::RowOrder>(state.range(0));
  for (auto _ : state) index.SetOrder(order, state.range(1) != 0);
}
BENCHMARK(RowIndexSort)
    ->ArgNames({"column", "descending"})
    ->ArgsProduct({{0, 1, 2, 3}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
