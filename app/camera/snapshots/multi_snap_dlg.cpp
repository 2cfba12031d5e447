// CMultiSnapDlg: controls, state and the start and stop of a series.
#include "camera/snapshots/multi_snap_dlg.h"

#include "camera/snapshots/snapshot_file_dialog.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

namespace varda {
namespace {

// Edits a private copy of the window's MultiSnapState and hands it back through MultiSnapHost.
// Starting fills the copy from the fields, applies it and then asks the host to toggle the dialog
// away; stopping applies an inactive state and leaves the dialog open. News of a run comes in
// through setProgress and setState, which update the copy and the widgets together.
QPushButton* button(const char* text, const char* id, QWidget* parent) {
    auto* made = new QPushButton(QString::fromLatin1(text), parent);
    made->setObjectName(QString::fromLatin1(id));
    // Push buttons in a dialog are auto-default unless told otherwise; with it off, Enter in a
    // text field presses none of them.
    made->setAutoDefault(false);
    return made;
}

} // namespace

CMultiSnapDlg::CMultiSnapDlg(const MultiSnapState& windowState, MultiSnapHost& host, QWidget* parent)
    : QDialog(parent), host_(host), state_(windowState), frameCount_(new QLineEdit(this)),
      targetPath_(new QLineEdit(this)), start_(button("start", "1421", this)),
      stop_(button("stop", "1422", this)), progress_(new QProgressBar(this)) {
    setObjectName(QStringLiteral("199"));
    setWindowTitle(QStringLiteral("Multi snapshot"));
    setModal(false);
    // The index of a run that has ended must not show as progress.
    if (!state_.active)
        state_.index = 0;

    frameCount_->setObjectName(QStringLiteral("1420"));
    targetPath_->setObjectName(QStringLiteral("1423"));
    progress_->setObjectName(QStringLiteral("1425"));
    QPushButton* browse = button("...", "1424", this);

    auto* layout = new QGridLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("save frame value"), this), 0, 0);
    layout->addWidget(frameCount_, 0, 1, 1, 2);
    layout->addWidget(new QLabel(QStringLiteral("file name"), this), 1, 0);
    layout->addWidget(targetPath_, 1, 1);
    layout->addWidget(browse, 1, 2);
    layout->addWidget(start_, 2, 1);
    layout->addWidget(stop_, 2, 2);
    layout->addWidget(progress_, 3, 0, 1, 3);

    connect(start_, &QPushButton::clicked, this, &CMultiSnapDlg::start);
    connect(stop_, &QPushButton::clicked, this, &CMultiSnapDlg::stop);
    connect(browse, &QPushButton::clicked, this, &CMultiSnapDlg::choosePath);

    // The range goes first: QProgressBar ignores a value outside its range, so the index of an
    // active run would be lost if refresh() came earlier.
    setProgressRange();
    refresh();
    adjustSize();
    if (parent != nullptr)
        move(parent->geometry().center() - rect().center());
}

// A count of 70000 gives an upper bound of 4464 (70000 - 65536). For a count of 0, Qt raises the
// upper bound to the lower one, giving 1 to 1.
void CMultiSnapDlg::setProgressRange() {
    // The bar's upper bound is the frame count as an unsigned 16-bit number.
    progress_->setRange(1, static_cast<std::uint16_t>(state_.frameCount));
}

// Rewrites both text fields from state_, so anything typed since the last start is replaced. The
// bar's range is left alone.
void CMultiSnapDlg::refresh() {
    start_->setEnabled(!state_.active);
    stop_->setEnabled(state_.active);
    frameCount_->setText(QString::number(state_.frameCount));
    targetPath_->setText(QString::fromStdString(state_.targetPath));
    progress_->setValue(state_.index);
}

// Leaves the text fields untouched, unlike setState, so a report during a run does not disturb
// typing.
void CMultiSnapDlg::setProgress(std::int32_t progress) {
    state_.index = progress;
    progress_->setValue(progress);
}

void CMultiSnapDlg::setState(const MultiSnapState& windowState) {
    state_ = windowState;
    refresh();
}

void CMultiSnapDlg::start() {
    state_.active = true;
    state_.targetPath = targetPath_->text().toStdString();
    state_.frameCount = frameCount_->text().toInt(); // a count that is no number is 0: the run writes nothing
    state_.index = 0;
    // Must come before the toggle below, which closes this dialog: the host needs the new state
    // first.
    host_.applyMultiSnapState(state_);
    start_->setEnabled(!state_.active);
    stop_->setEnabled(state_.active);
    setProgressRange();
    // The run goes on without the dialog; reopening it shows the progress.
    host_.toggleMultiSnapshot();
}

// The count and path sent are those already in state_, not what the fields now say.
void CMultiSnapDlg::stop() {
    state_.active = false;
    state_.index = 0;
    host_.applyMultiSnapState(state_);
    start_->setEnabled(!state_.active);
    stop_->setEnabled(state_.active);
}

// A cancelled choice keeps the old path. A new one changes only the field; state_ takes it at the
// next start.
void CMultiSnapDlg::choosePath() {
    const QString path = chooseSeriesFile(this);
    if (!path.isEmpty())
        targetPath_->setText(path);
}

void CMultiSnapDlg::reject() {
    // The base class hides the dialog first; the host still counts it as open, so the toggle that
    // follows closes it instead of opening another.
    QDialog::reject();
    host_.toggleMultiSnapshot(); // a run in progress goes on
}

} // namespace varda
