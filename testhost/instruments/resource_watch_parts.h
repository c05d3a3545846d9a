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
// The watch's own handles to the threads it follows, not the plug-in's.
std::vector<HANDLE> own_thread_handles();
Replacements library_replacements();
Replacements atom_replacements();
Replacements system_replacements();

extern WatchTally tally;
// What the watcher says is going on (watch_context), or empty.
std::string context_now();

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
// A block the watched modules freed whose address nothing was given since.
bool freed_already(void* block);

// Freed blocks held back (resource_freed_blocks.cpp).
enum Release { BY_FREE, BY_HEAP_FREE, BY_GLOBAL_FREE, BY_LOCAL_FREE };
bool second_free(void* block, Release by);
bool realloc_of_freed(void* block, const char* how);
bool hold_back(void* block, Release by, HANDLE heap = nullptr);
// The blocks held back from a heap go with it.
void forget_blocks_of_heap(HANDLE heap);

// Global atoms (resource_atoms.cpp) and library references: reference
// counted entries of tables that outlive the module, each reference with
// the context it was taken in.
struct SharedEntry {
    std::string name;
    std::vector<std::string> taken_in;
};
template <class Key>
void take_reference(std::map<Key, SharedEntry>& table, Key key, const char* name)
{
    SharedEntry& e = table[key];
    if (e.name.empty() && name) e.name = name;
    e.taken_in.push_back(context_now());
}
template <class Key>
void give_back_reference(std::map<Key, SharedEntry>& table, Key key)
{
    auto it = table.find(key);
    if (it == table.end()) return;   // not taken through a watched import
    it->second.taken_in.pop_back();
    if (it->second.taken_in.empty()) table.erase(it);
}
template <class Key>
HeldReferences by_name(const std::map<Key, SharedEntry>& table)
{
    HeldReferences out;
    for (const auto& e : table) {
        std::vector<std::string>& to = out[e.second.name];
        to.insert(to.end(), e.second.taken_in.begin(), e.second.taken_in.end());
    }
    return out;
}

// Libraries (resource_libraries.cpp).
HMODULE pin(HMODULE module);
// Whether module is one the watch hooks (a plug-in, not a library it loads).
bool is_watched_module(HMODULE module);
// System resources (resource_system.cpp): a FreeLibrary of a watched module
// by itself, which the watch refuses.
void note_own_library_freed();

}  // namespace watch
}  // namespace testhost
