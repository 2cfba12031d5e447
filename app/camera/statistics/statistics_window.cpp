// CStatisticsWindow: the five columns, a row per record, and the refresh of one row.
#include "camera/statistics/statistics_window.h"

#include "camera/statistics/statistics_plots.h"
#include "camera/statistics/statistics_window_link.h"
#include "ui/screen_placement.h"
#include "ui/window_messages.h"

#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>
#include <array>
#include <cstdint>

namespace varda {
namespace {

// One column of the table. The position in kColumnLayout is the column number, and refreshRecord()
// relies on the four value columns following the name in the order last, minimum, maximum,
// average.
struct Column {
    const char* header;
    int width;
    Qt::Alignment alignment;
};
constexpr std::array<Column, CStatisticsWindow::kColumns> kColumnLayout{{
    {"Parameter", 180, Qt::AlignLeft | Qt::AlignVCenter},
    {"Last", 75, Qt::AlignRight | Qt::AlignVCenter},
    {"Min", 75, Qt::AlignRight | Qt::AlignVCenter},
    {"Max", 75, Qt::AlignRight | Qt::AlignVCenter},
    {"Average", 75, Qt::AlignRight | Qt::AlignVCenter},
}};

// Makes a cell aligned like its column's header. column must be a valid index into kColumnLayout;
// leaving out the editable flag keeps the text read-only.
QTableWidgetItem* cell(const QString& text, int column) {
    auto* item = new QTableWidgetItem(text); // owned by the table once set
    item->setTextAlignment(kColumnLayout[static_cast<std::size_t>(column)].alignment);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

} // namespace

CStatisticsWindow::CStatisticsWindow(const std::deque<StatisticsRecord>& records, StatisticsWindowLink& link,
                                     QWidget* parent)
    : QDialog(parent), list_(new QTableWidget(static_cast<int>(records.size()), kColumns, this)),
      plots_(new StatisticsPlots(this)), link_(link) {
    // Started before the window joins the link, so the clock is running when the first refresh
    // reads it.
    clock_.start();
    setObjectName(QStringLiteral("141"));
    setWindowTitle(QStringLiteral("Statistics"));
    setModal(false);

    list_->setObjectName(QStringLiteral("1020"));
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setShowGrid(true);
    list_->verticalHeader()->hide();
    int width = 0;
    for (int column = 0; column < kColumns; ++column) {
        const Column& layout = kColumnLayout[static_cast<std::size_t>(column)];
        auto* header = new QTableWidgetItem(QString::fromLatin1(layout.header));
        header->setTextAlignment(layout.alignment);
        list_->setHorizontalHeaderItem(column, header);
        list_->setColumnWidth(column, layout.width);
        width += layout.width;
    }
    // Rows follow the order of the deque, and rows_ remembers each record by its address. A record
    // added to the deque later gets no row here, so its updates are ignored.
    int row = 0;
    for (const StatisticsRecord& record : records) {
        // Only the name is filled in now; the value cells stay empty until the record's first
        // refresh creates them.
        list_->setItem(row, 0, cell(QString::fromStdString(record.name), 0));
        rows_.emplace(&record, row);
        ++row;
    }

    // Every row shows: the list is as high as its header and rows (the screen permitting).
    list_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The row heights must be settled before length() adds them up below; the vertical header
    // supplies that sum although it is hidden.
    list_->resizeRowsToContents();
    const int rowsHeight = list_->horizontalHeader()->sizeHint().height() +
                           list_->verticalHeader()->length() + 2 * list_->frameWidth();
    list_->setMinimumHeight(rowsHeight);
    list_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(list_);
    // The stretch of 1 gives the plots the extra height when the window grows.
    layout->addWidget(plots_, 1);
    // The column widths add up to 180 + 4 * 75 = 480, to which the frame on both sides and 20 more
    // pixels are added.
    const QSize wanted(width + 2 * list_->frameWidth() + 20, rowsHeight + plots_->sizeHint().height());
    placeOverParent(*this, wanted);
    // Comes last because the acquisition thread may post as soon as the link knows the window; by
    // now the rows and plots exist.
    link_.attach(this);
}

CStatisticsWindow::~CStatisticsWindow() {
    // First of all: from here on the acquisition thread posts nothing more to this window.
    link_.detach(this);
}

// The pointer is only compared with the keys of rows_ until a match is found, so an unknown
// address is never read through.
void CStatisticsWindow::refreshRecord(const StatisticsRecord* record) {
    const auto found = rows_.find(record);
    if (found == rows_.end())
        return;
    // Each value is read once, so the Last cell and the plot show the same number even if the
    // acquisition thread stores a new sample meanwhile.
    const std::array<std::uint32_t, 4> values{
        record->last.load(std::memory_order_relaxed), record->minimum.load(std::memory_order_relaxed),
        record->maximum.load(std::memory_order_relaxed), record->average.load(std::memory_order_relaxed)};
    // The point is placed at the time of this refresh, not of the sample: 2500 ms on the clock
    // becomes 2.5 s.
    plots_->addSample(record->name, values[0], static_cast<double>(clock_.elapsed()) / 1000.0);
    // Column 0 holds the name, so column 1 shows values[0] and column 4 shows values[3], the
    // average.
    for (int column = 1; column < kColumns; ++column) {
        const QString text = QString::number(values[static_cast<std::size_t>(column - 1)]);
        // The first refresh of a row creates its cells; later ones only change their text.
        if (QTableWidgetItem* item = list_->item(found->second, column))
            item->setText(text);
        else
            list_->setItem(found->second, column, cell(text, column));
    }
}

// Turns the message's integer parameter back into the address that StatisticsWindowLink::post()
// packed into it. Other events must reach QDialog, or the dialog would stop working.
bool CStatisticsWindow::event(QEvent* event) {
    if (event->type() == messageEventType(WM_STATISTICS_UPDATE)) {
        const auto address = static_cast<std::uintptr_t>(static_cast<MessageEvent*>(event)->parameter());
        refreshRecord(reinterpret_cast<const StatisticsRecord*>(address));
        return true;
    }
    return QDialog::event(event);
}

// The signal goes out last: a directly connected slot may lead to the window's destruction, so no
// member may be touched after it.
void CStatisticsWindow::reject() {
    QDialog::reject();
    Q_EMIT cancelled();
}

} // namespace varda
