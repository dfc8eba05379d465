#pragma once
// How the C library's allocator grows and gives back this program's memory. Growing or shrinking
// the heap (brk) and mapping or unmapping a large block (mmap, munmap) take the process's memory
// map lock for writing, and every thread of the process shares that lock. The engine's threads
// run at a lower priority than the interface's (see ThreadPriority.h) and take the lock for their
// own allocations; while the processors are busy, one of them can hold it, or stand before the
// GUI thread in its queue, for a hundred milliseconds and more, and a GUI thread that only needed
// a little more heap for a paint waits for all of it. So the heap grows in large steps and keeps
// a reserve of free space at its end when blocks are given back, and blocks smaller than the
// largest the allocator would map on its own come from the heap: the GUI thread rarely asks the
// kernel for memory at all. Reserve that was never touched costs no memory.
//
// Process-wide: called once on the main thread at start-up, before the application object.

namespace plenwick::HeapPolicy {

// How far beyond what it needs the heap grows at a time, and how much free space at its end it
// keeps rather than giving it back.
inline constexpr int kReserveBytes = 64 * 1024 * 1024;
// Blocks of this size or more are mapped on their own; smaller ones come from the heap.
inline constexpr int kMappedFromBytes = 32 * 1024 * 1024;

// Sets the allocator so; true when it took every setting.
bool apply();

} // namespace plenwick::HeapPolicy
