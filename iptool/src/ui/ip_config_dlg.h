// CIPConfigDlg: the modal IP configuration dialog, in Write mode (Good camera) or ForceIP mode.
#pragma once

#include "gvcp/request_id_counter.h"
#include "network/gvcp_network.h"
#include "scan/camera_record.h"
#include "ui/background_job.h"
#include "ui/message_boxes.h"
#include "ui/wait_cursor.h"

#include <QDialog>
#include <chrono>
#include <memory>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace wendal {

class IpAddressEdit;

// GUI thread only. Controls carry their numbers as objectName ("1", "1008" ... "1020"). It owns the command
// socket it was given for its whole life and works on its own copy of the request-id counter. What button
// 1017 sends (the Write sequence, or the ForceIP and its settle time) runs on a worker (networkJob_) with a
// copy of the counter, which comes back when it is done; the sequence's messages are shown on the GUI thread
// while the worker waits for them. Meanwhile the dialog is busy: its controls are disabled, the wait cursor
// shows, and it cannot be closed (after a ForceIP it closes itself).
class CIPConfigDlg : public QDialog {
    Q_OBJECT
public:
    enum class Mode { Write, ForceIp };

    CIPConfigDlg(const CameraRecord& camera, std::unique_ptr<CommandChannel> channel, GvcpNetwork& network,
                 MessageBoxes& boxes, RequestIdCounter ids, QWidget* parent = nullptr);
    ~CIPConfigDlg() override;

    [[nodiscard]] Mode mode() const { return mode_; }
    // True from a click on button 1017 until its commands are done.
    [[nodiscard]] bool busy() const { return networkJob_.running(); }
    // Escape and the close box do nothing while busy.
    void reject() override;
    [[nodiscard]] const RequestIdCounter& counter() const { return ids_; }
    // How long the ForceIP button waits before it closes the dialog (one second).
    void setForceIpSettleTime(std::chrono::milliseconds wait) { settleTime_ = wait; }

    // The record of the no-camera form: MAC "000000000000", DHCP set, everything else zero.
    [[nodiscard]] static CameraRecord noCameraRecord();

private:
    void buildControls();
    void fill();
    void onDhcpToggled(bool checked);
    void onPersistentToggled(bool checked);
    void onApply();
    void runForceIp();
    void runWrite();
    void report(const JobControl& control, const std::string& message);
    void beginWork();
    void endWork(RequestIdCounter ids);
    [[nodiscard]] std::string userNameText() const;

    const CameraRecord camera_;
    std::unique_ptr<CommandChannel> channel_;
    GvcpNetwork& network_;
    MessageBoxes& boxes_;
    RequestIdCounter ids_;
    const Mode mode_;
    std::chrono::milliseconds settleTime_{1000};

    QLineEdit* vendor_ = nullptr;          // 1008
    QLineEdit* model_ = nullptr;           // 1009
    QLineEdit* mac_ = nullptr;             // 1010
    QCheckBox* dhcp_ = nullptr;            // 1011
    QCheckBox* persistent_ = nullptr;      // 1012
    IpAddressEdit* ip_ = nullptr;          // 1013
    IpAddressEdit* mask_ = nullptr;        // 1014
    IpAddressEdit* gateway_ = nullptr;     // 1015
    QLineEdit* userName_ = nullptr;        // 1016
    QPushButton* apply_ = nullptr;         // 1017
    QLabel* ipLabel_ = nullptr;            // 1018
    QLabel* maskLabel_ = nullptr;          // 1019
    QLabel* gatewayLabel_ = nullptr;       // 1020
    QWidget* controls_ = nullptr;          // the panel that holds every control
    std::optional<WaitCursor> waitCursor_; // while busy

    // Last: stopped and joined before the members above (the command socket among them) go.
    BackgroundJob networkJob_{*this};
};

} // namespace wendal
