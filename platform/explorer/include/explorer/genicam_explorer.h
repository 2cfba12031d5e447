// CGenicamExplorer: a widget that shows a device's GenICam features and lets the user change them.
#pragma once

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

// GUI thread only. Reads and writes go through the node map it builds, which locks itself; the node map's
// change callbacks may run on other threads (polling, another user of the port) and only queue a redraw.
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

Q_SIGNALS:
    // A property was accepted, on the GUI thread, after it took effect.
    void propertySet(int id);
    // The node map was (re)built from a description.
    void featuresLoaded();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    bool applyProperty(int id, const PropertyValue& value);
    void rebuild();
    void onCurrentChanged();
    void onSearchEdited(const QString& text);
    void onVisibilityChosen(int level);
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
    detail::FeatureDetails* details_ = nullptr;
    QTimer* pollTimer_ = nullptr;
    std::int64_t lastPollMs_ = 0;

    // Destroyed in reverse: the proxy, then the model (which deregisters its node callbacks), then the
    // node map and the port adapter it reads through.
    std::unique_ptr<detail::Session> session_;
    std::unique_ptr<detail::FeatureTreeModel> model_;
    std::unique_ptr<detail::FeatureFilterModel> proxy_;
};

} // namespace explorer
