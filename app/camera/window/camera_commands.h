// The command numbers of the camera window's menu 161 and toolbar.
#pragma once

#include <array>
#include <cstdint>

namespace varda::command {

inline constexpr int kPlay = 32815;
inline constexpr int kStop = 32798;
// "&0" to "&9" of "Open  &video stream", in stream order, then "&More...".
inline constexpr std::array<int, 10> kOpenStream{32832, 32821, 32822, 32823, 32824,
                                                 32825, 32826, 32827, 32828, 32829};
inline constexpr int kOpenStreamMore = 32831;
inline constexpr int kSaveSnapshot = 32788;
inline constexpr int kMultiSnapshot = 32866;
inline constexpr int kExportConfiguration = 32836;
inline constexpr int kImportConfiguration = 32837;
inline constexpr int kDeviceParameters = 32780;
inline constexpr int kVideo = 32784;
inline constexpr int kStatistics = 32775;
inline constexpr int kZoomIn = 32841;
inline constexpr int kZoomOut = 32842;
inline constexpr int kFitToWindow = 32843;
inline constexpr int kActualPixels = 32844;
inline constexpr int kRotateLeft = 32846;
inline constexpr int kRotateRight = 32847;
inline constexpr int kImageTimeout = 32776;
inline constexpr int kBufferSize = 32777;
inline constexpr int kMulticastAddress = 32790;
inline constexpr int kMaxDisplayRate = 32819;
// The analysis companions.
inline constexpr int kHistogram = 32901;
inline constexpr int kSaturationMarks = 32902;
// Recording and playback.
inline constexpr int kRecord = 32910;
inline constexpr int kOpenRecording = 32911;
// "Reconnect automatically" of the Options menu.
inline constexpr int kReconnectAutomatically = 32920;

} // namespace varda::command
