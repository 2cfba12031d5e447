// A helper below the shell that reaches up into it: the include rules reject it.
#include "shell/varda_software_dlg.h"
#include "ui/message_boxes.h"
