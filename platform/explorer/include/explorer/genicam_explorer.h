// CGenicamExplorer: a widget that shows a device's GenICam features and lets the user change them.
#pragma once

#include <QPersistentModelIndex>
#include <QWidget>
#include <client/iport.h>
#include <functional>
#include <memory>
#include <variant>

class QComboBox;
class QLabel;
class QLineEdit;
class QTimer;
class QTreeView;

namespace explorer {

namespace detail {
class FeatureTreeModel;
class FeatureFilterModel;
class FeatureDetails;
class DeviceWorker;
struct Session;
} // namespace detail

// The host's controls, set by numeric id. A host sets 2, 3, 4 and then 1: the node map is built when the
// description arrives, over the port and port node name set before it. 5 may change at any time.
enum class Property : int {
    DescriptionText = 1, // QString: the device's GenICam description
    PortNodeName = 2,    // QString: the Port node the register port connects to ("Device", "CameraPort")
    PortObject = 3,      // client::_IPort*: borrowed, must outlive the widget or be replaced
    MonitorOnly = 4,     // bool: no feature may be changed
    Locked = 5,          // bool: the acquisition runs, so features the device locks then are not editable
};
using PropertyValue = std::variant<QString, client::_IPort*, bool>;

// Told the name of each feature the user changed, once the device accepted it. The name's memory belongs
// to the widget and is valid only during the call. The host answers 1 when the user declined to stop the
// acquisition the change needs, else 0; either way the widget then shows the device's value again.
using NodeChangedHandler = std::function<long(const char* featureName)>;

// GUI thread only. The node map it builds is used by one worker thread of the widget's, which does every
// read, write, command and poll, so the GUI thread never waits on the port: rows show a placeholder until
// their value arrives, and a confirmed value shows as being written until the device has answered. The
// node map's change callbacks may run on other threads (the worker, another user of the port) and only
// mark rows to be read again. Destroying the widget or replacing its description waits for the one device
// call in progress, never for those queued behind it.
class CGenicamExplorer : public QWidget {
    Q_OBJECT

public:
    explicit CGenicamExplorer(QWidget* parent = nullptr);
    ~CGenicamExplorer() override;

    // False when the id is unknown or the value is not of the id's type.
    bool SetProperty(int id, const PropertyValue& value);
    // The value last set, or an empty QString for an unknown id.
    PropertyValue GetProperty(int id) const;
    void SetNodeChangedHandler(NodeChangedHandler handler);

    // The load failure of the last description, empty when it loaded.
    QString loadError() const;

    // The device's features were changed by someone else (a configuration file was loaded into it):
    // every value shown is read from the device again. Nothing happens before a description is loaded.
    void reloadFromDevice();

    // The level of features shown: 0 Beginner, 1 Expert, 2 Guru (the user's choice in the window). A
    // value out of range is ignored.
    int visibilityLevel() const;
    void setVisibilityLevel(int level);

    // Processes events until everything asked of the device has been answered and shown, or timeoutMs
    // has passed (false). For tests and benchmarks; a host never needs to wait.
    bool waitForDevice(int timeoutMs = 5000);

Q_SIGNALS:
    // A property was accepted, on the GUI thread, after it took effect.
    void propertySet(int id);
    // The node map was (re)built from a description.
    void featuresLoaded();
    // The level of features shown changed, by the user or through setVisibilityLevel.
    void visibilityLevelChanged(int level);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    bool applyProperty(int id, const PropertyValue& value);
    void rebuild();
    void closeSession();
    void prefetchShownRows();
    void onCurrentChanged();
    void onSearchEdited(const QString& text);
    void onVisibilityChosen(int level);
    void afterFiltering();
    void pollFeatures();
    long notifyHost(const std::string& featureName);

    QString description_;
    QString portNodeName_;
    client::_IPort* port_ = nullptr;
    bool monitorOnly_ = false;
    bool locked_ = false;
    QString loadError_;
    NodeChangedHandler handler_;

    QLineEdit* search_ = nullptr;
    QComboBox* visibility_ = nullptr;
    QTreeView* tree_ = nullptr;
    QLabel* banner_ = nullptr;
    QLabel* searchHint_ = nullptr; // what the search finds nothing of, or hides at this level
    // The feature the user chose last (of the feature model): chosen again when a filter shows it again.
    QPersistentModelIndex chosen_;
    bool filtering_ = false; // a filter is being applied: current-row changes are not the user's
    detail::FeatureDetails* details_ = nullptr;
    QTimer* pollTimer_ = nullptr;
    std::int64_t lastPollMs_ = 0;

    // Closed in reverse by closeSession(): the worker (joined), the proxy, then the model (which
    // deregisters its node callbacks), then the node map and the port adapter it reads through.
    std::unique_ptr<detail::Session> session_;
    std::unique_ptr<detail::FeatureTreeModel> model_;
    std::unique_ptr<detail::FeatureFilterModel> proxy_;
    std::unique_ptr<detail::DeviceWorker> worker_;
};

} // namespace explorer
