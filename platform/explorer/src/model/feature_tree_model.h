// FeatureTreeModel: the category tree of a node map, a row per feature with its current value.
#pragma once

#include "device/device_worker.h"
#include "device/feature_io.h"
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

// One row: a category or a feature below "Root". The structure is built once and never changes; the
// value part is the GUI thread's copy of what the device worker last read.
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

    // GUI thread only.
    FeatureState state;
    bool everRead = false;   // false: the row shows a placeholder
    bool needsRead = true;   // invalidated since the last read
    bool requested = false;  // a read is asked of the worker and has not come back
    unsigned generation = 0; // counts invalidations; a read of an older one leaves needsRead set
    bool writing = false;    // a confirmed value is on its way to the device
    QString writeError;      // the engine's answer to the last refused write, until the next accepted one
    CommandState command = CommandState::Idle;
};

// Rows ask the device worker for their node's state when a view first wants it, so only what is shown
// touches the device, and once per invalidation however often it is painted. Until the read arrives a
// row shows a placeholder (never read) or its last value (invalidated). Node callbacks (any thread, node
// map lock held) only queue the item; the GUI thread marks it for reading again and tells the views.
// Writes come from editors through setData, run on the worker, and are reported to the write observer
// once accepted; reads asked meanwhile wait until the observer has returned.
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
        AccessRole,                  // GenApi::EAccessMode, invalid until the row is read
        ExecuteRole,                 // setData: run the command
        RejectedInputRole,           // setData: the editor's text, which is no allowed value, and why
        EditorLimitsRole,            // EditorLimits: what the value's editor offers
    };
    static constexpr const char* kPlaceholder = "…";
    static constexpr const char* kWriting = "Writing…";
    static constexpr const char* kNotAvailable = "(not available)";

    // The worker must outlive the model: it runs the model's device calls and posts their results here.
    FeatureTreeModel(GenApi::INodeMap& map, DeviceWorker& worker, QObject* parent = nullptr);
    ~FeatureTreeModel() override;

    void setMonitorOnly(bool monitorOnly);
    void setParametersLocked(bool locked);
    // Called with the feature's name after each accepted write, before the value is read again.
    void setWriteObserver(std::function<void(const std::string&)> observer);
    // Reads every shown value again (after the host invalidated the node map, or a lock changed).
    void refreshAll();
    // The device changed behind the node map's back (a configuration was loaded into it): drops the
    // node map's cached values on the worker, before any read asked for afterwards, and reads every
    // shown value again.
    void reloadFromDevice();
    // Polls the node map on the worker; false while the previous poll has not finished.
    bool poll(int64_t elapsedMs);
    // Something is asked of the worker, or about to be, whose answer has not been shown yet.
    bool busy() const;
    // Asks for the row's read if it was invalidated, as a paint of it would.
    void prefetch(const QModelIndex& index);

    int featureCount() const { return static_cast<int>(items_.size()); }
    // The item behind an index of this model, for the filter, which runs for every row on each keystroke.
    const FeatureItem& item(const QModelIndex& index) const { return itemOf(index); }
    // Every item, categories included, in the order they were built.
    const FeatureItem& itemAt(int item) const { return items_[static_cast<std::size_t>(item)]; }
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
    // Node callbacks invalidated rows. They keep showing their last value, so nothing is redrawn: views
    // prefetch the rows they show, which redraw when their values arrive.
    void rowsInvalidated();

private:
    struct ReadResult {
        int item;
        unsigned generation;
        FeatureState state;
    };

    void addCategory(GenApi::ICategory& category, int parent, std::vector<GenApi::INode*>& path);
    int addItem(GenApi::INode& node, int parent, GenApi::EVisibility inherited);
    FeatureItem& itemOf(const QModelIndex& index) const;
    QModelIndex indexOf(int item, int column) const;
    // Asks for the item's read unless it is fresh or already asked for.
    void want(FeatureItem& item, int index) const;
    void dispatchReads();
    void applyReads(const std::vector<ReadResult>& results);
    void finishWrite(int item, const WriteOutcome& outcome);
    QString lockReason(const FeatureItem& item) const;
    // Whether a write may go to the device: a row not read yet takes one too (a host that knows its
    // feature need not wait), and the engine refuses what the device does not allow.
    bool writable(const FeatureItem& item) const;
    // Whether the user is offered an editor: writable, and read.
    bool editable(const FeatureItem& item) const;
    void invalidate(FeatureItem& item);
    void redraw(int item);
    void markDirty(int item);
    void flushDirty();
    void checkCommands();
    // Runs work on the worker and hands its result to done on the GUI thread.
    template <typename Work, typename Done>
    void onDevice(Work work, Done done);
    // Worker thread: queues a completion, which owns the result it hands over, for the GUI thread.
    void deliver(std::function<void()> completion);
    void runCompletions();

    GenApi::INodeMap& map_;
    DeviceWorker& worker_;
    // The value half of each item is a GUI-thread cache; data(), which is const, asks for reads.
    mutable std::vector<FeatureItem> items_;
    std::vector<int> topLevel_;
    bool monitorOnly_ = false;
    bool parametersLocked_ = false;
    std::function<void(const std::string&)> observer_;
    QTimer* commandTimer_ = nullptr;

    // GUI thread only: what is asked of the worker and not answered yet.
    mutable std::vector<int> wanted_;     // items whose read is asked, not yet posted
    mutable bool dispatchQueued_ = false; // a dispatchReads call is queued
    int outstanding_ = 0;                 // jobs posted whose result has not been applied
    int writesPending_ = 0;               // reads wait while a write has not been reported
    bool pollPending_ = false;
    bool commandCheckPending_ = false;

    // Results of the worker on their way to the GUI thread: deliver() appends (worker), runCompletions()
    // takes them all and runs them (GUI thread), queued once per run. A completion is made on the worker,
    // and run and destroyed on the GUI thread; nothing it holds is shared. The worker is joined before
    // the model goes, and a queued runCompletions() goes with the model.
    std::mutex completionsMutex_; // guards completions_ and completionsQueued_
    std::vector<std::function<void()>> completions_;
    bool completionsQueued_ = false;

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
