#pragma once

namespace kel
{

// Sets the C library's allocator for this program's way of working, once at start. The PDF writer builds
// every page in a buffer that outgrows the size glibc maps on its own, and a long overview frees and takes
// blocks of that size again: with the defaults each of them is mapped, zeroed and unmapped, and the top of
// the heap is given back to the system only to be asked for again (a year's report spent more time on that
// than on drawing). Blocks up to 32 MiB come from the heap, and up to 64 MiB of free heap top is kept.
// Does nothing where the C library is not glibc.
void tuneAllocator();

} // namespace kel
