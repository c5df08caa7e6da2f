#pragma once

#include <QFutureWatcher>
#include <QTimer>
#include <QVector>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/code_page_choice.h"
#include "core/search_pipeline.h"
#include "platform/native_path.h"
#include "settings/settings_file.h"
#include "ui/display_text.h"
#include "ui/sprite_table_model.h"
#include "ui/user_dialogs.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace zelbrin {

class LinkLabel;
struct ExportProgress;
class SearchWatcher;
class SpriteGrid;
class TFmAbout;

/// The main window: the results grid, the two path boxes with their "change"
/// buttons, the table's code page, "SEARCH" and the "About" link. It owns
/// the last search, shows progress in its caption, loads the two paths and
/// the code page when first shown and saves them when it closes.
class TFmZelbrin : public QWidget {
  Q_OBJECT

 public:
  /// Where the settings file is, a native path; called when the window is
  /// first shown.
  using SettingsLocator = std::function<NativePath()>;

  static constexpr int kDesignClientWidth = 420;
  static constexpr int kDesignClientHeight = 508;
  static constexpr int kTimerInterval = 500;

  /// `dialogs` must outlive the window.
  explicit TFmZelbrin(UserDialogs& dialogs, SettingsLocator settingsLocator = SettingsPath,
                      QWidget* parent = nullptr);
  ~TFmZelbrin() override;

  /// The window that LblAboutClick shows; may be null.
  void SetAboutWindow(TFmAbout* about) { aboutWindow_ = about; }

  /// The rows of the last search.
  const SpriteTableModel& Model() const { return *model_; }
  /// The status word shown in the caption.
  const QString& StatusText() const { return statusText_; }
  /// The settings file found at the first show; empty before it.
  const NativePath& SettingsFilePath() const { return settingsPath_; }
  /// How the next search reads the table: the choice CbCodePage shows.
  CodePageChoice SelectedCodePage() const;

  // Components, under the names the handlers use.
  SpriteGrid* SGSprites;
  QLabel* Label3;
  QLineEdit* EdtItemsDir;
  QPushButton* BtnOpenItems;
  QLabel* Approcsimations;
  QLineEdit* EdtTableDir;
  QPushButton* BtnOpenTable;
  QLabel* LblCodePage;
  QComboBox* CbCodePage;
  /// The code page of the search on screen when it chose it itself, and
  /// how many entries held bytes not valid in it; empty for "bytes".
  QLabel* LblDetected;
  /// The counts of the search on screen, each a link that shows its rows.
  QLabel* LblCounts;
  QLabel* LblShow;
  /// Which rows the grid shows (see RowFilter).
  QComboBox* CbShow;
  QLabel* LblFind;
  /// Narrows the rows to those whose ID or sprite holds its text.
  QLineEdit* EdtFind;
  QLabel* LblZoom;
  /// How big the sprites are drawn: 1x to 4x.
  QComboBox* CbZoom;
  /// Whether magenta pixels of the sprites are drawn transparent.
  QCheckBox* ChkMagenta;
  /// Saves the rows the grid shows, in its order, as a web page.
  QPushButton* BtnExport;
  LinkLabel* LblAbout;
  QPushButton* BtnSearch;
  QTimer* ZelbrinTimer;
  OpenFileDialogState ODirectory;

 public slots:
  /// Sets the status word, the caption "Quennet - Zelbrin : <status>" and the
  /// application's title "Zelbrin".
  void ChangeStatus(const QString& text);
  /// Loads both boxes, the code page, the zoom and the magenta choice from
  /// one read of the settings file at `path`; a value it does not know
  /// selects the default ("bytes", 1x, not transparent).
  void LoadSettings(const NativePath& path);
  /// Saves both boxes, byte for byte, to the settings file at `path`, and
  /// after them the code page, the zoom and the magenta choice, each only
  /// when it is not the default.
  void SaveSettings(const NativePath& path);

  void FormShow();
  void BtnOpenItemsClick();
  void BtnOpenTableClick();
  void BtnSearchClick();
  void LblAboutClick();
  void ZelbrinTimerTimer();
  /// Asks where to, then writes the rows on screen as a web page (see
  /// ExportHtml) on another thread, behind a progress dialog that cancels.
  void BtnExportClick();
  /// Whether an export is being written, or its end not yet told.
  bool Exporting() const { return exporting_; }
  /// Runs the search on screen again, on another thread, when its files
  /// have changed on disk; its rows replace those on screen keeping the
  /// filter, the find text, the order, the selection and the scroll.
  void LiveSearch();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  // The bytes behind a box's text: what the settings file held, as long as
  // the user has not changed the text; else the text turned back into bytes
  // by the mapping that showed them (see BytesOfShown), so that the part the
  // user left alone keeps its bytes.
  struct BoxBytes {
    std::string bytes;
    ShownBytes shown;
  };
  // How a component follows the window's client area when it is resized.
  struct Anchoring {
    QWidget* widget;
    QRect design;
    bool right;   // keeps its distance to the right edge
    bool bottom;  // keeps its distance to the bottom edge
    bool grows;   // left and top stay; width and height follow the window
  };

  void BuildComponents();
  void Anchor(QWidget* widget, QRect design, bool right, bool bottom, bool grows = false);
  void LayOutComponents();
  void LayOutColumns();
  void RefitColumns();
  void FormClose();
  void SelectCodePage(const CodePageChoice& choice);
  // Shows in LblDetected what `search` did with its code page.
  void ShowCodePageOf(const SpriteSearch& search);
  // Shows the counts of the search on screen in LblCounts.
  void ShowCounts();
  // Sets CbShow, and so the rows, to the filter a count's link names.
  void ShowCountedRows(const QString& link);
  // Sets the zoom, 1 to SpriteGrid::kMaxZoom, in CbZoom and the grid.
  void SetZoom(int zoom);
  void SetBoxText(QLineEdit* box, BoxBytes& memory, std::string bytes);
  static std::string TextBytes(const QLineEdit* box, const BoxBytes& memory);
  // What a live search found: the search, or nothing when it could not run.
  struct LiveResult {
    SearchPlan plan;
    std::optional<CheckedSearch> checked;
  };
  // The paths and the code page of the search on screen, as it was asked.
  struct SearchAsked {
    std::string table;
    std::string items;
    CodePageChoice choice;
  };
  void LiveSearchDone();
  // Puts a search on screen: rows, counts, columns, and what to watch.
  void ShowSearch(CheckedSearch checked, const SearchPlan& plan);
  // Runs one handler's work; an error escaping it is shown in the standard
  // error box and ends only that handler.
  void Guarded(const std::function<void()>& work);

  UserDialogs& dialogs_;
  SettingsLocator settingsLocator_;
  SpriteTableModel* model_;  // owned by the window
  TFmAbout* aboutWindow_ = nullptr;
  QVector<Anchoring> anchors_;
  BoxBytes itemsDirBytes_;
  BoxBytes tableDirBytes_;
  QString statusText_;
  NativePath settingsPath_;
  bool shown_ = false;
  bool closing_ = false;
  SearchWatcher* watcher_;
  std::optional<SearchAsked> searchAsked_;
  // Shared, so that taking the result copies no search and leaves the
  // future finished.
  QFutureWatcher<std::shared_ptr<LiveResult>> liveSearch_;
  struct ExportOutcome {
    bool cancelled = false;
    QString error;
  };
  QFutureWatcher<ExportOutcome> exportRun_;
  std::shared_ptr<ExportProgress> exportProgress_;
  bool exporting_ = false;
  uint64_t searchCount_ = 0;      // the searches put on screen by SEARCH
  uint64_t liveSearchAfter_ = 0;  // searchCount_ when the live search started
  bool liveSearchAgain_ = false;
};

}  // namespace zelbrin
