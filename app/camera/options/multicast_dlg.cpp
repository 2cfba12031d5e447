// The multicast address dialog.
#include "camera/options/multicast_dlg.h"

#include "camera/options/dialog_buttons.h"
#include "ui/dialog_frame.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>
#include <arpa/inet.h>

namespace varda {
namespace {

constexpr int kGroups = 15;

// A dotted IPv4 text as a number, most significant byte first; 0 for text that is none.
std::uint32_t parseDotted(const QString& text) {
    in_addr address{};
    if (::inet_pton(AF_INET, text.toLatin1().constData(), &address) != 1)
        return 0;
    return ntohl(address.s_addr);
}

} // namespace

QString CMulticastDlg::dotted(std::uint32_t address) {
    const in_addr network{htonl(address)};
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &network, text, sizeof text);
    return QString::fromLatin1(text);
}

CMulticastDlg::CMulticastDlg(QWidget* parent, std::uint32_t destination)
    : QDialog(parent), unicast_(new QRadioButton(QStringLiteral("&Unicast address"), this)),
      multicast_(new QRadioButton(QStringLiteral("&Multicast group"), this)), groups_(new QComboBox(this)),
      destination_(destination) {
    setObjectName(QStringLiteral("155"));
    setWindowTitle(QStringLiteral("Multicasting Configuration"));
    frameSmallDialog(*this);
    unicast_->setObjectName(QStringLiteral("1050"));
    multicast_->setObjectName(QStringLiteral("1051"));
    groups_->setObjectName(QStringLiteral("1052"));
    for (int group = 1; group <= kGroups; ++group)
        groups_->addItem(QStringLiteral("224.0.5.%1").arg(group));

    const int found = groups_->findText(dotted(destination), Qt::MatchExactly);
    multicast_->setChecked(found >= 0);
    unicast_->setChecked(found < 0);
    groups_->setCurrentIndex(found >= 0 ? found : 0);
    groups_->setEnabled(found >= 0);
    connect(unicast_, &QRadioButton::clicked, groups_, [this] { groups_->setEnabled(false); });
    connect(multicast_, &QRadioButton::clicked, groups_, [this] { groups_->setEnabled(true); });

    auto* group = new QGroupBox(QStringLiteral("Send video stream to"), this);
    auto* inGroup = new QVBoxLayout(group);
    inGroup->addWidget(unicast_);
    inGroup->addWidget(multicast_);
    inGroup->addWidget(groups_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(okCancelButtons(*this));
}

void CMulticastDlg::accept() {
    destination_ = multicast_->isChecked() ? parseDotted(groups_->currentText()) : 0;
    QDialog::accept();
}

} // namespace varda
