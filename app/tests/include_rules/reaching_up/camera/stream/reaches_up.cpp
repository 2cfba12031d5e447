// A stream file that reaches up into the camera window: the include rules reject it.
#include "camera/stream/camera_stream.h"
#include "camera/window/video_window.h"
