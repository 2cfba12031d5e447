// SnapshotSaver: writes a single snapshot on a thread of its own, so that the GUI never waits for the disk.
#pragma once

#include "camera/snapshots/snapshot_source.h"

#include <QObject>
#include <QString>
#include <QWidget>
#include <atomic>
#include <string>
#include <thread>

namespace varda {

// Owned by the camera window, GUI thread. One save at a time: its thread (owned here) copies nothing,
// writes the copy it was given and reports on the GUI thread through finished(). The destructor waits
// for a save in progress, so the file is never left half written.
class SnapshotSaver final : public QObject {
    Q_OBJECT
public:
    explicit SnapshotSaver(QObject* parent = nullptr);
    ~SnapshotSaver() override;

    // Starts writing copy to path; false (nothing started) while the previous save still runs or when
    // the copy is empty.
    bool save(std::string path, SnapshotCopy copy);
    bool busy() const { return busy_.load(std::memory_order_acquire); }

Q_SIGNALS:
    // GUI thread: the save has ended; failure is empty when the file was written.
    void finished(const QString& failure);

private:
    std::atomic<bool> busy_{false}; // set by save(), cleared on the GUI thread when the result arrives
    std::jthread worker_;           // declared last: joined before the rest goes away
};

class MessageBoxes;

// The single snapshot of a window: copy (empty when no frame has been shown: nothing happens) written to
// path on the saver's thread; a save still running is shown in an "Error" box. GUI thread.
void saveSnapshotCopy(SnapshotSaver& saver, MessageBoxes& boxes, QWidget* window, const std::string& path,
                      SnapshotCopy copy);

} // namespace varda
