// A file of a room without rules: the include rules reject it until the room states its own.
#include "ui/message_boxes.h"
