// RecordDlg: "Record...": file, container, codec, limits and free space; Start, Stop and the end report.
#pragma once

#include <QDialog>
#include <QString>
#include <functional>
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
// dialog stays ready); Stop calls onStop. The owner tells it what runs with setRecording.
class RecordDlg final : public QDialog {
    Q_OBJECT

public:
    RecordDlg(QWidget* parent, std::function<bool(const RecordSettings&)> onStart,
              std::function<void()> onStop);

    RecordSettings settings() const;
    void setRecording(bool recording, bool canStart);
    void setReport(const QString& text);
    QString report() const;
    // Asks the file system of the chosen folder again.
    void updateFreeSpace();

private:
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
};

} // namespace varda
