// CWendalDlg: the main window: adapter list, camera list with verdict colours, Scan and Check, the dialog.
#pragma once

#include "gvcp/request_id_counter.h"
#include "network/gvcp_network.h"
#include "scan/scan_and_check.h"
#include "ui/background_job.h"
#include "ui/message_boxes.h"
#include "ui/wait_cursor.h"

#include <QColor>
#include <QDialog>
#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QTableWidget;

namespace wendal {

class CIPConfigDlg;

inline const QColor kGoodRowColour{180, 255, 255};
inline const QColor kNoGoodRowColour{255, 80, 80};

// Lives on the GUI thread, which never waits for the network: the adapter listing happens there, the two
// discovery passes of a scan run on a worker (scanJob_) with a copy of the request-id counter, which comes
// back with the result. While a scan runs, the camera list is empty, "Scan and Check" is disabled, the wait
// cursor and the status line "Scanning <adapter>..." show, and neither a second scan nor the IP configuration
// dialog can start. Owns the camera records of the latest scan (row n is record n) and the counter.
class CWendalDlg : public QDialog {
    Q_OBJECT
public:
    CWendalDlg(GvcpNetwork& network, MessageBoxes& boxes, QWidget* parent = nullptr);
    // Stops a running scan and waits for its worker (the discovery under way ends at its next 10 ms poll).
    ~CWendalDlg() override;

    // How a created IP configuration dialog is run; exec() unless a test replaces it. The runner returns
    // once the dialog has finished.
    void setDialogRunner(std::function<void(CIPConfigDlg&)> runner) { runDialog_ = std::move(runner); }

    // Command 1002: starts a scan and returns; does nothing while one runs.
    void ScanAndCheck();
    [[nodiscard]] bool scanning() const { return listing_ || scanJob_.running(); }
    [[nodiscard]] const RequestIdCounter& counter() const { return ids_; }

Q_SIGNALS:
    // A scan has ended and its rows are shown.
    void scanFinished();

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct ScanResult {
        ScanOutcome outcome;
        RequestIdCounter ids; // the worker's copy, advanced by its discoveries
    };

    void OnInitDialog();
    void ListAdapters();
    void showAdapters(const AdapterListing& listing);
    void onScanDone(ScanResult result);
    void FillCameraList(const ScanOutcome& outcome);
    void fitListColumns();
    void widenToShowAllColumns();
    void openIpConfig(int row);

    GvcpNetwork& network_;
    MessageBoxes& boxes_;
    RequestIdCounter ids_;
    std::vector<CameraRecord> records_;
    std::function<void(CIPConfigDlg&)> runDialog_;
    bool started_ = false;
    bool listing_ = false;                 // a scan lists its adapters (its conflict messages may be open)
    std::optional<WaitCursor> waitCursor_; // while a scan runs

    QPushButton* scanButton_ = nullptr;   // 1002
    QTableWidget* adapterList_ = nullptr; // 1004
    QTableWidget* cameraList_ = nullptr;  // 1005
    QLabel* status_ = nullptr;            // "Scanning <adapter>..." while a scan runs

    // Last: stopped and joined before the members above go.
    BackgroundJob scanJob_{*this};
};

} // namespace wendal
