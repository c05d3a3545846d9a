// What the parts of the resource watch share: the tally of live resources,
// the memory blocks the freed-block poisoning takes over, and each part's
// table of import replacements that watch_module installs.
#pragma once

#include "resource_watch.h"

#include <map>
#include <set>

namespace testhost {
namespace watch {

struct ImportReplacement {
    const char* dll;
    const char* function;
    void* replacement;
};
struct Replacements {
    const ImportReplacement* first;
    size_t count;
};
template <size_t N>
Replacements replacements(const ImportReplacement (&table)[N])
{
    return Replacements{table, N};
}

// One table per part, each in its own file.
Replacements memory_replacements();
Replacements gdi_replacements();
Replacements timer_and_hook_replacements();
Replacements thread_replacements();
Replacements library_replacements();
Replacements atom_replacements();

extern WatchTally tally;

// Memory (resource_memory.cpp).
// A live block: its size, the heap it came from (null when not from
// HeapAlloc), and its place among all allocations (WatchTally::allocation_calls).
struct Block {
    long long size;
    HANDLE heap;
    int serial;
};
extern std::map<void*, Block>* blocks;
std::set<HANDLE>& movable_handles();
void note_free(void* block);

// Freed blocks held back (resource_freed_blocks.cpp).
enum Release { BY_FREE, BY_HEAP_FREE, BY_GLOBAL_FREE, BY_LOCAL_FREE };
bool second_free(void* block, Release by);
bool realloc_of_freed(void* block, const char* how);
bool hold_back(void* block, Release by, HANDLE heap = nullptr);
// The blocks held back from a heap go with it.
void forget_blocks_of_heap(HANDLE heap);

// Libraries (resource_libraries.cpp).
HMODULE pin(HMODULE module);

}  // namespace watch
}  // namespace testhost
