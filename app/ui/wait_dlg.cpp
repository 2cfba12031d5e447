// CWaitDlg: the "Please wait..." window every lengthy operation shows. GUI thread only.
#include "ui/wait_dlg.h"

#include "ui/dialog_frame.h"
#include "ui/window_messages.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace varda {

namespace {

// Touched on the GUI thread only: the wait windows are created and destroyed there.
constinit CWaitDlg* currentWaitDlg = nullptr;

} // namespace

CWaitDlg::CWaitDlg(QWidget* parent)
    : QDialog(parent), text_(new QLabel(this)), bar_(new QProgressBar(this)),
      cancel_(new QPushButton(QStringLiteral("Cancel"), this)) {
    setObjectName(QStringLiteral("171"));
    setWindowTitle(QStringLiteral("Please wait..."));
    frameSmallDialog(*this);
    setModal(false);
    text_->setObjectName(QStringLiteral("1082"));
    text_->setAlignment(Qt::AlignCenter);
    bar_->setObjectName(QStringLiteral("1065"));
    bar_->setRange(0, 10);
    bar_->setTextVisible(false);
    cancel_->setObjectName(QStringLiteral("2"));
    cancel_->setAutoDefault(false);
    cancel_->hide();
    connect(cancel_, &QPushButton::clicked, this, &CWaitDlg::cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text_);
    layout->addWidget(bar_);
    layout->addWidget(cancel_, 0, Qt::AlignHCenter);
    setFixedSize(280, 90);
    currentWaitDlg = this;
}

void CWaitDlg::offerCancel() {
    cancel_->show();
    setFixedSize(280, 124);
}

void CWaitDlg::reject() {
    if (cancel_->isVisible())
        cancel();
}

void CWaitDlg::cancel() {
    if (!cancel_->isEnabled())
        return;
    cancel_->setEnabled(false);
    Q_EMIT cancelRequested();
}

CWaitDlg::~CWaitDlg() {
    if (currentWaitDlg == this)
        currentWaitDlg = nullptr;
}

void CWaitDlg::setText(const QString& text) {
    text_->setText(text);
}

void CWaitDlg::setPosition(int position) {
    bar_->setValue(position);
}

int CWaitDlg::position() const {
    return bar_->value();
}

CWaitDlg* CWaitDlg::current() {
    return currentWaitDlg;
}

void CWaitDlg::hideCurrent() {
    if (currentWaitDlg != nullptr)
        currentWaitDlg->hide();
}

bool CWaitDlg::event(QEvent* event) {
    if (event->type() == messageEventType(WM_WAIT_PROGRESS)) {
        const int position = static_cast<int>(static_cast<MessageEvent*>(event)->parameter());
        setPosition(position);
        Q_EMIT positionReceived(position);
        return true;
    }
    return QDialog::event(event);
}

} // namespace varda
