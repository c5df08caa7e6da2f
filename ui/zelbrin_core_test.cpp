/*
 * Drives the main window through its own widgets, as a user would, and checks what the boxes, the
 * grid, the title and the written files then hold. A test usually lays out files in the fixture's
 * temporary folder, shows the window, sends clicks, keys or events, and compares the outcome. File
 * choosers and message boxes go through dialogs_, which hands back prepared answers and records
 * what was asked or reported. A slot whose name ends in _data supplies the rows that the slot of
 * the same name reads with QFETCH. Settings files have to be written before the window is shown,
 * and a search has to run before rows, counts or exports can be checked.
 */
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocumentFragment>
#include <QWheelEvent>
#include <QXmlStreamReader>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "platform/io_error.h"
#include "tests/ui/findings_sample.h"
#include "tests/ui/window_fixture.h"
#include "ui/link_label.h"
#include "ui/report_export.h"
#include "ui/search_watcher.h"
#include "ui/sprite_grid.h"

namespace zelbrin {

// Qt Test finds the tests as private slots through the meta-object, so a helper placed under
// "private slots" would run as a test. One object serves the whole run, which is why state that
// must start afresh belongs in the fixture and not in a field set once.
class MainWindowTest : public QObject, protected WindowFixture {
  Q_OBJECT

 private:
  // Reads the model's display text rather than painted pixels. Column 3 is the mark: empty when
  // the sprite's bitmap was found, "?" when it was not.
  QString Cell(int row, int column) const {
    const SpriteTableModel& model = window_->Model();
    return model.data(model.index(row, column)).toString();
  }
  // The first two components of `window` that overlap, or the empty text.
  static QString Overlaps(const QWidget& window) {
    // Direct children are enough: a scroll bar inside the grid lies within the grid's rectangle by
    // design and would count as an overlap if the search went deeper. Hidden children are compared
    // as well.
    const QList<QWidget*> parts = window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (qsizetype a = 0; a < parts.size(); ++a) {
      // A component partly outside the window is reported before its neighbours are looked at, so
      // the text names the first trouble met and not the whole list.
      if (!window.rect().contains(parts[a]->geometry()))
        return parts[a]->metaObject()->className() + QStringLiteral(" sticks out");
      // Starting at a + 1 compares a pair once and keeps a component from being compared with
      // itself.
      for (qsizetype b = a + 1; b < parts.size(); ++b) {
        // QRect::intersects needs a shared pixel, so components that merely touch pass: a grid of
        // width 264 at x 0 ends at pixel 263 and leaves 264 free.
        if (parts[a]->geometry().intersects(parts[b]->geometry())) {
          return QStringLiteral("%1 %2 and %3 %4")
              .arg(parts[a]->metaObject()->className(), QDebug::toString(parts[a]->geometry()),
                   parts[b]->metaObject()->className(), QDebug::toString(parts[b]->geometry()));
        }
      }
    }
    // Tests compare the result with an empty QString, so that a failure prints the two components
    // and their rectangles instead of a bare false.
    return {};
  }
  // The texts of `column` in the rows the grid shows.
  QStringList Column(int column) const {
    QStringList texts;
    // Goes by the model's current row count, so rows hidden by "Show:" or "Find:" are left out and
    // the order is that of the current sort.
    for (int row = 0; row < window_->Model().rowCount(); ++row) texts << Cell(row, column);
    return texts;
  }
  // Labels carry rich text with links; turning it to plain text lets a test compare the words
  // without depending on the markup.
  static QString PlainText(const QLabel* label) {
    return QTextDocumentFragment::fromHtml(label->text()).toPlainText();
  }
  // Shows the window and searches the sample with every kind of finding.
  void SearchFindingsSample() {
    // QVERIFY returns from the function it stands in. A failure here marks the test as failed and
    // leaves this helper, while the calling test goes on with its next line.
    QVERIFY(WriteFindingsSample(dir_->path()));
    ShownWindow();
    Search(Path("item"), Path("table.txt"));
    QCOMPARE(window_->StatusText(), QStringLiteral("ready"));
  }
  // The sample folder: a table in table/ and bitmaps (any bytes) in item/.
  void WriteSample(const QByteArray& table) {
    QVERIFY(WriteBytes(Path("table/t.txt"), table));
    // The odd case and the subfolder are deliberate test material: a table that says potion or
    // sub\KEY has to find Potion.BMP and sub/key.bmp.
    for (const char* name : {"sword.bmp", "Potion.BMP", "sub/key.bmp"}) {
      QVERIFY(WriteBytes(Path(QStringLiteral("item/") + name), "BM"));
    }
    // A folder with a bitmap's name. A row for "folder" must stay missing, which shows that a mere
    // name match on disk is not enough.
    QDir().mkpath(Path("item/folder.bmp"));
  }

 private slots:
  // Qt Test calls init before a test function, once more for each of its data rows, and cleanup
  // after it even when it failed. When the check in init fails, the test itself is not run.
  void init() { QVERIFY(StartFixture()); }
  void cleanup() { StopFixture(); }

  void StartsWithoutSettings() {
    // Sets a different name first, so that the later comparison with "Zelbrin" can pass only if
    // the code under test sets the application name itself.
    QCoreApplication::setApplicationName(QStringLiteral("zelbrin_core_test"));
    TFmZelbrin& window = Window();
    QCOMPARE(window.windowTitle(), QStringLiteral("Zelbrin"));
    window.show();
    // Before it is shown the window has its bare title; showing it adds the status after " : ".
    // Other tests read that status back through StatusText().
    QCOMPARE(window.windowTitle(), QStringLiteral("Quennet - Zelbrin : ready"));
    QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("Zelbrin"));
    QCOMPARE(window.EdtItemsDir->text(), QString());
    QCOMPARE(window.EdtTableDir->text(), QString());
    QCOMPARE(window.size(), QSize(420, 508));
    QVERIFY(dialogs_->exceptions.isEmpty());

    // The focus chain is a ring, so the walk begins at SEARCH and ends when it comes back there.
    // Widgets that Tab does not stop at are passed over; LblCounts is in the expected list
    // although it is a label, because Tab reaches it.
    QCOMPARE(window.focusWidget(), window.BtnSearch);
    QList<QWidget*> tabOrder;
    QWidget* widget = window.BtnSearch;
    do {
      if (widget->focusPolicy() & Qt::TabFocus) tabOrder << widget;
      widget = widget->nextInFocusChain();
    } while (widget != window.BtnSearch);
    QCOMPARE(tabOrder,
             (QList<QWidget*>{window.BtnSearch, window.EdtItemsDir, window.EdtTableDir,
                              window.SGSprites, window.BtnOpenItems, window.BtnOpenTable,
                              window.CbCodePage, window.LblCounts, window.CbShow, window.EdtFind,
                              window.CbZoom, window.ChkMagenta, window.BtnExport}));

    QCOMPARE(window.LblCodePage->text(), QStringLiteral("Code page:"));
    QStringList codePages;
    for (int i = 0; i < window.CbCodePage->count(); ++i)
      codePages << window.CbCodePage->itemText(i);
    // The order matters as well as the names, since the list is compared as a whole. "bytes" comes
    // first and is what a window without settings selects.
    QCOMPARE(codePages, (QStringList{"bytes", "auto", "cp1251", "cp1252", "cp932", "cp936", "cp949",
                                     "cp950", "utf-8"}));
    QCOMPARE(window.CbCodePage->currentText(), QStringLiteral("bytes"));
    QCOMPARE(window.LblDetected->text(), QString());
    // 274 + 138 = 412, which leaves 8 pixels to the right edge of a window 420 wide.
    // ResizeKeepsComponentsAnchored checks that the same margin remains after a resize.
    QCOMPARE(window.CbCodePage->geometry(), QRect(274, 144, 138, 21));
    QCOMPARE(Overlaps(window), QString());

    SpriteGrid* grid = window.SGSprites;
    QCOMPARE(grid->geometry(), QRect(0, 0, 264, 508));
    QList<int> widths;
    QStringList titles;
    for (int column = 0; column < 4; ++column) {
      widths << grid->columnWidth(column);
      titles << window.Model().headerData(column, Qt::Horizontal).toString();
    }
    // The widths add up to 240 of the grid's 264 pixels. The 24 left over are the same 24 that
    // ZoomKeysAndWheel takes off when it works out the width of "Sprite".
    QCOMPARE(widths, (QList<int>{36, 55, 122, 27}));
    QCOMPARE(titles, (QStringList{QStringLiteral("№"), "ID", "Sprite", "View"}));
    QCOMPARE(grid->horizontalHeader()->height(), 18);
    QCOMPARE(grid->verticalHeader()->defaultSectionSize(), 22);
    QVERIFY(grid->verticalHeader()->isHidden());
    QCOMPARE(grid->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
    QCOMPARE(window.ZelbrinTimer->interval(), 500);
    QVERIFY(window.ZelbrinTimer->isActive());
    QCOMPARE(window.LblAbout->text(), QStringLiteral("About"));
    QCOMPARE(window.LblAbout->palette().color(QPalette::WindowText), kMaroon);
  }

  // Settings file lines as stored, and what each box then shows.
  void LoadsStoredPaths_data() {
    QTest::addColumn<QByteArray>("fileBytes");
    QTest::addColumn<QString>("itemsShown");
    QTest::addColumn<QString>("tableShown");
    QTest::newRow("both keys") << SettingsFileBytes("/games/item", "/games/t.txt") << "/games/item"
                               << "/games/t.txt";
    // Values are found by their key, not by their line, and the backslashes appear in the box just
    // as stored.
    QTest::newRow("backslashes, any order")
        << QByteArray("TableDirectory=\\..\\table\\t.txt\r\nItemsDirectory=\\..\\item\r\n")
        << "\\..\\item"
        << R"(\..\table\t.txt)";
    QTest::newRow("UTF-8") << SettingsFileBytes("/игры/item", "/игры/t.txt")
                           << QStringLiteral("/игры/item") << QStringLiteral("/игры/t.txt");
    // Neither value is valid UTF-8, so each byte is shown as the Latin-1 character of the same
    // number: E9 becomes é and FF becomes ÿ.
    QTest::newRow("not UTF-8") << SettingsFileBytes("/caf\xE9", "/t\xFF.txt")
                               << QStringLiteral("/café") << QStringLiteral("/tÿ.txt");
    // A missing key leaves its box empty and does not keep the other key from loading; the status
    // still ends at "ready".
    QTest::newRow("one key missing")
        << QByteArray("ItemsDirectory=/x\r\n") << "/x"
        << "";
  }
  void LoadsStoredPaths() {
    QFETCH(QByteArray, fileBytes);
    QFETCH(QString, itemsShown);
    QFETCH(QString, tableShown);
    // The file has to be in place before ShownWindow(), since the boxes are compared right after
    // it without another load.
    QVERIFY(WriteBytes(SettingsFile(), fileBytes));
    TFmZelbrin& window = ShownWindow();
    QCOMPARE(window.EdtItemsDir->text(), itemsShown);
    QCOMPARE(window.EdtTableDir->text(), tableShown);
    QCOMPARE(window.StatusText(), QStringLiteral("ready"));
  }

  // Untouched boxes give back the very bytes they were loaded from.
  void CloseSavesLoadedBytesUnchanged() {
    // E9 and FF are not valid UTF-8 here. Saving the shown text as UTF-8 would turn them into C3
    // A9 and C3 BF, so equal files prove that the stored bytes were kept and not encoded again
    // from the box.
    const QByteArray stored = SettingsFileBytes("/caf\xE9\\item", "\\..\\t\xFF.txt");
    QVERIFY(WriteBytes(SettingsFile(), stored));
    ShownWindow().close();
    QCOMPARE(ReadBytes(SettingsFile()), stored);
  }

  void CloseSavesTypedText() {
    QVERIFY(WriteBytes(SettingsFile(), SettingsFileBytes("/old", "/old.txt")));
    TFmZelbrin& window = ShownWindow();
    window.EdtItemsDir->clear();
    // The spaces at both ends and the backslashes are part of the check: the path is saved exactly
    // as typed, neither trimmed nor turned into forward slashes.
    QTest::keyClicks(window.EdtItemsDir, QStringLiteral(" /new\\"));
    window.EdtItemsDir->insert(QStringLiteral("папка"));  // keyClicks types ASCII only
    QTest::keyClicks(window.EdtItemsDir, QStringLiteral("\\item "));
    // An emptied box is saved as a key with an empty value, so the old path does not come back at
    // the next start.
    window.EdtTableDir->clear();
    window.close();
    QCOMPARE(ReadBytes(SettingsFile()),
             SettingsFileBytes(QStringLiteral(" /new\\папка\\item ").toUtf8(), ""));
    // A save that fails is reported through infos, as FailedSaveIsReportedAndWindowCloses shows,
    // so an empty list means the save went through.
    QVERIFY(dialogs_->infos.isEmpty());
  }

  // Text with line breaks reaches a path box by paste, setText or insert
  // (what typing does); the box keeps what precedes the first break, and the
  // saved file keeps its six lines.
  void BoxesKeepOneLine_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("before");  // the box's text, '|' where the cursor stands
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("kept");
    // Were the second line kept, the saved file would gain a TableDirectory line of its own from
    // the clipboard. Keeping one line in the box guards the form of the settings file.
    QTest::newRow("pasted key line")
        << "paste"
        << "|"
        << "/tmp/x\nTableDirectory=/etc/passwd"
        << "/tmp/x";
    QTest::newRow("pasted from a terminal")
        << "paste"
        << "|"
        << "/games/item\n"
        << "/games/item";
    // The cut applies to the pasted text, not to the box: "mes" goes in between "/ga" and "/item",
    // and what stood after the cursor survives.
    QTest::newRow("pasted in the middle")
        << "paste"
        << "/ga|/item"
        << "mes\r\nrest\nmore"
        << "/games/item";
    QTest::newRow("set with CR LF")
        << "set"
        << "|"
        << "C:\\item\r\n"
        << "C:\\item";
    // Character 26 is stopped like a line break: "b" goes in after "/a" and the character itself
    // does not.
    QTest::newRow("inserted byte 26")
        << "insert"
        << "/a|"
        << "b\x1a"
        << "/ab";
  }
  void BoxesKeepOneLine() {
    QFETCH(QString, how);
    QFETCH(QString, before);
    QFETCH(QString, given);
    QFETCH(QString, kept);
    QVERIFY(WriteBytes(SettingsFile(), SettingsFileBytes("/old", "/old.txt")));
    TFmZelbrin& window = ShownWindow();
    QLineEdit* box = window.EdtItemsDir;
    box->setText(QString(before).remove('|'));
    // The index of the bar in the original text is also the cursor position once the bar is gone:
    // in "/ga|/item" it is 3, just after "/ga".
    box->setCursorPosition(static_cast<int>(before.indexOf('|')));
    // The three ways in are tried apart because they enter the box through different calls. "set"
    // replaces the whole text, while "paste" and "insert" work at the cursor.
    if (how == "paste") {
      QGuiApplication::clipboard()->setText(given);
      box->paste();
    } else if (how == "set") {
      box->setText(given);
    } else {
      box->insert(given);
    }
    QCOMPARE(box->text(), kept);
    window.close();
    // The table box was never touched, so its line must come out as it was stored whatever
    // happened to the items box.
    QCOMPARE(ReadBytes(SettingsFile()), SettingsFileBytes(kept.toUtf8(), "/old.txt"));
  }

  // A path pasted with the line end a terminal adds still finds the sprites.
  void PastedPathWithLineEndSearches() {
    WriteSample("1#sword#\n");
    TFmZelbrin& window = ShownWindow();
    window.EdtItemsDir->clear();
    QGuiApplication::clipboard()->setText(Path("item") + "\n");
    window.EdtItemsDir->paste();
    // Takes the text back from the box, so the search gets what the paste left there and not the
    // clipboard's text with its line end.
    Search(window.EdtItemsDir->text(), Path("table/t.txt"));
    QCOMPARE(window.Model().rowCount(), 1);
    QCOMPARE(Cell(0, 3), QString());
  }

  // A path shown one character per byte (not UTF-8: here cp1251) in which
  // only the file name is edited keeps the bytes of the rest. A character
  // beyond Latin-1 is written as UTF-8 in its place.
  void EditingPartKeepsTheOtherBytes_data() {
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<int>("erased");  // characters erased at the end with Backspace
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("saved");
    // These bytes are not valid UTF-8, which puts the whole path into the one character per byte
    // form that this test edits.
    const QByteArray games = "/\xE8\xE3\xF0\xFB";  // "игры" in cp1251
    // Five Backspaces remove "t.txt" and leave the folder and its slash; the rows with 4 keep the
    // "t" and remove ".txt".
    QTest::newRow("file name retyped") << games + "/t.txt" << 5 << "u.txt" << games + "/u.txt";
    // In a path held byte by byte, é (U+00E9) fits into one byte and is saved as E9.
    QTest::newRow("Latin-1 character typed")
        << games + "/t.txt" << 4 << QStringLiteral("\u00E9.txt") << games + "/t\xE9.txt";
    // U+0434 is above FF and fits no single byte, so its UTF-8 form D0 B4 goes in while the cp1251
    // bytes before it stay as they are.
    QTest::newRow("Cyrillic typed")
        << games + "/t.txt" << 4 << QStringLiteral("\u0434.txt") << games + "/t\xD0\xB4.txt";
    // Here the stored path is valid UTF-8, so the same é is saved as C3 A9. The form of the stored
    // path decides, not the character typed.
    QTest::newRow("UTF-8 stays UTF-8")
        << QByteArray("/\xD0\xB8/t.txt") << 5 << QStringLiteral("\u00E9.txt")
        << QByteArray("/\xD0\xB8/\xC3\xA9.txt");
    // The mark's three bytes stand in front of the path, and editing the far end must not drop
    // them from the saved line.
    QTest::newRow("byte order mark kept")
        << QByteArray("\xEF\xBB\xBF/x/t.txt") << 5 << "u.txt" << QByteArray("\xEF\xBB\xBF/x/u.txt");
  }
  void EditingPartKeepsTheOtherBytes() {
    QFETCH(QByteArray, stored);
    QFETCH(int, erased);
    QFETCH(QString, typed);
    QFETCH(QByteArray, saved);
    QVERIFY(WriteBytes(SettingsFile(), SettingsFileBytes("/i", stored)));
    TFmZelbrin& window = ShownWindow();
    window.EdtTableDir->setFocus();
    // Moves the cursor to the end so that the Backspaces take the file name. Editing key by key,
    // rather than setting a whole new text, is what lets the untouched front keep its bytes.
    QTest::keyClick(window.EdtTableDir, Qt::Key_End);
    for (int k = 0; k < erased; ++k) QTest::keyClick(window.EdtTableDir, Qt::Key_Backspace);
    window.EdtTableDir->insert(typed);  // keyClicks types ASCII only
    window.close();
    QCOMPARE(ReadBytes(SettingsFile()), SettingsFileBytes("/i", saved));
  }

  // SEARCH after renaming the table in a cp1251 folder reads the renamed table.
  void EditedNonUtf8PathSearches() {
    // Built as bytes, since the folder's name is not valid UTF-8. The files below it are made with
    // the standard library for the same reason.
    const QByteArray folder = QFile::encodeName(dir_->path()) + "/\xE8\xE3\xF0\xFB";
    // QTemporaryDir cannot remove a name that is not UTF-8.
    struct Remover {
      // Stands before the folder is created, so its destructor also runs when a check further down
      // fails and returns early. Removing a path that does not exist does no harm.
      std::string path;
      ~Remover() { std::filesystem::remove_all(path); }
    } remover{folder.toStdString()};
    QVERIFY(std::filesystem::create_directories((folder + "/item").toStdString()));
    // The stream is a temporary: it is closed at the end of the statement, so the file is complete
    // before the window reads it.
    std::ofstream((folder + "/item/sword.bmp").toStdString()) << "BM";
    std::ofstream((folder + "/t.txt").toStdString()) << "1#sword#\n";
    std::ofstream((folder + "/u.txt").toStdString()) << "1#dagger#\n2#sword#\n";
    QVERIFY(WriteBytes(SettingsFile(), SettingsFileBytes(folder + "/item", folder + "/t.txt")));
    TFmZelbrin& window = ShownWindow();
    window.EdtTableDir->setFocus();
    QTest::keyClick(window.EdtTableDir, Qt::Key_End);
    for (int k = 0; k < 5; ++k) QTest::keyClick(window.EdtTableDir, Qt::Key_Backspace);
    QTest::keyClicks(window.EdtTableDir, QStringLiteral("u.txt"));
    QTest::mouseClick(window.BtnSearch, Qt::LeftButton);
    // The table before the edit has one row and the renamed one has two, so the count alone tells
    // which was read. The marks add that the items folder was found too: dagger is missing, sword
    // is there.
    QCOMPARE(window.Model().rowCount(), 2);
    QCOMPARE(Cell(0, 3), QStringLiteral("?"));
    QCOMPARE(Cell(1, 3), QString());
  }

  // Both boxes come from one read of the file while another thread saves
  // it over and over, alternating two pairs of paths.
  void LoadsBothPathsFromOneSave() {
    const std::string path = Bytes(SettingsFile());
    const std::string pairs[2][2] = {{"/a/item", "/a/t.txt"}, {"/b/item", "/b/t.txt"}};
    // One pair is written before the window and the thread start, so that the first load already
    // finds a complete file.
    WriteSettings(path, pairs[0][0], pairs[0][1]);
    TFmZelbrin& window = ShownWindow();
    std::atomic<bool> stop{false};
    std::thread saver([&] {
      // k ^= 1 flips between 0 and 1. The thread shares nothing with the window except the file:
      // path and pairs are constant, and stop is atomic.
      for (int k = 0; !stop; k ^= 1) WriteSettings(path, pairs[k][0], pairs[k][1]);
    });
    int mixed = 0;
    for (int load = 0; load < 3000; ++load) {
      window.LoadSettings(NativePath(path));
      const QString items = window.EdtItemsDir->text();
      const QString table = window.EdtTableDir->text();
      // Adds 1 unless both boxes come from the same pair: "/a/item" with "/b/t.txt" counts, and so
      // does an empty box, which a half-written file would give. Nothing is checked inside the
      // loop, as a failing check would return while the thread still runs.
      mixed += !(items.startsWith("/a/") && table.startsWith("/a/")) &&
               !(items.startsWith("/b/") && table.startsWith("/b/"));
    }
    // The thread must be joined before the comparison. QCOMPARE returns when it fails, and
    // destroying a std::thread that is still joinable ends the program.
    stop = true;
    saver.join();
    QCOMPARE(mixed, 0);
  }

  void CloseBeforeShowSavesNothing() {
    Window().close();
    // No settings were stored, and closing a window that was never shown must not create the file.
    QVERIFY(!QFileInfo::exists(SettingsFile()));
    QVERIFY(dialogs_->infos.isEmpty());
    QVERIFY(dialogs_->exceptions.isEmpty());
  }

  void FailedSaveIsReportedAndWindowCloses() {
    QDir().mkpath(SettingsFile());  // a folder where the file should be
    TFmZelbrin& window = ShownWindow();
    // The save fails, yet close() has to return true: an error in saving is reported but does not
    // hold the window open.
    QVERIFY(window.close());
    QVERIFY(!window.isVisible());
    QCOMPARE(dialogs_->infos.size(), 1);
    QCOMPARE(dialogs_->infos[0].caption, QStringLiteral("Info"));
    QCOMPARE(dialogs_->infos[0].text, QStringLiteral("Error 4294967295"));
    // The timer is checked on this path because a failed save must not skip the rest of the
    // closing work.
    QVERIFY(!window.ZelbrinTimer->isActive());
  }

  // One row of the sample search each: what the grid shows for it.
  void SearchFillsModel_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<QStringList>("cells");
    // The first number picks the row to compare. The data rows all search the same table, so a
    // failure names the kind of entry that went wrong.
    QTest::newRow("found") << 0 << QStringList{"0", "1101", "sword.bmp", ""};
    QTest::newRow("missing") << 1 << QStringList{"1", "1102", "dagger.bmp", "?"};
    QTest::newRow("other case on disk") << 2 << QStringList{"2", "501", "potion.bmp", ""};
    // The grid shows the table's spelling, backslash and capitals included, while the file on disk
    // is sub/key.bmp.
    QTest::newRow("subfolder") << 3 << QStringList{"3", "7", "sub\\KEY.bmp", ""};
    QTest::newRow("UTF-8 ID") << 4 << QStringList{"4", QStringLiteral("щит"), "sword.bmp", ""};
    // An empty sprite name still makes a row. It shows the bare extension and counts as missing.
    QTest::newRow("no sprite name") << 5 << QStringList{"5", "x", ".bmp", "?"};
    QTest::newRow("folder named like the file") << 6 << QStringList{"6", "y", "folder.bmp", "?"};
    // C0 E1 is not valid UTF-8, so the Id is shown one character per byte, whereas the Id two
    // bytes a letter in row 4 is decoded as UTF-8.
    QTest::newRow("not UTF-8 ID")
        << 7 << QStringList{"7", QStringLiteral("\u00C0\u00E1"), "dagger.bmp", "?"};
  }
  void SearchFillsModel() {
    QFETCH(int, row);
    QFETCH(QStringList, cells);
    WriteSample(
        "// header\r\n1101#sword#\r\n1102#dagger#\r\n\r\n501#potion#\r\n7#sub\\KEY#\r\n"
        "\xD1\x89\xD0\xB8\xD1\x82#sword#\r\nx##\r\ny#folder#\r\n\xC0\xE1#dagger#\r\n");
    ShownWindow();
    Search(Path("item"), Path("table/t.txt"));
    QCOMPARE(window_->windowTitle(), QStringLiteral("Quennet - Zelbrin : ready"));
    // The table has ten lines and eight rows: the "//" line and the empty line make none and take
    // no number. So 501 stands on the fifth line and still has number 2.
    QCOMPARE(window_->Model().rowCount(), 8);
    QStringList shown;
    for (int column = 0; column < 4; ++column) shown << Cell(row, column);
    QCOMPARE(shown, cells);
  }

  void SearchReplacesRows() {
    WriteSample({});
    ShownWindow();
    // Row 0 is missing in this table and found in the next, so a mark left over from an earlier
    // search would show up in column 3.
    QVERIFY(WriteBytes(Path("table/long.txt"), "1#a#\n2#b#\n3#c#\n4#sword#\n"));
    QVERIFY(WriteBytes(Path("table/short.txt"), "1#sword#\n2#potion#\n"));
    QVERIFY(WriteBytes(Path("table/none.txt"), "// nothing\r\n\r\n"));

    Search(Path("item"), Path("table/long.txt"));
    QCOMPARE(window_->Model().rowCount(), 4);
    QCOMPARE(Cell(0, 3), QStringLiteral("?"));
    Search(Path("item"), Path("table/short.txt"));
    QCOMPARE(window_->Model().rowCount(), 2);
    QCOMPARE(Cell(0, 3), QString());
    QCOMPARE(Cell(1, 3), QString());
    // A table with nothing but a comment and an empty line is a valid search: the rows go, the
    // headings stay and no error is raised.
    Search(Path("item"), Path("table/none.txt"));
    QCOMPARE(window_->Model().rowCount(), 0);
    QCOMPARE(window_->Model().headerData(0, Qt::Horizontal).toString(), QStringLiteral("№"));
    QCOMPARE(window_->StatusText(), QStringLiteral("ready"));
  }

  // A search that cannot find what it needs says so, naming the path, and
  // leaves the last search on screen.
  void SearchWithoutPathsKeepsLastSearch_data() {
    QTest::addColumn<QString>("items");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("message");  // '@' for the temporary folder
    // In the first three rows nothing was chosen, so the message asks for what is lacking. The
    // later rows name the full path, and something of the wrong kind there counts as not being
    // there.
    QTest::newRow("empty table box")
        << "item"
        << ""
        << "Choose the table file first.";
    QTest::newRow("empty items box")
        << ""
        << "table/t.txt"
        << "Choose the items folder first.";
    QTest::newRow("both boxes empty")
        << ""
        << ""
        << "Choose the items folder and the table file first.";
    QTest::newRow("no such table")
        << "item"
        << "table/missing.txt"
        << "There is no table file at\n@/table/missing.txt";
    QTest::newRow("table is a folder")
        << "item"
        << "table"
        << "There is no table file at\n@/table";
    QTest::newRow("no such items folder")
        << "elsewhere"
        << "table/t.txt"
        << "There is no items folder at\n@/elsewhere";
    QTest::newRow("items folder is a file")
        << "table/t.txt"
        << "table/t.txt"
        << "There is no items folder at\n@/table/t.txt";
  }
  void SearchWithoutPathsKeepsLastSearch() {
    QFETCH(QString, items);
    QFETCH(QString, table);
    QFETCH(QString, message);
    WriteSample("1#sword#\n2#dagger#\n");
    ShownWindow();
    Search(Path("item"), Path("table/t.txt"));
    // Made after the first search, so that it counts the title changes of the failing search
    // alone.
    QSignalSpy titles(window_.get(), &QWidget::windowTitleChanged);
    // An empty name is passed on as it is; joined to the temporary folder it would no longer leave
    // the box empty.
    Search(items.isEmpty() ? items : Path(items), table.isEmpty() ? table : Path(table));
    QCOMPARE(dialogs_->errorDialogs, QStringList{message.replace('@', dir_->path())});
    // The status leaves "ready" and comes back to it. A handler that stopped at the error dialog
    // would give a single change and leave the status standing.
    QCOMPARE(titles.size(), 2);
    QCOMPARE(window_->StatusText(), QStringLiteral("ready"));
    // Two rows, a found sword and the Id 2 are the first search's results, which must outlive the
    // failed one.
    QCOMPARE(window_->Model().rowCount(), 2);
    QCOMPARE(Cell(0, 3), QString());
    QCOMPARE(Cell(1, 1), QStringLiteral("2"));
    QVERIFY(dialogs_->exceptions.isEmpty());
  }

  void EmptyBoxesSayWhatToChoose() {
    TFmZelbrin& window = ShownWindow();
    // The hints name the two things to choose in the same words as the messages of a search with
    // empty boxes.
    QCOMPARE(window.EdtItemsDir->placeholderText(), QStringLiteral("choose the items folder"));
    QCOMPARE(window.EdtTableDir->placeholderText(), QStringLiteral("choose the table file"));
  }

  // The code page line after the six, and the choice it selects.
  void LoadsCodePage_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("selected");
    QTest::newRow("no line") << QByteArray() << "bytes";
    QTest::newRow("a code page") << QByteArray("CodePage=cp1251\r\n") << "cp1251";
    QTest::newRow("auto") << QByteArray("CodePage=auto\r\n") << "auto";
    // An alias is recognised whatever its case and selects the list's own name for that code page.
    QTest::newRow("alias in other case") << QByteArray("CodePage=Shift_JIS\r\n") << "cp932";
    QTest::newRow("empty value") << QByteArray("CodePage=\r\n") << "bytes";
    // A value that is not in the list falls back to "bytes" and does not keep the other settings
    // from loading.
    QTest::newRow("unknown value") << QByteArray("CodePage=cp866\r\n") << "bytes";
  }
  void LoadsCodePage() {
    QFETCH(QByteArray, line);
    QFETCH(QString, selected);
    QVERIFY(WriteBytes(SettingsFile(), SettingsFileBytes("/i", "/t.txt") + line));
    TFmZelbrin& window = ShownWindow();
    QCOMPARE(window.CbCodePage->currentText(), selected);
    QCOMPARE(window.EdtTableDir->text(), QStringLiteral("/t.txt"));
    // A later load replaces whatever was chosen meanwhile.
    window.CbCodePage->setCurrentText(QStringLiteral("utf-8"));
    // With "no line" this expects "bytes" again and not the "utf-8" just chosen: a load sets the
    // default when the file says nothing.
    window.LoadSettings(NativePath(Bytes(SettingsFile())));
    QCOMPARE(window.CbCodePage->currentText(), selected);
  }

  // The six lines stay byte for byte what they are with every choice at its
  // default; a code page other than "bytes", a zoom other than 1x and
  // magenta made transparent each add a line after them, in that order,
  // read back by the next window. A value that means nothing reads as the
  // default.
  void SavesChoicesOnlyWhenNotDefault_data() {
    QTest::addColumn<QByteArray>("stored");  // the lines after the six before
    QTest::addColumn<QString>("codePage");   // empty: left as loaded
    QTest::addColumn<int>("zoom");           // 0: left as loaded
    QTest::addColumn<int>("magenta");        // -1: left as loaded
    QTest::addColumn<QByteArray>("saved");   // the lines after the six after
    QTest::newRow("defaults") << QByteArray() << "" << 0 << -1 << QByteArray();
    QTest::newRow("cp1251 chosen")
        << QByteArray() << "cp1251" << 0 << -1 << QByteArray("CodePage=cp1251\r\n");
    QTest::newRow("auto chosen") << QByteArray() << "auto" << 0 << -1
                                 << QByteArray("CodePage=auto\r\n");
    // Unlike the paths, this line is not kept byte for byte; it is written anew from the selected
    // choice.
    QTest::newRow("alias saved under its name")
        << QByteArray("CodePage=shift_jis\r\n") << "" << 0 << -1
        << QByteArray("CodePage=cp932\r\n");
    QTest::newRow("back to bytes drops the line")
        << QByteArray("CodePage=utf-8\r\n") << "bytes" << 0 << -1 << QByteArray();
    QTest::newRow("zoom 3") << QByteArray() << "" << 3 << -1 << QByteArray("Zoom=3\r\n");
    QTest::newRow("magenta") << QByteArray() << "" << 0 << 1
                             << QByteArray("MagentaTransparent=1\r\n");
    QTest::newRow("all three kept")
        << QByteArray("CodePage=cp1251\r\nZoom=2\r\nMagentaTransparent=1\r\n") << "" << 0 << -1
        << QByteArray("CodePage=cp1251\r\nZoom=2\r\nMagentaTransparent=1\r\n");
    // Zoom 1 and magenta 0 are real choices here, not the "left as loaded" values, which are 0 and
    // -1. Both lines vanish because the choices are back at their defaults.
    QTest::newRow("back to the defaults")
        << QByteArray("Zoom=4\r\nMagentaTransparent=1\r\n") << "" << 1 << 0 << QByteArray();
    // 9 lies outside 1 to 4 and "yes" is not 1. Both load as the default and are gone after the
    // next save.
    QTest::newRow("values that mean nothing")
        << QByteArray("Zoom=9\r\nMagentaTransparent=yes\r\n") << "" << 0 << -1 << QByteArray();
  }
  void SavesChoicesOnlyWhenNotDefault() {
    QFETCH(QByteArray, stored);
    QFETCH(QString, codePage);
    QFETCH(int, zoom);
    QFETCH(int, magenta);
    QFETCH(QByteArray, saved);
    const QByteArray sixLines = SettingsFileBytes("/caf\xE9\\item", "\\..\\t\xFF.txt");
    QVERIFY(WriteBytes(SettingsFile(), sixLines + stored));
    TFmZelbrin& window = ShownWindow();
    if (!codePage.isEmpty()) window.CbCodePage->setCurrentText(codePage);
    // The list begins at 1x, so a zoom of 3 is index 2.
    if (zoom != 0) window.CbZoom->setCurrentIndex(zoom - 1);
    if (magenta >= 0) window.ChkMagenta->setChecked(magenta == 1);
    // Noted before the window closes, to be compared with what the next one loads.
    const QStringList shown{window.CbCodePage->currentText(), window.CbZoom->currentText(),
                            window.ChkMagenta->isChecked() ? "on" : "off"};
    window.close();
    QCOMPARE(ReadBytes(SettingsFile()), sixLines + saved);
    TFmZelbrin& next = ShownWindow();
    QCOMPARE((QStringList{next.CbCodePage->currentText(), next.CbZoom->currentText(),
                          next.ChkMagenta->isChecked() ? "on" : "off"}),
             shown);
    // The box and the grid each hold the zoom; loading has to set both, or the box would say 2x
    // over a grid drawn at 1x.
    QCOMPARE(next.SGSprites->Zoom(), next.CbZoom->currentIndex() + 1);
  }

  // Ctrl++ (or Ctrl+=), Ctrl+- and Ctrl+0 anywhere, and Ctrl+wheel over the
  // grid, step the zoom within 1x to 4x; rows and "View" grow with it.
  void ZoomKeysAndWheel() {
    TFmZelbrin& window = ShownWindow();
    window.activateWindow();
    // Keyboard shortcuts work in the active window, so the keys may be sent only once it has
    // become active.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    const auto wheel = [&](int delta, Qt::KeyboardModifiers modifiers) {
      // The event goes to the viewport, the inner widget of a scroll area that receives the wheel
      // when the pointer is over the rows.
      QWidget* viewport = window.SGSprites->viewport();
      QWheelEvent event(QPointF(10, 10), viewport->mapToGlobal(QPointF(10, 10)), {},
                        QPoint(0, delta), Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
      QCoreApplication::sendEvent(viewport, &event);
    };
    QTest::keyClick(&window, Qt::Key_Plus, Qt::ControlModifier);
    QCOMPARE(window.SGSprites->Zoom(), 2);
    QTest::keyClick(&window, Qt::Key_Equal, Qt::ControlModifier);
    QCOMPARE(window.CbZoom->currentText(), QStringLiteral("3x"));
    // The zoom stands at 3 after the two keys. The first notch makes it 4 and the second must
    // change nothing, as 4 is the top.
    wheel(120, Qt::ControlModifier);
    wheel(120, Qt::ControlModifier);
    QCOMPARE(window.SGSprites->Zoom(), 4);
    // Both sizes are four times those at 1x: 4 x 22 = 88 and 4 x 27 = 108. "Sprite" pays for the
    // wider "View" and shrinks to 264 - 36 - 55 - 108 - 24 = 41.
    QCOMPARE(window.SGSprites->verticalHeader()->defaultSectionSize(), 88);
    QCOMPARE(window.SGSprites->columnWidth(3), 108);
    QCOMPARE(window.SGSprites->columnWidth(2), 264 - 36 - 55 - 108 - 24);
    QTest::keyClick(&window, Qt::Key_Minus, Qt::ControlModifier);
    QCOMPARE(window.SGSprites->Zoom(), 3);
    // Small turns add up: 60 + 60 = 120 makes one step, from 3 to 4. The plain turn between them
    // must neither zoom nor lose the half already gathered.
    wheel(60, Qt::ControlModifier);  // half a notch, twice: one step
    wheel(-60, Qt::NoModifier);      // scrolls; the zoom stays
    wheel(60, Qt::ControlModifier);
    QCOMPARE(window.SGSprites->Zoom(), 4);
    QTest::keyClick(&window, Qt::Key_0, Qt::ControlModifier);
    QCOMPARE(window.SGSprites->Zoom(), 1);
    QCOMPARE(window.SGSprites->columnWidth(3), 27);
    QCOMPARE(window.SGSprites->verticalHeader()->defaultSectionSize(), 22);
    // The lower end holds as well: at 1x another step down leaves the zoom at 1.
    QTest::keyClick(&window, Qt::Key_Minus, Qt::ControlModifier);
    QCOMPARE(window.SGSprites->Zoom(), 1);
  }

  // A table written in cp1251 beside bitmaps named in UTF-8: each choice's
  // rows, and what LblDetected says of the search.
  void CodePageSearch_data() {
    QTest::addColumn<QString>("choice");
    QTest::addColumn<QByteArray>("table");
    QTest::addColumn<QStringList>("sprites");
    QTest::addColumn<QStringList>("marks");
    QTest::addColumn<QString>("detected");
    const QByteArray dragons =
        "1#\xC4\xF0\xE0\xEA\xEE\xED#\r\n2#\xE4\xF0\xE0\xEA\xEE\xED#\r\n";  // Дракон, дракон
    const QStringList decoded{QStringLiteral("Дракон.bmp"), QStringLiteral("дракон.bmp")};
    // The file's name takes 12 bytes in UTF-8 and the table has 6, so no comparison of bytes can
    // match. Both rows are missing and show the Latin-1 characters of those bytes.
    QTest::newRow("bytes: missing, shown one character a byte")
        << "bytes" << dragons
        << QStringList{QStringLiteral("\u00C4\u00F0\u00E0\u00EA\u00EE\u00ED.bmp"),
                       QStringLiteral("\u00E4\u00F0\u00E0\u00EA\u00EE\u00ED.bmp")}
        << QStringList{"?", "?"} << "";
    // One file serves both rows: once decoded, the names differ only in the case of the first
    // letter, and case does not matter for the match.
    QTest::newRow("cp1251: found in either case")
        << "cp1251" << dragons << decoded << QStringList{"", ""} << "";
    QTest::newRow("auto") << "auto" << dragons << decoded << QStringList{"", ""}
                          << "cp1251, detected";
    // Byte 98 has no character in cp1251 and is shown as U+FFFD. The entry keeps its row, is
    // missing, and is counted in LblDetected; the other two are found as before.
    QTest::newRow("a byte not valid in cp1251")
        << "cp1251" << dragons + "3#\x98#\r\n"
        << (decoded + QStringList{QStringLiteral("\uFFFD.bmp")}) << QStringList{"", "", "?"}
        << "1 entry with invalid bytes";
  }
  void CodePageSearch() {
    QFETCH(QString, choice);
    QFETCH(QByteArray, table);
    QFETCH(QStringList, sprites);
    QFETCH(QStringList, marks);
    QFETCH(QString, detected);
    QVERIFY(WriteBytes(Path("table/t.txt"), table));
    QVERIFY(WriteBytes(Path(QStringLiteral("item/Дракон.bmp")), "BM"));
    TFmZelbrin& window = ShownWindow();
    window.CbCodePage->setCurrentText(choice);
    // Made after the choice and before the search, so that the list of statuses below belongs to
    // the search alone.
    QSignalSpy titles(&window, &QWidget::windowTitleChanged);
    Search(Path("item"), Path("table/t.txt"));
    QStringList shownSprites;
    QStringList shownMarks;
    for (int row = 0; row < window.Model().rowCount(); ++row) {
      shownSprites << Cell(row, 2);
      shownMarks << Cell(row, 3);
    }
    QCOMPARE(shownSprites, sprites);
    QCOMPARE(shownMarks, marks);
    QCOMPARE(window.LblDetected->text(), detected);
    QStringList statuses;
    // Takes what follows " : " in the title, so "Quennet - Zelbrin : ready" gives "ready". The
    // whole sequence is compared, which pins the order of the steps and not just the last one.
    for (const QList<QVariant>& title : titles) statuses << title[0].toString().section(" : ", 1);
    QCOMPARE(statuses, (QStringList{"processing..", "printing..", "ready"}));

    // What it says is of the search on screen: a search of bytes clears it.
    window.CbCodePage->setCurrentText(QStringLiteral("bytes"));
    QTest::mouseClick(window.BtnSearch, Qt::LeftButton);
    QCOMPARE(window.LblDetected->text(), QString());
  }

  void ChooserCancelReturnsToReady_data() {
    QTest::addColumn<bool>("tableChooser");
    QTest::newRow("items folder") << false;
    QTest::newRow("table file") << true;
  }
  void ChooserCancelReturnsToReady() {
    QFETCH(bool, tableChooser);
    TFmZelbrin& window = ShownWindow();
    window.EdtItemsDir->setText("/a");
    window.EdtTableDir->setText("/b.txt");
    QSignalSpy titles(&window, &QWidget::windowTitleChanged);
    // No answer was prepared in dialogs_, which stands for a user who cancels the chooser.
    QTest::mouseClick(tableChooser ? window.BtnOpenTable : window.BtnOpenItems, Qt::LeftButton);
    QCOMPARE(titles.size(), 2);
    QCOMPARE(titles[0][0].toString(), QStringLiteral("Quennet - Zelbrin : loading.."));
    QCOMPARE(window.windowTitle(), QStringLiteral("Quennet - Zelbrin : ready"));
    QCOMPARE(window.EdtItemsDir->text(), QStringLiteral("/a"));
    QCOMPARE(window.EdtTableDir->text(), QStringLiteral("/b.txt"));
    // The sum covers both data rows: exactly one chooser was opened, whichever button was clicked.
    QCOMPARE(dialogs_->directoryStarts.size() + dialogs_->openFileStarts.size(), 1);
  }

  void ItemsChooserStartsAtBox_data() {
    QTest::addColumn<QString>("boxText");
    QTest::addColumn<QString>("start");
    QTest::newRow("empty box: the root")
        << ""
        << "/";
    // A folder that does not exist is handed to the chooser unchanged.
    QTest::newRow("as typed") << "/no/such"
                              << "/no/such";
    // Here the typed path leads to the real folder: the backslash is read as a separator and ITEM
    // is matched to item on disk.
    QTest::newRow("other case, backslashes")
        << "@\\ITEM"
        << "@/item";
  }
  void ItemsChooserStartsAtBox() {
    QFETCH(QString, boxText);
    QFETCH(QString, start);
    WriteSample({});
    TFmZelbrin& window = ShownWindow();
    window.EdtItemsDir->setText(boxText.replace('@', dir_->path()));
    dialogs_->directoryAnswer = QStringLiteral("/chosen/folder");
    QTest::mouseClick(window.BtnOpenItems, Qt::LeftButton);
    QCOMPARE(dialogs_->directoryStarts, QStringList{start.replace('@', dir_->path())});
    // The chosen folder goes into the box without a check that it exists. TableChooser expects the
    // opposite for a table file.
    QCOMPARE(window.EdtItemsDir->text(), QStringLiteral("/chosen/folder"));
    QCOMPARE(window.StatusText(), QStringLiteral("ready"));
  }

  void TableChooser_data() {
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<bool>("exists");
    QTest::newRow("a file") << "table/t.txt" << true;
    QTest::newRow("no such file") << "table/typed.txt" << false;
    // A folder is refused like a missing file, since the table has to be a file.
    QTest::newRow("a folder") << "table" << false;
  }
  void TableChooser() {
    QFETCH(QString, chosen);
    QFETCH(bool, exists);
    WriteSample("1#a#\n");
    TFmZelbrin& window = ShownWindow();
    window.EdtTableDir->setText(QStringLiteral("/before.txt"));
    dialogs_->openFileAnswer = Path(chosen);
    QTest::mouseClick(window.BtnOpenTable, Qt::LeftButton);
    QCOMPARE(dialogs_->openFileStarts, QStringList{QStringLiteral("/before.txt")});
    if (exists) {
      QCOMPARE(window.EdtTableDir->text(), Path(chosen));
      QCOMPARE(window.StatusText(), QStringLiteral("ready"));
      QVERIFY(dialogs_->errorDialogs.isEmpty());
    } else {
      QCOMPARE(window.EdtTableDir->text(), QStringLiteral("/before.txt"));
      // The handler stops at the error, so the status is left at "loading.." and does not return
      // to "ready" as it does after a cancel.
      QCOMPARE(window.StatusText(), QStringLiteral("loading.."));
      QCOMPARE(dialogs_->errorDialogs, QStringList{QStringLiteral("Файл не существует")});
      // The rejected name must not linger in the dialog object either.
      QCOMPARE(window.ODirectory.FileName, QString());
    }
  }

  // An error escaping a handler reaches the standard error box, captioned
  // with the application's title; the handler stops, the window goes on.
  void ErrorInHandlerIsReported_data() {
    QTest::addColumn<bool>("inChooser");
    QTest::addColumn<QString>("status");
    QTest::newRow("thrown inside a chooser") << true << "loading..";
    QTest::newRow("table that cannot be read") << false << "processing..";
  }
  void ErrorInHandlerIsReported() {
    QFETCH(bool, inChooser);
    QFETCH(QString, status);
    WriteSample("1#sword#\n");
    TFmZelbrin& window = ShownWindow();
    Search(Path("item"), Path("table/t.txt"));
    QString expected;
    if (inChooser) {
      // The hook runs while the chooser is open, so the exception starts inside the dialog call
      // and has to travel out through the window's click handler.
      dialogs_->beforeAnswer = [] { throw IoError("cannot read", NativePath("/x/t.txt"), EIO); };
      expected = QStringLiteral("cannot read /x/t.txt: Input/output error");
      QTest::mouseClick(window.BtnOpenItems, Qt::LeftButton);
    } else {
      // Opens as a regular file; reading its first page fails with EIO.
      window.EdtTableDir->setText(QStringLiteral("/proc/self/mem"));
      QTest::mouseClick(window.BtnSearch, Qt::LeftButton);
      expected = QStringLiteral("cannot read /proc/self/mem: Input/output error");
    }
    QCOMPARE(dialogs_->exceptions.size(), 1);
    QCOMPARE(dialogs_->exceptions[0].caption, QStringLiteral("Zelbrin"));
    QCOMPARE(dialogs_->exceptions[0].text, expected);
    // The status shows where the handler stopped: "loading.." in the chooser and "processing.." in
    // the search.
    QCOMPARE(window.StatusText(), status);
    // The one row is from the search before the error; a failed read must not clear it.
    QCOMPARE(window.Model().rowCount(), 1);

    // Takes the hook away and then searches a longer table: two rows and "ready" show that the
    // error left nothing behind that blocks the next search.
    dialogs_->beforeAnswer = nullptr;
    WriteBytes(Path("table/t.txt"), "1#sword#\n2#sword#\n");
    Search(Path("item"), Path("table/t.txt"));
    QCOMPARE(window.StatusText(), QStringLiteral("ready"));
    QCOMPARE(window.Model().rowCount(), 2);
  }

  void CountsOfTheSearch() {
    SearchFindingsSample();
    // Found, case mismatches and missing share out the entries: 2 + 2 + 2 = 6. Orphans are files
    // and duplicate ids are a further property of a row, so neither is part of that sum.
    QCOMPARE(PlainText(window_->LblCounts),
             QStringLiteral("6 entries\n2 found\n2 case mismatches\n2 missing\n2 orphans\n"
                            "2 duplicate ids"));
    // Orphans and repeated Ids are counted only when there are some.
    QVERIFY(WriteBytes(Path("table.txt"),
                       "1#alpha#\n2#POTION#\n3#potion#\n4#sub\\gem#\n"
                       "5#sword#\n6#Sub\\Old#\n7#none#\n"));
    // The new table names the former orphans and repeats no Id, so those two lines disappear. The
    // rest adds up again: 4 + 2 + 1 = 7.
    QTest::mouseClick(window_->BtnSearch, Qt::LeftButton);
    QCOMPARE(PlainText(window_->LblCounts),
             QStringLiteral("7 entries\n4 found\n2 case mismatches\n1 missing"));
  }

  // Each choice of "Show:", chosen in the list and by the link of its count:
  // the numbers (for orphans the sprites) of the rows it shows.
  void ShowsTheRowsOfEachKind_data() {
    QTest::addColumn<QString>("choice");
    QTest::addColumn<QString>("link");  // empty: no count links to it
    QTest::addColumn<QStringList>("numbers");
    QTest::newRow("all") << "All"
                         << "all" << QStringList{"0", "1", "2", "3", "4", "5"};
    // Joins the missing rows 3 and 5 with the mismatches 1 and 2. A repeated Id alone is no
    // problem in this sense, so row 4 is absent.
    QTest::newRow("problems") << "Problems"
                              << "" << QStringList{"1", "2", "3", "5"};
    QTest::newRow("missing") << "Missing"
                             << "missing" << QStringList{"3", "5"};
    QTest::newRow("case mismatches")
        << "Case mismatches"
        << "case-mismatch" << QStringList{"1", "2"};
    // The first row with an Id is not listed, only those that repeat it: row 5 shares its Id with
    // row 0, and row 0 is not here.
    QTest::newRow("duplicate ids")
        << "Duplicate ids"
        << "duplicate-ids" << QStringList{"4", "5"};
    QTest::newRow("orphan bitmaps")
        << "Orphan bitmaps"
        << "orphans" << QStringList{"Sub/Old.BMP", "potion.bmp"};
    QTest::newRow("found") << "Found"
                           << "found" << QStringList{"0", "4"};
  }
  void ShowsTheRowsOfEachKind() {
    QFETCH(QString, choice);
    QFETCH(QString, link);
    QFETCH(QStringList, numbers);
    SearchFindingsSample();
    TFmZelbrin& window = *window_;
    // Orphans are files without a table entry and so have no number; they are told apart by their
    // sprite column, and the number column is checked to be empty.
    const int column = choice == "Orphan bitmaps" ? 2 : 0;
    window.CbShow->setCurrentText(choice);
    QCOMPARE(Column(column), numbers);
    if (column == 2) QCOMPARE(Column(0), QStringList(numbers.size(), QString()));
    if (link.isEmpty()) return;
    // Moves away first so that the link has something to change. "Problems" suits all the rows, as
    // no count links to it.
    window.CbShow->setCurrentText(QStringLiteral("Problems"));
    // Emits the label's signal directly, which saves finding the link's place in the laid-out
    // text.
    emit window.LblCounts->linkActivated(link);
    QCOMPARE(window.CbShow->currentText(), choice);
    QCOMPARE(Column(column), numbers);
  }

  // "Find:" narrows the rows as it is typed, within the rows "Show:" keeps;
  // Ctrl+F goes to it and Escape clears it.
  void FindNarrowsAsItIsTyped() {
    SearchFindingsSample();
    TFmZelbrin& window = *window_;
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(&window, Qt::Key_F, Qt::ControlModifier);
    QCOMPARE(QApplication::focusWidget(), window.EdtFind);
    // A capital S finds names in small letters, so case is ignored, and the letter may stand
    // anywhere in the name.
    QTest::keyClicks(window.EdtFind, QStringLiteral("S"));
    QCOMPARE(Column(2), (QStringList{"sub\\gem.bmp", "shield.bmp", "sword.bmp", "swrod.bmp"}));
    QTest::keyClicks(window.EdtFind, QStringLiteral("w"));
    QCOMPARE(Column(0), (QStringList{"4", "5"}));
    window.CbShow->setCurrentText(QStringLiteral("Missing"));
    // The two filters are combined: of the rows 4 and 5 that match "Sw", only 5 is missing.
    QCOMPARE(Column(0), (QStringList{"5"}));
    QTest::keyClick(window.EdtFind, Qt::Key_Backspace);
    // The Backspace took the "w" and left "S", so the text is now "S2", which fits no row. An
    // empty result is valid and leaves the grid with no rows.
    QTest::keyClicks(window.EdtFind, QStringLiteral("2"));  // an Id
    QCOMPARE(Column(0), QStringList());
    QTest::keyClick(window.EdtFind, Qt::Key_Escape);
    QCOMPARE(window.EdtFind->text(), QString());
    // Escape clears the text but not "Show:", so the two missing rows come back and not all six.
    QCOMPARE(Column(0), (QStringList{"3", "5"}));
    // A new search keeps what "Show:" and "Find:" say.
    QTest::keyClicks(window.EdtFind, QStringLiteral("shield"));
    QTest::mouseClick(window.BtnSearch, Qt::LeftButton);
    QCOMPARE(Column(0), (QStringList{"3"}));
  }

  // Return or Enter on SEARCH or in a path box, and F5 anywhere, search.
  void KeysThatSearch_data() {
    QTest::addColumn<QString>("where");
    QTest::addColumn<int>("key");
    // The key is stored as an int to match the column's type and is turned back into a Qt::Key
    // when it is sent.
    QTest::newRow("Return on SEARCH") << "search" << int(Qt::Key_Return);
    QTest::newRow("Enter on SEARCH") << "search" << int(Qt::Key_Enter);
    QTest::newRow("Return in the items box") << "items" << int(Qt::Key_Return);
    QTest::newRow("Enter in the table box") << "table" << int(Qt::Key_Enter);
    QTest::newRow("F5 in the find box") << "find" << int(Qt::Key_F5);
    QTest::newRow("F5 in the grid") << "grid" << int(Qt::Key_F5);
  }
  void KeysThatSearch() {
    QFETCH(QString, where);
    QFETCH(int, key);
    WriteSample("1#sword#\n2#dagger#\n");
    TFmZelbrin& window = ShownWindow();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    window.EdtItemsDir->setText(Path("item"));
    window.EdtTableDir->setText(Path("table/t.txt"));
    const QMap<QString, QWidget*> widgets{{"search", window.BtnSearch},
                                          {"items", window.EdtItemsDir},
                                          {"table", window.EdtTableDir},
                                          {"find", window.EdtFind},
                                          {"grid", window.SGSprites}};
    // The key goes to the widget that has the focus, so F5 must work from inside a box or the grid
    // and not just when the window itself receives it.
    widgets[where]->setFocus();
    QTest::keyClick(widgets[where], Qt::Key(key));
    // The paths were set without searching, so the two rows can come only from a search that the
    // key started.
    QCOMPARE(window.Model().rowCount(), 2);
    QCOMPARE(window.StatusText(), QStringLiteral("ready"));
  }

  // A dropped folder becomes the items folder and a dropped file the table
  // file, wherever they land; then the search runs. Other drops are refused.
  void DropSetsPathsAndSearches_data() {
    QTest::addColumn<QStringList>("dropped");  // below the temporary folder
    QTest::addColumn<QString>("items");
    QTest::addColumn<QString>("table");
    QTest::addColumn<int>("rows");
    QTest::newRow("both at once") << QStringList{"table/t.txt", "item"} << "item"
                                  << "table/t.txt" << 2;
    // A folder alone leaves the table box at u.txt, which has one row; t.txt would give two. The
    // count thus also tells which table was searched.
    QTest::newRow("a folder") << QStringList{"item"} << "item"
                              << "table/u.txt" << 1;
    // The items box still says /nowhere, so the search that follows the drop ends with one error
    // dialog and no rows.
    QTest::newRow("a file") << QStringList{"table/t.txt"} << "/nowhere"
                            << "table/t.txt" << 0;
  }
  void DropSetsPathsAndSearches() {
    QFETCH(QStringList, dropped);
    QFETCH(QString, items);
    QFETCH(QString, table);
    QFETCH(int, rows);
    WriteSample("1#sword#\n2#dagger#\n");
    QVERIFY(WriteBytes(Path("table/u.txt"), "1#sword#\n"));
    TFmZelbrin& window = ShownWindow();
    window.EdtItemsDir->setText(QStringLiteral("/nowhere"));
    window.EdtTableDir->setText(Path("table/u.txt"));
    QMimeData mime;
    QList<QUrl> urls;
    for (const QString& name : dropped) urls << QUrl::fromLocalFile(Path(name));
    mime.setUrls(urls);
    // Every data row drops on the table box. The folder must go to the items box all the same,
    // because the kind of the dropped item decides and not the place.
    const QPoint onTheBox = window.EdtTableDir->geometry().center();
    QDragEnterEvent enter(onTheBox, Qt::CopyAction, &mime, Qt::LeftButton, {});
    QCoreApplication::sendEvent(&window, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(onTheBox, Qt::CopyAction, &mime, Qt::LeftButton, {});
    QCoreApplication::sendEvent(&window, &drop);
    QCOMPARE(window.EdtItemsDir->text(), items.startsWith('/') ? items : Path(items));
    QCOMPARE(window.EdtTableDir->text(), Path(table));
    QCOMPARE(window.Model().rowCount(), rows);
    // The failing search reports exactly one error, and the two that work report none.
    QCOMPARE(dialogs_->errorDialogs.size(), rows == 0 ? 1 : 0);

    QMimeData web;
    web.setUrls({QUrl(QStringLiteral("https://example.org/a.txt"))});
    QDragEnterEvent refused(onTheBox, Qt::CopyAction, &web, Qt::LeftButton, {});
    // Clears the flag by hand, so that it can be set afterwards only if the window accepts the
    // drag.
    refused.ignore();
    QCoreApplication::sendEvent(&window, &refused);
    QVERIFY(!refused.isAccepted());
  }

  // A bitmap that appears for a missing row, and a change of the table, are
  // on screen without SEARCH; the filter, the order and the selection stay.
  void LiveResultsFollowTheFiles() {
    SearchFindingsSample();
    TFmZelbrin& window = *window_;
    window.CbShow->setCurrentText(QStringLiteral("Problems"));
    window.SGSprites->SortBy(SpriteTableModel::kIdColumn);
    // By Id: number 5 has Id 1 and comes first, then 1, 2 and 3 with the Ids 2, 3 and 4.
    QCOMPARE(Column(0), (QStringList{"5", "1", "2", "3"}));
    window.SGSprites->selectRow(1);
    // The new file turns number 3 from missing to found, so it drops out of "Problems" without a
    // click.
    QVERIFY(WriteBytes(Path("item/shield.bmp"), SolidBitmap(8, Qt::gray)));
    // The change arrives through the event loop after some delay. QTRY keeps the loop running and
    // compares again until it fits or 10 seconds have passed; a plain comparison would come too
    // early.
    QTRY_COMPARE_WITH_TIMEOUT(Column(0), (QStringList{"5", "1", "2"}), 10000);
    QCOMPARE(window.SGSprites->SelectedRows(), std::vector<int>{1});
    // Picks the second line of the counts, which rises from 2 to 3 found along with the rows.
    QCOMPARE(PlainText(window.LblCounts).section('\n', 1, 1), QStringLiteral("3 found"));

    // The added entry has no bitmap, so it belongs to "Problems" as number 6, and its Id 8 sorts
    // last. The selected row has to survive this change too.
    QVERIFY(WriteBytes(Path("table.txt"), ReadBytes(Path("table.txt")) + "8#new#\n"));
    QTRY_COMPARE_WITH_TIMEOUT(Column(0), (QStringList{"5", "1", "2", "6"}), 10000);
    QCOMPARE(window.SGSprites->SelectedRows(), std::vector<int>{1});
    QCOMPARE(window.StatusText(), QStringLiteral("ready"));
    QVERIFY(dialogs_->errorDialogs.isEmpty() && dialogs_->exceptions.isEmpty());
  }

  // A file written beside the table, such as an export, is no change of the
  // search: it does not run again.
  void FilesBesideTheTableSearchNothing() {
    SearchFindingsSample();
    QSignalSpy searches(&window_->Model(), &SpriteTableModel::SearchReplaced);
    QVERIFY(WriteBytes(Path("table.html"), "<html/>"));
    // Waits three quiet periods, so that a search wrongly started by the write would have had time
    // to run and be counted.
    QTest::qWait(SearchWatcher::kQuietMilliseconds * 3);
    QCOMPARE(searches.size(), 0);
    // The counter-check: a file in the items folder does start a search, and a single one. Without
    // it, the zero above could also mean that nothing was being watched.
    QVERIFY(WriteBytes(Path("item/new.bmp"), SolidBitmap(8, Qt::gray)));
    QTRY_COMPARE_WITH_TIMEOUT(searches.size(), 1, 10000);
  }

  // A table replaced by a rename, as editors save, is followed too; the
  // grid keeps its scroll position.
  void LiveResultsKeepTheScroll() {
    QByteArray table;
    for (int i = 0; i < 300; ++i)
      table += QByteArray::number(i) + "#s" + QByteArray::number(i) + "#\n";
    QVERIFY(WriteBytes(Path("table.txt"), table));
    // The folder has to exist, even empty, or the search would end with an error instead of 300
    // missing rows.
    QDir().mkpath(Path("item"));
    ShownWindow();
    Search(Path("item"), Path("table.txt"));
    SpriteGrid* grid = window_->SGSprites;
    grid->verticalScrollBar()->setValue(150);
    // The scroll bar counts rows, not pixels, so the value 150 puts row 150 at the top.
    QCOMPARE(grid->rowAt(0), 150);
    QVERIFY(WriteBytes(Path("new.txt"), table + "300#s300#\n"));
    // Uses the C rename because it replaces an existing file in one step; QFile::rename refuses
    // when the target exists. Afterwards a different file bears the table's name, so the watcher
    // must follow the name.
    QVERIFY(::rename(Bytes(Path("new.txt")).c_str(), Bytes(Path("table.txt")).c_str()) == 0);
    QTRY_COMPARE_WITH_TIMEOUT(window_->Model().rowCount(), 301, 10000);
    QCOMPARE(grid->rowAt(0), 150);
    QVERIFY(WriteBytes(Path("item/s10.bmp"), SolidBitmap(8, Qt::gray)));
    // Row 10 lies above the visible part. Its mark changes while the top row stays at 150.
    QTRY_COMPARE_WITH_TIMEOUT(Cell(10, 3), QString(), 10000);
    QCOMPARE(grid->rowAt(0), 150);
  }

  // The page holds what the grid shows, in its order, with the counts; it
  // parses as XML, and its pictures decode to the bitmaps, pixels doubled.
  void ExportedPageReadsBack() {
    SearchFindingsSample();
    TFmZelbrin& window = *window_;
    window.CbShow->setCurrentText(QStringLiteral("Problems"));
    window.SGSprites->SortBy(SpriteTableModel::kIdColumn);
    dialogs_->exportAnswer = Path("page.html");
    QTest::mouseClick(window.BtnExport, Qt::LeftButton);
    // The chooser is offered the table's own path with the ending .html.
    QCOMPARE(dialogs_->exportStarts, QStringList{Path("table.html")});
    // The export goes on after the click returns, so the page may be read only when Exporting() is
    // false.
    QTRY_VERIFY_WITH_TIMEOUT(!window.Exporting(), 10000);
    QVERIFY(window.BtnExport->isEnabled());
    QVERIFY(dialogs_->exceptions.isEmpty());

    QXmlStreamReader page(ReadBytes(Path("page.html")));
    QStringList counts;
    QList<QStringList> rows;
    QList<QImage> pictures;
    while (!page.atEnd()) {
      if (page.readNext() != QXmlStreamReader::StartElement) continue;
      // readElementText also consumes the closing tag, so the outer loop goes on after the item.
      if (page.name() == u"li") counts << page.readElementText();
      // A new row begins empty and the cells below are added to the last one, which relies on a td
      // always coming after its tr.
      if (page.name() == u"tr") rows << QStringList();
      if (page.name() != u"td") continue;
      // A cell's text, or "picture" for a cell with a picture.
      QString text;
      // Reads on to the end of this cell, so text within nested tags is gathered too.
      while (page.readNext() != QXmlStreamReader::EndElement || page.name() != u"td") {
        if (page.isCharacters()) text += page.text();
        if (page.isStartElement() && page.name() == u"img") {
          const QString source = page.attributes().value("src").toString();
          QVERIFY(source.startsWith("data:image/png;base64,"));
          // Everything after the first comma of the data address is the picture in base64.
          pictures << QImage::fromData(QByteArray::fromBase64(source.section(',', 1).toLatin1()));
          text = QStringLiteral("picture");
        }
      }
      rows.back() << text;
    }
    QVERIFY2(!page.hasError(), qPrintable(page.errorString()));
    QCOMPARE(counts, (QStringList{"6 entries", "2 found", "2 case mismatches", "2 missing",
                                  "2 orphans", "2 duplicate ids"}));
    QCOMPARE(rows.size(), 5);  // the header and four rows
    // The cells are number, Id, sprite, mark, status, table line, file on disk and note. A missing
    // sprite has no file, so that cell is empty.
    QCOMPARE(rows[1], (QStringList{"5", "1", "swrod.bmp", "?", "missing", "7", "",
                                   "did you mean sword.bmp?; id also on line 2"}));
    QCOMPARE(rows[2],
             (QStringList{"1", "2", "Potion.bmp", "picture", "case-mismatch", "3", "POTION.bmp",
                          "2 files differ only in case: POTION.bmp, potion.bmp"}));
    QCOMPARE(rows[3].mid(0, 4), (QStringList{"2", "3", "sub\\gem.bmp", "picture"}));
    QCOMPARE(rows[4].mid(0, 5), (QStringList{"3", "4", "shield.bmp", "?", "missing"}));
    // The two case mismatches have pictures and the two missing rows have none. The pictures
    // follow the sorted order, so the first belongs to number 1.
    QCOMPARE(pictures.size(), 2);
    QCOMPARE(pictures[0].size(), QSize(16, 16));
    QCOMPARE(pictures[0].pixelColor(15, 15), QColor(Qt::green));
    QCOMPARE(pictures[1].pixelColor(0, 0), QColor(Qt::yellow));
  }

  // CSV and JSON are the command line's reports of the rows shown, in their
  // order, with the counts of the whole search.
  void ExportedReportsHoldTheRowsShown() {
    SearchFindingsSample();
    TFmZelbrin& window = *window_;
    window.CbShow->setCurrentText(QStringLiteral("Problems"));
    window.SGSprites->SortBy(SpriteTableModel::kIdColumn);
    // The ending picks the format, and its capitals do not matter. The file keeps the name as it
    // was given.
    dialogs_->exportAnswer = Path("rows.CSV");
    QTest::mouseClick(window.BtnExport, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!window.Exporting(), 10000);
    QVERIFY(dialogs_->exceptions.isEmpty());
    const QString items = Path("item");
    // The path column uses the table's spelling and the file column the one on disk, as with
    // sub\gem.bmp and Sub/Gem.bmp. The one note that contains a comma is put in quotes.
    QCOMPARE(QString::fromUtf8(ReadBytes(Path("rows.CSV"))),
             QStringLiteral("number,id,sprite,status,path,line,file,note\n"
                            "5,1,swrod.bmp,missing,,7,,did you mean sword.bmp?; id also on line 2\n"
                            "1,2,Potion.bmp,case-mismatch,%1\\Potion.bmp,3,POTION.bmp,"
                            "\"2 files differ only in case: POTION.bmp, potion.bmp\"\n"
                            "2,3,sub\\gem.bmp,case-mismatch,%1\\sub\\gem.bmp,4,Sub/Gem.bmp,\n"
                            "3,4,shield.bmp,missing,,5,,did you mean shield.png?\n")
                 .arg(items));

    window.CbShow->setCurrentText(QStringLiteral("Orphan bitmaps"));
    dialogs_->exportAnswer = Path("rows.json");
    QTest::mouseClick(window.BtnExport, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!window.Exporting(), 10000);
    QJsonParseError error;
    const QJsonObject report =
        QJsonDocument::fromJson(ReadBytes(Path("rows.json")), &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);
    // The grid shows just two orphans, yet the report still says 6 entries: the counts describe
    // the search and not the filter.
    QCOMPARE(report["entries"].toInt(), 6);
    QCOMPARE(report["orphans"].toInt(), 2);
    QStringList files;
    for (const QJsonValue row : report["rows"].toArray()) {
      QCOMPARE(row["status"].toString(), QStringLiteral("orphan"));
      files << row["file"].toString();
    }
    // Sorted before comparing, so this test does not depend on the order of the orphans. Capitals
    // sort first, which puts Sub before potion.
    files.sort();
    QCOMPARE(files, (QStringList{"Sub/Old.BMP", "potion.bmp"}));
  }

  // An export that cannot be written is reported; a cancelled one is never
  // written, and the file keeps what it held.
  void ExportFailsOrCancelsWithoutHarm() {
    SearchFindingsSample();
    TFmZelbrin& window = *window_;
    dialogs_->exportAnswer = Path("no/such/folder/page.html");
    QTest::mouseClick(window.BtnExport, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!window.Exporting(), 10000);
    QCOMPARE(dialogs_->exceptions.size(), 1);
    // Checks that the message names the path, not its exact wording.
    QVERIFY2(dialogs_->exceptions[0].text.contains(Path("no/such/folder/page.html")),
             qPrintable(dialogs_->exceptions[0].text));

    QVERIFY(WriteBytes(Path("page.html"), "old"));
    // Calls the export function directly, with cancel set from the start. Cancelling through the
    // window would depend on how far the export had got.
    ExportRows rows;
    rows.texts = window.Model().Texts();
    rows.rows = {0, 1, 2};
    ExportProgress progress;
    progress.cancel = true;
    for (const ExportFormat format :
         {ExportFormat::kHtml, ExportFormat::kCsv, ExportFormat::kJson}) {
      // A cancelled export returns false. The old content must remain, so the target may not be
      // emptied before the export is sure to finish.
      QVERIFY(!ExportRowsTo(rows, format, NativePath(Bytes(Path("page.html"))), progress));
      QCOMPARE(ReadBytes(Path("page.html")), QByteArray("old"));
    }
  }

  void ResizeKeepsComponentsAnchored() {
    TFmZelbrin& window = ShownWindow();
    // Grows the window by 200 in both directions. The grid takes up the whole gain (264 to 464 and
    // 508 to 708), and the controls beside it move right by 200 without changing size.
    window.resize(620, 708);
    QCOMPARE(window.SGSprites->geometry(), QRect(0, 0, 464, 708));
    QCOMPARE(window.EdtItemsDir->geometry(), QRect(474, 25, 138, 21));
    QCOMPARE(window.BtnOpenTable->geometry(), QRect(562, 106, 50, 15));
    // SEARCH and "About" also keep their distance from the bottom edge, while the boxes above them
    // keep their height in the window.
    QCOMPARE(window.BtnSearch->geometry(), QRect(475, 672, 137, 29));
    QCOMPARE(window.LblAbout->pos(), QPoint(532, 648));
    QCOMPARE(window.CbCodePage->geometry(), QRect(474, 144, 138, 21));
    QCOMPARE(window.LblCodePage->pos(), QPoint(474, 128));
    QCOMPARE(window.LblDetected->pos(), QPoint(474, 168));
    QCOMPARE(Overlaps(window), QString());
    // 142 is the sum of the fixed parts, 36 + 55 + 27 + 24, which leaves 322 for "Sprite". That
    // column alone takes up a change in width.
    QCOMPARE(window.SGSprites->columnWidth(2), 464 - 142);
    QCOMPARE(window.SGSprites->columnWidth(3), 27);
    window.resize(250, 508);  // a grid of 94 pixels: no room for "Sprite"
    // 94 - 142 is negative, so the width has to stop at 0.
    QCOMPARE(window.SGSprites->columnWidth(2), 0);
  }
};

}  // namespace zelbrin

// Provides main() with a QApplication and runs the slots. The .moc include below is needed because
// a class with Q_OBJECT is defined in this .cpp and its generated code must see the definition.
QTEST_MAIN(zelbrin::MainWindowTest)
#include "zelbrin_core_test.moc"
