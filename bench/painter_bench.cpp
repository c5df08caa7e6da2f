// Timings of the main window on the offscreen platform: one timer tick (the
// column refit and the picture check of the rows on screen, with the table
// read as bytes and in a code page) and one full repaint of the grid, at 100
// and at 1,000,000 rows; a keystroke in "Find:", a change of "Show:" and a
// sort by each column at 1,000,000 rows, each with its repaint; and
// "SEARCH" to "ready" over 1,000,000 entries beside `zelbrin-check --format
// csv` on the same table and folder. FirstSearch, run on its own, gives the
// peak memory of a window that has searched 1,000,000 entries.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "tests/ui/fake_user_dialogs.h"
#include "ui/sprite_grid.h"
#include "ui/zelbrin_core.h"

namespace zelbrin {
namespace {

constexpr int kBitmaps = 100'000;
// One entry in seven names a sprite beyond the bitmaps: about 70% are found,
// and every row of the first screens is.
constexpr int kNames = kBitmaps * 10 / 7;
// More names than rows on screen, each a large picture.
constexpr int kLargeNames = 100;

/// An items folder of kBitmaps 24 x 24 bitmaps and one table per size,
/// made on first use in a temporary folder that goes at exit.
class Workload {
 public:
  static Workload& Get() {
    static Workload workload;
    return workload;
  }

  QString ItemsFolder() const { return dir_.filePath("item"); }

  /// A folder of 100 names, large0.bmp to large99.bmp, for one `side` x
  /// `side` bitmap of 24 bits a pixel, and a table naming them all.
  QString LargeItemsFolder(int side) {
    QString folder = dir_.filePath(QStringLiteral("large-%1").arg(side));
    if (!QDir(folder).exists()) {
      QDir().mkpath(folder);
      QImage image(side, side, QImage::Format_RGB32);
      image.fill(QColor(40, 160, 90));
      const QString first = folder + QStringLiteral("/large0.bmp");
      image.save(first, "BMP");
      for (int i = 1; i < kLargeNames; ++i) {
        const QString name = folder + QStringLiteral("/large%1.bmp").arg(i);
        ::link(first.toLocal8Bit().constData(), name.toLocal8Bit().constData());
      }
    }
    return folder;
  }
  QString LargeTable() {
    QString path = dir_.filePath(QStringLiteral("table-large.txt"));
    std::ofstream table(path.toStdString(), std::ios::binary);
    for (int i = 0; i < kLargeNames; ++i) table << 1000 + i << "#large" << i << "#\r\n";
    return path;
  }

  QString Table(int entries) {
    QString path = dir_.filePath(QStringLiteral("table-%1.txt").arg(entries));
    if (!made_[entries]) {
      std::ofstream table(path.toStdString(), std::ios::binary);
      for (int i = 0; i < entries; ++i) table << 1000 + i << "#sprite" << i % kNames << "#\r\n";
      made_[entries] = true;
    }
    return path;
  }

 private:
  Workload() {
    QDir().mkpath(ItemsFolder());
    QImage image(24, 24, QImage::Format_RGB32);
    for (int i = 0; i < kBitmaps; ++i) {
      // Sprites differ, so that no two rows on screen share a picture.
      image.fill(QColor::fromRgb(QRandomGenerator::global()->generate()));
      if (i < 256) {
        image.save(ItemsFolder() + QStringLiteral("/sprite%1.bmp").arg(i), "BMP");
      } else {
        QFile::copy(ItemsFolder() + QStringLiteral("/sprite%1.bmp").arg(i % 256),
                    ItemsFolder() + QStringLiteral("/sprite%1.bmp").arg(i));
      }
    }
  }

  QTemporaryDir dir_;
  std::map<int, bool> made_;
};

/// A maximised main window that has searched a table of `entries` entries.
struct SearchedWindow {
  FakeUserDialogs dialogs;
  TFmZelbrin window{dialogs, [] { return NativePath(); }};

  explicit SearchedWindow(int entries)
      : SearchedWindow(Workload::Get().ItemsFolder(), Workload::Get().Table(entries)) {}

  SearchedWindow(const QString& items, const QString& table,
                 const QString& codePage = QStringLiteral("bytes")) {
    window.resize(1280, 1024);
    window.show();
    window.EdtItemsDir->setText(items);
    window.EdtTableDir->setText(table);
    window.CbCodePage->setCurrentText(codePage);
    window.BtnSearchClick();
    window.ZelbrinTimerTimer();
    QImage canvas(window.SGSprites->viewport()->size(), QImage::Format_RGB32);
    window.SGSprites->viewport()->render(&canvas);
  }
};

void Ticks(benchmark::State& state, SearchedWindow& searched) {
  const ThumbnailCache& thumbnails = searched.window.SGSprites->Thumbnails();
  const size_t decodedBefore = thumbnails.DecodeCount();
  for (auto _ : state) searched.window.ZelbrinTimerTimer();
  const int wholeRows = searched.window.SGSprites->viewport()->height() / SpriteGrid::kRowHeight;
  state.counters["rows_on_screen"] = double(wholeRows);
  state.counters["decoded_pictures"] = double(thumbnails.DecodeCount() - decodedBefore);
}

void Tick(benchmark::State& state) {
  SearchedWindow searched(int(state.range(0)));
  Ticks(state, searched);
}
BENCHMARK(Tick)->Arg(100)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);

// The same with the table read in a code page: each row on screen checks
// the native path its lookup found.
void TickCodePage(benchmark::State& state) {
  SearchedWindow searched(Workload::Get().ItemsFolder(), Workload::Get().Table(int(state.range(0))),
                          QStringLiteral("cp1251"));
  Ticks(state, searched);
}
BENCHMARK(TickCodePage)->Arg(100)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);

// Ticks while every row on screen shows a `side` x `side` picture, far
// larger than its row: with nothing changed on disk, no tick decodes.
void TickLargePictures(benchmark::State& state) {
  SearchedWindow searched(Workload::Get().LargeItemsFolder(int(state.range(0))),
                          Workload::Get().LargeTable());
  const ThumbnailCache& thumbnails = searched.window.SGSprites->Thumbnails();
  const size_t decodedBefore = thumbnails.DecodeCount();
  for (auto _ : state) searched.window.ZelbrinTimerTimer();
  const int wholeRows = searched.window.SGSprites->viewport()->height() / SpriteGrid::kRowHeight;
  state.counters["rows_on_screen"] = double(wholeRows);
  state.counters["decoded_first"] = double(decodedBefore);
  state.counters["decoded_pictures"] = double(thumbnails.DecodeCount() - decodedBefore);
  state.counters["kept_mib"] = double(thumbnails.PictureBytes()) / (1024 * 1024);
}
BENCHMARK(TickLargePictures)->Arg(1024)->Arg(4096)->Unit(benchmark::kMicrosecond);

// Paints the whole grid, cells, lines and pictures, as an uncovering does.
void Repaint(benchmark::State& state) {
  SearchedWindow searched(int(state.range(0)));
  QWidget* viewport = searched.window.SGSprites->viewport();
  QImage canvas(viewport->size(), QImage::Format_RGB32);
  for (auto _ : state) viewport->render(&canvas);
  state.counters["decoded_pictures"] =
      double(searched.window.SGSprites->Thumbnails().DecodeCount());
}
BENCHMARK(Repaint)->Arg(100)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);

// Renders what the grid shows, as the repaint after a change does.
void RepaintGrid(SearchedWindow& searched, QImage& canvas) {
  searched.window.SGSprites->viewport()->render(&canvas);
}

// Changes that alternate, each `change(k)` followed by the repaint of the
// rows it keeps.
void AlternatingChanges(benchmark::State& state,
                        const std::function<void(SearchedWindow&, size_t)>& change) {
  SearchedWindow searched(int(state.range(0)));
  QImage canvas(searched.window.SGSprites->viewport()->size(), QImage::Format_RGB32);
  size_t k = 0;
  for (auto _ : state) {
    change(searched, k++);
    RepaintGrid(searched, canvas);
  }
  state.counters["rows_kept"] = double(searched.window.Model().rowCount());
}

// A keystroke in "Find:" that does not narrow the text before it, so that
// every row is asked again.
void FindKeystroke(benchmark::State& state) {
  AlternatingChanges(state, [](SearchedWindow& searched, size_t k) {
    searched.window.EdtFind->setText(k % 2 == 0 ? QStringLiteral("e9") : QStringLiteral("te8"));
  });
}
BENCHMARK(FindKeystroke)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->UseRealTime();

// A change of "Show:" between two filters that each ask every row.
void ShowChange(benchmark::State& state) {
  AlternatingChanges(state, [](SearchedWindow& searched, size_t k) {
    searched.window.CbShow->setCurrentText(k % 2 == 0 ? QStringLiteral("Missing")
                                                      : QStringLiteral("Found"));
  });
}
BENCHMARK(ShowChange)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->UseRealTime();

// A click on a column's header: each one sorts the other way.
void HeaderSort(benchmark::State& state) {
  SearchedWindow searched(1'000'000);
  QImage canvas(searched.window.SGSprites->viewport()->size(), QImage::Format_RGB32);
  const int column = int(state.range(0));
  for (auto _ : state) {
    searched.window.SGSprites->SortBy(column);
    RepaintGrid(searched, canvas);
  }
}
BENCHMARK(HeaderSort)
    ->ArgName("column")
    ->DenseRange(0, 3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The first search of a window, once; run alone
// (--benchmark_filter=FirstSearch), its peak_rss_mib is the peak memory of
// the whole program after searching 1,000,000 entries. With
// ZELBRIN_BENCH_WORKLOAD naming a folder that bench/gen.py made, it
// searches that folder's items/ and table.txt instead.
void FirstSearch(benchmark::State& state) {
  const QString workload = qEnvironmentVariable("ZELBRIN_BENCH_WORKLOAD");
  const QString items =
      workload.isEmpty() ? Workload::Get().ItemsFolder() : workload + QStringLiteral("/items");
  const QString table = workload.isEmpty() ? Workload::Get().Table(int(state.range(0)))
                                           : workload + QStringLiteral("/table.txt");
  for (auto _ : state) {
    FakeUserDialogs dialogs;
    TFmZelbrin window(dialogs, [] { return NativePath(); });
    window.resize(1280, 1024);
    window.show();
    window.EdtItemsDir->setText(items);
    window.EdtTableDir->setText(table);
    window.BtnSearchClick();
    window.ZelbrinTimerTimer();
    state.counters["entries"] = double(window.Model().Search().size());
    QImage canvas(window.SGSprites->viewport()->size(), QImage::Format_RGB32);
    window.SGSprites->viewport()->render(&canvas);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_mib"] = double(usage.ru_maxrss) / 1024;
  }
}
BENCHMARK(FirstSearch)->Arg(1'000'000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void SearchToReady(benchmark::State& state) {
  SearchedWindow searched(int(state.range(0)));
  for (auto _ : state) {
    searched.window.BtnSearchClick();
    if (searched.window.StatusText() != QStringLiteral("ready")) state.SkipWithError("no search");
  }
  state.counters["found"] = double(searched.window.Model().Search().FoundCount());
}
BENCHMARK(SearchToReady)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The whole process, its report thrown away, as `> /dev/null` does.
void CheckCsv(benchmark::State& state) {
  const std::string items = Workload::Get().ItemsFolder().toStdString();
  const std::string table = Workload::Get().Table(int(state.range(0))).toStdString();
  std::string exe = ZELBRIN_CHECK_EXE;
  std::string argItems = "--items", argTable = "--table", argFormat = "--format", csv = "csv";
  char* argv[] = {exe.data(),
                  argItems.data(),
                  const_cast<char*>(items.c_str()),
                  argTable.data(),
                  const_cast<char*>(table.c_str()),
                  argFormat.data(),
                  csv.data(),
                  nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  for (auto _ : state) {
    pid_t pid = 0;
    int status = 0;
    if (posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv, environ) != 0 ||
        waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) > 1) {
      state.SkipWithError("zelbrin-check failed");
      break;
    }
  }
  posix_spawn_file_actions_destroy(&actions);
}
BENCHMARK(CheckCsv)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace zelbrin

int main(int argc, char* argv[]) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
