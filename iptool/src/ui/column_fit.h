// Column widths of the two lists: the pixel widths the window was drawn with, grown to the font in use.
#pragma once

#include "scan/camera_columns.h"

#include <QString>
#include <span>

class QFontMetrics;
class QTableWidget;

namespace wendal {

// The line height of the classic 8-point dialog font the design widths were drawn for (96 dpi).
inline constexpr int kDesignFontHeight = 13;

// The widest text a cell of this kind can show in this font; empty for names, which are elided instead.
[[nodiscard]] QString widestCellText(CellKind kind, const QFontMetrics& metrics);

// The width of `column` of `table`: its design width scaled by the ratio of the table's font to the design
// font (never below the design width), widened where needed to its header text and to the widest cell its
// kind can hold.
[[nodiscard]] int fittedColumnWidth(const QTableWidget& table, int column, const CameraColumn& design);

// Sets every column of `table` from `columns` (header texts are expected to be set already).
void fitColumns(QTableWidget& table, std::span<const CameraColumn> columns);

} // namespace wendal
