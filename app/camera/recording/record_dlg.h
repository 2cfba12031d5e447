// RecordDlg: "Record...": file, container, codec, limits and free space; Start, Stop and the end report.
#pragma once

#include "camera/snapshots/snapshot_disk_space.h"

#include <QDialog>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <recorder/recording_options.h>

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace varda {

// What the user asks a recording to be.
struct RecordSettings {
    std::string path;
    recorder::Codec codec{recorder::Codec::Raw};
    recorder::Container container{recorder::Container::Automatic};
    recorder::Limits limits;
};

// Modeless; GUI thread. Start hands the settings to onStart (false: the recording did not start, the
// dialog stays ready); Stop calls onStop. The owner tells it what runs with setRecording. The free space
// is asked of space on a thread of RecordingThreads (a network or stalled disk may take seconds to
// answer), so space must live until those threads are joined.
class RecordDlg final : public QDialog {
    Q_OBJECT

public:
    RecordDlg(QWidget* parent, std::function<bool(const RecordSettings&)> onStart,
              std::function<void()> onStop, const FreeSpace& space = fileSystemFreeSpace());
    ~RecordDlg() override;
    RecordDlg(const RecordDlg&) = delete;
    RecordDlg& operator=(const RecordDlg&) = delete;

    RecordSettings settings() const;
    void setRecording(bool recording, bool canStart);
    void setReport(const QString& text);
    QString report() const;
    // Asks the file system of the chosen folder again, off this thread; the answer shows when it
    // arrives, unless the folder has been asked again meanwhile.
    void updateFreeSpace();

private:
    struct FreeSpaceReply;
    // The answer to question number asked has arrived.
    void showFreeSpace(std::uint64_t asked, std::optional<std::uint64_t> bytes);

    QLineEdit* file_;
    QComboBox* container_;
    QComboBox* codec_;
    QSpinBox* frames_;
    QDoubleSpinBox* seconds_;
    QSpinBox* megabytes_;
    QLabel* freeSpace_;
    QLabel* report_;
    QPushButton* start_;
    QPushButton* stop_;
    std::function<bool(const RecordSettings&)> onStart_;
    std::function<void()> onStop_;
    const FreeSpace& space_;
    std::shared_ptr<FreeSpaceReply> reply_; // shared with the threads asking for the free space
    std::uint64_t asked_ = 0;               // numbers the questions: only the last one's answer shows
};

} // namespace varda
