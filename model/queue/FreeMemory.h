#pragma once

#include <cstddef>

// Returning memory to the system as work ends. Conversions allocate picture
// buffers of hundreds of kilobytes to megabytes on many threads; left to its
// defaults the allocator keeps such buffers in its arenas once freed, so a
// run of hundreds of small conversions grew by a gigabyte although only five
// ran at a time. Nothing here touches a widget.
namespace FreeMemory {

// Sets the allocator up for conversions: a bounded number of arenas, so that
// freed memory collects where it can be handed back, and large blocks each
// in a mapping of their own, handed back the moment they are freed. Once per
// process, before the threads that convert start; later calls do nothing.
void setUpAllocator();

// Hands the allocator's free memory back to the system. Takes a while on a
// large heap: call it off the GUI thread.
void giveBack();

// Fresh memory made ready ahead of a window's first draws. A software GL
// driver's buffers and textures for a new window are tens of MB of memory
// never touched before, and in a virtual machine whose host takes freed
// memory back, the first touch of 64 MB can hold the thread that makes
// them for a tenth of a second. Called on the GUI thread just before such
// a window opens: for the next few seconds its large blocks come from its
// heap, whose free top (grown by `bytes` where it was short) a worker
// thread faults in meanwhile; then large blocks are mappings of their own
// again and what is free is handed back. The worker only faults pages in and never writes
// to them, so a block handed out meanwhile is never disturbed.
void faultInAhead(size_t bytes);

} // namespace FreeMemory
