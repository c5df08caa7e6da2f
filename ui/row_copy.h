#pragma once

#include <QString>

#include <vector>

namespace zelbrin {

class SpriteTableModel;

/// The rows `rows` of `model` (rows of the view, in that order) as
/// tab-separated text for the clipboard: a header line, then a line per
/// row with its number, ID, sprite, status, table line, file as the file
/// system spells it and note. A tab or line break inside a field becomes a
/// space, so that every row stays one line of as many fields.
QString RowsAsText(const SpriteTableModel& model, const std::vector<int>& rows);

/// The full path of each row's bitmap (where it is, or where a missing one
/// is looked for), a line each.
QString PathsOf(const SpriteTableModel& model, const std::vector<int>& rows);

/// The sprite file name of each row as the grid shows it, a line each.
QString FileNamesOf(const SpriteTableModel& model, const std::vector<int>& rows);

/// The lines of the table file that the entries of `rows` came from, as the
/// file holds them now, a line each; orphan bitmaps have none. Throws
/// IoError when the table cannot be read.
QString TableLinesOf(const SpriteTableModel& model, const std::vector<int>& rows);

}  // namespace zelbrin
