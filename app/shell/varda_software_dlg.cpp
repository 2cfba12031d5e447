// CVardaSoftwareDlg: the main window: the task page, the device tree, discovery and its poll.
#include "shell/varda_software_dlg.h"

#include "device/description_reader.h"
#include "device/gc_error.h"
#include "shell/about_dlg.h"
#include "shell/device_opening.h"
#include "shell/device_tree.h"
#include "shell/task_page.h"
#include "ui/artwork.h"
#include "ui/message_boxes.h"
#include "ui/wait_cursor.h"
#include "ui/wait_scope.h"
#include "ui/window_messages.h"

#include <QGuiApplication>

namespace varda {

namespace {

constexpr const char* kCloseAllQuestion = "This will close all open camera windows\n\nContinue?";
constexpr QSize kWindowSize(784, 484);
constexpr int kTreeMargin = 8;
constexpr int kTreeWidth = 476;

// Sets a flag for the length of a scope.
class FlagScope {
public:
    explicit FlagScope(bool& flag) : flag_(flag) { flag_ = true; }
    ~FlagScope() { flag_ = false; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    bool& flag_;
};

} // namespace

CVardaSoftwareDlg::CVardaSoftwareDlg(Producer& producer, MessageBoxes& boxes, bool startDiscovery,
                                     QWidget* parent)
    : QDialog(parent), producer_(producer), boxes_(boxes), page_(new TaskPage(this)),
      tree_(new DeviceTree(this)) {
    setObjectName(QStringLiteral("102"));
    setWindowTitle(QString::fromLatin1(kApplicationName));
    setWindowIcon(applicationIcon());
    setFont(QFont(QStringLiteral("Arial"), 8));
    setFixedSize(kWindowSize);

    pollTimer_.setObjectName(QStringLiteral("2"));
    pollTimer_.setSingleShot(false);
    connect(&pollTimer_, &QTimer::timeout, this, &CVardaSoftwareDlg::PollDeviceChanges);
    // The idle notification: camera windows refresh themselves at this rate while the program runs.
    idleTimer_.setInterval(kIdleIntervalMs);
    connect(&idleTimer_, &QTimer::timeout, this, &CVardaSoftwareDlg::forwardIdle);
    idleTimer_.start();

    cameraWindows_.setStreamOpener([this](const CameraWindow& caller, std::uint32_t streamIndex) {
        OpenStreamWindow(caller, streamIndex);
    });
    // A window whose camera was lost opens it again the way the tree does.
    cameraWindows_.setDeviceOpener([](Producer& windowProducer, GcHandle producerHandle,
                                      const std::string& interfaceName, const std::string& deviceName) {
        return openDevice(windowProducer, producerHandle, DeviceRecord{interfaceName, deviceName});
    });
    // A closed camera window restarts the poll.
    cameraWindows_.setClosedHandler([this] { pollTimer_.start(1); });

    connect(page_, &TaskPage::linkActivated, this, &CVardaSoftwareDlg::onLinkActivated);
    connect(tree_, &QTreeWidget::itemDoubleClicked, this, [this] { OpenSelectedDevice(); });
    connect(tree_, &QTreeWidget::itemSelectionChanged, this, &CVardaSoftwareDlg::updateTaskLinks);

    placeTree();
    updateTaskLinks();
    if (startDiscovery)
        postMessage(this, WM_START_DISCOVERY);
}

CVardaSoftwareDlg::~CVardaSoftwareDlg() {
    CloseAllCameraWindows();
    if (producerHandle_)
        producer_.TLClose(*producerHandle_);
}

void CVardaSoftwareDlg::DiscoverDevices() {
    if (busy())
        return;
    const WaitScope wait(QStringLiteral("Searching for connected devices..."), this);
    discoveryRunning_ = true;

    CloseAllCameraWindows();
    // From here on the producer calls run beside the GUI thread, which keeps the wait window painting.
    const ResponsiveProducer::OffloadScope offload(producer_);
    if (producerHandle_) {
        producer_.TLClose(*producerHandle_);
        producerHandle_.reset();
    }
    tree_->clearAll();

    try {
        listDevices(producer_, *tree_, producerHandle_, counts_);
    } catch (const FailureText& failure) {
        showError(boxes_, this, QString::fromStdString(failure.what()));
    }

    updateTaskLinks();
    discoveryRunning_ = false;
    if (cameraWindows_.lastOpened() == nullptr)
        pollTimer_.start(kPollIntervalMs);
}

void CVardaSoftwareDlg::PollDeviceChanges() {
    pollTimer_.stop();
    // A discovery starts the poll again when it ends; an opening or a poll of its own does not, so
    // the poll waits its next turn instead of being dropped.
    if (discoveryRunning_)
        return;
    if (busy()) {
        pollTimer_.start(kPollIntervalMs);
        return;
    }

    bool changed = false;
    if (producerHandle_) {
        const FlagScope polling(polling_);
        const ResponsiveProducer::OffloadScope offload(producer_);
        changed = deviceCountsChanged(producer_, *producerHandle_, counts_);
    }
    if (cameraWindows_.lastOpened() != nullptr)
        return;
    if (changed)
        rebuildWithConfirmation(true);
    else
        pollTimer_.start(kPollIntervalMs);
}

void CVardaSoftwareDlg::OpenSelectedDevice() {
    QTreeWidgetItem* const selected = tree_->selectedItem();
    pollTimer_.stop();
    const std::optional<DeviceRecord> record = DeviceTree::record(selected);
    if (!record || busy() || !producerHandle_)
        return;

    // A window of this device is open already: bring it back.
    const QString deviceName = QString::fromStdString(record->deviceName);
    CameraWindow* const open = cameraWindows_.find(
        [&deviceName](const CameraWindow& window) { return window.windowTitle().startsWith(deviceName); });
    if (open != nullptr) {
        open->bringBack();
        return;
    }

    const FlagScope opening(opening_);
    // Cancel ends the description read, the long part of an opening, between two of its pieces.
    const WaitScope wait(QStringLiteral("Opening device..."), this, WaitScope::Cancel::Offered);
    const DescriptionCancelScope cancel(wait.cancelToken());
    std::unique_ptr<CameraWindow> window;
    {
        const ResponsiveProducer::OffloadScope offload(producer_, ResponsiveProducer::Input::ToModalWindow);
        try {
            const GcHandle device = openDevice(producer_, *producerHandle_, *record);
            window = makeCameraWindow(producer_, boxes_, cameraWindows_, *producerHandle_, device, 0);
            cameraWindows_.setLastOpened(window.get());
            if (window->ready())
                window->initialise();
        } catch (const FailureText& failure) {
            // A step that failed after Cancel (the device could not be opened at all) says nothing either.
            if (!wait.cancelled())
                showError(boxes_, this, QString::fromStdString(failure.what()));
        }
    }
    if (!window)
        return;
    // Cancelled (also after the description came in): the device closes with the window, unshown.
    if (!window->ready() || wait.cancelled()) {
        // Destroyed outside the offloading, so that no event loop runs inside its destructor; the device
        // closes with it.
        window.reset();
        cameraWindows_.forgetLastOpened();
        return;
    }
    showCameraWindow(std::move(window));
}

void CVardaSoftwareDlg::OpenStreamWindow(const CameraWindow& caller, std::uint32_t streamIndex) {
    if (CameraWindow* open = cameraWindows_.findByTitle(caller.streamTitle(streamIndex)); open != nullptr) {
        open->bringBack();
        return;
    }
    if (busy())
        return;
    std::unique_ptr<CameraWindow> window;
    {
        // The description is read again for the new window: the GUI thread keeps painting meanwhile.
        const FlagScope opening(opening_);
        const ResponsiveProducer::OffloadScope offload(producer_);
        window = caller.makeStreamWindow(streamIndex);
        if (window->ready())
            window->initialise();
    }
    // Like the tree's, a window without its node maps would be of no use; it is discarded (outside the
    // offloading, so that no event loop runs inside its destructor).
    if (!window->ready())
        return;
    showCameraWindow(std::move(window));
}

void CVardaSoftwareDlg::showCameraWindow(std::unique_ptr<CameraWindow> window) {
    window->show();
    cameraWindows_.registerWindow(std::move(window));
}

void CVardaSoftwareDlg::forwardIdle() {
    if (busy())
        return;
    QEvent idle(messageEventType(WM_IDLEUPDATECMDUI));
    cameraWindows_.forEach([&idle](CameraWindow& window) { QCoreApplication::sendEvent(&window, &idle); });
}

void CVardaSoftwareDlg::CloseAllCameraWindows() {
    cameraWindows_.closeAll();
}

void CVardaSoftwareDlg::reject() {
    if (!confirmClosingCameraWindows())
        return;
    // The window opened last goes now; the others end with the program.
    if (CameraWindow* last = cameraWindows_.lastOpened(); last != nullptr) {
        const std::unique_ptr<CameraWindow> destroyed = cameraWindows_.unregisterWindow(last);
        cameraWindows_.forgetLastOpened();
    }
    QDialog::done(QDialog::Rejected);
}

bool CVardaSoftwareDlg::event(QEvent* event) {
    if (event->type() == messageEventType(WM_START_DISCOVERY)) {
        DiscoverDevices();
        return true;
    }
    return QDialog::event(event);
}

void CVardaSoftwareDlg::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    placeTree();
}

void CVardaSoftwareDlg::onLinkActivated(const QString& id) {
    if (id == QLatin1String("discover")) {
        rebuildWithConfirmation(false);
    } else if (id == QLatin1String("open")) {
        OpenSelectedDevice();
    } else if (id == QLatin1String("about")) {
        CAboutDlg about(this);
        about.exec();
    } else if (id == QLatin1String("exit")) {
        exitLink();
    }
}

void CVardaSoftwareDlg::updateTaskLinks() {
    const bool disabled = !DeviceTree::record(tree_->selectedItem()).has_value();
    // "maintenance" is not on this page; like any missing element it is skipped.
    for (const char* id : {"open", "maintenance"})
        page_->setElementDisabled(QString::fromLatin1(id), disabled);
}

void CVardaSoftwareDlg::rebuildWithConfirmation(bool hourglass) {
    if (!confirmClosingCameraWindows())
        return;
    const WaitCursor cursor(hourglass);
    CloseAllCameraWindows();
    DiscoverDevices();
}

void CVardaSoftwareDlg::exitLink() {
    if (!confirmClosingCameraWindows())
        return;
    CloseAllCameraWindows();
    QDialog::done(QDialog::Rejected);
}

bool CVardaSoftwareDlg::confirmClosingCameraWindows() {
    if (cameraWindows_.empty())
        return true;
    return askYesNo(boxes_, this, QString::fromLatin1(kCloseAllQuestion));
}

void CVardaSoftwareDlg::placeTree() {
    page_->setGeometry(rect());
    const int top = page_->devicesHeadingBottomLeft().y() + kTreeMargin / 2;
    tree_->setGeometry(kTreeMargin, top, kTreeWidth, height() - top - kTreeMargin);
}

} // namespace varda
