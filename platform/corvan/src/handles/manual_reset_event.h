// A caller's eventfd used as a manual-reset event: readable exactly while something is pending. The fd
// stays the caller's; these calls only write to it or drain it, and never block.
#pragma once

namespace corvan {

// Makes the fd readable unless it is already (its counter stays at 1).
void raiseEvent(int fd);
// Reads the counter back to 0 when the fd is readable.
void clearEvent(int fd);

} // namespace corvan
