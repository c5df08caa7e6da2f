#include <QBuffer>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>
#include <QtEndian>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "tests/bad_input/bitmap_bytes.h"
#include "tests/folder_listings.h"
#include "tests/ui/findings_sample.h"
#include "tests/ui/window_fixture.h"
#include "ui/sprite_grid.h"

namespace zelbrin {
namespace {

const QList<QColor> kPalette{QColor(255, 0, 0), QColor(0, 255, 0), QColor(0, 0, 255),
                             QColor(255, 255, 0)};

// The test picture: palette index per pixel (2 colours for 1 bit per pixel).
int IndexAt(int x, int y, int colours) { return (x + 2 * y) % colours; }

void Append16(QByteArray& bytes, quint16 value) {
  bytes.append(char(value & 0xFF)).append(char(value >> 8));
}
void Append32(QByteArray& bytes, quint32 value) {
  Append16(bytes, quint16(value & 0xFFFF));
  Append16(bytes, quint16(value >> 16));
}

enum Compression { kRgb = 0, kRle8 = 1, kRle4 = 2 };

// A Windows bitmap of the test picture, bottom-up, rows padded to 4 bytes.
QByteArray BitmapBytes(int width, int height, int bits, Compression compression = kRgb) {
  const int colours = bits == 1 ? 2 : 4;
  QByteArray palette;
  if (bits <= 8) {
    for (int i = 0; i < (1 << bits); ++i) {
      const QColor c = kPalette[i % colours];
      palette.append(char(c.blue())).append(char(c.green())).append(char(c.red())).append('\0');
    }
  }
  QByteArray pixels;
  for (int y = height - 1; y >= 0; --y) {
    QByteArray row;
    for (int x = 0; x < width; ++x) {
      const int index = IndexAt(x, y, colours);
      const QColor c = kPalette[index];
      if (compression == kRle8) {
        row.append('\1').append(char(index));
      } else if (compression == kRle4) {
        row.append('\1').append(char(index << 4));
      } else if (bits == 1 || bits == 4) {
        const int perByte = 8 / bits;
        if (x % perByte == 0) row.append('\0');
        row.back() = char(row.back() | (index << (8 - bits * (x % perByte + 1))));
      } else if (bits == 8) {
        row.append(char(index));
      } else if (bits == 16) {
        Append16(row, quint16((c.red() >> 3) << 10 | (c.green() >> 3) << 5 | (c.blue() >> 3)));
      } else {
        row.append(char(c.blue())).append(char(c.green())).append(char(c.red()));
        if (bits == 32) row.append('\0');
      }
    }
    if (compression == kRgb) {
      while (row.size() % 4 != 0) row.append('\0');
    } else {
      row.append('\0').append('\0');  // end of line
    }
    pixels += row;
  }
  if (compression != kRgb) pixels.append('\0').append('\1');  // end of bitmap
  QByteArray bytes("BM");
  const int offset = 14 + 40 + int(palette.size());
  Append32(bytes, quint32(offset + pixels.size()));
  Append32(bytes, 0);
  Append32(bytes, quint32(offset));
  for (quint32 field : {40u, quint32(width), quint32(height)}) Append32(bytes, field);
  Append16(bytes, 1);
  Append16(bytes, quint16(bits));
  for (quint32 field : {quint32(compression), quint32(pixels.size()), 2835u, 2835u, 0u, 0u}) {
    Append32(bytes, field);
  }
  return bytes + palette + pixels;
}

// A run-length bitmap of `side` x `side` pixels, all `colour`: a few bytes
// a row, however large the picture.
QByteArray LargeSolidBitmap(int side, QColor colour) {
  using test_support::BitmapFile;
  std::string palette(8, '\0');
  palette[4] = char(colour.blue());
  palette[5] = char(colour.green());
  palette[6] = char(colour.red());
  std::string pixels;
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; x += 255) pixels += {char(std::min(255, side - x)), '\1'};
    pixels += {'\0', '\0'};
  }
  pixels += {'\0', '\1'};
  const std::string bytes =
      BitmapFile({.width = side, .height = side, .bits = 8, .compression = 1, .colours = 2},
                 palette, pixels);
  return {bytes.data(), qsizetype(bytes.size())};
}

}  // namespace

class SpriteGridTest : public QObject, protected WindowFixture {
  Q_OBJECT

 private:
  SpriteGrid& Grid() { return *window_->SGSprites; }

  // Shows the window and searches `table` (written to table.txt) in item/.
  void ShowSearch(const QByteArray& table) {
    QVERIFY(WriteBytes(Path("table.txt"), table));
    QDir().mkpath(Path("item"));
    ShownWindow();
    Search(Path("item"), Path("table.txt"));
    QCOMPARE(window_->StatusText(), QStringLiteral("ready"));
  }
  QImage GridPixels() { return Grid().viewport()->grab().toImage(); }
  // Shows the window and searches the sample with every kind of finding.
  void SearchFindingsSample() {
    QVERIFY(WriteFindingsSample(dir_->path()));
    ShownWindow();
    Search(Path("item"), Path("table.txt"));
    QCOMPARE(window_->StatusText(), QStringLiteral("ready"));
  }
  QStringList Column(int column) {
    QStringList texts;
    for (int row = 0; row < Grid().model()->rowCount(); ++row)
      texts << Grid().model()->index(row, column).data().toString();
    return texts;
  }
  QList<int> Widths() {
    QList<int> widths;
    for (int column = 0; column < 4; ++column) widths << Grid().columnWidth(column);
    return widths;
  }
  void ClickHeader(int column) {
    QHeaderView* header = Grid().horizontalHeader();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(column) + 4, 8));
  }
  // Drags the right border of `column` in the header by `dx` pixels.
  void DragBorder(int column, int dx) {
    QHeaderView* header = Grid().horizontalHeader();
    const int x = header->sectionViewportPosition(column) + header->sectionSize(column) - 1;
    QTest::mousePress(header->viewport(), Qt::LeftButton, {}, QPoint(x, 8));
    QTest::mouseMove(header->viewport(), QPoint(x + dx / 2, 8));
    QTest::mouseMove(header->viewport(), QPoint(x + dx, 8));
    QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, QPoint(x + dx, 8));
  }
  static QAction* ActionOf(QMenu& menu, const QString& text) {
    for (QAction* item : menu.actions()) {
      if (item->text() == text) return item;
    }
    return nullptr;
  }
  QString ToolTipAt(int row, int column) {
    const QModelIndex index = Grid().model()->index(row, column);
    Grid().scrollTo(index);
    const QPoint inCell = Grid().visualRect(index).center();
    QHelpEvent help(QEvent::ToolTip, inCell, Grid().viewport()->mapToGlobal(inCell));
    QCoreApplication::sendEvent(Grid().viewport(), &help);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
  }
  // Where the sprite of `row` starts in the grid's viewport.
  QPoint SpriteOrigin(int row) {
    const QRect cell = Grid().visualRect(Grid().model()->index(row, 3));
    return cell.topLeft() + QPoint(SpriteGrid::kSpriteIndent, 0);
  }
  // Whether the picture at `origin` in `pixels` is `colourAt` over `size`.
  static bool ShowsPicture(const QImage& pixels, QPoint origin, QSize size,
                           const std::function<QColor(int, int)>& colourAt) {
    for (int y = 0; y < size.height(); ++y) {
      for (int x = 0; x < size.width(); ++x) {
        if (pixels.pixelColor(origin + QPoint(x, y)) != colourAt(x, y)) {
          qWarning() << "pixel" << x << y << pixels.pixelColor(origin + QPoint(x, y)) << "expected"
                     << colourAt(x, y);
          return false;
        }
      }
    }
    return true;
  }
  static bool ShowsSolid(const QImage& pixels, QPoint origin, int size, QColor colour) {
    return ShowsPicture(pixels, origin, {size, size}, [&](int, int) { return colour; });
  }
  static bool HasColour(const QImage& pixels, QRect area, QColor colour) {
    for (int y = area.top(); y <= area.bottom(); ++y) {
      for (int x = area.left(); x <= area.right(); ++x) {
        if (pixels.pixelColor(x, y) == colour) return true;
      }
    }
    return false;
  }

 private slots:
  void init() { QVERIFY(StartFixture()); }
  void cleanup() { StopFixture(); }

  // Every depth and compression that Windows bitmaps come in, drawn pixel
  // for pixel at the cell's top left (+2), the first row of the grid included.
  void BitmapDrawnWhole_data() {
    QTest::addColumn<int>("bits");
    QTest::addColumn<int>("compression");
    QTest::newRow("1 bit") << 1 << int(kRgb);
    QTest::newRow("4 bits") << 4 << int(kRgb);
    QTest::newRow("4 bits RLE") << 4 << int(kRle4);
    QTest::newRow("8 bits") << 8 << int(kRgb);
    QTest::newRow("8 bits RLE") << 8 << int(kRle8);
    QTest::newRow("16 bits") << 16 << int(kRgb);
    QTest::newRow("24 bits") << 24 << int(kRgb);
    QTest::newRow("32 bits") << 32 << int(kRgb);
  }
  void BitmapDrawnWhole() {
    QFETCH(int, bits);
    QFETCH(int, compression);
    const QSize size(7, 24);  // odd width: padded rows; taller than a row
    QVERIFY(WriteBytes(Path("item/a.bmp"),
                       BitmapBytes(size.width(), size.height(), bits, Compression(compression))));
    ShowSearch("1#a#\n2#missing#\n");
    const int colours = bits == 1 ? 2 : 4;
    QVERIFY(ShowsPicture(GridPixels(), SpriteOrigin(0), size, [&](int x, int y) {
      const QColor c = kPalette[IndexAt(x, y, colours)];
      // Qt widens 5-bit channels by a shift: 31 becomes 248.
      return bits == 16 ? QColor(c.red() & 0xF8, c.green() & 0xF8, c.blue() & 0xF8) : c;
    }));
    QCOMPARE(Grid().BrokenReason(Grid().model()->index(0, 3)), QString());
  }

  // A bitmap changed on disk shows its new pixels after the next tick.
  void ChangedBitmapShownAfterTick_data() {
    QTest::addColumn<bool>("inPlace");
    QTest::newRow("rewritten in place") << true;
    QTest::newRow("replaced by rename") << false;
  }
  void ChangedBitmapShownAfterTick() {
    QFETCH(bool, inPlace);
    QVERIFY(WriteBytes(Path("item/a.bmp"), SolidBitmap(16, Qt::red)));
    ShowSearch("1#a#\n");
    QVERIFY(ShowsSolid(GridPixels(), SpriteOrigin(0), 16, Qt::red));
    if (inPlace) {
      QVERIFY(WriteBytes(Path("item/a.bmp"), SolidBitmap(16, Qt::blue)));
      // Same size; a later time than the first write, whatever the clock's grain.
      struct stat status {};
      QCOMPARE(::stat(Path("item/a.bmp").toUtf8().constData(), &status), 0);
      const struct timespec times[2] = {status.st_atim, {status.st_mtim.tv_sec + 2, 0}};
      QCOMPARE(::utimensat(AT_FDCWD, Path("item/a.bmp").toUtf8().constData(), times, 0), 0);
    } else {
      QVERIFY(WriteBytes(Path("item/new.bmp"), SolidBitmap(16, Qt::blue)));
      QVERIFY(QFile::remove(Path("item/a.bmp")));
      QVERIFY(QFile::rename(Path("item/new.bmp"), Path("item/a.bmp")));
    }
    window_->ZelbrinTimerTimer();
    QVERIFY(ShowsSolid(GridPixels(), SpriteOrigin(0), 16, Qt::blue));
  }

  // Only the rows on screen are loaded; a tick with nothing changed decodes nothing.
  void OnlyVisibleRowsLoaded() {
    QByteArray table;
    for (int i = 0; i < 1000; ++i) {
      const QByteArray name = "s" + QByteArray::number(i);
      table += QByteArray::number(i) + "#" + name + "#\n";
      if (i < 100 || i >= 900)
        QVERIFY(WriteBytes(Path("item/" + name + ".bmp"), SolidBitmap(8, Qt::red)));
    }
    ShowSearch(table);
    window_->ZelbrinTimerTimer();
    GridPixels();
    const int visible = Grid().viewport()->height() / SpriteGrid::kRowHeight + 1;
    const size_t onScreen = Grid().Thumbnails().DecodeCount();
    QVERIFY2(onScreen > 0 && onScreen <= size_t(visible), qPrintable(QString::number(onScreen)));
    window_->ZelbrinTimerTimer();
    GridPixels();
    QCOMPARE(Grid().Thumbnails().DecodeCount(), onScreen);

    Grid().verticalScrollBar()->setValue(Grid().verticalScrollBar()->maximum());
    window_->ZelbrinTimerTimer();
    GridPixels();
    QVERIFY(ShowsSolid(GridPixels(), SpriteOrigin(999), 8, Qt::red));
    QVERIFY(Grid().Thumbnails().DecodeCount() <= 2 * onScreen);
  }

  // Pictures far larger than the grid: each row keeps what can show of its
  // picture, so every row on screen stays loaded and a tick with nothing
  // changed decodes nothing. A larger grid shows (and loads) more.
  void LargePicturesDecodedOnceWhileNothingChanges() {
    const QByteArray big = LargeSolidBitmap(2048, Qt::green);
    QByteArray table;
    for (int i = 0; i < 60; ++i) {
      const QByteArray name = "big" + QByteArray::number(i);
      table += QByteArray::number(i) + "#" + name + "#\n";
      QVERIFY(WriteBytes(Path("item/" + name + ".bmp"), big));
    }
    ShowSearch(table);
    window_->ZelbrinTimerTimer();
    GridPixels();  // lays the viewport out beside the scroll bar the rows ask for
    const QSize grid = Grid().viewport()->size();
    QCOMPARE(GridPixels().pixelColor(grid.width() - 1, grid.height() - 1), QColor(Qt::green));
    const int visible = grid.height() / SpriteGrid::kRowHeight + 1;
    const size_t decoded = Grid().Thumbnails().DecodeCount();
    QVERIFY2(decoded > 0 && decoded <= size_t(visible), qPrintable(QString::number(decoded)));
    QVERIFY(Grid().Thumbnails().PictureBytes() <=
            qint64(visible) * grid.width() * grid.height() * 4);
    for (int tick = 0; tick < 3; ++tick) {
      window_->ZelbrinTimerTimer();
      GridPixels();
    }
    QCOMPARE(Grid().Thumbnails().DecodeCount(), decoded);

    window_->resize(window_->size() + QSize(120, 90));
    window_->ZelbrinTimerTimer();
    const QSize larger = Grid().viewport()->size();
    QVERIFY(larger.width() > grid.width() && larger.height() > grid.height());
    const QImage pixels = GridPixels();
    QCOMPARE(pixels.pixelColor(larger.width() - 1, larger.height() - 1), QColor(Qt::green));
    QCOMPARE(pixels.pixelColor(larger.width() - 1, 0), QColor(Qt::green));
  }

  // When the sprites on screen go after the search, their folder is read
  // again once for the change, not on every tick for every row; a sprite
  // put back in another case shows at the next tick.
  void MissingRowsListTheirFolderOncePerChange() {
    QByteArray table;
    for (int i = 0; i < 300; ++i) {
      const QByteArray name = "s" + QByteArray::number(i);
      table += QByteArray::number(i) + "#" + name + "#\n";
      QVERIFY(WriteBytes(Path("item/" + name + ".bmp"), SolidBitmap(8, Qt::red)));
    }
    ShowSearch(table);
    window_->ZelbrinTimerTimer();
    GridPixels();
    test_support::FolderListings listings(Path("item").toStdString());
    QVERIFY(listings.Watching());
    for (int i = 0; i < 40; ++i)
      QVERIFY(QFile::remove(Path("item/s" + QString::number(i) + ".bmp")));
    for (int tick = 0; tick < 5; ++tick) {
      window_->ZelbrinTimerTimer();
      GridPixels();
    }
    QCOMPARE(listings.Take(), 1);
    QVERIFY(Grid().BrokenReason(Grid().model()->index(0, 3)).endsWith("No such file or directory"));

    QVERIFY(WriteBytes(Path("item/S0.BMP"), SolidBitmap(8, Qt::blue)));
    for (int tick = 0; tick < 3; ++tick) window_->ZelbrinTimerTimer();
    QVERIFY(ShowsSolid(GridPixels(), SpriteOrigin(0), 8, Qt::blue));
    QCOMPARE(listings.Take(), 1);
  }

  // A file that does not load gets the broken mark and its reason; the rows
  // after it are painted all the same, and nothing is reported in a box.
  void BrokenFileMarked_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");
    const QByteArray good = SolidBitmap(16, Qt::green);
    QByteArray huge = BitmapBytes(4, 4, 24);
    qToLittleEndian<qint32>(10000, huge.data() + 18);
    qToLittleEndian<qint32>(10000, huge.data() + 22);
    QTest::newRow("not a bitmap") << QByteArray("GIF89a, or anything else")
                                  << "not a Windows bitmap";
    QTest::newRow("truncated") << good.left(good.size() / 2) << "truncated";
    QTest::newRow("too large") << huge << "too large: 10000 x 10000 pixels";
    QTest::newRow("removed after the search") << QByteArray() << "No such file or directory";
  }
  void BrokenFileMarked() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    QVERIFY(WriteBytes(Path("item/good.bmp"), SolidBitmap(16, Qt::green)));
    QVERIFY(WriteBytes(Path("item/bad.bmp"), bytes.isEmpty() ? QByteArray("x") : bytes));
    ShowSearch("1#good#\n2#bad#\n3#good#\n");
    if (bytes.isEmpty()) QVERIFY(QFile::remove(Path("item/bad.bmp")));
    window_->ZelbrinTimerTimer();
    const QImage pixels = GridPixels();
    QVERIFY(ShowsSolid(pixels, SpriteOrigin(0), 16, Qt::green));
    QVERIFY(ShowsSolid(pixels, SpriteOrigin(2), 16, Qt::green));
    const QModelIndex bad = Grid().model()->index(1, 3);
    QVERIFY(HasColour(pixels, Grid().visualRect(bad), QColor(192, 0, 0)));
    const QString expected = Path("item") + "\\bad.bmp: " + reason;
    QVERIFY2(Grid().BrokenReason(bad).startsWith(expected), qPrintable(Grid().BrokenReason(bad)));

    const QPoint inCell = Grid().visualRect(bad).center();
    QHelpEvent help(QEvent::ToolTip, inCell, Grid().viewport()->mapToGlobal(inCell));
    QCoreApplication::sendEvent(Grid().viewport(), &help);
    QCOMPARE(QToolTip::text(), "bad.bmp\n" + Grid().BrokenReason(bad));
    QVERIFY(dialogs_->exceptions.isEmpty());

    // The next ticks neither reload nor report it.
    const size_t decoded = Grid().Thumbnails().DecodeCount();
    window_->ZelbrinTimerTimer();
    GridPixels();
    QCOMPARE(Grid().Thumbnails().DecodeCount(), decoded);
  }

  // With a code page the painter opens the file the lookup found, which the
  // path text shown in the grid would not find: a name in another case by
  // Unicode, or spelt on disk in the code page's bytes (0x5C among them).
  void CodePageDrawsFoundFile_data() {
    QTest::addColumn<QString>("choice");
    QTest::addColumn<QByteArray>("table");
    QTest::addColumn<QByteArray>("onDisk");  // the file's name, bytes
    QTest::addColumn<QString>("sprite");     // the grid's sprite cell
    const QByteArray dragon = QStringLiteral("Дракон.bmp").toUtf8();
    QTest::newRow("cp1251, same case")
        << "cp1251" << QByteArray("1#\xC4\xF0\xE0\xEA\xEE\xED#\n") << dragon
        << QStringLiteral("Дракон.bmp");
    QTest::newRow("cp1251, other case")
        << "cp1251" << QByteArray("1#\xE4\xF0\xE0\xEA\xEE\xED#\n") << dragon
        << QStringLiteral("дракон.bmp");
    QTest::newRow("auto, other case")
        << "auto" << QByteArray("1#\xE4\xF0\xE0\xEA\xEE\xED#\n") << dragon
        << QStringLiteral("дракон.bmp");
    QTest::newRow("cp932 name on disk")
        << "cp932" << QByteArray("1#\x83\x5C#\n") << QByteArray("\x83\x5C.bmp")
        << QStringLiteral("ソ.bmp");
  }
  void CodePageDrawsFoundFile() {
    QFETCH(QString, choice);
    QFETCH(QByteArray, table);
    QFETCH(QByteArray, onDisk);
    QFETCH(QString, sprite);
    const std::string file = Bytes(Path("item")) + "/" + onDisk.toStdString();
    // QTemporaryDir cannot remove a name that is not UTF-8.
    struct Remover {
      std::string path;
      ~Remover() { std::filesystem::remove(path); }
    } remover{file};
    QDir().mkpath(Path("item"));
    const QByteArray bitmap = SolidBitmap(16, Qt::red);
    std::ofstream(file, std::ios::binary).write(bitmap.constData(), bitmap.size());
    QVERIFY(WriteBytes(Path("table.txt"), table));
    ShownWindow();
    window_->CbCodePage->setCurrentText(choice);
    Search(Path("item"), Path("table.txt"));
    const SpriteTableModel& model = window_->Model();
    QCOMPARE(model.data(model.index(0, 2)).toString(), sprite);
    QCOMPARE(model.data(model.index(0, 3)).toString(), QString());
    QVERIFY(ShowsSolid(GridPixels(), SpriteOrigin(0), 16, Qt::red));
    QCOMPARE(Grid().BrokenReason(model.index(0, 3)), QString());
  }

  // The file a code page search found is followed on disk like any other: a
  // new picture shows at the next tick, and a file that is gone is marked,
  // named by the path the grid shows.
  void CodePageFileFollowsDisk() {
    QVERIFY(WriteBytes(Path(QStringLiteral("item/Дракон.bmp")), SolidBitmap(16, Qt::red)));
    QVERIFY(WriteBytes(Path("table.txt"), "1#\xE4\xF0\xE0\xEA\xEE\xED#\n"));
    ShownWindow();
    window_->CbCodePage->setCurrentText(QStringLiteral("cp1251"));
    Search(Path("item"), Path("table.txt"));
    window_->ZelbrinTimerTimer();
    QVERIFY(ShowsSolid(GridPixels(), SpriteOrigin(0), 16, Qt::red));

    QVERIFY(WriteBytes(Path("item/new.bmp"), SolidBitmap(16, Qt::blue)));
    QVERIFY(QFile::remove(Path(QStringLiteral("item/Дракон.bmp"))));
    QVERIFY(QFile::rename(Path("item/new.bmp"), Path(QStringLiteral("item/Дракон.bmp"))));
    window_->ZelbrinTimerTimer();
    QVERIFY(ShowsSolid(GridPixels(), SpriteOrigin(0), 16, Qt::blue));

    QVERIFY(QFile::remove(Path(QStringLiteral("item/Дракон.bmp"))));
    window_->ZelbrinTimerTimer();
    const QModelIndex cell = Grid().model()->index(0, 3);
    QVERIFY(HasColour(GridPixels(), Grid().visualRect(cell), QColor(192, 0, 0)));
    QCOMPARE(Grid().BrokenReason(cell),
             Path("item") + QStringLiteral("\\дракон.bmp: No such file or directory"));
  }

  // Clicks on the headers, in turn, and the numbers of the rows after the
  // last: each column sorts ascending, a second click descending; Ids by
  // their value, sprites ignoring case, "View" missing first.
  void HeaderClickSorts_data() {
    QTest::addColumn<QList<int>>("clicks");
    QTest::addColumn<QStringList>("numbers");
    QTest::newRow("ID") << QList<int>{1} << QStringList{"0", "4", "5", "1", "2", "3"};
    QTest::newRow("ID twice") << QList<int>{1, 1} << QStringList{"3", "2", "1", "0", "4", "5"};
    QTest::newRow("sprite") << QList<int>{2} << QStringList{"0", "1", "3", "2", "4", "5"};
    QTest::newRow("view") << QList<int>{3} << QStringList{"3", "5", "1", "2", "0", "4"};
    QTest::newRow("view twice") << QList<int>{3, 3} << QStringList{"0", "4", "1", "2", "3", "5"};
    QTest::newRow("number twice") << QList<int>{0, 0} << QStringList{"5", "4", "3", "2", "1", "0"};
    QTest::newRow("ID, then sprite")
        << QList<int>{1, 1, 2} << QStringList{"0", "1", "3", "2", "4", "5"};
  }
  void HeaderClickSorts() {
    QFETCH(QList<int>, clicks);
    QFETCH(QStringList, numbers);
    SearchFindingsSample();
    QVERIFY(!Grid().horizontalHeader()->isSortIndicatorShown());
    for (const int column : clicks) ClickHeader(column);
    QCOMPARE(Column(0), numbers);
    QCOMPARE(Grid().horizontalHeader()->sortIndicatorSection(), clicks.back());
    // A new search keeps the order.
    QTest::mouseClick(window_->BtnSearch, Qt::LeftButton);
    QCOMPARE(Column(0), numbers);
  }

  // "№" and "ID" grow to their widest texts when a search lands, and keep a
  // width the user drags; "Sprite" takes what is left. The sample of the
  // program changes nothing at the design size.
  void ColumnsFitTheirTexts() {
    ShownWindow();
    Search(QStringLiteral(ZELBRIN_SOURCE_DIR "/examples/item"),
           QStringLiteral(ZELBRIN_SOURCE_DIR "/examples/table/idnum2itemresnametable.txt"));
    window_->ZelbrinTimerTimer();
    QCOMPARE(Widths(), (QList<int>{36, 55, 122, 27}));

    QByteArray table;
    for (int i = 0; i < 12000; ++i) table += QByteArray::number(i % 100) + "#s#\n";
    table += "24749123456789#s#\n";
    QVERIFY(WriteBytes(Path("table.txt"), table));
    QDir().mkpath(Path("item"));
    Search(Path("item"), Path("table.txt"));
    const QFontMetrics metrics = Grid().fontMetrics();
    QVERIFY(Widths()[0] > metrics.horizontalAdvance("12000"));
    QVERIFY(Widths()[1] > metrics.horizontalAdvance("24749123456789"));
    QVERIFY(Widths()[1] > 55);
    QCOMPARE(Widths()[3], 27);
    QCOMPARE(Widths()[2], 264 - Widths()[0] - Widths()[1] - 27 - 24);
    QCOMPARE(ToolTipAt(12000, 1), QString());

    const int measured = Widths()[1];
    DragBorder(1, -60);
    const int id = Widths()[1];
    QCOMPARE(id, measured - 60);
    window_->ZelbrinTimerTimer();
    QCOMPARE(Widths()[1], id);
    QCOMPARE(Widths()[2], 264 - Widths()[0] - id - 27 - 24);
    QCOMPARE(ToolTipAt(12000, 1), QStringLiteral("24749123456789"));
    // The border between "Sprite" and "View" widens "View".
    DragBorder(2, -20);
    window_->ZelbrinTimerTimer();
    QCOMPARE(Widths()[3], 47);
    QCOMPARE(Widths()[2], 264 - Widths()[0] - id - 47 - 24);
    // The next search measures again, but the user's widths stay.
    Search(Path("item"), Path("table.txt"));
    QCOMPARE(Widths()[1], id);
    QCOMPARE(Widths()[3], 47);
  }

  // What each kind of cell tells when the pointer rests on it.
  void ToolTips_data() {
    QTest::addColumn<QString>("show");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("tip");
    QTest::newRow("number: the table line") << "All" << 2 << 0 << "line 4";
    QTest::newRow("an ID that fits") << "All" << 2 << 1 << "";
    QTest::newRow("found") << "All" << 0 << 3 << "alpha.bmp\n8 x 8 pixels, 24 bits per pixel";
    QTest::newRow("case mismatch")
        << "All" << 1 << 3
        << "POTION.bmp, found only by ignoring case\n8 x 8 pixels, 24 bits per pixel\n"
           "2 files differ only in case: POTION.bmp, potion.bmp";
    QTest::newRow("missing, with a hint")
        << "All" << 5 << 3 << "missing\ndid you mean sword.bmp?; id also on line 2";
    QTest::newRow("orphan") << "Orphan bitmaps" << 0 << 3
                            << "Sub/Old.BMP\n8 x 8 pixels, 24 bits per pixel\nno entry uses it";
  }
  void ToolTips() {
    QFETCH(QString, show);
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(QString, tip);
    SearchFindingsSample();
    window_->CbShow->setCurrentText(show);
    window_->ZelbrinTimerTimer();
    QCOMPARE(ToolTipAt(row, column), tip);
    QCOMPARE(window_->EdtTableDir->toolTip(), Path("table.txt"));
  }

  // Rows are selected whole, with Shift and Ctrl; Ctrl+C copies them with a
  // header line; a sort and a filter keep the rows selected.
  void SelectedRowsCopiedAndKept() {
    SearchFindingsSample();
    const auto clickRow = [this](int row, Qt::KeyboardModifiers modifiers) {
      QTest::mouseClick(Grid().viewport(), Qt::LeftButton, modifiers,
                        Grid().visualRect(Grid().model()->index(row, 1)).center());
    };
    clickRow(1, {});
    clickRow(3, Qt::ShiftModifier);
    clickRow(5, Qt::ControlModifier);
    QCOMPARE(Grid().SelectedRows(), (std::vector<int>{1, 2, 3, 5}));
    QTest::keyClick(&Grid(), Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(),
             QStringLiteral("№\tID\tSprite\tStatus\tLine\tFile\tNote\n"
                            "1\t2\tPotion.bmp\tcase-mismatch\t3\tPOTION.bmp\t"
                            "2 files differ only in case: POTION.bmp, potion.bmp\n"
                            "2\t3\tsub\\gem.bmp\tcase-mismatch\t4\tSub/Gem.bmp\t\n"
                            "3\t4\tshield.bmp\tmissing\t5\t\tdid you mean shield.png?\n"
                            "5\t1\tswrod.bmp\tmissing\t7\t\t"
                            "did you mean sword.bmp?; id also on line 2\n"));
    const auto selectedNumbers = [this] {
      QStringList numbers;
      for (const int row : Grid().SelectedRows())
        numbers << Grid().model()->index(row, 0).data().toString();
      return numbers;
    };
    ClickHeader(2);
    QCOMPARE(selectedNumbers(), (QStringList{"1", "3", "2", "5"}));
    window_->CbShow->setCurrentText(QStringLiteral("Missing"));
    QCOMPARE(selectedNumbers(), (QStringList{"3", "5"}));
    QCOMPARE(Grid().currentIndex().data().toString(), QStringLiteral("5"));
    // SEARCH again keeps them; a search of another table does not.
    QTest::mouseClick(window_->BtnSearch, Qt::LeftButton);
    QCOMPARE(selectedNumbers(), (QStringList{"3", "5"}));
    QVERIFY(QFile::copy(Path("table.txt"), Path("other.txt")));
    Search(Path("item"), Path("other.txt"));
    QCOMPARE(selectedNumbers(), QStringList());
  }

  // Each action of the context menu on the row of number `row` (with the
  // row of number `also` selected too, when not -1): what it copies or
  // hands to the desktop.
  void ContextMenuActions_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("also");
    QTest::addColumn<QString>("copied");  // '@' for the temporary folder
    QTest::addColumn<QString>("opened");
    QTest::newRow("copy path of a missing bitmap")
        << "Copy path" << 3 << -1 << "@/item\\shield.bmp"
        << "";
    QTest::newRow("copy paths") << "Copy path" << 0 << 2
                                << "@/item\\alpha.bmp\n@/item\\sub\\gem.bmp"
                                << "";
    QTest::newRow("copy file name")
        << "Copy file name" << 2 << -1 << "sub\\gem.bmp"
        << "";
    QTest::newRow("copy table lines")
        << "Copy table line" << 2 << 3 << "3#sub\\gem#\n4#shield#"
        << "";
    QTest::newRow("open bitmap spelt otherwise on disk")
        << "Open bitmap" << 1 << -1 << ""
        << "@/item/POTION.bmp";
    QTest::newRow("show in folder")
        << "Show in folder" << 2 << -1 << ""
        << "@/item/Sub";
    QTest::newRow("show the folder of a missing bitmap")
        << "Show in folder" << 3 << -1 << ""
        << "@/item";
  }
  void ContextMenuActions() {
    QFETCH(QString, action);
    QFETCH(int, row);
    QFETCH(int, also);
    QFETCH(QString, copied);
    QFETCH(QString, opened);
    SearchFindingsSample();
    QGuiApplication::clipboard()->clear();
    if (also >= 0) Grid().selectRow(also);
    const QPoint at = Grid().visualRect(Grid().model()->index(row, 1)).center();
    if (also >= 0) QTest::mouseClick(Grid().viewport(), Qt::LeftButton, Qt::ControlModifier, at);
    const std::unique_ptr<QMenu> menu = Grid().ContextMenuAt(at);
    QAction* chosen = ActionOf(*menu, action);
    if (chosen == nullptr) QFAIL("no such action");
    QVERIFY(chosen->isEnabled());
    chosen->trigger();
    QCOMPARE(QGuiApplication::clipboard()->text(), copied.replace('@', dir_->path()));
    QCOMPARE(dialogs_->urls,
             opened.isEmpty()
                 ? QList<QUrl>()
                 : QList<QUrl>{QUrl::fromLocalFile(opened.replace('@', dir_->path()))});
    QVERIFY(dialogs_->exceptions.isEmpty());
  }

  // What the menu cannot do is not offered, and a table gone since the
  // search is reported.
  void ContextMenuLimits() {
    SearchFindingsSample();
    const auto menuAt = [this](int row) {
      return Grid().ContextMenuAt(Grid().visualRect(Grid().model()->index(row, 1)).center());
    };
    const auto enabled = [](QMenu& menu, const QString& text) {
      const QAction* item = ActionOf(menu, text);
      return item != nullptr && item->isEnabled();
    };
    QVERIFY(!enabled(*menuAt(3), QStringLiteral("Open bitmap")));
    window_->CbShow->setCurrentText(QStringLiteral("Orphan bitmaps"));
    QVERIFY(!enabled(*menuAt(0), QStringLiteral("Copy table line")));
    QVERIFY(enabled(*menuAt(0), QStringLiteral("Open bitmap")));
    window_->CbShow->setCurrentText(QStringLiteral("All"));
    QVERIFY(QFile::remove(Path("table.txt")));
    const std::unique_ptr<QMenu> menu = menuAt(0);
    QAction* tableLine = ActionOf(*menu, QStringLiteral("Copy table line"));
    if (tableLine == nullptr) QFAIL("no Copy table line");
    tableLine->trigger();
    QCOMPARE(dialogs_->exceptions.size(), 1);
    QVERIFY(dialogs_->exceptions[0].text.startsWith("cannot open " + Path("table.txt")));
  }

  // At 2x and 3x each pixel of a sprite is a square of 2 x 2 or 3 x 3
  // pixels, from the cell's top left corner (+2).
  void ZoomDrawsSharpPixels_data() {
    QTest::addColumn<int>("zoom");
    QTest::newRow("2x") << 2;
    QTest::newRow("3x") << 3;
  }
  void ZoomDrawsSharpPixels() {
    QFETCH(int, zoom);
    QVERIFY(WriteBytes(Path("item/a.bmp"), BitmapBytes(6, 5, 8)));
    ShowSearch("1#a#\n2#a#\n");
    window_->CbZoom->setCurrentIndex(zoom - 1);
    QCOMPARE(Grid().rowHeight(0), SpriteGrid::kRowHeight * zoom);
    QVERIFY(ShowsPicture(GridPixels(), SpriteOrigin(0), QSize(6, 5) * zoom, [&](int x, int y) {
      return kPalette[IndexAt(x / zoom, y / zoom, 4)];
    }));
  }

  // With the toggle on, pure magenta shows the cell beneath; other colours,
  // near magenta too, stay.
  void MagentaIsTransparent() {
    QImage image(4, 1, QImage::Format_RGB32);
    const QColor colours[] = {QColor(255, 0, 255), QColor(254, 0, 255), Qt::blue,
                              QColor(255, 0, 255)};
    for (int x = 0; x < 4; ++x) image.setPixelColor(x, 0, colours[x]);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    QVERIFY(WriteBytes(Path("item/a.bmp"), bytes));
    ShowSearch("1#a#\n");
    const QColor base = Grid().palette().color(QPalette::Base);
    QVERIFY(ShowsPicture(GridPixels(), SpriteOrigin(0), {4, 1}, [&](int x, int) {
      return colours[x];
    }));
    window_->ChkMagenta->setChecked(true);
    const QColor keyed[] = {base, colours[1], colours[2], base};
    QVERIFY(ShowsPicture(GridPixels(), SpriteOrigin(0), {4, 1}, [&](int x, int) {
      return keyed[x];
    }));
    window_->ChkMagenta->setChecked(false);
    QVERIFY(ShowsPicture(GridPixels(), SpriteOrigin(0), {4, 1}, [&](int x, int) {
      return colours[x];
    }));
  }

  // An empty file is an empty picture: no mark, no reason, nothing drawn.
  void EmptyFileDrawsNothing() {
    QVERIFY(WriteBytes(Path("item/empty.bmp"), QByteArray()));
    ShowSearch("1#empty#\n");
    const QModelIndex cell = Grid().model()->index(0, 3);
    const QImage pixels = GridPixels();
    QCOMPARE(Grid().BrokenReason(cell), QString());
    QVERIFY(!HasColour(pixels, Grid().visualRect(cell), QColor(192, 0, 0)));
    QCOMPARE(pixels.pixelColor(SpriteOrigin(0) + QPoint(4, 4)),
             Grid().palette().color(QPalette::Base));
  }
};

}  // namespace zelbrin

QTEST_MAIN(zelbrin::SpriteGridTest)
#include "sprite_grid_test.moc"
