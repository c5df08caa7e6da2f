#include "ui/zelbrin_core.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QProgressDialog>
#include <QPushButton>
#include <QShortcut>
#include <QShowEvent>
#include <QValidator>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <iterator>

#include "core/search_pipeline.h"
#include "platform/path_resolver.h"
#include "settings/settings_file.h"
#include "ui/about.h"
#include "ui/display_text.h"
#include "ui/link_label.h"
#include "ui/report_export.h"
#include "ui/search_counts.h"
#include "ui/search_watcher.h"
#include "ui/sprite_grid.h"
#include "ui/window_placement.h"

namespace zelbrin {
namespace {

// Where a chooser starts when its box is empty, and what a box shows when
// loading the settings failed: the file system's root.
constexpr std::string_view kRootPath = "/";

// Room the grid's columns leave for its border, grid lines and scroll bar.
constexpr int kColumnSlack = 24;
// The widths the window gives "№", "ID" and "View" when it is first shown.
constexpr int kNumberWidth = 36;
constexpr int kIdWidth = 55;

// What each choice of the code page list means, for its tooltip.
QString CodePageHint(const CodePageChoice& choice) {
  if (choice.kind == CodePageChoice::Kind::kBytes)
    return QStringLiteral("Names match by their bytes, ignoring ASCII case");
  if (choice.kind == CodePageChoice::Kind::kAuto)
    return QStringLiteral("The code page under which the most entries find their bitmap");
  switch (choice.codePage) {
    case CodePage::kCp1251: return QStringLiteral("Cyrillic (Windows)");
    case CodePage::kCp1252: return QStringLiteral("Western European (Windows)");
    case CodePage::kCp932: return QStringLiteral("Japanese, Shift_JIS");
    case CodePage::kCp936: return QStringLiteral("Simplified Chinese, GBK");
    case CodePage::kCp949: return QStringLiteral("Korean, UHC");
    case CodePage::kCp950: return QStringLiteral("Traditional Chinese, Big5");
    case CodePage::kUtf8: return QStringLiteral("Unicode, UTF-8");
  }
  return {};
}

// Why a search of these two path texts cannot start, or the empty text.
QString WhyNotSearchable(const std::string& table, const std::string& items) {
  if (table.empty() && items.empty())
    return QStringLiteral("Choose the items folder and the table file first.");
  if (table.empty()) return QStringLiteral("Choose the table file first.");
  if (items.empty()) return QStringLiteral("Choose the items folder first.");
  return {};
}

// What a search that found no table file or no items folder says.
QString NotFoundMessage(const SearchPlan& plan, const std::string& table) {
  if (plan.outcome == SearchOutcome::kTableNotFound)
    return QStringLiteral("There is no table file at\n%1").arg(DisplayText(table));
  return QStringLiteral("There is no items folder at\n%1").arg(DisplayText(plan.itemsFolderText));
}

// The choices of CbShow, in its order, with the links of LblCounts that
// select them.
struct ShowChoice {
  const char* text;
  RowFilter filter;
  const char* link;
};
constexpr ShowChoice kShowChoices[] = {
    {"All", RowFilter::kAll, "all"},
    {"Problems", RowFilter::kProblems, "problems"},
    {"Missing", RowFilter::kMissing, "missing"},
    {"Case mismatches", RowFilter::kCaseMismatches, "case-mismatch"},
    {"Duplicate ids", RowFilter::kDuplicateIds, "duplicate-ids"},
    {"Orphan bitmaps", RowFilter::kOrphanBitmaps, "orphans"},
    {"Found", RowFilter::kFound, "found"},
};

// The local folder and the local file among the dropped `urls` (the first
// of each); empty when there is none.
struct DroppedPaths {
  QString folder;
  QString file;
};
DroppedPaths DroppedPathsOf(const QList<QUrl>& urls) {
  DroppedPaths dropped;
  for (const QUrl& url : urls) {
    if (!url.isLocalFile()) continue;
    const QString path = url.toLocalFile();
    QString& slot = QFileInfo(path).isDir() ? dropped.folder : dropped.file;
    if (slot.isEmpty()) slot = path;
  }
  return dropped;
}

QString CaptionFor(const QString& status) {
  return QStringLiteral("Quennet - Zelbrin : ") + status;
}

// Keeps a path box to one line, the way a one-line field takes a paste: of
// text that holds a line break (CR, LF) or byte 26, what comes before the
// first one is kept. The cursor stands at the end of what was just pasted,
// typed or set, so a break before it is cut up to there and the text after
// the cursor stays; a break after it is cut to the end. Such a path could
// not be saved as one line of the settings file, nor name anything.
class OneLineValidator : public QValidator {
 public:
  using QValidator::QValidator;

  State validate(QString& text, int& cursor) const override {
    for (qsizetype cut = FirstBreak(text); cut >= 0; cut = FirstBreak(text)) {
      if (cursor > cut) {
        text.remove(cut, cursor - cut);
        cursor = static_cast<int>(cut);
      } else {
        text.truncate(cut);
      }
    }
    return Acceptable;
  }

 private:
  static qsizetype FirstBreak(const QString& text) {
    const auto isBreak = [](QChar c) { return c == u'\r' || c == u'\n' || c == u'\x1a'; };
    const QChar* const at = std::find_if(text.cbegin(), text.cend(), isBreak);
    return at == text.cend() ? -1 : at - text.cbegin();
  }
};

}  // namespace

TFmZelbrin::TFmZelbrin(UserDialogs& dialogs, SettingsLocator settingsLocator, QWidget* parent)
    : QWidget(parent),
      dialogs_(dialogs),
      settingsLocator_(std::move(settingsLocator)),
      model_(new SpriteTableModel(this)) {
  setWindowTitle(QStringLiteral("Zelbrin"));
  UseWindowFont(*this);
  resize(kDesignClientWidth, kDesignClientHeight);
  BuildComponents();

  ZelbrinTimer = new QTimer(this);
  ZelbrinTimer->setInterval(kTimerInterval);
  connect(ZelbrinTimer, &QTimer::timeout, this, &TFmZelbrin::ZelbrinTimerTimer);
  ZelbrinTimer->start();

  watcher_ = new SearchWatcher(this);
  connect(watcher_, &SearchWatcher::Changed, this, &TFmZelbrin::LiveSearch);
  connect(&liveSearch_, &QFutureWatcher<std::shared_ptr<LiveResult>>::finished, this,
          &TFmZelbrin::LiveSearchDone);
}

TFmZelbrin::~TFmZelbrin() {
  ZelbrinTimer->stop();
  // The live search and the export use nothing of the window, but must end
  // before it.
  liveSearch_.waitForFinished();
  exportRun_.waitForFinished();
}

void TFmZelbrin::BuildComponents() {
  SGSprites = new SpriteGrid(this);
  SGSprites->SetSpriteModel(model_);
  SGSprites->SetDialogs(&dialogs_);
  Anchor(SGSprites, {0, 0, 264, 508}, false, false, true);

  Label3 = new QLabel(QStringLiteral("Items Directory:"), this);
  Anchor(Label3, {274, 9, 73, 13}, true, false);
  EdtItemsDir = new QLineEdit(QStringLiteral("\\..\\item"), this);
  EdtItemsDir->setValidator(new OneLineValidator(EdtItemsDir));
  EdtItemsDir->setPlaceholderText(QStringLiteral("choose the items folder"));
  connect(EdtItemsDir, &QLineEdit::textChanged, EdtItemsDir, &QWidget::setToolTip);
  Anchor(EdtItemsDir, {274, 25, 138, 21}, true, false);
  BtnOpenItems = new QPushButton(QStringLiteral("change"), this);
  Anchor(BtnOpenItems, {362, 48, 50, 15}, true, false);

  Approcsimations = new QLabel(QStringLiteral("Table File:"), this);
  Anchor(Approcsimations, {274, 67, 49, 13}, true, false);
  EdtTableDir = new QLineEdit(QStringLiteral("\\..\\table\\idnum2itemresnametable.txt"), this);
  EdtTableDir->setValidator(new OneLineValidator(EdtTableDir));
  EdtTableDir->setPlaceholderText(QStringLiteral("choose the table file"));
  connect(EdtTableDir, &QLineEdit::textChanged, EdtTableDir, &QWidget::setToolTip);
  Anchor(EdtTableDir, {274, 83, 138, 21}, true, false);
  BtnOpenTable = new QPushButton(QStringLiteral("change"), this);
  Anchor(BtnOpenTable, {362, 106, 50, 15}, true, false);

  LblCodePage = new QLabel(QStringLiteral("Code page:"), this);
  Anchor(LblCodePage, {274, 128, 51, 13}, true, false);
  CbCodePage = new QComboBox(this);
  CbCodePage->setToolTip(QStringLiteral("How the table's names are read"));
  for (const CodePageChoice& choice : kCodePageChoices) {
    CbCodePage->addItem(DisplayText(CodePageChoiceName(choice)));
    CbCodePage->setItemData(CbCodePage->count() - 1, CodePageHint(choice), Qt::ToolTipRole);
  }
  Anchor(CbCodePage, {274, 144, 138, 21}, true, false);
  LblDetected = new QLabel(this);
  LblDetected->setWordWrap(true);
  LblDetected->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  Anchor(LblDetected, {274, 168, 138, 42}, true, false);

  LblCounts = new QLabel(this);
  LblCounts->setTextFormat(Qt::RichText);
  LblCounts->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  LblCounts->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
  Anchor(LblCounts, {274, 212, 138, 80}, true, false);
  LblShow = new QLabel(QStringLiteral("Show:"), this);
  Anchor(LblShow, {274, 297, 36, 13}, true, false);
  CbShow = new QComboBox(this);
  for (const ShowChoice& choice : kShowChoices) CbShow->addItem(QString::fromLatin1(choice.text));
  CbShow->setToolTip(QStringLiteral("Which rows the grid shows"));
  Anchor(CbShow, {314, 294, 98, 21}, true, false);
  LblFind = new QLabel(QStringLiteral("Find:"), this);
  Anchor(LblFind, {274, 321, 36, 13}, true, false);
  EdtFind = new QLineEdit(this);
  EdtFind->setClearButtonEnabled(true);
  EdtFind->setToolTip(
      QStringLiteral("Shows the rows whose ID or sprite holds this text, in any case (Ctrl+F)"));
  Anchor(EdtFind, {314, 318, 98, 21}, true, false);

  LblZoom = new QLabel(QStringLiteral("Zoom:"), this);
  Anchor(LblZoom, {274, 345, 36, 13}, true, false);
  CbZoom = new QComboBox(this);
  for (int zoom = 1; zoom <= SpriteGrid::kMaxZoom; ++zoom)
    CbZoom->addItem(QStringLiteral("%1x").arg(zoom));
  CbZoom->setToolTip(QStringLiteral(
      "How big the sprites are drawn (Ctrl+wheel, Ctrl++, Ctrl+-, "
      "Ctrl+0)"));
  Anchor(CbZoom, {314, 342, 50, 21}, true, false);
  // Two lines: on one, the text would not fit the column.
  ChkMagenta = new QCheckBox(QStringLiteral("magenta is\ntransparent"), this);
  ChkMagenta->setToolTip(QStringLiteral(
      "Draws the pixels of pure magenta (255, 0, 255) as transparent, the colour "
      "key of many sprites"));
  Anchor(ChkMagenta, {274, 366, 138, 28}, true, false);

  BtnExport = new QPushButton(QStringLiteral("Export..."), this);
  BtnExport->setToolTip(QStringLiteral(
      "Saves the rows shown, in their order: as a web page with the counts and "
      "the pictures, or as CSV or JSON"));
  Anchor(BtnExport, {274, 398, 138, 23}, true, false);

  LblAbout = new LinkLabel(QStringLiteral("About"), this);
  LblAbout->MakeLinkLook();
  LblAbout->SetTextColor(kMaroon);
  Anchor(LblAbout, {332, 448, 28, 13}, true, true);

  BtnSearch = new QPushButton(QStringLiteral("SEARCH"), this);
  QFont bold = BtnSearch->font();
  bold.setBold(true);
  BtnSearch->setFont(bold);
  // Return and Enter press it when it has the focus.
  BtnSearch->setAutoDefault(true);
  Anchor(BtnSearch, {275, 472, 137, 29}, true, true);

  for (QLabel* label : {Label3, Approcsimations, LblCodePage, LblDetected, LblShow, LblFind,
                        LblZoom, static_cast<QLabel*>(LblAbout)}) {
    label->setFocusPolicy(Qt::NoFocus);
  }
  setTabOrder(BtnSearch, EdtItemsDir);
  setTabOrder(EdtItemsDir, EdtTableDir);
  setTabOrder(EdtTableDir, SGSprites);
  setTabOrder(SGSprites, BtnOpenItems);
  setTabOrder(BtnOpenItems, BtnOpenTable);
  setTabOrder(BtnOpenTable, CbCodePage);
  setTabOrder(CbCodePage, LblCounts);
  setTabOrder(LblCounts, CbShow);
  setTabOrder(CbShow, EdtFind);
  setTabOrder(EdtFind, CbZoom);
  setTabOrder(CbZoom, ChkMagenta);
  setTabOrder(ChkMagenta, BtnExport);
  BtnSearch->setFocus();

  connect(CbZoom, &QComboBox::currentIndexChanged, this, [this](int index) { SetZoom(index + 1); });
  connect(SGSprites, &SpriteGrid::ZoomAsked, this,
          [this](int steps) { SetZoom(SGSprites->Zoom() + steps); });
  const struct {
    QKeySequence keys;
    int steps;  // 0: back to 1x
  } zoomKeys[] = {{QKeySequence::ZoomIn, 1},
                  {QKeySequence(Qt::CTRL | Qt::Key_Equal), 1},
                  {QKeySequence::ZoomOut, -1},
                  {QKeySequence(Qt::CTRL | Qt::Key_0), 0}};
  for (const auto& zoomKey : zoomKeys) {
    auto* shortcut = new QShortcut(zoomKey.keys, this);
    connect(shortcut, &QShortcut::activated, this,
            [this, steps = zoomKey.steps] { SetZoom(steps == 0 ? 1 : SGSprites->Zoom() + steps); });
  }
  connect(ChkMagenta, &QCheckBox::toggled, SGSprites, &SpriteGrid::SetMagentaTransparent);

  connect(LblCounts, &QLabel::linkActivated, this, &TFmZelbrin::ShowCountedRows);
  connect(CbShow, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (index >= 0) model_->SetFilter(kShowChoices[index].filter);
  });
  connect(EdtFind, &QLineEdit::textChanged, model_, &SpriteTableModel::SetFind);
  auto* find = new QShortcut(QKeySequence::Find, this);
  connect(find, &QShortcut::activated, this, [this] {
    EdtFind->setFocus(Qt::ShortcutFocusReason);
    EdtFind->selectAll();
  });
  auto* clearFind = new QShortcut(QKeySequence(Qt::Key_Escape), EdtFind);
  clearFind->setContext(Qt::WidgetShortcut);
  connect(clearFind, &QShortcut::activated, EdtFind, &QLineEdit::clear);

  connect(BtnOpenItems, &QPushButton::clicked, this, &TFmZelbrin::BtnOpenItemsClick);
  connect(BtnOpenTable, &QPushButton::clicked, this, &TFmZelbrin::BtnOpenTableClick);
  connect(BtnSearch, &QPushButton::clicked, this, &TFmZelbrin::BtnSearchClick);
  connect(BtnExport, &QPushButton::clicked, this, &TFmZelbrin::BtnExportClick);
  connect(EdtItemsDir, &QLineEdit::returnPressed, this, &TFmZelbrin::BtnSearchClick);
  connect(EdtTableDir, &QLineEdit::returnPressed, this, &TFmZelbrin::BtnSearchClick);
  auto* searchKey = new QShortcut(QKeySequence(Qt::Key_F5), this);
  connect(searchKey, &QShortcut::activated, this, &TFmZelbrin::BtnSearchClick);
  // A dropped folder or file goes to its box wherever it lands, the boxes
  // included, which would take its name as text.
  setAcceptDrops(true);
  EdtItemsDir->setAcceptDrops(false);
  EdtTableDir->setAcceptDrops(false);
  connect(LblAbout, &LinkLabel::clicked, this, &TFmZelbrin::LblAboutClick);
  LayOutComponents();
}

void TFmZelbrin::Anchor(QWidget* widget, QRect design, bool right, bool bottom, bool grows) {
  // Labels and check boxes are as wide as their text, from their design
  // position on.
  if (qobject_cast<QLabel*>(widget) != nullptr || qobject_cast<QCheckBox*>(widget) != nullptr)
    design.setSize(design.size().expandedTo(widget->sizeHint()));
  anchors_.push_back({widget, design, right, bottom, grows});
}

void TFmZelbrin::LayOutComponents() {
  const int dx = width() - kDesignClientWidth;
  const int dy = height() - kDesignClientHeight;
  for (const Anchoring& anchoring : anchors_) {
    QRect rect = anchoring.design;
    if (anchoring.grows) {
      rect.setWidth(std::max(0, rect.width() + dx));
      rect.setHeight(std::max(0, rect.height() + dy));
    } else {
      rect.translate(anchoring.right ? dx : 0, anchoring.bottom ? dy : 0);
    }
    anchoring.widget->setGeometry(rect);
  }
}

void TFmZelbrin::LayOutColumns() {
  const int gridWidth = SGSprites->width();
  constexpr int kDefaultColumnWidth = 64;
  const int w0 = kNumberWidth;
  const int w1 = kIdWidth;
  const int w2 = gridWidth - w0 - kDefaultColumnWidth - w1 + 13;
  const int w3 = gridWidth - w0 - w1 - w2 - kColumnSlack;
  SGSprites->SetColumnWidths({w0, w1, std::max(0, w2), std::max(0, w3)});
}

// "№" and "ID" keep the width the user gave them, else they are as wide as
// the design makes them or as their widest text, whichever is more; "View"
// keeps the user's width or its own; "Sprite" takes what is left.
void TFmZelbrin::RefitColumns() {
  using Column = SpriteTableModel::Column;
  const auto width = [this](Column column, int design) {
    return SGSprites->UserWidth(column).value_or(std::max(design, SGSprites->TextWidth(column)));
  };
  const int gridWidth = SGSprites->width();
  const int w0 = width(SpriteTableModel::kNumberColumn, kNumberWidth);
  const int w1 = width(SpriteTableModel::kIdColumn, kIdWidth);
  const int view = width(SpriteTableModel::kViewColumn, SGSprites->ViewWidth());
  // A grid narrower than its fixed columns gives a negative width: none.
  const int w2 = std::max(0, gridWidth - w0 - w1 - view - kColumnSlack);
  const int w3 = std::max(0, gridWidth - w0 - w1 - w2 - kColumnSlack);
  SGSprites->SetColumnWidths({w0, w1, w2, w3});
}

void TFmZelbrin::ChangeStatus(const QString& text) {
  statusText_ = text;
  setWindowTitle(CaptionFor(statusText_));
  // The application's title: the caption of the standard error box.
  QCoreApplication::setApplicationName(QStringLiteral("Zelbrin"));
}

void TFmZelbrin::SetBoxText(QLineEdit* box, BoxBytes& memory, std::string bytes) {
  memory.shown = ShowBytes(bytes);
  memory.bytes = std::move(bytes);
  box->setText(memory.shown.text);
  box->setCursorPosition(0);  // a long path shows from its start
}

std::string TFmZelbrin::TextBytes(const QLineEdit* box, const BoxBytes& memory) {
  if (box->text() == memory.shown.text) return memory.bytes;
  return BytesOfShown(box->text(), memory.shown.latin1);
}

CodePageChoice TFmZelbrin::SelectedCodePage() const {
  const int index = CbCodePage->currentIndex();
  if (index < 0 || index >= int(std::size(kCodePageChoices))) return CodePageChoice::Bytes();
  return kCodePageChoices[index];
}

void TFmZelbrin::SelectCodePage(const CodePageChoice& choice) {
  const auto* const found =
      std::find(std::begin(kCodePageChoices), std::end(kCodePageChoices), choice);
  CbCodePage->setCurrentIndex(
      found == std::end(kCodePageChoices) ? 0 : int(found - std::begin(kCodePageChoices)));
}

void TFmZelbrin::ShowCodePageOf(const SpriteSearch& search) {
  LblDetected->clear();
  LblDetected->setToolTip({});
  const DecodedTexts* decoded = search.Decoded();
  if (decoded == nullptr) return;
  const QString name = DisplayText(CodePageName(decoded->codePage));
  QStringList lines;
  if (decoded->detected) lines << name + QStringLiteral(", detected");
  if (decoded->badEntries > 0) {
    lines << QStringLiteral("%1 %2 with invalid bytes")
                 .arg(decoded->badEntries)
                 .arg(decoded->badEntries == 1 ? "entry" : "entries");
    LblDetected->setToolTip(QStringLiteral("Entries whose ID or sprite name holds bytes not "
                                           "valid in %1; such a name is looked up by its "
                                           "bytes alone")
                                .arg(name));
  }
  LblDetected->setText(lines.join(u'\n'));
}

void TFmZelbrin::ShowCounts() {
  QStringList lines;
  for (const SearchCount& count : CountsOf(model_->Search(), model_->SearchFindings())) {
    lines << QStringLiteral("<a href=\"%1\">%2</a>")
                 .arg(QLatin1String(count.link), count.text.toHtmlEscaped());
  }
  LblCounts->setText(lines.join(QStringLiteral("<br>")));
}

void TFmZelbrin::ShowCountedRows(const QString& link) {
  for (const ShowChoice& choice : kShowChoices) {
    if (link == QLatin1String(choice.link))
      CbShow->setCurrentIndex(int(&choice - std::begin(kShowChoices)));
  }
}

void TFmZelbrin::SetZoom(int zoom) {
  zoom = std::clamp(zoom, 1, SpriteGrid::kMaxZoom);
  CbZoom->setCurrentIndex(zoom - 1);
  SGSprites->SetZoom(zoom);
  RefitColumns();
}

void TFmZelbrin::LoadSettings(const NativePath& path) {
  SetBoxText(EdtItemsDir, itemsDirBytes_, std::string(kRootPath));
  SetBoxText(EdtTableDir, tableDirBytes_, std::string(kRootPath));
  SelectCodePage(CodePageChoice::Bytes());
  SetZoom(1);
  ChkMagenta->setChecked(false);
  std::string items;
  std::string table;
  std::string codePage;
  std::string zoom;
  std::string magenta;
  const SettingLookup lookups[] = {{kItemsDirectoryKey, &items},
                                   {kTableDirectoryKey, &table},
                                   {kCodePageKey, &codePage},
                                   {kZoomKey, &zoom},
                                   {kMagentaTransparentKey, &magenta}};
  ReadSettings(path, lookups);
  SetBoxText(EdtItemsDir, itemsDirBytes_, std::move(items));
  SetBoxText(EdtTableDir, tableDirBytes_, std::move(table));
  // A value this program does not know (a later one's, or a typo) reads as
  // the default rather than failing the load.
  SelectCodePage(ParseCodePageChoice(codePage).value_or(CodePageChoice::Bytes()));
  if (zoom.size() == 1 && zoom[0] >= '1' && zoom[0] <= '0' + SpriteGrid::kMaxZoom)
    SetZoom(zoom[0] - '0');
  ChkMagenta->setChecked(magenta == "1");
}

void TFmZelbrin::SaveSettings(const NativePath& path) {
  // With every choice at its default the file is the six lines every reader
  // of it knows.
  const CodePageChoice choice = SelectedCodePage();
  const std::string zoom = std::to_string(SGSprites->Zoom());
  const SettingLine moreLines[] = {
      {kCodePageKey, choice.IsBytes() ? std::string_view() : CodePageChoiceName(choice)},
      {kZoomKey, SGSprites->Zoom() == 1 ? std::string_view() : zoom},
      {kMagentaTransparentKey, ChkMagenta->isChecked() ? "1" : ""}};
  const EnsureResult saved = WriteSettings(path, TextBytes(EdtItemsDir, itemsDirBytes_),
                                           TextBytes(EdtTableDir, tableDirBytes_), moreLines);
  if (saved == EnsureResult::kCannotCreate) {
    dialogs_.ShowInfo(DisplayText(kSettingsInfoCaption), DisplayText(CannotCreateReport()));
  }
}

void TFmZelbrin::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Restoring a minimised window shows it again; the settings load only once.
  if (!shown_ && !event->spontaneous()) FormShow();
}

void TFmZelbrin::FormShow() {
  shown_ = true;
  Guarded([this] {
    LayOutColumns();
    CentreOnPrimaryScreen(*this);
    BtnSearch->setFocus();
    settingsPath_ = settingsLocator_();
    LoadSettings(settingsPath_);
    ChangeStatus(QStringLiteral("ready"));
  });
}

void TFmZelbrin::BtnOpenItemsClick() {
  Guarded([this] {
    ChangeStatus(QStringLiteral("loading.."));
    const std::string boxPath = TextBytes(EdtItemsDir, itemsDirBytes_);
    const std::string workPath = boxPath.empty() ? std::string(kRootPath) : boxPath;
    const std::optional<QString> chosen =
        dialogs_.SelectDirectory(this, QFile::decodeName(ResolvePath(workPath).path.CStr()));
    if (chosen) SetBoxText(EdtItemsDir, itemsDirBytes_, PathBytes(*chosen));
    // A cancelled choice is over too: "loading.." would stay for good.
    ChangeStatus(QStringLiteral("ready"));
  });
}

void TFmZelbrin::BtnOpenTableClick() {
  Guarded([this] {
    ChangeStatus(QStringLiteral("loading.."));
    const std::string current = TextBytes(EdtTableDir, tableDirBytes_);
    if (!current.empty())
      ODirectory.InitialDir = QFile::decodeName(ResolvePath(current).path.CStr());
    const std::optional<QString> chosen = dialogs_.RunOpenFile(this, ODirectory);
    if (!chosen) {
      ChangeStatus(QStringLiteral("ready"));
      return;
    }
    std::string workPath = PathBytes(*chosen);
    if (ResolvePath(workPath).IsFile()) {
      SetBoxText(EdtTableDir, tableDirBytes_, std::move(workPath));
      ChangeStatus(QStringLiteral("ready"));
    } else {
      ODirectory.FileName.clear();
      dialogs_.ShowErrorDialog(this, QStringLiteral("Файл не существует"));
    }
  });
}

void TFmZelbrin::BtnSearchClick() {
  Guarded([this] {
    ChangeStatus(QStringLiteral("processing.."));
    const std::string table = TextBytes(EdtTableDir, tableDirBytes_);
    const std::string items = TextBytes(EdtItemsDir, itemsDirBytes_);
    // Whatever stops a search before it reads anything is said, and the
    // last search stays on screen as it was: rows that merely look current
    // would be worse than none.
    const QString unsearchable = WhyNotSearchable(table, items);
    if (!unsearchable.isEmpty()) {
      dialogs_.ShowErrorDialog(this, unsearchable);
      ChangeStatus(QStringLiteral("ready"));
      return;
    }
    const SearchPlan plan = PlanSearch(table, items);
    if (plan.outcome != SearchOutcome::kReady) {
      dialogs_.ShowErrorDialog(this, NotFoundMessage(plan, table));
      ChangeStatus(QStringLiteral("ready"));
      return;
    }
    // The search is built aside: a table that fails to open or read leaves
    // the last search on screen as it was.
    const CodePageChoice choice = SelectedCodePage();
    CheckedSearch checked = RunCheck(
        plan, true, [this] { ChangeStatus(QStringLiteral("printing..")); }, choice);
    ++searchCount_;
    // The rows of other files are other rows: what was selected or on top
    // in the last search says nothing of them.
    if (!searchAsked_ || searchAsked_->table != table || searchAsked_->items != items)
      SGSprites->ForgetView();
    searchAsked_ = SearchAsked{table, items, choice};
    ShowSearch(std::move(checked), plan);
    ChangeStatus(QStringLiteral("ready"));
  });
}

void TFmZelbrin::ShowSearch(CheckedSearch checked, const SearchPlan& plan) {
  model_->SetSearch(std::move(checked), plan);
  ShowCodePageOf(model_->Search());
  ShowCounts();
  RefitColumns();
  watcher_->Watch(plan, model_->Search());
}

void TFmZelbrin::LiveSearch() {
  if (closing_ || !searchAsked_) return;
  if (liveSearch_.isRunning()) {
    liveSearchAgain_ = true;
    return;
  }
  liveSearchAfter_ = searchCount_;
  liveSearch_.setFuture(QtConcurrent::run([asked = *searchAsked_] {
    auto result = std::make_shared<LiveResult>();
    try {
      result->plan = PlanSearch(asked.table, asked.items);
      if (result->plan.outcome == SearchOutcome::kReady)
        result->checked = RunCheck(result->plan, true, {}, asked.choice);
    } catch (const std::exception&) {
      // A file caught while it is being written: its next change, when the
      // writing is done, searches again.
      result->checked.reset();
    }
    return result;
  }));
}

void TFmZelbrin::LiveSearchDone() {
  const std::shared_ptr<LiveResult> result = liveSearch_.result();
  // A SEARCH since it started put a newer search on screen.
  if (!closing_ && liveSearchAfter_ == searchCount_ && result->checked)
    ShowSearch(std::move(*result->checked), result->plan);
  if (std::exchange(liveSearchAgain_, false)) LiveSearch();
}

void TFmZelbrin::BtnExportClick() {
  Guarded([this] {
    if (Exporting()) return;
    const QString tableFile = QFile::decodeName(model_->TableFile().CStr());
    const QFileInfo table(tableFile.isEmpty() ? QStringLiteral("zelbrin") : tableFile);
    const std::optional<QString> chosen = dialogs_.ChooseExportFile(
        this, table.absolutePath() + "/" + table.completeBaseName() + QStringLiteral(".html"));
    if (!chosen) return;
    auto rows = std::make_shared<ExportRows>();
    rows->texts = model_->Texts();
    rows->tableText = model_->TableFile().Shown();
    rows->magentaTransparent = ChkMagenta->isChecked();
    rows->rows.reserve(size_t(model_->rowCount()));
    for (int row = 0; row < model_->rowCount(); ++row)
      rows->rows.push_back(model_->IndexRowAt(row));
    auto progress = std::make_shared<ExportProgress>();
    exportProgress_ = progress;
    auto* dialog =
        new QProgressDialog(QStringLiteral("Exporting %1 rows...").arg(rows->rows.size()),
                            QStringLiteral("Cancel"), 0, int(rows->rows.size()), this);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setMinimumDuration(300);
    dialog->setAutoClose(false);
    dialog->setAutoReset(false);
    connect(dialog, &QProgressDialog::canceled, dialog, [progress] { progress->cancel = true; });
    auto* poll = new QTimer(dialog);
    connect(poll, &QTimer::timeout, dialog,
            [dialog, progress] { dialog->setValue(int(progress->done.load())); });
    poll->start(100);
    disconnect(&exportRun_, nullptr, this, nullptr);
    connect(&exportRun_, &QFutureWatcher<ExportOutcome>::finished, this, [this, dialog] {
      dialog->deleteLater();
      exporting_ = false;
      BtnExport->setEnabled(true);
      const ExportOutcome outcome = exportRun_.result();
      if (!outcome.error.isEmpty())
        dialogs_.ShowException(this, QCoreApplication::applicationName(), outcome.error);
    });
    exporting_ = true;
    BtnExport->setEnabled(false);
    const NativePath file(PathBytes(*chosen));
    const ExportFormat format = ExportFormatOf(*chosen);
    exportRun_.setFuture(QtConcurrent::run([rows, progress, file, format] {
      ExportOutcome outcome;
      try {
        outcome.cancelled = !ExportRowsTo(*rows, format, file, *progress);
      } catch (const std::exception& error) {
        outcome.error = DisplayText(error.what());
      }
      return outcome;
    }));
  });
}

void TFmZelbrin::LblAboutClick() {
  if (aboutWindow_ == nullptr) return;
  aboutWindow_->show();
  aboutWindow_->raise();
  aboutWindow_->activateWindow();
}

void TFmZelbrin::ZelbrinTimerTimer() {
  if (closing_) return;
  RefitColumns();
  SGSprites->RefreshVisibleThumbnails();
}

void TFmZelbrin::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  LayOutComponents();
  RefitColumns();
}

void TFmZelbrin::dragEnterEvent(QDragEnterEvent* event) {
  const DroppedPaths dropped = DroppedPathsOf(event->mimeData()->urls());
  if (!dropped.folder.isEmpty() || !dropped.file.isEmpty()) event->acceptProposedAction();
}

void TFmZelbrin::dropEvent(QDropEvent* event) {
  const DroppedPaths dropped = DroppedPathsOf(event->mimeData()->urls());
  if (dropped.folder.isEmpty() && dropped.file.isEmpty()) return;
  event->acceptProposedAction();
  if (!dropped.folder.isEmpty()) SetBoxText(EdtItemsDir, itemsDirBytes_, PathBytes(dropped.folder));
  if (!dropped.file.isEmpty()) SetBoxText(EdtTableDir, tableDirBytes_, PathBytes(dropped.file));
  BtnSearchClick();
}

void TFmZelbrin::closeEvent(QCloseEvent* event) {
  FormClose();
  event->accept();
}

void TFmZelbrin::FormClose() {
  if (closing_) return;
  // The timer stops first, so that no tick touches the search once it is gone.
  closing_ = true;
  ZelbrinTimer->stop();
  watcher_->Stop();
  liveSearch_.waitForFinished();
  if (exportProgress_) {
    // A page half made is never written: the file keeps what it held.
    exportProgress_->cancel = true;
    exportRun_.waitForFinished();
  }
  model_->Clear();
  // A window that was never shown loaded nothing and has nothing to save.
  if (!shown_) return;
  Guarded([this] { SaveSettings(settingsPath_); });
}

void TFmZelbrin::Guarded(const std::function<void()>& work) {
  try {
    work();
  } catch (const std::exception& error) {
    dialogs_.ShowException(this, QCoreApplication::applicationName(), DisplayText(error.what()));
  } catch (...) {
    dialogs_.ShowException(this, QCoreApplication::applicationName(), tr("Unknown error"));
  }
}

}  // namespace zelbrin
