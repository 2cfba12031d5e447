// CCameraConfigDlg: the device-parameters window of a camera window, hosting the feature explorer.
#pragma once

#include <GenApi/GenApi.h>
#include <QDialog>
#include <client/iport.h>
#include <string>

namespace explorer {
class CGenicamExplorer;
}

namespace varda {

// What the window needs of its camera window, which outlives it. Every call is made on the GUI thread.
class CameraConfigHost {
public:
    virtual ~CameraConfigHost() = default;

    // The device's description text; the window keeps a copy made when it is created.
    virtual const std::string& descriptionText() const = 0;
    // The device node map: invalidated before the window is made, asked for a node "Device".
    virtual GenApi::CNodeMapRef& deviceNodeMap() = 0;
    // The camera window's CameraPort, lent to the explorer for as long as the window lives.
    virtual client::_IPort& cameraPort() = 0;
    // Set when the camera window has no control access to the device.
    virtual bool monitorOnly() const = 0;
    // True while an acquisition thread exists.
    virtual bool acquisitionRunning() const = 0;
    // Message 3024 WM_PARAMETER_CHANGED, sent: the user changed this feature. The name is valid only
    // during the call. 1 when the user declined to stop the acquisition, else 0.
    virtual long sendParameterChanged(const char* featureName) = 0;
    // Command 32780 "&Device parameters", run after the window was cancelled; the host destroys the window
    // then, with deleteLater, as the call comes from inside the window's own handler.
    virtual void runDeviceParametersCommand() = 0;
};

// Dialog resource 135 with the explorer as control 1402. Modeless; GUI thread, except
// setParametersLocked, which any thread may call. The control receives its properties when the window
// first shows, as a dialog's initialisation runs then.
class CCameraConfigDlg : public QDialog {
    Q_OBJECT

public:
    static constexpr int kResourceId = 135;
    static constexpr int kExplorerControlId = 1402;

    // Command 32780 while closed: invalidates the device node map, chooses the port node name, creates the
    // window over the camera window, centres it there, shows it and sets the locked property to whether
    // an acquisition runs. The camera window owns the result.
    static CCameraConfigDlg* open(CameraConfigHost& host, QWidget* cameraWindow);

    // "Device" when the map has a node of that name, else "CameraPort": the name the control's port
    // node has.
    static QString portNodeName(const GenApi::CNodeMapRef& deviceNodeMap);

    CCameraConfigDlg(CameraConfigHost& host, QString portNodeName, QWidget* cameraWindow);
    ~CCameraConfigDlg() override;

    // Property 5 of the control: the parameters are locked while an acquisition runs. Any thread; it takes
    // effect on the GUI thread (queued from others; dropped if the window is gone by then).
    void setParametersLocked(bool locked);

    explorer::CGenicamExplorer& explorer() { return *explorer_; }

    // OK ends the window only while the window itself has the focus.
    void accept() override;
    // Cancel ends the window, then runs the camera window's command 32780, which destroys it.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    // Keeps the window's size for its next opening.
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void initialise();
    bool holdsFocus() const;

    bool initialised_ = false;
    CameraConfigHost& host_;
    const QString description_; // the copy made at creation
    const QString portNodeName_;
    explorer::CGenicamExplorer* explorer_ = nullptr;
};

} // namespace varda
