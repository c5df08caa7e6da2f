#include "ui/html_export.h"

#include <QBuffer>
#include <QImage>

#include "platform/atomic_file.h"
#include "ui/display_text.h"
#include "ui/search_counts.h"
#include "ui/sprite_table_model.h"
#include "ui/thumbnail_cache.h"

namespace zelbrin {
namespace {

constexpr QSize kLargestPicture{256, 256};
constexpr int kPictureScale = 2;

// `text` as the contents of an element or attribute: markup characters as
// entities, and control characters, which XML does not allow, as U+FFFD.
QString Escaped(QString text) {
  for (QChar& c : text) {
    if (c.unicode() < 0x20 && c != u'\t' && c != u'\n') c = QChar(0xFFFD);
  }
  return text.toHtmlEscaped();
}

void Append(std::string& out, const QString& text) { out += text.toUtf8().toStdString(); }

// The picture cell of `row`: an inline PNG, the reason it does not load, or
// the grid's own mark.
QString PictureCell(const RowTexts& texts, uint32_t row, ThumbnailCache& thumbnails) {
  if (!texts.HasBitmap(row))
    return QStringLiteral("<td class=\"view\">") + Escaped(texts.Cell(row, 3)) + "</td>";
  const RowBitmap bitmap = texts.BitmapOf(row);
  // One picture a pass: nothing is kept from one row to the next.
  thumbnails.StartPass();
  const Thumbnail& thumbnail = bitmap.file ? thumbnails.Get(*bitmap.file, kLargestPicture)
                                           : thumbnails.Get(bitmap.pathText, kLargestPicture);
  QString cell;
  if (thumbnail.Broken()) {
    cell = QStringLiteral("<td class=\"view broken\" title=\"%1\">\u2717</td>")
               .arg(Escaped(thumbnail.error));
  } else if (thumbnail.image.isNull()) {
    cell = QStringLiteral("<td class=\"view\"></td>");
  } else {
    const QImage doubled = thumbnail.image.scaled(thumbnail.image.size() * kPictureScale,
                                                  Qt::IgnoreAspectRatio, Qt::FastTransformation);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    doubled.save(&buffer, "PNG");
    cell = QStringLiteral(
               "<td class=\"view\"><img src=\"data:image/png;base64,%1\" width=\"%2\" "
               "height=\"%3\" alt=\"%4\"/></td>")
               .arg(QString::fromLatin1(png.toBase64()))
               .arg(doubled.width())
               .arg(doubled.height())
               .arg(Escaped(DisplayText(texts.FileOf(row))));
  }
  thumbnails.EndPass();
  return cell;
}

}  // namespace

std::optional<std::string> HtmlPage(const ExportRows& rows, ExportProgress& progress) {
  const RowTexts& texts = rows.texts;
  const CheckedSearch& checked = texts.Checked();
  const QString table = Escaped(DisplayText(rows.tableText));
  std::string out;
  Append(out, QStringLiteral(
                  "<!DOCTYPE html>\n<html xmlns=\"http://www.w3.org/1999/xhtml\" lang=\"en\">\n"
                  "<head>\n<meta charset=\"utf-8\"/>\n<title>Zelbrin: %1</title>\n<style>\n"
                  "body { font-family: sans-serif; font-size: 13px; }\n"
                  "table { border-collapse: collapse; }\n"
                  "th, td { border: 1px solid #ccc; padding: 2px 6px; text-align: left; "
                  "vertical-align: top; }\n"
                  "img { image-rendering: pixelated; display: block; }\n"
                  "tr.missing td.view, td.broken { color: #c00000; }\n"
                  "</style>\n</head>\n<body>\n<h1>%1</h1>\n<p>Items folder: %2</p>\n<ul>\n")
                  .arg(table, Escaped(DisplayText(checked.search.ItemsFolderText()))));
  for (const SearchCount& count : CountsOf(checked.search, checked.findings))
    Append(out, QStringLiteral("<li>%1</li>\n").arg(Escaped(count.text)));
  Append(out,
         QStringLiteral("</ul>\n<p>%1 rows shown</p>\n<table>\n<thead><tr><th>№</th><th>ID</th>"
                        "<th>Sprite</th><th>View</th><th>Status</th><th>Line</th>"
                        "<th>File</th><th>Note</th></tr></thead>\n<tbody>\n")
             .arg(rows.rows.size()));
  ThumbnailCache thumbnails;
  thumbnails.SetMagentaTransparent(rows.magentaTransparent);
  for (const uint32_t row : rows.rows) {
    if (progress.cancel) return std::nullopt;
    const uint32_t line = texts.LineOf(row);
    const QString status = DisplayText(texts.StatusOf(row));
    Append(out, QStringLiteral("<tr class=\"%1\"><td>%2</td><td>%3</td><td>%4</td>")
                        .arg(status, Escaped(texts.Cell(row, SpriteTableModel::kNumberColumn)),
                             Escaped(texts.Cell(row, SpriteTableModel::kIdColumn)),
                             Escaped(texts.Cell(row, SpriteTableModel::kSpriteColumn))) +
                    PictureCell(texts, row, thumbnails) +
                    QStringLiteral("<td>%1</td><td>%2</td><td>%3</td><td>%4</td></tr>\n")
                        .arg(status, line == 0 ? QString() : QString::number(line),
                             Escaped(DisplayText(texts.FileOf(row))),
                             Escaped(DisplayText(texts.NoteOf(row)))));
    ++progress.done;
  }
  out += "</tbody>\n</table>\n</body>\n</html>\n";
  return out;
}

bool ExportHtml(const ExportRows& rows, const NativePath& file, ExportProgress& progress) {
  const std::optional<std::string> page = HtmlPage(rows, progress);
  if (!page) return false;
  ReplaceFile(file, *page);
  return true;
}

}  // namespace zelbrin
