// The Options commands of a camera window and its "&More..." stream command: each runs its dialog,
// modal on the GUI thread, and hands the values the user confirmed to the window's stream.
#pragma once

#include <cstdint>
#include <optional>

class QWidget;

namespace varda {

class CameraStream;
class MessageBoxes;

// The window offers the first three only while no acquisition thread runs (their menu items are greyed
// while playing); the display rate any time. Each does nothing when the user cancels. window is the
// dialogs' parent and the parent of every message box, which goes through boxes.

// 32776: the image time-out and whether it applies; both take effect at the next Play.
void runImageTimeoutCommand(CameraStream& stream, MessageBoxes& boxes, QWidget* window);

// 32777: the buffer budget; the stream is released and set up again with it at once.
void runBufferSizeCommand(CameraStream& stream, MessageBoxes& boxes, QWidget* window);

// 32790: the stream destination "GevSCDA". A GenICam error reading it, or writing the chosen address
// (between the release and the new set-up of the stream), is shown in an "Error" box and ends the
// command; after a failed write the window has no stream until its next set-up.
void runMulticastCommand(CameraStream& stream, MessageBoxes& boxes, QWidget* window);

// 32819: the maximum display rate (1 to 10000), and with it the display interval from the next frame.
void runMaxDisplayRateCommand(CameraStream& stream, MessageBoxes& boxes, QWidget* window);

// 32831: the stream channel the user chose (0 to numberOfStreams - 1) for the window to open or bring
// to the front; empty on "Cancel".
std::optional<std::uint32_t> askStreamChannel(QWidget* window, std::uint32_t numberOfStreams);

} // namespace varda
