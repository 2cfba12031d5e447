// CGenicamExplorer: the host's properties, the node map they build, and the widgets that show it.
#include "device/device_worker.h"
#include "model/feature_filter_model.h"
#include "model/feature_tree_model.h"
#include "port/port_adapter.h"
#include "view/feature_delegate.h"
#include "widget/feature_details.h"

#include <GenApi/GenApi.h>
#include <QComboBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSplitter>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>
#include <explorer/genicam_explorer.h>

namespace explorer {

namespace detail {

// The node map of one description and the port it reads through; the port must outlive the map.
struct Session {
    // Members are destroyed in reverse order of declaration, so keeping the port above the map is
    // what lets it outlive the map. Swapping the two lines would leave the map holding a dead port
    // during teardown.
    std::unique_ptr<PortAdapter> port;
    GenApi::CNodeMapRef map{"Device"};
    int64_t pollMs = 0; // shortest polling time of a feature, 0 when none is polled
};

} // namespace detail

namespace {

// Polling below this would keep the device busy for nothing a user can read.
constexpr int64_t kFastestPollMs = 50;

// Read from the steady clock, so a change of the wall clock cannot distort an interval. Only the
// difference between two results means anything.
int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Nodes with a polling time of zero or less are not polled and are skipped. Times of 0, 200 and 20
// give 20, which is raised to the floor of 50; a map with no polled node gives 0, which keeps the
// timer off.
int64_t shortestPolling(const GenApi::CNodeMapRef& map) {
    GenApi::NodeList_t nodes;
    map._GetNodes(nodes);
    int64_t shortest = 0;
    for (const GenApi::INode* node : nodes) {
        const int64_t polling = node->GetPollingTime();
        if (polling > 0 && (shortest == 0 || polling < shortest))
            shortest = polling;
    }
    return shortest == 0 ? 0 : std::max(shortest, kFastestPollMs);
}

} // namespace

// The widgets are built once and stay for the life of the explorer; models come and go in
// rebuild(). The signals are connected last, because filling the combo box already moves its index
// from -1 to 0 and would otherwise call onVisibilityChosen() during construction.
CGenicamExplorer::CGenicamExplorer(QWidget* parent) : QWidget(parent) {
    search_ = new QLineEdit(this);
    search_->setObjectName(QStringLiteral("search"));
    search_->setPlaceholderText(QStringLiteral("Search features"));
    search_->setClearButtonEnabled(true);

    visibility_ = new QComboBox(this);
    visibility_->setObjectName(QStringLiteral("visibility"));
    // The order is part of the logic: the index of an entry is cast straight to
    // GenApi::EVisibility, where Beginner is 0, Expert 1 and Guru 2.
    visibility_->addItems({QStringLiteral("Beginner"), QStringLiteral("Expert"), QStringLiteral("Guru")});

    banner_ = new QLabel(this);
    banner_->setObjectName(QStringLiteral("loadError"));
    banner_->setWordWrap(true);
    banner_->setStyleSheet(QStringLiteral("color: #c00000;"));
    banner_->hide();

    searchHint_ = new QLabel(this);
    searchHint_->setObjectName(QStringLiteral("searchHint"));
    searchHint_->setWordWrap(true);
    searchHint_->hide();

    tree_ = new QTreeView(this);
    tree_->setObjectName(QStringLiteral("features"));
    tree_->setUniformRowHeights(true);
    tree_->setAlternatingRowColors(true);
    tree_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                           QAbstractItemView::EditKeyPressed);
    // A view does not take ownership of its delegate, so the tree is also made its parent, which
    // deletes it.
    tree_->setItemDelegate(new detail::FeatureDelegate(tree_));

    details_ = new detail::FeatureDetails(this);
    details_->setObjectName(QStringLiteral("details"));

    auto* splitter = new QSplitter(Qt::Vertical, this);
    splitter->addWidget(tree_);
    splitter->addWidget(details_);
    splitter->setStretchFactor(0, 4);
    splitter->setStretchFactor(1, 1);

    auto* filters = new QHBoxLayout;
    filters->addWidget(search_, 1);
    filters->addWidget(visibility_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addWidget(banner_);
    layout->addWidget(searchHint_);
    layout->addWidget(splitter, 1);

    pollTimer_ = new QTimer(this);
    connect(pollTimer_, &QTimer::timeout, this, &CGenicamExplorer::pollFeatures);
    connect(search_, &QLineEdit::textChanged, this, &CGenicamExplorer::onSearchEdited);
    connect(visibility_, &QComboBox::currentIndexChanged, this, &CGenicamExplorer::onVisibilityChosen);
}

// The child widgets are deleted by the QWidget base, after the members of this class are gone.
// Closing here detaches the tree and the details from the models while both sides still exist.
CGenicamExplorer::~CGenicamExplorer() {
    closeSession();
}

// Also runs when no session is open, where the resets do nothing. The views let go first: the
// details and chosen_ hold indexes of the model, and the tree must not be left on a proxy that is
// about to be deleted.
void CGenicamExplorer::closeSession() {
    pollTimer_->stop();
    details_->describe({});
    chosen_ = QPersistentModelIndex();
    tree_->setModel(nullptr);
    // The worker first: it drops the jobs not started and waits for the one device call in progress, so
    // nothing runs on the node map nor reports to the model once they go. Results already queued for
    // the model are dropped with it.
    worker_.reset();
    // Each object goes before the one it was built on: the proxy filters the model, and the model
    // refers to the node map inside the session.
    proxy_.reset();
    model_.reset();
    session_.reset();
}

// Runs the event loop until the model has no device work left; true also when there is no model,
// false once the time is up. A timeout of 0 still handles the events already pending, and -1 never
// expires. Slots and host handlers can run in here, so model_ is tested again on each round in
// case one of them closed the session.
bool CGenicamExplorer::waitForDevice(int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    // Results wake the event loop when they are posted; the timer's ticks only let the deadline be seen.
    QTimer wake;
    wake.start(10);
    QCoreApplication::processEvents();
    while (model_ && model_->busy()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// The signal follows each accepted value, even one equal to the current value. An unknown id or a
// value of the wrong type gives false and no signal.
bool CGenicamExplorer::SetProperty(int id, const PropertyValue& value) {
    const bool accepted = applyProperty(id, value);
    if (accepted)
        Q_EMIT propertySet(id);
    return accepted;
}

// Each case checks the type held by the variant before it touches any state, so a refused value
// leaves the property as it was.
bool CGenicamExplorer::applyProperty(int id, const PropertyValue& value) {
    switch (static_cast<Property>(id)) {
    // Setting the text rebuilds even when it is unchanged. True means only that the text was
    // taken; whether it loaded is told by loadError().
    case Property::DescriptionText:
        if (!std::holds_alternative<QString>(value))
            return false;
        description_ = std::get<QString>(value);
        rebuild();
        return true;
    // An equal name returns early, since a rebuild would throw away the tree and the selection.
    // Without a session the name is only stored, and the next description picks it up.
    case Property::PortNodeName:
        if (!std::holds_alternative<QString>(value))
            return false;
        if (std::get<QString>(value) == portNodeName_)
            return true;
        portNodeName_ = std::get<QString>(value);
        if (session_)
            rebuild();
        return true;
    // Ports are compared by address, and a new one needs a rebuild because the adapter and the
    // node map are tied to the old one. Null is accepted and gives a tree without a connected
    // port.
    case Property::PortObject:
        if (!std::holds_alternative<client::_IPort*>(value))
            return false;
        if (std::get<client::_IPort*>(value) == port_)
            return true;
        port_ = std::get<client::_IPort*>(value);
        if (session_)
            rebuild();
        return true;
    case Property::MonitorOnly:
        if (!std::holds_alternative<bool>(value))
            return false;
        monitorOnly_ = std::get<bool>(value);
        if (model_)
            model_->setMonitorOnly(monitorOnly_);
        return true;
    case Property::Locked:
        if (!std::holds_alternative<bool>(value))
            return false;
        locked_ = std::get<bool>(value);
        if (model_)
            model_->setParametersLocked(locked_);
        // Describes the same row again under the new lock state. With nothing shown the index is
        // invalid and the pane stays empty.
        details_->describe(details_->shown());
        return true;
    }
    return false;
}

// Gives the stored values, whether or not a session is open. An unknown id yields an empty string,
// which looks the same as an empty text property.
PropertyValue CGenicamExplorer::GetProperty(int id) const {
    switch (static_cast<Property>(id)) {
    case Property::DescriptionText:
        return description_;
    case Property::PortNodeName:
        return portNodeName_;
    case Property::PortObject:
        return port_;
    case Property::MonitorOnly:
        return monitorOnly_;
    case Property::Locked:
        return locked_;
    }
    return QString();
}

void CGenicamExplorer::SetNodeChangedHandler(NodeChangedHandler handler) {
    handler_ = std::move(handler);
}

QString CGenicamExplorer::loadError() const {
    return loadError_;
}

// An empty description or one that fails to load ends with no session, model or proxy, which the
// other methods test for. A port that cannot be connected is reported in the banner, but the tree
// is still built.
void CGenicamExplorer::rebuild() {
    closeSession();
    loadError_.clear();
    banner_->hide();
    if (description_.isEmpty())
        return;

    // Held locally until the description has loaded. If loading throws, this session is destroyed
    // on return and session_ stays null, so a later port change does not trigger a rebuild.
    auto session = std::make_unique<detail::Session>();
    try {
        session->map._LoadXMLFromString(description_.toUtf8().constData());
    } catch (const GenICam::GenericException& e) {
        loadError_ = QString::fromUtf8(e.GetDescription());
        banner_->setText(loadError_);
        banner_->show();
        return;
    }
    if (port_) {
        session->port = std::make_unique<detail::PortAdapter>(*port_);
        const bool connected =
            portNodeName_.isEmpty()
                ? session->map._Connect(session->port.get())
                : session->map._Connect(session->port.get(), portNodeName_.toUtf8().constData());
        if (!connected) {
            loadError_ = QStringLiteral("The description has no port named \"%1\"").arg(portNodeName_);
            banner_->setText(loadError_);
            banner_->show();
        }
    }
    session->pollMs = shortestPolling(session->map);
    session_ = std::move(session);

    // The model posts its device calls to the worker; building it reads only the description.
    worker_ = std::make_unique<detail::DeviceWorker>();
    model_ = std::make_unique<detail::FeatureTreeModel>(*session_->map._GetNodeMap(), *worker_);
    model_->setMonitorOnly(monitorOnly_);
    model_->setParametersLocked(locked_);
    model_->setWriteObserver([this](const std::string& name) { notifyHost(name); });
    connect(model_.get(), &detail::FeatureTreeModel::rowsInvalidated, this,
            &CGenicamExplorer::prefetchShownRows);
    // Row numbers count only within one parent, so the parents are compared first. With row 3 of a
    // category shown, a change of rows 2 to 5 in that category refreshes the pane, while row 3 of
    // another category does not.
    connect(model_.get(), &detail::FeatureTreeModel::dataChanged, this,
            [this](const QModelIndex& first, const QModelIndex& last) {
                const QModelIndex shown = details_->shown();
                if (shown.isValid() && shown.parent() == first.parent() && shown.row() >= first.row() &&
                    shown.row() <= last.row())
                    details_->describe(shown);
            });

    proxy_ = std::make_unique<detail::FeatureFilterModel>();
    // The level and search text may have been set while nothing was open, so they are taken from
    // the widgets here, before the proxy gets its model.
    proxy_->setVisibilityLevel(static_cast<GenApi::EVisibility>(visibility_->currentIndex()));
    proxy_->setSearchText(search_->text());
    proxy_->setFeatureModel(model_.get());
    tree_->setModel(proxy_.get());
    afterFiltering();
    // Columns exist in the header only once the tree has a model, so this cannot move to the
    // constructor.
    tree_->header()->setSectionResizeMode(detail::FeatureTreeModel::NameColumn, QHeaderView::Interactive);
    tree_->setColumnWidth(detail::FeatureTreeModel::NameColumn, 240);
    // setModel() gives the tree a new selection model, so this connection is made again for each
    // session.
    connect(tree_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &CGenicamExplorer::onCurrentChanged);

    // While the widget is hidden the timer stays off; showEvent() starts it later.
    if (session_->pollMs > 0 && isVisible()) {
        lastPollMs_ = nowMs();
        pollTimer_->start(static_cast<int>(session_->pollMs));
    }
    Q_EMIT featuresLoaded();
}

// Asks for the values of the rows on screen after the model has invalidated them. The walk starts
// at the top row and stops at the first row that begins below the viewport: with rows 20 high and
// a height of 300, tops 0 to 280 qualify, which is 15 rows. The feature in the details is asked
// for as well, since it may be scrolled out of view.
void CGenicamExplorer::prefetchShownRows() {
    if (!proxy_ || !tree_->isVisible())
        return; // rows are read when they are painted
    const int bottom = tree_->viewport()->height();
    for (QModelIndex row = tree_->indexAt(QPoint(0, 0));
         row.isValid() && tree_->visualRect(row).top() < bottom; row = tree_->indexBelow(row))
        model_->prefetch(proxy_->mapToSource(row.siblingAtColumn(detail::FeatureTreeModel::ValueColumn)));
    if (const QModelIndex shown = details_->shown(); shown.isValid())
        model_->prefetch(shown);
}

void CGenicamExplorer::onCurrentChanged() {
    // While a filter removes rows, the selection model moves the current row to a neighbour that is
    // still shown; that is not the user's choice and must not replace it.
    if (filtering_)
        return;
    // Kept as an index of the source model, because a proxy index is lost as soon as the filter
    // hides its row.
    const QModelIndex current = proxy_ ? proxy_->mapToSource(tree_->currentIndex()) : QModelIndex();
    // A row the filter takes away leaves no current row; the choice is kept for when it comes back.
    if (current.isValid())
        chosen_ = current.siblingAtColumn(detail::FeatureTreeModel::NameColumn);
    details_->describe(current);
}

// The proxy removes rows inside setSearchText(), and the flag covers the current-row changes this
// causes. It must be down again before afterFiltering(), whose call of onCurrentChanged() would
// otherwise return at once. Without a proxy the text waits in the field for rebuild().
void CGenicamExplorer::onSearchEdited(const QString& text) {
    if (!proxy_)
        return;
    filtering_ = true;
    proxy_->setSearchText(text);
    filtering_ = false;
    afterFiltering();
}

void CGenicamExplorer::reloadFromDevice() {
    if (model_)
        model_->reloadFromDevice();
}

int CGenicamExplorer::visibilityLevel() const {
    return visibility_->currentIndex();
}

// Levels outside 0 to 2 are ignored. A valid one goes through the combo box, so its signal does
// the filtering just as for a user's choice; the current level again changes nothing.
void CGenicamExplorer::setVisibilityLevel(int level) {
    if (level >= 0 && level < visibility_->count())
        visibility_->setCurrentIndex(level);
}

// The signal is sent even with no description open. It comes before the filtering, so a directly
// connected slot still sees the old rows.
void CGenicamExplorer::onVisibilityChosen(int level) {
    Q_EMIT visibilityLevelChanged(level);
    if (!proxy_)
        return;
    filtering_ = true;
    proxy_->setVisibilityLevel(static_cast<GenApi::EVisibility>(level));
    filtering_ = false;
    afterFiltering();
}

// The tree shows the matches with their categories; the details follow the current row, which the
// filter may have taken away; the hint says where the other matches are.
void CGenicamExplorer::afterFiltering() {
    // Rows that the filter brings back arrive collapsed, so the tree is expanded after each
    // filtering.
    tree_->expandAll();
    const QModelIndex chosen = chosen_.isValid() ? proxy_->mapFromSource(chosen_) : QModelIndex();
    if (chosen.isValid() && tree_->currentIndex() != chosen)
        tree_->selectionModel()->setCurrentIndex(chosen, QItemSelectionModel::ClearAndSelect |
                                                             QItemSelectionModel::Rows);
    else if (!chosen.isValid() && chosen_.isValid()) {
        // The chosen feature is hidden: no other row stands in for it.
        tree_->selectionModel()->clearSelection();
        // Clearing the selection leaves the current row in place, and the details follow the
        // current row, so both are cleared.
        tree_->selectionModel()->clearCurrentIndex();
    }
    // Called directly because the current row may not have changed, and because rebuild() connects
    // the signal only after this method has run.
    onCurrentChanged();
    const QString search = search_->text().trimmed();
    // Hidden matches take precedence over the message that nothing matches: three of them at
    // Beginner give "3 more features" even when the tree is empty. An empty tree without a search
    // text gives no hint.
    const int hidden = proxy_->hiddenMatches();
    const QString levels = proxy_->visibilityLevel() == GenApi::Beginner ? QStringLiteral("Expert or Guru")
                                                                         : QStringLiteral("Guru");
    QString hint;
    if (hidden == 1)
        hint = QStringLiteral("1 more feature matches at a higher level: choose %1.").arg(levels);
    else if (hidden > 1)
        hint = QStringLiteral("%1 more features match at higher levels: choose %2.").arg(hidden).arg(levels);
    else if (!search.isEmpty() && proxy_->rowCount() == 0)
        hint = QStringLiteral("No feature matches \"%1\".").arg(search);
    searchHint_->setText(hint);
    searchHint_->setVisible(!hint.isEmpty());
}

// The interval starts afresh, so hidden time does not count: after a minute out of sight with a
// 1000 ms timer, the first tick reports about 1000 ms rather than 61000.
void CGenicamExplorer::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (session_ && session_->pollMs > 0) {
        lastPollMs_ = nowMs();
        pollTimer_->start(static_cast<int>(session_->pollMs));
    }
}

void CGenicamExplorer::hideEvent(QHideEvent* event) {
    pollTimer_->stop();
    QWidget::hideEvent(event);
}

void CGenicamExplorer::pollFeatures() {
    if (!model_)
        return;
    // A device slower than the polling time is polled when it has answered, for the whole time since.
    const int64_t now = nowMs();
    // The time moves on only when the model accepts the poll. With ticks at 100 and 200 ms and the
    // first one refused, the second passes 200.
    if (model_->poll(now - lastPollMs_))
        lastPollMs_ = now;
}

// Without a handler the result is 0. The pointer belongs to featureName, so a handler that keeps
// the name has to copy it.
long CGenicamExplorer::notifyHost(const std::string& featureName) {
    return handler_ ? handler_(featureName.c_str()) : 0;
}

} // namespace explorer
