// Heap tuning for programs that build and drop large lists again and again
// (the console refills a tree of 65,535 port rows or 10,000 query rows at
// every poll).
//
// By default glibc serves blocks above 128 KiB by fresh mappings and gives
// the top of the heap back above 128 KiB free; it raises both limits only
// after it has freed such a block, and only up to that block's size. Until
// then every refill maps, faults in and unmaps its large arrays anew.
// KeepFreedMemoryForReuse sets from the start the limits glibc would reach
// at most (32 MiB for a mapping, 64 MiB kept free at the top), so freed
// memory serves the next refill. A program may hold up to 64 MiB it no
// longer uses. No effect where another allocator serves malloc (the
// sanitizers).
#pragma once

namespace qv {

void KeepFreedMemoryForReuse();

}  // namespace qv
