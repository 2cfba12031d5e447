// How a list column gets its width.
//
// The design widths leave 80 px for a subnet mask, which is enough for the small dialog font they were drawn
// for but not for the default font of a Linux desktop. Each column therefore takes the largest of:
//   - the design width scaled by (line height of the table font) / 13 px, the classic font's line height;
//   - the width of a cell holding the widest text the column can show ("255.255.255.255", twelve of the
//     font's widest hex digit, "Enabled", "NoGood"), as the style sizes it in the table's font, margins
//     and grid line included;
//   - its header's own size hint.
// Free-text columns (vendor, model, user name) get the scaled width and elide what does not fit.
#include "ui/column_fit.h"

#include "gvcp/ipv4.h"
#include "ui/latin1_text.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTableWidget>
#include <algorithm>
#include <cmath>

namespace wendal {

namespace {

constexpr int kMacDigits = 12;

// The width of a cell that shows `text`, as the style sizes an item-view cell (text and its margins), plus
// the grid line the table draws at the cell's edge.
int cellWidth(const QTableWidget& table, const QString& text) {
    QStyleOptionViewItem option;
    option.initFrom(table.viewport());
    option.font = table.font();
    option.fontMetrics = QFontMetrics(option.font);
    option.features = QStyleOptionViewItem::HasDisplay;
    option.text = text;
    const QSize size = table.style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), &table);
    return size.width() + (table.showGrid() ? 1 : 0);
}

} // namespace

QString widestCellText(CellKind kind, const QFontMetrics& metrics) {
    switch (kind) {
    case CellKind::Address:
        return latin1Text(formatIpv4(0xFFFFFFFF));
    case CellKind::Mac: {
        const QString digits = QStringLiteral("0123456789ABCDEF");
        const QChar widest = *std::max_element(digits.begin(), digits.end(), [&](QChar a, QChar b) {
            return metrics.horizontalAdvance(a) < metrics.horizontalAdvance(b);
        });
        return QString(kMacDigits, widest);
    }
    case CellKind::Flag:
        return latin1Text(kFlagEnabled);
    case CellKind::Status:
        return metrics.horizontalAdvance(latin1Text(kStatusGood)) >
                       metrics.horizontalAdvance(latin1Text(kStatusNoGood))
                   ? latin1Text(kStatusGood)
                   : latin1Text(kStatusNoGood);
    case CellKind::Name:
        break;
    }
    return {};
}

int fittedColumnWidth(const QTableWidget& table, int column, const CameraColumn& design) {
    const QFontMetrics metrics(table.font());
    const double ratio = std::max(1.0, static_cast<double>(metrics.height()) / kDesignFontHeight);
    const int scaled = static_cast<int>(std::lround(design.width * ratio));
    const QString widest = widestCellText(design.kind, metrics);
    const int content = widest.isEmpty() ? 0 : cellWidth(table, widest);
    const int header = table.horizontalHeader()->sectionSizeHint(column);
    return std::max({scaled, content, header});
}

void fitColumns(QTableWidget& table, std::span<const CameraColumn> columns) {
    for (int c = 0; c < static_cast<int>(columns.size()); ++c) {
        table.setColumnWidth(c, fittedColumnWidth(table, c, columns[static_cast<std::size_t>(c)]));
    }
}

} // namespace wendal
