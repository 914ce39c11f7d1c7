#pragma once
// How the process heap treats large blocks. Picture decodes and GL texture storage come and go in
// blocks of megabytes; left to itself glibc raises its mmap threshold after the first such block
// is freed, so later ones come from the heap and stay resident after they are freed (tens of MB at
// the full tier). Called once at the start of main, before anything large is allocated.
namespace qe {

// Blocks of 128 KiB and more are mapped on their own and go back to the system when freed. A no-op
// where the C library has no such setting.
void keepLargeBlocksReturnable();

}  // namespace qe
