// CMaximumFPSDlg: the highest rate at which a camera window draws frames.
#pragma once

#include "camera/options/number_dlg.h"

namespace varda {

// Dialog 169 "Max. Frame Rate": edit 1077 with up-down 1078 (1 to 10000) and "FPS". A rate of 0 or
// above the range is refused in the dialog, so a confirmed rate can always divide.
class CMaximumFPSDlg final : public NumberDlg {
public:
    static constexpr std::uint32_t kMinimum = 1;
    static constexpr std::uint32_t kMaximum = 10000;

    CMaximumFPSDlg(MessageBoxes& boxes, QWidget* parent, std::uint32_t framesPerSecond)
        : NumberDlg(boxes, parent, {"169", "Max. Frame Rate", "1077", "1078", "FPS", kMinimum, kMaximum},
                    framesPerSecond) {}

    // The confirmed rate in frames per second, 1 to 10000.
    std::uint32_t framesPerSecond() const { return number(); }
};

} // namespace varda
