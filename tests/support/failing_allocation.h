// Makes allocations fail on chosen threads, for tests of what a failed allocation leaves, ours or a
// library's. Linking this replaces malloc and its kin for the whole program (they forward to the C
// library's own): it goes only into a test program of its own, never under the sanitizers, which
// own malloc themselves.
#pragma once

#include <cstddef>
#include <cstdint>

namespace t4::test {

// From now on, on every thread whose name (as pthread_setname_np gives it) is `thread`, the
// allocations of at least `bytes` fail once `after` of them have been made on that thread, each
// thread counted apart from the others; `failures` of them at most, all of them by default, the
// later ones succeeding again. A thread keeps its count until the next call.
void FailAllocations(const char* thread, size_t bytes, uint64_t after, uint64_t failures = UINT64_MAX);
// The same for the calling thread alone, not the others of its name.
void FailAllocationsHere(uint64_t after, uint64_t failures = UINT64_MAX);
// Memory run out as a full heap runs out: once `after` allocations have been made on the thread
// named `thread`, the heap grows no further, on any thread. An allocation succeeds again only
// within what has been freed since (on any thread), as memory given back makes room.
void LimitHeap(const char* thread, uint64_t after);
// The plan made last counts from an anchor instead: no allocation of its threads is counted, nor
// fails, before AnchorAllocations is called (from any thread), and each of its threads counts from
// its first allocation after that. A play's steady part is counted so from the frame that begins
// it, whatever the loading before it made.
void CountFromAnchor();
void AnchorAllocations();
// Allocations succeed again.
void StopFailingAllocations();
// Since the last FailAllocations: the allocations of at least its size counted on its threads, and
// how many of them failed.
uint64_t AllocationsCounted();
// Of those, the calling thread's.
uint64_t AllocationsCountedHere();
uint64_t AllocationsFailed();

// The same two counts, the most allocations counted on one of the threads, and those counted on the
// thread that called FailAllocations (when it is one of them), kept also where a
// parent process can read them after this one has ended, however it ended (memory shared with it,
// mapped before the fork).
struct SharedAllocationCounts {
  uint64_t counted;
  uint64_t failed;
  uint64_t most;
  uint64_t planner;
};
void ShareAllocationCounts(SharedAllocationCounts* shared);

}  // namespace t4::test
