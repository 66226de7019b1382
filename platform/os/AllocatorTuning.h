// Settings of the C library's allocator that keep the class window's resident memory down.
#pragma once

namespace platform {

// Called first thing in main, before the big allocations of a run. Keeps allocations of 128 KiB and
// more (frames, page renders, paint buffers) in mappings of their own that go back to the system when
// freed. Without it glibc raises that limit after the first such block is freed, and pictures that
// come and go (on any thread) then stay in the heap as free space the system never gets back.
// True when the allocator took the setting (false with another allocator, e.g. under a sanitizer).
bool tuneAllocator();

} // namespace platform
