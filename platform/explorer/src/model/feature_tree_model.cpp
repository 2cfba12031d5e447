// FeatureTreeModel: building the tree, reading values on demand, writing what editors confirm.
#include "model/feature_tree_model.h"

#include <QApplication>
#include <QBrush>
#include <QPalette>
#include <QStyle>
#include <QTimer>
#include <algorithm>

namespace explorer::detail {

namespace {

// Categories nest rarely deeper than four; a description that nests deeper than this loops.
constexpr size_t kMaxCategoryDepth = 64;
constexpr int kCommandCheckMs = 100;

} // namespace

FeatureTreeModel::FeatureTreeModel(GenApi::INodeMap& map, QObject* parent)
    : QAbstractItemModel(parent), map_(map), commandTimer_(new QTimer(this)) {
    commandTimer_->setInterval(kCommandCheckMs);
    connect(commandTimer_, &QTimer::timeout, this, &FeatureTreeModel::checkCommands);

    GenApi::AutoLock lock(map_.GetLock());
    if (GenApi::CCategoryPtr root = map_.GetNode("Root")) {
        std::vector<GenApi::INode*> path{root->GetNode()};
        addCategory(*root, -1, path);
    }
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
    item.followsLock = item.kind != FeatureKind::Category && followsParameterLock(node);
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
        item.cached = false;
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

void FeatureTreeModel::ensureRead(FeatureItem& item) const {
    if (item.cached)
        return;
    item.cached = true;
    item.value.clear();
    item.readError.clear();
    if (item.kind == FeatureKind::Category) {
        item.access = GenApi::RO;
        return;
    }
    try {
        item.access = item.node->GetAccessMode();
        item.lockedByDevice = isLockedByDevice(*item.node, item.access);
        if (GenApi::IsReadable(item.access)) {
            if (item.kind == FeatureKind::Boolean)
                item.checked = GenApi::CBooleanPtr(item.node)->GetValue();
            else
                item.value = valueText(*item.node, item.kind);
        }
    } catch (const GenICam::GenericException& e) {
        item.readError = QString::fromUtf8(e.GetDescription());
    }
}

bool FeatureTreeModel::editable(const FeatureItem& item) const {
    if (monitorOnly_ || !GenApi::IsWritable(item.access) || (parametersLocked_ && item.followsLock))
        return false;
    return item.kind != FeatureKind::Category && item.kind != FeatureKind::Register &&
           item.kind != FeatureKind::Other;
}

QString FeatureTreeModel::lockReason(const FeatureItem& item) const {
    if (item.kind == FeatureKind::Category)
        return {};
    if (monitorOnly_)
        return QStringLiteral("Read-only: the device is monitored without control access");
    if (parametersLocked_ && item.followsLock)
        return QStringLiteral("Locked while the acquisition runs");
    if (item.lockedByDevice)
        return QStringLiteral("Locked by the device in its present state");
    return {};
}

QVariant FeatureTreeModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    FeatureItem& item = itemOf(index);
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
        ensureRead(item);
        if (item.kind == FeatureKind::Command)
            return item.command == CommandState::Running ? QStringLiteral("Executing…")
                   : item.command == CommandState::Done  ? QStringLiteral("Done")
                                                         : QString();
        if (item.kind == FeatureKind::Boolean)
            return {};
        return item.value;
    case Qt::CheckStateRole:
        if (index.column() != ValueColumn || item.kind != FeatureKind::Boolean)
            return {};
        ensureRead(item);
        return item.checked ? Qt::Checked : Qt::Unchecked;
    case Qt::ToolTipRole: {
        ensureRead(item);
        QStringList lines;
        if (const QString tip = toQString(item.node->GetToolTip()); !tip.isEmpty())
            lines << tip;
        if (const QString reason = lockReason(item); !reason.isEmpty())
            lines << reason;
        if (!item.writeError.isEmpty())
            lines << item.writeError;
        if (!item.readError.isEmpty())
            lines << item.readError;
        return lines.join(QLatin1Char('\n'));
    }
    case Qt::DecorationRole:
        if (index.column() == ValueColumn && !item.writeError.isEmpty())
            return QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning);
        return {};
    case Qt::ForegroundRole:
        if (index.column() != ValueColumn)
            return {};
        ensureRead(item);
        if (!item.writeError.isEmpty() || !item.readError.isEmpty())
            return QBrush(Qt::red);
        if (item.kind != FeatureKind::Category && !editable(item))
            return QApplication::palette().brush(QPalette::Disabled, QPalette::Text);
        return {};
    case WriteErrorRole:
        return item.writeError;
    case LockReasonRole:
        ensureRead(item);
        return lockReason(item);
    case AccessRole:
        ensureRead(item);
        return static_cast<int>(item.access);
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
    ensureRead(item);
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

bool FeatureTreeModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || index.column() != ValueColumn)
        return false;
    FeatureItem& item = itemOf(index);
    ensureRead(item);
    if (!editable(item))
        return false;
    const int itemIndex = static_cast<int>(index.internalId());
    if (role == RejectedInputRole) {
        // Nothing is written; the user learns why next to the feature.
        item.writeError = value.toString();
        redraw(itemIndex);
        Q_EMIT writeRefused(item.name, item.writeError);
        return false;
    }
    const bool accepted = write(item, value, role);
    // Whatever happened, show what the device holds now.
    item.cached = false;
    redraw(itemIndex);
    return accepted;
}

// Writes the editor's value unless it equals the present one; the engine checks access, range and
// increment. The observer hears of every accepted change.
bool FeatureTreeModel::write(FeatureItem& item, const QVariant& value, int role) {
    try {
        GenApi::INode& node = *item.node;
        switch (item.kind) {
        case FeatureKind::Integer: {
            if (role != Qt::EditRole)
                return false;
            GenApi::CIntegerPtr feature(&node);
            const int64_t wanted = value.toLongLong();
            if (feature->GetValue() == wanted)
                return true;
            feature->SetValue(wanted);
            break;
        }
        case FeatureKind::Float: {
            if (role != Qt::EditRole)
                return false;
            GenApi::CFloatPtr feature(&node);
            const double wanted = value.toDouble();
            if (feature->GetValue() == wanted)
                return true;
            feature->SetValue(wanted);
            break;
        }
        case FeatureKind::Enumeration: {
            if (role != Qt::EditRole)
                return false;
            GenApi::CEnumerationPtr feature(&node);
            const QByteArray wanted = value.toString().toUtf8();
            if (GenApi::IEnumEntry* current = feature->GetCurrentEntry();
                current && current->GetSymbolic() == wanted.constData())
                return true;
            feature->FromString(wanted.constData());
            break;
        }
        case FeatureKind::String: {
            if (role != Qt::EditRole)
                return false;
            GenApi::CStringPtr feature(&node);
            const QByteArray wanted = value.toString().toUtf8();
            if (feature->GetValue() == wanted.constData())
                return true;
            feature->SetValue(wanted.constData());
            break;
        }
        case FeatureKind::Boolean:
            if (role != Qt::CheckStateRole)
                return false;
            GenApi::CBooleanPtr(&node)->SetValue(value.toInt() == Qt::Checked);
            break;
        case FeatureKind::Command: {
            if (role != ExecuteRole)
                return false;
            GenApi::CCommandPtr feature(&node);
            feature->Execute();
            item.command = feature->IsDone() ? CommandState::Done : CommandState::Running;
            if (item.command == CommandState::Running)
                commandTimer_->start();
            break;
        }
        default:
            return false;
        }
    } catch (const GenICam::GenericException& e) {
        item.writeError = QString::fromUtf8(e.GetDescription());
        item.node->InvalidateNode();
        Q_EMIT writeRefused(item.name, item.writeError);
        return false;
    }
    item.writeError.clear();
    if (observer_)
        observer_(item.name.toStdString());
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
        items_[static_cast<size_t>(item)].cached = false;
        redraw(item);
    }
    flushing_.clear();
}

void FeatureTreeModel::checkCommands() {
    bool running = false;
    for (size_t i = 0; i < items_.size(); ++i) {
        FeatureItem& item = items_[i];
        if (item.command != CommandState::Running)
            continue;
        try {
            if (GenApi::CCommandPtr(item.node)->IsDone()) {
                item.command = CommandState::Done;
                redraw(static_cast<int>(i));
                continue;
            }
        } catch (const GenICam::GenericException& e) {
            item.command = CommandState::Idle;
            item.writeError = QString::fromUtf8(e.GetDescription());
            redraw(static_cast<int>(i));
            continue;
        }
        running = true;
    }
    if (!running)
        commandTimer_->stop();
}

} // namespace explorer::detail
