// CBufferSizeDlg: the memory a camera window gives its frame buffers.
#pragma once

#include "camera/options/number_dlg.h"

namespace varda {

// Dialog 140 "Image Buffer Size": edit 1017 with up-down 1018 (10 to 300) and "MB".
class CBufferSizeDlg final : public NumberDlg {
public:
    static constexpr std::uint32_t kMinimum = 10;
    static constexpr std::uint32_t kMaximum = 300;

    CBufferSizeDlg(MessageBoxes& boxes, QWidget* parent, std::uint32_t megabytes)
        : NumberDlg(boxes, parent, {"140", "Image Buffer Size", "1017", "1018", "MB", kMinimum, kMaximum},
                    megabytes) {}

    // The confirmed budget in megabytes.
    std::uint32_t megabytes() const { return number(); }
};

} // namespace varda
