// CVardaSoftwareDlg: the main window: the task page, the device tree, discovery and its poll.
#pragma once

#include "camera/window/camera_window.h"
#include "device/producer.h"
#include "shell/camera_window_registry.h"
#include "shell/device_discovery.h"
#include "shell/responsive_producer.h"

#include <QDialog>
#include <QTimer>
#include <memory>
#include <optional>

namespace varda {

class DeviceTree;
class MessageBoxes;
class TaskPage;

// Lives on the GUI thread and does all its work there. Owns the producer handle from one discovery to
// the next, the tree's records and tips, and the set of open camera windows. Discovery, its poll and
// the opening of a device make their producer calls off the GUI thread (ResponsiveProducer), so that
// the wait window paints; while one of them runs, the others and the idle forwarding wait their turn.
class CVardaSoftwareDlg final : public QDialog {
    Q_OBJECT

public:
    static constexpr int kPollIntervalMs = 5000;
    static constexpr int kIdleIntervalMs = 150;

    // startDiscovery false ("-Embedding") leaves the tree empty until the user asks for a search.
    CVardaSoftwareDlg(Producer& producer, MessageBoxes& boxes, bool startDiscovery,
                      QWidget* parent = nullptr);
    ~CVardaSoftwareDlg() override;

    void DiscoverDevices();
    void PollDeviceChanges();
    void OpenSelectedDevice();
    void CloseAllCameraWindows();
    // A camera window's request for another stream of its device: opens that stream's window, or
    // brings back the one that is open.
    void OpenStreamWindow(const CameraWindow& caller, std::uint32_t streamIndex);
    // The idle notification to every open camera window.
    void forwardIdle();

    DeviceTree& tree() const { return *tree_; }
    TaskPage& page() const { return *page_; }
    CameraWindowRegistry& cameraWindows() { return cameraWindows_; }
    // Timer 2, the poll for changed interface and device counts.
    const QTimer& pollTimer() const { return pollTimer_; }
    const QTimer& idleTimer() const { return idleTimer_; }
    bool discoveryRunning() const { return discoveryRunning_; }
    // A discovery, a poll or an opening is under way.
    bool busy() const { return discoveryRunning_ || polling_ || opening_; }

    void reject() override;

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void onLinkActivated(const QString& id);
    void updateTaskLinks();
    // The rebuild of the "discover" link and of the poll: asks first while camera windows are open.
    void rebuildWithConfirmation(bool hourglass);
    void exitLink();
    bool confirmClosingCameraWindows();
    void placeTree();
    // Initialises a ready camera window (the platform's creation from template 130), shows it and
    // takes it into the set of open camera windows.
    void showCameraWindow(std::unique_ptr<CameraWindow> window);

    ResponsiveProducer producer_;
    MessageBoxes& boxes_;
    TaskPage* page_;
    DeviceTree* tree_;
    QTimer pollTimer_;
    QTimer idleTimer_;
    CameraWindowRegistry cameraWindows_;
    std::optional<GcHandle> producerHandle_;
    DiscoveryCounts counts_;
    bool discoveryRunning_ = false;
    bool polling_ = false;
    bool opening_ = false;
};

} // namespace varda
