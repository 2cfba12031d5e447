// CMulticastDlg: whether a camera streams to this host alone or to one of fifteen multicast groups.
#pragma once

#include <QDialog>
#include <cstdint>

class QComboBox;
class QRadioButton;

namespace varda {

// Dialog 155 "Multicasting Configuration": in the group "Send video stream to", radio buttons 1050
// "&Unicast address" and 1051 "&Multicast group" and list 1052 of "224.0.5.1" to "224.0.5.15". It opens
// on the group whose dotted text equals the stream destination given, else on unicast with the first
// item selected and the list disabled. GUI thread, modal.
class CMulticastDlg final : public QDialog {
    Q_OBJECT
public:
    // destination: "GevSCDA" as the device holds it, most significant byte first in dotted notation.
    CMulticastDlg(QWidget* parent, std::uint32_t destination);

    // The confirmed destination: the chosen group's address, or 0 for unicast.
    std::uint32_t destination() const { return destination_; }

    void accept() override;

    // The dotted text of an IPv4 address held most significant byte first.
    static QString dotted(std::uint32_t address);

private:
    QRadioButton* unicast_;
    QRadioButton* multicast_;
    QComboBox* groups_;
    std::uint32_t destination_;
};

} // namespace varda
