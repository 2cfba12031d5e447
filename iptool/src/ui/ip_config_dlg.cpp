// CIPConfigDlg: filling by mode, the check-box rule, and the two actions of button 1017.
#include "ui/ip_config_dlg.h"

#include "config/ip_messages.h"
#include "config/user_name.h"
#include "config/write_sequence.h"
#include "ui/ip_address_edit.h"
#include "ui/latin1_text.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <condition_variable>
#include <mutex>
#include <stop_token>

namespace wendal {

namespace {

template <typename W>
W* numbered(W* widget, const char* number) {
    widget->setObjectName(QString::fromLatin1(number));
    return widget;
}

MessageIcon iconFor(const std::string& message) {
    if (message == kMsgSuccess) {
        return MessageIcon::Information;
    }
    return message.starts_with("Error") ? MessageIcon::Error : MessageIcon::Warning;
}

// A field the user cannot edit looks like one: the window's background instead of the base colour of an
// entry, as the platform's own read-only fields do. Its text can still be selected and copied.
void showAsReadOnly(QLineEdit& field) {
    field.setReadOnly(true);
    QPalette palette = field.palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Base, palette.color(group, QPalette::Window));
    }
    field.setPalette(palette);
}

// Waits `duration` on the calling thread, or less when stop is requested.
void settle(std::chrono::milliseconds duration, std::stop_token stop) {
    std::mutex mutex; // guards nothing but the wait itself
    std::condition_variable_any wake;
    std::unique_lock lock(mutex);
    static_cast<void>(wake.wait_for(lock, stop, duration, [] { return false; }));
}

} // namespace

CIPConfigDlg::CIPConfigDlg(const CameraRecord& camera, std::unique_ptr<CommandChannel> channel,
                           GvcpNetwork& network, MessageBoxes& boxes, RequestIdCounter ids, QWidget* parent)
    : QDialog(parent), camera_(camera), channel_(std::move(channel)), network_(network), boxes_(boxes),
      ids_(ids), mode_(camera.good == 1 ? Mode::Write : Mode::ForceIp) {
    setObjectName(QStringLiteral("129"));
    setWindowTitle(QStringLiteral("IP Configuration"));
    buildControls();
    fill();
}

CIPConfigDlg::~CIPConfigDlg() = default;

CameraRecord CIPConfigDlg::noCameraRecord() {
    CameraRecord record;
    record.mac = std::string(kNoCameraMac);
    record.dhcp = 1;
    return record;
}

void CIPConfigDlg::buildControls() {
    vendor_ = numbered(new QLineEdit(this), "1008");
    showAsReadOnly(*vendor_);
    model_ = numbered(new QLineEdit(this), "1009");
    showAsReadOnly(*model_);
    mac_ = numbered(new QLineEdit(this), "1010");
    mac_->setMaxLength(12);
    dhcp_ = numbered(new QCheckBox(QStringLiteral("Enabled"), this), "1011");
    persistent_ = numbered(new QCheckBox(QStringLiteral("Enabled"), this), "1012");
    ip_ = numbered(new IpAddressEdit(this), "1013");
    mask_ = numbered(new IpAddressEdit(this), "1014");
    gateway_ = numbered(new IpAddressEdit(this), "1015");
    userName_ = numbered(new QLineEdit(this), "1016");
    apply_ = numbered(new QPushButton(this), "1017");
    ipLabel_ = numbered(new QLabel(this), "1018");
    maskLabel_ = numbered(new QLabel(this), "1019");
    gatewayLabel_ = numbered(new QLabel(this), "1020");
    auto* close = numbered(new QPushButton(QStringLiteral("Close"), this), "1");
    close->setDefault(true);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Vendor"), vendor_);
    form->addRow(QStringLiteral("Model Name"), model_);
    form->addRow(QStringLiteral("MAC Address"), mac_);
    form->addRow(QStringLiteral("DHCP"), dhcp_);
    form->addRow(QStringLiteral("Persistent IP"), persistent_);
    form->addRow(ipLabel_, ip_);
    form->addRow(maskLabel_, mask_);
    form->addRow(gatewayLabel_, gateway_);
    form->addRow(QStringLiteral("User Defined Name"), userName_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(apply_);
    buttons->addWidget(close);
    // Every control sits on one panel, so that a busy dialog disables them all at once while its message
    // boxes (children of the dialog itself) stay usable.
    controls_ = new QWidget(this);
    auto* layout = new QVBoxLayout(controls_);
    layout->addLayout(form);
    layout->addLayout(buttons);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(controls_);
    setMinimumWidth(460);

    connect(dhcp_, &QCheckBox::toggled, this, &CIPConfigDlg::onDhcpToggled);
    connect(persistent_, &QCheckBox::toggled, this, &CIPConfigDlg::onPersistentToggled);
    connect(apply_, &QPushButton::clicked, this, &CIPConfigDlg::onApply);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
}

void CIPConfigDlg::fill() {
    vendor_->setText(latin1Text(camera_.vendor));
    model_->setText(latin1Text(camera_.model));
    vendor_->setCursorPosition(0); // long texts show their beginning
    model_->setCursorPosition(0);
    mac_->setText(latin1Text(camera_.mac));
    userName_->setText(latin1Text(camera_.userName));
    {
        // The flags as the camera reports them, even if it reports both (the rule applies to the user's
        // clicks).
        const QSignalBlocker blockDhcp(dhcp_);
        const QSignalBlocker blockPersistent(persistent_);
        dhcp_->setChecked(camera_.dhcp == 1);
        persistent_->setChecked(camera_.persistentIp == 1);
    }
    gateway_->setAddress(camera_.gateway);
    gateway_->setEnabled(true);
    if (mode_ == Mode::Write) {
        dhcp_->setEnabled(true);
        persistent_->setEnabled(true);
        apply_->setText(QStringLiteral("Write"));
        ip_->setAddress(camera_.ip);
        mask_->setAddress(camera_.mask);
        ipLabel_->setText(QStringLiteral("Persistent IP Address"));
        maskLabel_->setText(QStringLiteral("Persistent Subnet Mask"));
        gatewayLabel_->setText(QStringLiteral("Persistent Default Gateway"));
    } else {
        dhcp_->setEnabled(false);
        persistent_->setEnabled(false);
        apply_->setText(QStringLiteral("ForceIP"));
        ip_->setAddress(camera_.adapterIp + 1);
        mask_->setAddress(camera_.adapterMask);
        gateway_->setAddress(0);
        ipLabel_->setText(QStringLiteral("Temporal IP Address"));
        maskLabel_->setText(QStringLiteral("Temporal Subnet Mask"));
        gatewayLabel_->setText(QStringLiteral("Temporal Default Gateway"));
    }
    mac_->setEnabled(camera_.mac == kNoCameraMac);
}

void CIPConfigDlg::onDhcpToggled(bool checked) {
    if (checked) {
        persistent_->setChecked(false);
    }
}

void CIPConfigDlg::onPersistentToggled(bool checked) {
    if (checked) {
        dhcp_->setChecked(false);
    }
}

std::string CIPConfigDlg::userNameText() const {
    return userName_->text().left(static_cast<qsizetype>(kMaxUserNameLength)).toLatin1().toStdString();
}

void CIPConfigDlg::onApply() {
    if (mode_ == Mode::ForceIp) {
        runForceIp();
    } else {
        runWrite();
    }
}

void CIPConfigDlg::runForceIp() {
    const Ipv4 ip = ip_->address();
    const Ipv4 mask = mask_->address();
    const Ipv4 gateway = gateway_->address();
    const auto mac = parseMac(mac_->text().left(12).toStdString());
    if (!mac) {
        boxes_.show(this, MessageIcon::Warning, latin1Text(kMsgBadMac));
        return;
    }
    beginWork();
    networkJob_.start(
        [this, mac = *mac, ip, mask, gateway, ids = ids_,
         settleTime = settleTime_](const JobControl& control) mutable {
            static_cast<void>(network_.ForceIP(mac, ip, mask, gateway, ids));
            // Gives the camera time to take the address before the main window rescans.
            settle(settleTime, control.stop);
            return ids;
        },
        [this](RequestIdCounter ids) {
            endWork(ids);
            accept();
        });
}

void CIPConfigDlg::runWrite() {
    WriteRequest request;
    request.cameraIp = camera_.ip;
    request.mac = parseMac(camera_.mac).value_or(MacAddress{});
    request.vendor = camera_.vendor;
    request.dhcp = dhcp_->isChecked();
    request.persistentIp = persistent_->isChecked();
    request.settings = IpSettings{ip_->address(), mask_->address(), gateway_->address()};
    request.userName = userNameBytes(userNameText());
    beginWork();
    networkJob_.start(
        [this, request, ids = ids_](const JobControl& control) mutable {
            static_cast<void>(
                RunWriteSequence(*channel_, network_, ids, request,
                                 [&](const std::string& message) { report(control, message); }));
            return ids;
        },
        [this](RequestIdCounter ids) { endWork(ids); });
}

// Runs on the worker: shows the message on the GUI thread and, as a modal box would, holds the sequence
// until the user has dismissed it (the fallback ForceIP follows its message), or until the job is stopped.
void CIPConfigDlg::report(const JobControl& control, const std::string& message) {
    std::mutex mutex; // guards `dismissed`
    std::condition_variable_any wake;
    bool dismissed = false;
    // The call runs only while this job is current, and stopping the job ends the wait below first, so the
    // references it holds outlive it.
    control.toGui([&, text = QString::fromStdString(message), icon = iconFor(message)] {
        boxes_.show(this, icon, text);
        const std::lock_guard lock(mutex);
        dismissed = true;
        wake.notify_all();
    });
    std::unique_lock lock(mutex);
    static_cast<void>(wake.wait(lock, control.stop, [&] { return dismissed; }));
}

void CIPConfigDlg::beginWork() {
    controls_->setEnabled(false);
    waitCursor_.emplace();
}

void CIPConfigDlg::endWork(RequestIdCounter ids) {
    ids_ = ids;
    waitCursor_.reset();
    controls_->setEnabled(true);
}

void CIPConfigDlg::reject() {
    if (!busy()) {
        QDialog::reject();
    }
}

} // namespace wendal
