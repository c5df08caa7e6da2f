#include "ui/row_copy.h"

#include <QStringList>

#include <functional>
#include <map>
#include <string>

#include "core/item_table.h"
#include "platform/line_reader.h"
#include "ui/display_text.h"
#include "ui/sprite_table_model.h"

namespace zelbrin {
namespace {

QString Field(QString text) {
  for (QChar& c : text) {
    if (c == u'\t' || c == u'\n' || c == u'\r') c = u' ';
  }
  return text;
}

QString LinesOf(const std::vector<int>& rows, const std::function<QString(int)>& lineOf) {
  QStringList lines;
  lines.reserve(qsizetype(rows.size()));
  for (const int row : rows) lines << lineOf(row);
  return lines.join(u'\n');
}

}  // namespace

QString RowsAsText(const SpriteTableModel& model, const std::vector<int>& rows) {
  const auto cell = [&model](int row, int column) {
    return Field(model.data(model.index(row, column)).toString());
  };
  QString text = QStringLiteral("№\tID\tSprite\tStatus\tLine\tFile\tNote\n");
  for (const int row : rows) {
    const uint32_t line = model.LineOf(row);
    const QStringList fields{
        cell(row, SpriteTableModel::kNumberColumn),    cell(row, SpriteTableModel::kIdColumn),
        cell(row, SpriteTableModel::kSpriteColumn),    DisplayText(model.StatusOf(row)),
        line == 0 ? QString() : QString::number(line), Field(DisplayText(model.FileOf(row))),
        Field(DisplayText(model.NoteOf(row)))};
    text += fields.join(u'\t') + u'\n';
  }
  return text;
}

QString PathsOf(const SpriteTableModel& model, const std::vector<int>& rows) {
  return LinesOf(rows, [&model](int row) { return DisplayText(model.PathOf(row)); });
}

QString FileNamesOf(const SpriteTableModel& model, const std::vector<int>& rows) {
  return LinesOf(rows, [&model](int row) {
    return model.data(model.index(row, SpriteTableModel::kSpriteColumn)).toString();
  });
}

QString TableLinesOf(const SpriteTableModel& model, const std::vector<int>& rows) {
  std::vector<int> entries;
  std::map<uint32_t, std::string> wanted;
  for (const int row : rows) {
    if (const uint32_t line = model.LineOf(row); line != 0) {
      entries.push_back(row);
      wanted[line];
    }
  }
  if (wanted.empty()) return {};
  // Read by the table's own line rules, so that line N is the line the
  // entry was read from.
  LineReader reader(model.TableFile(), MaxLineChars);
  std::string_view text;
  uint32_t number = 0;
  auto next = wanted.begin();
  while (next != wanted.end() && reader.Next(text)) {
    if (++number == next->first) (next++)->second = text;
  }
  return LinesOf(entries, [&](int row) { return DisplayText(wanted[model.LineOf(row)]); });
}

}  // namespace zelbrin
