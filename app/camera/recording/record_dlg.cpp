// The Record dialog's controls and what they ask for.
#include "camera/recording/record_dlg.h"

#include "camera/recording/recording_threads.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <mutex>
#include <recorder/sink.h>

namespace varda {

namespace {

// Turns the form's widgets into a RecordSettings for onStart_, and switches the form between
// editable and recording through setRecording. Free space is found off the GUI thread:
// updateFreeSpace numbers a question, a worker asks the disk, and the answer is posted back to
// showFreeSpace, which keeps it only if its number is the latest. Dialog and workers share a
// FreeSpaceReply, whose mutex settles whether the dialog is still there when an answer is ready.
struct CodecEntry {
    recorder::Codec codec;
    const char* text;
};
constexpr CodecEntry kCodecs[] = {
    {recorder::Codec::Raw, "Raw (lossless, the camera's pixels)"},
    {recorder::Codec::Ffv1, "FFV1 (lossless, compressed)"},
    {recorder::Codec::H264, "H.264 (preview, lossy)"},
};

} // namespace

// What a free-space question posts its answer to.
struct RecordDlg::FreeSpaceReply {
    std::mutex mutex;            // guards dialog and the posting to it
    RecordDlg* dialog = nullptr; // null once the dialog has gone
};

RecordDlg::RecordDlg(QWidget* parent, std::function<bool(const RecordSettings&)> onStart,
                     std::function<void()> onStop, const FreeSpace& space)
    : QDialog(parent), onStart_(std::move(onStart)), onStop_(std::move(onStop)), space_(space),
      reply_(std::make_shared<FreeSpaceReply>()) {
    // No lock is needed yet: the first worker to share reply_ is started by updateFreeSpace at the
    // end of this constructor.
    reply_->dialog = this;
    setObjectName(QStringLiteral("recordDialog"));
    setWindowTitle(QStringLiteral("Record"));
    setModal(false);

    file_ = new QLineEdit(QDir::home().filePath(QStringLiteral("recording.nut")), this);
    file_->setObjectName(QStringLiteral("recordFile"));
    auto* browse = new QPushButton(QStringLiteral("&Browse..."), this);
    connect(browse, &QPushButton::clicked, this, [this] {
        const QString chosen = QFileDialog::getSaveFileName(this, QStringLiteral("Record to"), file_->text(),
                                                            QStringLiteral("Recordings (*.mkv *.nut)"));
        if (!chosen.isEmpty()) {
            file_->setText(chosen);
            updateFreeSpace();
        }
    });
    // editingFinished comes on Enter or loss of focus, not on each keystroke, so half-typed paths
    // ask nothing. setText does not emit it, which is why the browse handler asks by itself.
    connect(file_, &QLineEdit::editingFinished, this, &RecordDlg::updateFreeSpace);
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(file_, 1);
    fileRow->addWidget(browse);

    container_ = new QComboBox(this);
    container_->setObjectName(QStringLiteral("recordContainer"));
    // Each item carries its enum value as data and settings() casts it back, so items can be
    // reordered or reworded without touching settings().
    container_->addItem(QStringLiteral("Automatic (Matroska where it carries the format, else NUT)"),
                        static_cast<int>(recorder::Container::Automatic));
    container_->addItem(QStringLiteral("Matroska (.mkv)"), static_cast<int>(recorder::Container::Matroska));
    container_->addItem(QStringLiteral("NUT (.nut)"), static_cast<int>(recorder::Container::Nut));

    codec_ = new QComboBox(this);
    codec_->setObjectName(QStringLiteral("recordCodec"));
    QStringList missing;
    // A codec this machine lacks stays in the list, marked and disabled, and is also named in the
    // label below.
    for (const CodecEntry& entry : kCodecs) {
        const bool present = recorder::codecAvailable(entry.codec);
        codec_->addItem(QString::fromUtf8(entry.text) +
                            (present ? QString() : QStringLiteral(" - not on this machine")),
                        static_cast<int>(entry.codec));
        if (!present) {
            // Role UserRole - 1 is where the combo box's standard model keeps an item's flags; 0
            // clears them all, so the item just added cannot be picked.
            codec_->setItemData(codec_->count() - 1, 0, Qt::UserRole - 1); // disabled
            missing << QString::fromUtf8(recorder::codecName(entry.codec));
        }
    }
    auto* codecsHere =
        new QLabel(missing.isEmpty() ? QStringLiteral("This machine has every codec.")
                                     : QStringLiteral("Not on this machine: ") + missing.join(", "),
                   this);
    codecsHere->setObjectName(QStringLiteral("recordCodecsHere"));

    frames_ = new QSpinBox(this);
    frames_->setObjectName(QStringLiteral("recordFrames"));
    // Qt shows the special text at the minimum, so 0 reads "no limit" here and in the two fields
    // below; settings() passes the 0 on unchanged.
    frames_->setRange(0, 100'000'000);
    frames_->setSpecialValueText(QStringLiteral("no limit"));
    seconds_ = new QDoubleSpinBox(this);
    seconds_->setObjectName(QStringLiteral("recordSeconds"));
    seconds_->setRange(0, 1e7);
    seconds_->setDecimals(1);
    seconds_->setSpecialValueText(QStringLiteral("no limit"));
    megabytes_ = new QSpinBox(this);
    megabytes_->setObjectName(QStringLiteral("recordMegabytes"));
    megabytes_->setRange(0, 100'000'000);
    megabytes_->setSuffix(QStringLiteral(" MB"));
    megabytes_->setSpecialValueText(QStringLiteral("no limit"));

    freeSpace_ = new QLabel(this);
    freeSpace_->setObjectName(QStringLiteral("recordFreeSpace"));
    report_ = new QLabel(this);
    report_->setObjectName(QStringLiteral("recordReport"));
    report_->setWordWrap(true);

    auto* form = new QFormLayout;
    auto* fileLabel = new QLabel(QStringLiteral("&File:"), this);
    fileLabel->setBuddy(file_);
    form->addRow(fileLabel, fileRow);
    form->addRow(QStringLiteral("Free space:"), freeSpace_);
    form->addRow(QStringLiteral("&Container:"), container_);
    form->addRow(QStringLiteral("C&odec:"), codec_);
    form->addRow(QString(), codecsHere);
    form->addRow(QStringLiteral("Stop after &frames:"), frames_);
    form->addRow(QStringLiteral("Stop after &seconds:"), seconds_);
    form->addRow(QStringLiteral("Stop after &size:"), megabytes_);

    start_ = new QPushButton(QStringLiteral("S&tart"), this);
    start_->setObjectName(QStringLiteral("recordStart"));
    stop_ = new QPushButton(QStringLiteral("Sto&p"), this);
    stop_->setObjectName(QStringLiteral("recordStop"));
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    // The old report is cleared before the call, so one that onStart_ sets itself stays visible.
    // On false the controls keep their state and Start can be clicked again.
    connect(start_, &QPushButton::clicked, this, [this] {
        report_->clear();
        if (onStart_(settings()))
            setRecording(true, false);
    });
    // The controls do not change here: they stay in the recording state until the owner calls
    // setRecording.
    connect(stop_, &QPushButton::clicked, this, [this] { onStop_(); });
    // Closing only hides the dialog: onStop_ is not called and the fields keep their values.
    connect(close, &QPushButton::clicked, this, &QDialog::hide);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(start_);
    buttons->addWidget(stop_);
    buttons->addWidget(close);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(report_);
    layout->addLayout(buttons);
    // Needs all the widgets to exist. Both buttons begin disabled, and Start stays so until the
    // owner calls setRecording(false, true).
    setRecording(false, false);
    updateFreeSpace();
    resize(520, sizeHint().height());
}

RecordSettings RecordDlg::settings() const {
    RecordSettings s;
    s.path = file_->text().toStdString();
    s.codec = static_cast<recorder::Codec>(codec_->currentData().toInt());
    s.container = static_cast<recorder::Container>(container_->currentData().toInt());
    s.limits.frames = static_cast<std::uint64_t>(frames_->value());
    s.limits.seconds = seconds_->value();
    // Megabytes are decimal and widened before the multiplication: 5000 MB gives 5,000,000,000
    // bytes, which a 32-bit int could not hold. The field's maximum gives 10^14, well within 64
    // bits.
    s.limits.bytes = static_cast<std::uint64_t>(megabytes_->value()) * 1'000'000;
    return s;
}

// recording outweighs canStart: (true, true) still disables Start. (false, false) leaves the
// fields editable with both buttons off.
void RecordDlg::setRecording(bool recording, bool canStart) {
    start_->setEnabled(!recording && canStart);
    stop_->setEnabled(recording);
    for (QWidget* w :
         std::initializer_list<QWidget*>{file_, container_, codec_, frames_, seconds_, megabytes_})
        w->setEnabled(!recording);
}

// Asks for the free space again too, so that the figure takes in what a recording has written by
// then.
void RecordDlg::setReport(const QString& text) {
    report_->setText(text);
    updateFreeSpace();
}

QString RecordDlg::report() const {
    return report_->text();
}

RecordDlg::~RecordDlg() {
    // The file field loses its focus while the widgets go, and would ask again of a dialog half gone.
    disconnect(file_, nullptr, this, nullptr);
    // An answer still on its way is dropped; one already posted goes with this object.
    const std::lock_guard lock(reply_->mutex);
    // Under the lock a worker has either finished posting or will find null at its check, never
    // anything between. The lock is released before reply_ is destroyed as a member.
    reply_->dialog = nullptr;
}

void RecordDlg::updateFreeSpace() {
    // With two questions out, numbered 1 and 2, asked_ is 2; a slow answer to 1 that arrives last
    // is dropped instead of replacing the newer one.
    const std::uint64_t asked = ++asked_;
    freeSpace_->setText(QStringLiteral("asking..."));
    // The job captures no this, since it may outlast the dialog: it holds its own share of reply_
    // and a copy of the path, read here because widgets belong to the GUI thread. space is held by
    // reference and must outlive the job.
    RecordingThreads::instance().run([reply = reply_, &space = space_, path = file_->text().toStdString(),
                                      asked] {
        // Asked before the lock is taken: a stalled disk would otherwise hold up the destructor,
        // which waits for the same mutex.
        const std::optional<std::uint64_t> bytes = space.availableBytes(path);
        const std::lock_guard lock(reply->mutex);
        if (reply->dialog == nullptr)
            return;
        // Posted with the lock still held, so the dialog cannot go between the null check and the
        // call. Queued delivery runs showFreeSpace on the dialog's own thread.
        QMetaObject::invokeMethod(
            reply->dialog, [dialog = reply->dialog, asked, bytes] { dialog->showFreeSpace(asked, bytes); },
            Qt::QueuedConnection);
    });
}

void RecordDlg::showFreeSpace(std::uint64_t asked, std::optional<std::uint64_t> bytes) {
    // asked_ is read and changed on the GUI thread alone, so it needs no lock.
    if (asked != asked_)
        return; // the folder has been asked again since
    // Decimal gigabytes with one digit: 12,340,000,000 bytes shows as "12.3 GB". A full disk shows
    // "0.0 GB"; only a missing answer shows "unknown".
    freeSpace_->setText(bytes ? QStringLiteral("%1 GB").arg(static_cast<double>(*bytes) / 1e9, 0, 'f', 1)
                              : QStringLiteral("unknown (the folder cannot be reached)"));
}

} // namespace varda
