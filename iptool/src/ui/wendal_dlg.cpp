// CWendalDlg: builds the window, runs scans on a worker and opens CIPConfigDlg on a click in the camera list.
#include "ui/wendal_dlg.h"

#include "scan/camera_columns.h"
#include "scan/confirmation_filter.h"
#include "ui/column_fit.h"
#include "ui/ip_config_dlg.h"
#include "ui/latin1_text.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QStringList>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace wendal {

namespace {

QTableWidget* makeReportList(QWidget* parent, const char* number) {
    auto* list = new QTableWidget(parent);
    list->setObjectName(QString::fromLatin1(number));
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setShowGrid(true);
    list->verticalHeader()->hide();
    list->horizontalHeader()->setHighlightSections(false);
    // One line per row: what does not fit is elided, never wrapped.
    list->setWordWrap(false);
    list->setTextElideMode(Qt::ElideRight);
    return list;
}

QTableWidgetItem* cell(const std::string& text) {
    return new QTableWidgetItem(latin1Text(text));
}

QStringList headerTexts(std::span<const CameraColumn> columns) {
    QStringList headers;
    for (const CameraColumn& column : columns) {
        headers << latin1Text(column.header);
    }
    return headers;
}

} // namespace

CWendalDlg::CWendalDlg(GvcpNetwork& network, MessageBoxes& boxes, QWidget* parent)
    : QDialog(parent), network_(network), boxes_(boxes),
      runDialog_([](CIPConfigDlg& dialog) { dialog.exec(); }) {
    setObjectName(QStringLiteral("102"));
    setWindowTitle(QStringLiteral("Wendal"));
    setWindowIcon(QIcon(QStringLiteral(":/wendal/wendal.png")));

    adapterList_ = makeReportList(this, "1004");
    adapterList_->setColumnCount(static_cast<int>(kAdapterColumns.size()));
    adapterList_->setHorizontalHeaderLabels(headerTexts(kAdapterColumns));
    adapterList_->setMaximumHeight(120);
    cameraList_ = makeReportList(this, "1005");
    cameraList_->viewport()->installEventFilter(this);

    scanButton_ = new QPushButton(QStringLiteral("Scan and Check"), this);
    scanButton_->setObjectName(QStringLiteral("1002"));
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("1"));
    ok->setDefault(true);
    auto label = [this](const QString& text, const char* number = nullptr) {
        auto* widget = new QLabel(text, this);
        if (number != nullptr) {
            widget->setObjectName(QString::fromLatin1(number));
        }
        return widget;
    };

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label(QStringLiteral("Network Interface Cards")));
    layout->addWidget(adapterList_);
    auto* scanRow = new QHBoxLayout;
    scanRow->addWidget(label(QStringLiteral("Scan cameras and check the settings")));
    scanRow->addStretch();
    scanRow->addWidget(scanButton_);
    layout->addLayout(scanRow);
    layout->addWidget(label(QStringLiteral("Camera List")));
    layout->addWidget(cameraList_, 1);
    layout->addWidget(
        label(QStringLiteral("The cameras which have wrong IP settings are listed in red."), "1007"));
    layout->addWidget(
        label(QStringLiteral("In that case, select the camera and set the correct IP address"), "1008"));
    layout->addWidget(label(QStringLiteral("and the subnet mask with ForceIP command."), "1009"));
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("status"));
    auto* okRow = new QHBoxLayout;
    okRow->addWidget(status_);
    okRow->addStretch();
    okRow->addWidget(ok);
    layout->addLayout(okRow);
    fitListColumns();
    resize(1100, 560);
    ok->setFocus();

    connect(scanButton_, &QPushButton::clicked, this, &CWendalDlg::ScanAndCheck);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

CWendalDlg::~CWendalDlg() {
    scanJob_.stop();
}

void CWendalDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!started_) {
        started_ = true;
        // Once the window is on screen, so that its first paint shows before the start-up listing.
        QTimer::singleShot(0, this, &CWendalDlg::OnInitDialog);
    }
}

void CWendalDlg::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        fitListColumns();
    }
}

// Widths follow the font the lists are drawn in (see column_fit.cpp).
void CWendalDlg::fitListColumns() {
    if (adapterList_ == nullptr) {
        return; // a font change during construction
    }
    fitColumns(*adapterList_, kAdapterColumns);
    if (cameraList_->columnCount() == static_cast<int>(kCameraColumns.size())) {
        fitColumns(*cameraList_, kCameraColumns);
    }
}

// Grows the window, within the screen, so that all ten columns show side by side; never shrinks it.
void CWendalDlg::widenToShowAllColumns() {
    if (isMaximized() || isFullScreen()) {
        return;
    }
    int columns = 0;
    for (int c = 0; c < cameraList_->columnCount(); ++c) {
        columns += cameraList_->columnWidth(c);
    }
    const int missing = columns + 2 * cameraList_->frameWidth() - cameraList_->width();
    if (missing <= 0) {
        return;
    }
    int wanted = width() + missing;
    if (const QScreen* const display = screen()) {
        wanted = std::min(wanted, display->availableGeometry().width());
    }
    resize(std::max(wanted, width()), height());
}

void CWendalDlg::OnInitDialog() {
    ListAdapters();
    ScanAndCheck();
}

void CWendalDlg::ListAdapters() {
    showAdapters(wendal::ListAdapters(network_.QueryInterfaces()));
}

void CWendalDlg::showAdapters(const AdapterListing& listing) {
    const auto listed = listing.listed();
    adapterList_->setRowCount(0);
    adapterList_->setRowCount(static_cast<int>(listed.size()));
    for (int row = 0; row < static_cast<int>(listed.size()); ++row) {
        adapterList_->setItem(row, 0, cell(formatIpv4(listed[static_cast<std::size_t>(row)].ip)));
        adapterList_->setItem(row, 1, cell(formatIpv4(listed[static_cast<std::size_t>(row)].mask)));
    }
    for (const std::string& conflict : listing.conflicts) {
        boxes_.show(this, MessageIcon::Warning, QString::fromStdString(conflict));
    }
}

void CWendalDlg::ScanAndCheck() {
    if (scanning()) {
        return;
    }
    cameraList_->setRowCount(0);
    repaint();
    waitCursor_.emplace();
    // The listing and its conflict messages come first, on this thread, as every scan begins with them.
    listing_ = true;
    AdapterListing listing = wendal::ListAdapters(network_.QueryInterfaces());
    showAdapters(listing);
    listing_ = false;
    scanButton_->setEnabled(false);
    status_->setText(QStringLiteral("Scanning..."));
    repaint();
    scanJob_.start(
        [this, listing = std::move(listing), ids = ids_](const JobControl& control) mutable {
            ScanHooks hooks;
            hooks.stop = control.stop;
            hooks.beforeDiscovery = [this, &control](const AdapterEntry& adapter, Ipv4) {
                const QString text = QStringLiteral("Scanning %1...").arg(latin1Text(formatIpv4(adapter.ip)));
                control.toGui([this, text] { status_->setText(text); });
            };
            ScanOutcome outcome = RunDiscoveryPasses(network_, std::move(listing), ids, hooks);
            return ScanResult{std::move(outcome), ids};
        },
        [this](ScanResult result) { onScanDone(std::move(result)); });
}

void CWendalDlg::onScanDone(ScanResult result) {
    ids_ = result.ids;
    scanButton_->setEnabled(true);
    status_->clear();
    // Why cameras may be missing stays in the status line until the next scan.
    QStringList warnings;
    for (const std::string& warning : result.outcome.warnings) {
        warnings << QStringLiteral("Replies may be missed: %1").arg(latin1Text(warning));
    }
    status_->setText(warnings.join(QLatin1Char('\n')));
    FillCameraList(result.outcome);
    waitCursor_.reset();
    Q_EMIT scanFinished();
}

void CWendalDlg::FillCameraList(const ScanOutcome& outcome) {
    if (outcome.records.empty()) {
        records_.clear();
        return;
    }
    cameraList_->clear();
    cameraList_->setColumnCount(0);
    cameraList_->setColumnCount(static_cast<int>(kCameraColumns.size()));
    cameraList_->setHorizontalHeaderLabels(headerTexts(kCameraColumns));
    fitColumns(*cameraList_, kCameraColumns);
    widenToShowAllColumns();
    cameraList_->setRowCount(0);
    repaint();

    records_ = ApplyConfirmationFilter(outcome.records, outcome.confirmedMacs);
    cameraList_->setRowCount(static_cast<int>(records_.size()));
    for (int row = 0; row < static_cast<int>(records_.size()); ++row) {
        const CameraRecord& record = records_[static_cast<std::size_t>(row)];
        const QColor& background = record.good == 1 ? kGoodRowColour : kNoGoodRowColour;
        for (int c = 0; c < static_cast<int>(kCameraColumns.size()); ++c) {
            QTableWidgetItem* item = cell(cameraCell(record, static_cast<std::size_t>(c)));
            item->setBackground(background);
            if (kCameraColumns[static_cast<std::size_t>(c)].kind == CellKind::Name) {
                item->setToolTip(item->text()); // the whole name, where the cell elides it
            }
            cameraList_->setItem(row, c, item);
        }
    }
}

bool CWendalDlg::eventFilter(QObject* watched, QEvent* event) {
    // No dialog while a scan runs: the list is empty then, and the dialog's commands would mix with the
    // scan's.
    if (watched == cameraList_->viewport() && event->type() == QEvent::MouseButtonRelease && !scanning()) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) {
            if (!cameraList_->indexAt(mouse->position().toPoint()).isValid()) {
                cameraList_->clearSelection();
            }
            const QModelIndexList selected = cameraList_->selectionModel()->selectedRows();
            const int row = selected.isEmpty() ? -1 : selected.front().row();
            // Run the modal dialog once the click has been delivered, not inside the event filter.
            QTimer::singleShot(0, this, [this, row] { openIpConfig(row); });
        }
    }
    return QDialog::eventFilter(watched, event);
}

void CWendalDlg::openIpConfig(int row) {
    if (scanning()) {
        return;
    }
    const CameraRecord record = row >= 0 && row < static_cast<int>(records_.size())
                                    ? records_[static_cast<std::size_t>(row)]
                                    : CIPConfigDlg::noCameraRecord();
    CIPConfigDlg dialog(record, network_.OpenCommandChannel(), network_, boxes_, ids_, this);
    runDialog_(dialog);
    ids_.continueAfter(dialog.counter());
    ScanAndCheck();
}

} // namespace wendal
