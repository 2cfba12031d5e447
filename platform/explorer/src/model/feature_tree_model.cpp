// FeatureTreeModel: building the tree, reading values on demand, writing what editors confirm.
#include "model/feature_tree_model.h"

#include <QApplication>
#include <QBrush>
#include <QPalette>
#include <QStyle>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <client/parameter_lock.h>
#include <optional>
#include <utility>

namespace explorer::detail {

namespace {

// Categories nest rarely deeper than four; a description that nests deeper than this loops.
constexpr size_t kMaxCategoryDepth = 64;
constexpr int kCommandCheckMs = 100;

} // namespace

FeatureTreeModel::FeatureTreeModel(GenApi::INodeMap& map, DeviceWorker& worker, QObject* parent)
    : QAbstractItemModel(parent), map_(map), worker_(worker), commandTimer_(new QTimer(this)) {
    commandTimer_->setInterval(kCommandCheckMs);
    connect(commandTimer_, &QTimer::timeout, this, &FeatureTreeModel::checkCommands);

    GenApi::AutoLock lock(map_.GetLock());
    if (GenApi::CCategoryPtr root = map_.GetNode("Root")) {
        std::vector<GenApi::INode*> path{root->GetNode()};
        addCategory(*root, -1, path);
    }
    wanted_.reserve(items_.size());
    dirty_.reserve(items_.size());
    flushing_.reserve(items_.size());
    dirtyFlags_ = std::make_unique<std::atomic<bool>[]>(items_.size());
    for (size_t i = 0; i < items_.size(); ++i) {
        FeatureItem& item = items_[i];
        if (item.kind == FeatureKind::Category)
            continue;
        const int index = static_cast<int>(i);
        item.callback = item.node->RegisterCallback([this, index](GenApi::INode*) { markDirty(index); });
    }
}

FeatureTreeModel::~FeatureTreeModel() {
    // Waits for a device call in progress on the worker, if the worker still runs one.
    GenApi::AutoLock lock(map_.GetLock());
    for (const FeatureItem& item : items_) {
        if (item.callback)
            item.node->DeregisterCallback(item.callback);
    }
}

void FeatureTreeModel::addCategory(GenApi::ICategory& category, int parent,
                                   std::vector<GenApi::INode*>& path) {
    GenApi::FeatureList_t features;
    category.GetFeatures(features);
    const GenApi::EVisibility inherited = parent < 0 ? GenApi::Beginner : items_[parent].visibility;
    for (GenApi::IValue* value : features) {
        GenApi::INode* node = value ? value->GetNode() : nullptr;
        if (!node || node->GetVisibility() == GenApi::Invisible)
            continue;
        GenApi::CCategoryPtr sub(node);
        if (sub &&
            (std::find(path.begin(), path.end(), node) != path.end() || path.size() >= kMaxCategoryDepth))
            continue; // a category that contains itself
        const int item = addItem(*node, parent, inherited);
        if (sub) {
            path.push_back(node);
            addCategory(*sub, item, path);
            path.pop_back();
        }
    }
}

int FeatureTreeModel::addItem(GenApi::INode& node, int parent, GenApi::EVisibility inherited) {
    FeatureItem item;
    item.node = &node;
    item.kind = kindOf(node);
    item.parent = parent;
    item.name = toQString(node.GetName());
    item.displayName = displayNameOf(node);
    item.visibility = std::max(inherited, node.GetVisibility());
    item.followsLock = item.kind != FeatureKind::Category && client::followsParameterLock(node);
    std::vector<int>& siblings = parent < 0 ? topLevel_ : items_[parent].children;
    item.row = static_cast<int>(siblings.size());
    const int index = static_cast<int>(items_.size());
    siblings.push_back(index);
    items_.push_back(std::move(item));
    return index;
}

void FeatureTreeModel::setMonitorOnly(bool monitorOnly) {
    monitorOnly_ = monitorOnly;
    refreshAll();
}

void FeatureTreeModel::setParametersLocked(bool locked) {
    parametersLocked_ = locked;
    refreshAll();
}

void FeatureTreeModel::setWriteObserver(std::function<void(const std::string&)> observer) {
    observer_ = std::move(observer);
}

void FeatureTreeModel::refreshAll() {
    for (FeatureItem& item : items_)
        invalidate(item);
    if (!topLevel_.empty())
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, ColumnCount - 1));
    // dataChanged of the top level does not reach the rows below it in every view: tell each parent.
    for (size_t i = 0; i < items_.size(); ++i) {
        const FeatureItem& item = items_[i];
        if (!item.children.empty())
            Q_EMIT dataChanged(indexOf(item.children.front(), NameColumn),
                               indexOf(item.children.back(), ValueColumn));
    }
}

void FeatureTreeModel::reloadFromDevice() {
    // The worker runs jobs in order, so the reads refreshAll asks for find the cache empty.
    worker_.post([&map = map_](std::stop_token) { map.InvalidateNodes(); });
    refreshAll();
}

QModelIndex FeatureTreeModel::indexOfName(const QString& name, int column) const {
    for (size_t i = 0; i < items_.size(); ++i) {
        if (items_[i].name == name)
            return indexOf(static_cast<int>(i), column);
    }
    return {};
}

FeatureItem& FeatureTreeModel::itemOf(const QModelIndex& index) const {
    return items_[static_cast<size_t>(index.internalId())];
}

QModelIndex FeatureTreeModel::indexOf(int item, int column) const {
    return createIndex(items_[static_cast<size_t>(item)].row, column, static_cast<quintptr>(item));
}

QModelIndex FeatureTreeModel::index(int row, int column, const QModelIndex& parent) const {
    const std::vector<int>& siblings = parent.isValid() ? itemOf(parent).children : topLevel_;
    if (row < 0 || row >= static_cast<int>(siblings.size()) || column < 0 || column >= ColumnCount)
        return {};
    return createIndex(row, column, static_cast<quintptr>(siblings[static_cast<size_t>(row)]));
}

QModelIndex FeatureTreeModel::parent(const QModelIndex& child) const {
    if (!child.isValid())
        return {};
    const int parent = itemOf(child).parent;
    return parent < 0 ? QModelIndex() : indexOf(parent, NameColumn);
}

int FeatureTreeModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid())
        return static_cast<int>(topLevel_.size());
    if (parent.column() != NameColumn)
        return 0;
    return static_cast<int>(itemOf(parent).children.size());
}

int FeatureTreeModel::columnCount(const QModelIndex&) const {
    return ColumnCount;
}

template <typename Work, typename Done>
void FeatureTreeModel::onDevice(Work work, Done done) {
    ++outstanding_;
    worker_.post([this, work = std::move(work), done = std::move(done)](std::stop_token stop) mutable {
        deliver([this, done = std::move(done), result = work(stop)]() mutable {
            --outstanding_;
            done(std::move(result));
        });
    });
}

void FeatureTreeModel::deliver(std::function<void()> completion) {
    bool queue = false;
    {
        const std::lock_guard lock(completionsMutex_);
        completions_.push_back(std::move(completion));
        queue = !completionsQueued_;
        completionsQueued_ = true;
    }
    if (queue)
        QMetaObject::invokeMethod(this, &FeatureTreeModel::runCompletions, Qt::QueuedConnection);
}

void FeatureTreeModel::runCompletions() {
    std::vector<std::function<void()>> ready;
    {
        const std::lock_guard lock(completionsMutex_);
        ready.swap(completions_);
        completionsQueued_ = false;
    }
    // A completion may call the host, whose answer may run a nested event loop that delivers more: they
    // gather in a fresh list.
    for (std::function<void()>& completion : ready)
        completion();
}

bool FeatureTreeModel::busy() const {
    return outstanding_ > 0 || !wanted_.empty() || dispatchQueued_ || flushPending_;
}

void FeatureTreeModel::prefetch(const QModelIndex& index) {
    if (index.isValid())
        want(itemOf(index), static_cast<int>(index.internalId()));
}

void FeatureTreeModel::invalidate(FeatureItem& item) {
    ++item.generation;
    item.needsRead = true;
}

void FeatureTreeModel::want(FeatureItem& item, int index) const {
    if (!item.needsRead || item.requested || item.kind == FeatureKind::Category)
        return;
    item.requested = true;
    wanted_.push_back(index);
    if (!dispatchQueued_) {
        // Every row a paint asks for goes out in one batch.
        dispatchQueued_ = true;
        QMetaObject::invokeMethod(const_cast<FeatureTreeModel*>(this), &FeatureTreeModel::dispatchReads,
                                  Qt::QueuedConnection);
    }
}

namespace {

struct ReadOrder {
    int item;
    unsigned generation;
    GenApi::INode* node;
    FeatureKind kind;
};

// A slow device shows its rows as they come, a fast one in few redraws.
constexpr auto kResultInterval = std::chrono::milliseconds(20);

} // namespace

void FeatureTreeModel::dispatchReads() {
    dispatchQueued_ = false;
    if (wanted_.empty() || writesPending_ > 0)
        return; // after a write, once the observer has heard of it
    std::vector<ReadOrder> orders;
    orders.reserve(wanted_.size());
    for (const int index : wanted_) {
        const FeatureItem& item = items_[static_cast<size_t>(index)];
        orders.push_back({index, item.generation, item.node, item.kind});
    }
    wanted_.clear();
    // One job reads the batch and hands results over as it goes; it stops between rows when the worker
    // is told to stop, so closing never waits for the rest of the batch.
    ++outstanding_;
    worker_.post([this, orders = std::move(orders)](std::stop_token stop) {
        std::vector<ReadResult> results;
        auto last = std::chrono::steady_clock::now();
        const auto handOver = [this](std::vector<ReadResult> batch, bool final) {
            deliver([this, batch = std::move(batch), final] {
                if (final)
                    --outstanding_;
                applyReads(batch);
            });
        };
        for (const ReadOrder& order : orders) {
            if (stop.stop_requested())
                return;
            results.push_back({order.item, order.generation, readFeature(*order.node, order.kind)});
            if (const auto now = std::chrono::steady_clock::now(); now - last > kResultInterval) {
                last = now;
                handOver(std::exchange(results, {}), false);
            }
        }
        handOver(std::move(results), true);
    });
}

void FeatureTreeModel::applyReads(const std::vector<ReadResult>& results) {
    // Runs of neighbouring rows redraw as one range.
    int first = -1, last = -1;
    const auto flush = [&] {
        if (first >= 0)
            Q_EMIT dataChanged(indexOf(first, NameColumn), indexOf(last, ValueColumn));
    };
    for (const ReadResult& result : results) {
        FeatureItem& item = items_[static_cast<size_t>(result.item)];
        item.requested = false;
        item.state = result.state;
        item.everRead = true;
        if (result.generation == item.generation)
            item.needsRead = false;
        if (last >= 0) {
            const FeatureItem& previous = items_[static_cast<size_t>(last)];
            if (previous.parent == item.parent && previous.row + 1 == item.row) {
                last = result.item;
                continue;
            }
        }
        flush();
        first = last = result.item;
    }
    flush();
}

bool FeatureTreeModel::writable(const FeatureItem& item) const {
    if (monitorOnly_ || item.writing || (parametersLocked_ && item.followsLock))
        return false;
    if (item.everRead && !GenApi::IsWritable(item.state.access))
        return false;
    return item.kind != FeatureKind::Category && item.kind != FeatureKind::Register &&
           item.kind != FeatureKind::Other;
}

bool FeatureTreeModel::editable(const FeatureItem& item) const {
    return item.everRead && writable(item);
}

QString FeatureTreeModel::lockReason(const FeatureItem& item) const {
    if (item.kind == FeatureKind::Category)
        return {};
    if (monitorOnly_)
        return QStringLiteral("Read-only: the device is monitored without control access");
    if (parametersLocked_ && item.followsLock)
        return QStringLiteral("Locked while the acquisition runs");
    if (item.state.lockedByDevice)
        return QStringLiteral("Locked by the device in its present state");
    return {};
}

QVariant FeatureTreeModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    FeatureItem& item = itemOf(index);
    const int itemIndex = static_cast<int>(index.internalId());
    switch (role) {
    case NodeRole:
        return QVariant::fromValue(reinterpret_cast<quintptr>(item.node));
    case NameRole:
        return item.name;
    case VisibilityRole:
        return static_cast<int>(item.visibility);
    case KindRole:
        return static_cast<int>(item.kind);
    case Qt::DisplayRole:
    case Qt::EditRole:
        if (index.column() == NameColumn)
            return item.displayName;
        want(item, itemIndex);
        if (item.kind == FeatureKind::Command)
            return item.command == CommandState::Running ? QStringLiteral("Executing…")
                   : item.command == CommandState::Done  ? QStringLiteral("Done")
                                                         : QString();
        if (item.kind == FeatureKind::Category)
            return {};
        if (item.writing)
            return QString::fromUtf8(kWriting);
        if (!item.everRead)
            return QString::fromUtf8(kPlaceholder);
        // Absent in the device's present state (a binning of a colour format, say): said, not left blank.
        if ((item.state.access == GenApi::NA || item.state.access == GenApi::NI) &&
            item.state.readError.isEmpty())
            return QString::fromUtf8(kNotAvailable);
        if (item.kind == FeatureKind::Boolean)
            return {};
        return item.state.value;
    case Qt::CheckStateRole:
        if (index.column() != ValueColumn || item.kind != FeatureKind::Boolean)
            return {};
        want(item, itemIndex);
        if (!item.everRead || item.writing)
            return {};
        return item.state.checked ? Qt::Checked : Qt::Unchecked;
    case Qt::ToolTipRole: {
        want(item, itemIndex);
        QStringList lines;
        if (const QString tip = toQString(item.node->GetToolTip()); !tip.isEmpty())
            lines << tip;
        if (const QString reason = lockReason(item); !reason.isEmpty())
            lines << reason;
        if (!item.writeError.isEmpty())
            lines << item.writeError;
        if (!item.state.readError.isEmpty())
            lines << item.state.readError;
        return lines.join(QLatin1Char('\n'));
    }
    case Qt::DecorationRole:
        if (index.column() == ValueColumn && !item.writeError.isEmpty())
            return QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning);
        return {};
    case Qt::ForegroundRole:
        if (index.column() != ValueColumn || item.kind == FeatureKind::Category)
            return {};
        want(item, itemIndex);
        if (!item.writeError.isEmpty() || !item.state.readError.isEmpty())
            return QBrush(Qt::red);
        if (!editable(item))
            return QApplication::palette().brush(QPalette::Disabled, QPalette::Text);
        return {};
    case WriteErrorRole:
        return item.writeError;
    case LockReasonRole:
        want(item, itemIndex);
        return lockReason(item);
    case AccessRole:
        want(item, itemIndex);
        if (!item.everRead && item.kind != FeatureKind::Category)
            return {};
        return static_cast<int>(item.state.access);
    case EditorLimitsRole:
        return QVariant::fromValue(item.state.limits);
    default:
        return {};
    }
}

Qt::ItemFlags FeatureTreeModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    FeatureItem& item = itemOf(index);
    if (index.column() != ValueColumn || item.kind == FeatureKind::Category)
        return flags;
    want(item, static_cast<int>(index.internalId()));
    if (!editable(item))
        return flags;
    if (item.kind == FeatureKind::Boolean)
        return flags | Qt::ItemIsUserCheckable;
    return flags | Qt::ItemIsEditable;
}

QVariant FeatureTreeModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    return section == NameColumn ? QStringLiteral("Feature") : QStringLiteral("Value");
}

namespace {

// The write an editor's role asks for, if it is one the feature takes.
std::optional<WriteKind> writeKindOf(FeatureKind kind, int role) {
    switch (kind) {
    case FeatureKind::Integer:
    case FeatureKind::Float:
    case FeatureKind::Enumeration:
    case FeatureKind::String:
        return role == Qt::EditRole ? std::optional(WriteKind::Value) : std::nullopt;
    case FeatureKind::Boolean:
        return role == Qt::CheckStateRole ? std::optional(WriteKind::Check) : std::nullopt;
    case FeatureKind::Command:
        return role == FeatureTreeModel::ExecuteRole ? std::optional(WriteKind::Execute) : std::nullopt;
    default:
        return std::nullopt;
    }
}

} // namespace

// True when the value is on its way to the device; whether the device takes it shows in the row once
// the worker has written it (the write error, or the device's value read again).
bool FeatureTreeModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || index.column() != ValueColumn)
        return false;
    FeatureItem& item = itemOf(index);
    if (!writable(item))
        return false;
    const int itemIndex = static_cast<int>(index.internalId());
    if (role == RejectedInputRole) {
        // Nothing is written; the user learns why next to the feature.
        item.writeError = value.toString();
        redraw(itemIndex);
        Q_EMIT writeRefused(item.name, item.writeError);
        return false;
    }
    const std::optional<WriteKind> what = writeKindOf(item.kind, role);
    if (!what)
        return false;
    item.writing = true;
    ++writesPending_;
    if (item.kind == FeatureKind::Command)
        item.command = CommandState::Running;
    redraw(itemIndex);
    onDevice([node = item.node, kind = item.kind, request = writeRequest(item.kind, *what, value)](
                 std::stop_token) { return writeFeature(*node, kind, request); },
             [this, itemIndex](const WriteOutcome& outcome) { finishWrite(itemIndex, outcome); });
    return true;
}

void FeatureTreeModel::finishWrite(int itemIndex, const WriteOutcome& outcome) {
    FeatureItem& item = items_[static_cast<size_t>(itemIndex)];
    using Result = WriteOutcome::Result;
    switch (outcome.result) {
    case Result::Written:
        item.writeError.clear();
        if (item.kind == FeatureKind::Command) {
            item.command = outcome.commandRunning ? CommandState::Running : CommandState::Done;
            if (outcome.commandRunning)
                commandTimer_->start();
        }
        // Before the row is read again, and before any read asked meanwhile goes out: the host may
        // change the device's state in answer.
        if (observer_)
            observer_(item.name.toStdString());
        break;
    case Result::Refused:
        item.writeError = outcome.error;
        if (item.kind == FeatureKind::Command)
            item.command = CommandState::Idle;
        Q_EMIT writeRefused(item.name, item.writeError);
        break;
    case Result::Unchanged:
    case Result::Ignored:
        if (item.kind == FeatureKind::Command)
            item.command = CommandState::Idle;
        break;
    }
    item.writing = false;
    --writesPending_;
    // Whatever happened, show what the device holds now.
    invalidate(item);
    redraw(itemIndex);
    if (!wanted_.empty() && !dispatchQueued_)
        dispatchReads();
}

bool FeatureTreeModel::poll(int64_t elapsedMs) {
    if (pollPending_)
        return false;
    pollPending_ = true;
    onDevice(
        [&map = map_, elapsedMs](std::stop_token) {
            try {
                // Polled nodes drop their caches; their callbacks queue the redraw of what is shown.
                map.Poll(elapsedMs);
            } catch (const GenICam::GenericException&) {
                // A poll that fails shows as the read error of the rows it touched.
            }
            return true;
        },
        [this](bool) { pollPending_ = false; });
    return true;
}

void FeatureTreeModel::redraw(int item) {
    Q_EMIT dataChanged(indexOf(item, NameColumn), indexOf(item, ValueColumn));
}

void FeatureTreeModel::markDirty(int item) {
    // Any thread, with the node map's lock held: record and ask for one flush.
    if (dirtyFlags_[static_cast<size_t>(item)].exchange(true))
        return;
    {
        const std::lock_guard lock(dirtyMutex_);
        dirty_.push_back(item);
    }
    if (!flushPending_.exchange(true))
        QMetaObject::invokeMethod(this, &FeatureTreeModel::flushDirty, Qt::QueuedConnection);
}

void FeatureTreeModel::flushDirty() {
    flushPending_ = false;
    {
        const std::lock_guard lock(dirtyMutex_);
        flushing_.swap(dirty_);
    }
    for (const int item : flushing_) {
        dirtyFlags_[static_cast<size_t>(item)] = false;
        invalidate(items_[static_cast<size_t>(item)]);
    }
    const bool any = !flushing_.empty();
    flushing_.clear();
    if (any)
        Q_EMIT rowsInvalidated();
}

void FeatureTreeModel::checkCommands() {
    if (commandCheckPending_)
        return;
    std::vector<std::pair<int, GenApi::INode*>> running;
    for (size_t i = 0; i < items_.size(); ++i) {
        if (items_[i].command == CommandState::Running && !items_[i].writing)
            running.emplace_back(static_cast<int>(i), items_[i].node);
    }
    if (running.empty()) {
        commandTimer_->stop();
        return;
    }
    commandCheckPending_ = true;
    using Progress = std::vector<std::pair<int, CommandProgress>>;
    onDevice(
        [running = std::move(running)](std::stop_token stop) {
            Progress progress;
            for (const auto& [item, node] : running) {
                if (stop.stop_requested())
                    break;
                progress.emplace_back(item, commandProgress(*node));
            }
            return progress;
        },
        [this](const Progress& progress) {
            commandCheckPending_ = false;
            for (const auto& [index, state] : progress) {
                FeatureItem& item = items_[static_cast<size_t>(index)];
                if (item.command != CommandState::Running)
                    continue;
                if (!state.error.isEmpty()) {
                    item.command = CommandState::Idle;
                    item.writeError = state.error;
                } else if (state.done) {
                    item.command = CommandState::Done;
                } else {
                    continue;
                }
                redraw(index);
            }
        });
}

} // namespace explorer::detail
