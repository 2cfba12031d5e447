// CCameraConfigDlg: creation over the camera window, the control's properties, keys and closing.
#include "camera/parameters/camera_config_dlg.h"

#include "ui/wait_cursor.h"

#include <QApplication>
#include <QHideEvent>
#include <QKeyEvent>
#include <QSettings>
#include <QThread>
#include <QVBoxLayout>
#include <explorer/genicam_explorer.h>

namespace varda {

namespace {

// Room for the category tree and the details below it, until the user sizes the window otherwise.
constexpr QSize kWindowSize{480, 640};
constexpr QSize kSmallestWindow{320, 360};

// The user's choices, kept between openings and runs of the program.
constexpr auto kSizeKey = "DeviceParameters/size";
constexpr auto kLevelKey = "DeviceParameters/visibilityLevel";

QSettings userSettings() {
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Varda-Software"),
                     QStringLiteral("VardaSoftware"));
}

} // namespace

QString CCameraConfigDlg::portNodeName(const GenApi::CNodeMapRef& deviceNodeMap) {
    return deviceNodeMap._GetNode("Device") != nullptr ? QStringLiteral("Device")
                                                       : QStringLiteral("CameraPort");
}

CCameraConfigDlg* CCameraConfigDlg::open(CameraConfigHost& host, QWidget* cameraWindow) {
    // The control and later reads see the device's present values.
    host.deviceNodeMap()._InvalidateNodes();
    auto* window = new CCameraConfigDlg(host, portNodeName(host.deviceNodeMap()), cameraWindow);
    window->show();
    if (cameraWindow) {
        // After showing, when the frame the window manager adds is known.
        const QRect frame = window->frameGeometry();
        window->move(cameraWindow->frameGeometry().center() - QPoint(frame.width() / 2, frame.height() / 2));
    }
    window->setParametersLocked(host.acquisitionRunning());
    return window;
}

CCameraConfigDlg::CCameraConfigDlg(CameraConfigHost& host, QString portNodeName, QWidget* cameraWindow)
    : QDialog(cameraWindow), host_(host), description_(QString::fromStdString(host.descriptionText())),
      portNodeName_(std::move(portNodeName)) {
    setObjectName(QString::number(kResourceId));
    setWindowTitle(QStringLiteral("Dialog"));
    setWindowFlag(Qt::WindowMinMaxButtonsHint, false);
    setMinimumSize(kSmallestWindow);
    setFocusPolicy(Qt::StrongFocus);

    explorer_ = new explorer::CGenicamExplorer(this);
    explorer_->setObjectName(QString::number(kExplorerControlId));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(explorer_);

    const QSettings settings = userSettings();
    const QSize size = settings.value(QLatin1String(kSizeKey), kWindowSize).toSize();
    resize(size.isValid() ? size.expandedTo(kSmallestWindow) : kWindowSize);
    explorer_->setVisibilityLevel(settings.value(QLatin1String(kLevelKey), 0).toInt());
    connect(explorer_, &explorer::CGenicamExplorer::visibilityLevelChanged, this,
            [](int level) { userSettings().setValue(QLatin1String(kLevelKey), level); });

    explorer_->SetNodeChangedHandler([this](const char* name) { return host_.sendParameterChanged(name); });
}

void CCameraConfigDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!initialised_) {
        initialised_ = true;
        initialise();
    }
}

// Once, when the window first shows: the caption, the control's properties in the order the control
// expects (the description last, so that it is read over the port set before it), and the focus.
void CCameraConfigDlg::initialise() {
    const WaitCursor waiting(true); // while the control builds its node map
    setWindowTitle(QStringLiteral("Device Configuration"));
    using explorer::Property;
    explorer_->SetProperty(static_cast<int>(Property::PortNodeName), portNodeName_);
    explorer_->SetProperty(static_cast<int>(Property::PortObject), &host_.cameraPort());
    explorer_->SetProperty(static_cast<int>(Property::MonitorOnly), host_.monitorOnly());
    explorer_->SetProperty(static_cast<int>(Property::DescriptionText), description_);
    setFocus(Qt::OtherFocusReason);
}

CCameraConfigDlg::~CCameraConfigDlg() = default;

void CCameraConfigDlg::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    if (initialised_)
        userSettings().setValue(QLatin1String(kSizeKey), size());
}

void CCameraConfigDlg::setParametersLocked(bool locked) {
    if (QThread::currentThread() == thread()) {
        explorer_->SetProperty(static_cast<int>(explorer::Property::Locked), locked);
        return;
    }
    // Queued with this window as context: Qt drops the call if the window is destroyed first.
    QMetaObject::invokeMethod(
        this,
        [this, locked] { explorer_->SetProperty(static_cast<int>(explorer::Property::Locked), locked); },
        Qt::QueuedConnection);
}

// The window's own focus, not a child's: whether or not the window is active right now.
bool CCameraConfigDlg::holdsFocus() const {
    const QWidget* focus = focusWidget();
    return focus == nullptr || focus == this;
}

void CCameraConfigDlg::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if ((key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter) && holdsFocus()) {
        event->accept(); // discarded: these keys do not close the window while it holds the focus
        return;
    }
    QDialog::keyPressEvent(event);
}

void CCameraConfigDlg::accept() {
    if (holdsFocus())
        QDialog::accept();
}

void CCameraConfigDlg::reject() {
    QDialog::reject();
    host_.runDeviceParametersCommand();
}

} // namespace varda
