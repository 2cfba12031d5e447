// FeatureTreeModel: the category tree of a node map, a row per feature with its current value.
#pragma once

#include "model/feature_access.h"

#include <GenApi/GenApi.h>
#include <QAbstractItemModel>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class QTimer;

namespace explorer::detail {

enum class CommandState { Idle, Running, Done };

// One row: a category or a feature below "Root". Built once; the value part is a cache of the GUI thread.
struct FeatureItem {
    GenApi::INode* node = nullptr;
    FeatureKind kind = FeatureKind::Other;
    int parent = -1; // index into the model's items, -1 for the top level
    int row = 0;     // position among the parent's children
    std::vector<int> children;
    QString name;
    QString displayName;
    // The strictest visibility of the item and its categories: shown only to users of that level.
    GenApi::EVisibility visibility = GenApi::Beginner;
    bool followsLock = false;
    GenApi::CallbackHandleType callback = 0;

    // Read again whenever cached is false.
    bool cached = false;
    GenApi::EAccessMode access = GenApi::NI;
    bool lockedByDevice = false;
    QString value;
    QString readError;
    bool checked = false;

    QString writeError; // the engine's answer to the last refused write, until the next accepted one
    CommandState command = CommandState::Idle;
};

// Rows read their node lazily, when a view asks, so only what is shown touches the device. Node callbacks
// (any thread, node map lock held) only queue the item; the GUI thread drops its cache and redraws it.
// Writes come from editors through setData and are reported to the write observer once accepted.
class FeatureTreeModel : public QAbstractItemModel {
    Q_OBJECT

public:
    enum Column { NameColumn, ValueColumn, ColumnCount };
    enum Role {
        NodeRole = Qt::UserRole + 1, // quintptr of the INode
        NameRole,                    // the node's name
        VisibilityRole,              // GenApi::EVisibility, categories included
        KindRole,                    // FeatureKind
        WriteErrorRole,              // text of the last refused write
        LockReasonRole,              // why the feature cannot be changed now, empty when it can
        AccessRole,                  // GenApi::EAccessMode
        ExecuteRole,                 // setData: run the command
        RejectedInputRole,           // setData: the editor's text, which is no allowed value, and why
    };

    explicit FeatureTreeModel(GenApi::INodeMap& map, QObject* parent = nullptr);
    ~FeatureTreeModel() override;

    void setMonitorOnly(bool monitorOnly);
    void setParametersLocked(bool locked);
    // Called with the feature's name after each accepted write, before the value is read again.
    void setWriteObserver(std::function<void(const std::string&)> observer);
    // Reads every shown value again (after the host invalidated the node map, or a lock changed).
    void refreshAll();

    int featureCount() const { return static_cast<int>(items_.size()); }
    // The item behind an index of this model, for the filter, which runs for every row on each keystroke.
    const FeatureItem& item(const QModelIndex& index) const { return itemOf(index); }
    QModelIndex indexOfName(const QString& name, int column = NameColumn) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

Q_SIGNALS:
    void writeRefused(const QString& feature, const QString& error);

private:
    void addCategory(GenApi::ICategory& category, int parent, std::vector<GenApi::INode*>& path);
    int addItem(GenApi::INode& node, int parent, GenApi::EVisibility inherited);
    FeatureItem& itemOf(const QModelIndex& index) const;
    QModelIndex indexOf(int item, int column) const;
    void ensureRead(FeatureItem& item) const;
    QString lockReason(const FeatureItem& item) const;
    bool editable(const FeatureItem& item) const;
    bool write(FeatureItem& item, const QVariant& value, int role);
    void redraw(int item);
    void markDirty(int item);
    void flushDirty();
    void checkCommands();

    GenApi::INodeMap& map_;
    // The value half of each item is a GUI-thread cache, filled from data(), which is const.
    mutable std::vector<FeatureItem> items_;
    std::vector<int> topLevel_;
    bool monitorOnly_ = false;
    bool parametersLocked_ = false;
    std::function<void(const std::string&)> observer_;
    QTimer* commandTimer_ = nullptr;

    // Items whose node reported a change. The callbacks write (any thread), flushDirty reads and clears on
    // the GUI thread. dirtyFlags_ keeps each item in dirty_ at most once, so dirty_ never outgrows the
    // capacity reserved at construction and the callbacks allocate nothing.
    std::mutex dirtyMutex_; // guards dirty_
    std::vector<int> dirty_;
    std::vector<int> flushing_; // GUI thread only; swapped with dirty_
    std::unique_ptr<std::atomic<bool>[]> dirtyFlags_;
    std::atomic<bool> flushPending_{false};
};

} // namespace explorer::detail
