// A shell file that reaches past the camera window's interface into its class: the include rules reject it.
#include "camera/window/camera_window.h"
#include "camera/window/video_window.h"
