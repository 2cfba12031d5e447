// FFmpeg's log routed to the recorder's handler, at warning level.
#pragma once

namespace recorder::av {

// Any thread, any number of times: the first call points FFmpeg's log at the handler of recorder/log.h.
void routeLog();

} // namespace recorder::av
