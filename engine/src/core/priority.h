// Background work yields to the window: conversions, merges and a
// preview's decoding run at a lower priority than the GUI thread.
#pragma once

namespace orv {

// Lowers the calling thread's priority to the main thread's nice +5 (or
// + $ORVALTA_JOB_NICE), never raising it; threads it creates inherit it.
void lowerThreadPriority();

} // namespace orv
