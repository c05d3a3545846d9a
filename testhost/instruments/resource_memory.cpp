// The memory part of the resource watch: blocks from the heap, global,
// local and virtual memory and the C runtime, counted while they live, and
// the allocations a test makes fail.
#include "resource_watch_parts.h"

#include "../testhost.h"

#include <stdlib.h>
#include <string.h>

namespace testhost {

namespace watch {

// Live blocks by address, or by handle for global and local memory. Created by the first
// note_alloc, so every reader must allow for null.
std::map<void*, Block>* blocks = nullptr;

// Global and local handles allocated as movable. For these the handle is not the address of the
// data. The set is never destroyed, so hooks can still use it while static objects are torn down
// at exit.
std::set<HANDLE>& movable_handles()
{
    static std::set<HANDLE>* s = new std::set<HANDLE>();
    return *s;
}

// Addresses of blocks the watched modules freed, until one is handed out
// again: a second free of one is not passed on, so that it cannot corrupt
// the heap the checks themselves go on with (the resources check, which
// holds freed blocks back, names it).
std::set<void*>& freed_addresses()
{
    static std::set<void*>* s = new std::set<void*>();
    return *s;
}

// Takes a block off the tallies and remembers its address as freed. Callers use it once the real
// release has succeeded, except for free() and realloc(), which need it earlier.
void note_free(void* block)
{
    if (!block || !blocks) return;
    auto it = blocks->find(block);
    if (it == blocks->end()) return;   // not made through a watched import
    tally.live_bytes -= it->second.size;
    --tally.live_blocks;
    blocks->erase(it);
    freed_addresses().insert(block);
}

// True only for an address that was recorded, freed and not handed out since. An address the watch
// never saw gives false, and its release goes on to the real function.
bool freed_already(void* block)
{
    return block && (!blocks || !blocks->count(block)) && freed_addresses().count(block);
}

// Clears the records of a destroyed heap without marking the addresses as freed.
void forget_live_blocks_of_heap(HANDLE heap)
{
    // Blocks from malloc, GlobalAlloc or VirtualAlloc carry a null heap, so a null argument would
    // match and forget all of them.
    if (!blocks || !heap) return;
    for (auto it = blocks->begin(); it != blocks->end();) {
        if (it->second.heap == heap) {
            tally.live_bytes -= it->second.size;
            --tally.live_blocks;
            // erase() returns the next entry; stepping an iterator already erased would be
            // invalid.
            it = blocks->erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace watch

namespace {

using namespace watch;

// A range the host owns, from begin up to but not including begin + bytes. A pointer into its
// middle counts as lent too.
struct LentMemory {
    const BYTE* begin;
    size_t bytes;
    std::string what;
};
std::vector<LentMemory>& lent_memory()
{
    static std::vector<LentMemory>* v = new std::vector<LentMemory>();
    return *v;
}

// True, with the violation logged, when block lies in memory the host lent.
bool frees_lent_memory(const void* block, const char* how)
{
    for (const LentMemory& m : lent_memory())
        if ((const BYTE*)block >= m.begin && (const BYTE*)block < m.begin + m.bytes) {
            std::string where = context_now();
            log_violation(VIOLATION_LENT_MEMORY_FREED,
                          (where.empty() ? std::string() : where + ": ") + how + " of " + m.what +
                              ", which the host lends for the call and frees itself");
            return true;
        }
    return false;
}

// The allocation functions a test can count by name and make fail.
enum Allocator { ALLOC_GLOBAL, ALLOC_LOCAL, ALLOC_VIRTUAL, ALLOC_HEAP, ALLOC_MALLOC, ALLOC_COUNT };
// Indexed by Allocator, so the names must keep the order of the enum.
const char* const ALLOCATOR_NAMES[ALLOC_COUNT] = {"GlobalAlloc", "LocalAlloc", "VirtualAlloc", "HeapAlloc",
                                                  "malloc"};
int allocator_calls[ALLOC_COUNT];
// ALLOC_COUNT stands for no allocator, so refuse() matches nothing until a test asks.
int failing_allocator = ALLOC_COUNT;
int failing_allocator_call = 0;

// An unknown name gives ALLOC_COUNT, which callers must not use as an index.
int allocator_of(const char* function)
{
    for (int n = 0; n < ALLOC_COUNT; ++n)
        if (strcmp(ALLOCATOR_NAMES[n], function) == 0) return n;
    return ALLOC_COUNT;
}

// Counts the call; true when it is the one a test made fail.
bool refuse(Allocator a)
{
    // The count goes up on every call, refused or not, so exactly one call fails. After
    // fail_allocation("HeapAlloc", 3) the third HeapAlloc returns null and the fourth goes
    // through.
    return ++allocator_calls[a] == failing_allocator_call && failing_allocator == a;
}

// Records a block under the next allocation number. The heap is given only for blocks from
// HeapAlloc and HeapReAlloc.
void note_alloc(void* block, long long bytes, HANDLE heap = nullptr)
{
    if (!block) return;
    if (!blocks) blocks = new std::map<void*, Block>();
    ++tally.allocation_calls;
    // The address is in use again, so its next free is a proper one and must not be stopped as a
    // second free.
    freed_addresses().erase(block);
    auto it = blocks->find(block);
    // An address still on record was released unseen. Its old size is swapped for the new one and
    // the block count stays: 100 bytes replaced by 40 lowers live_bytes by 60.
    if (it != blocks->end()) tally.live_bytes -= it->second.size;
    else ++tally.live_blocks;
    (*blocks)[block] = {bytes, heap, tally.allocation_calls};
    tally.live_bytes += bytes;
}

// GlobalAlloc and LocalAlloc, with their ReAlloc and Free, have one shape.
template <HANDLE(WINAPI* alloc)(UINT, SIZE_T), Allocator allocator>
HANDLE WINAPI hook_handle_alloc(UINT flags, SIZE_T bytes)
{
    if (refuse(allocator)) return nullptr;
    HANDLE h = alloc(flags, bytes);
    note_alloc(h, bytes);
    if (h && (flags & GMEM_MOVEABLE)) movable_handles().insert(h);   // == LMEM_MOVEABLE
    return h;
}

template <HANDLE(WINAPI* reallocate)(HANDLE, SIZE_T, UINT), Release by>
HANDLE WINAPI hook_handle_realloc(HANDLE h, SIZE_T bytes, UINT flags)
{
    const char* how = by == BY_GLOBAL_FREE ? "GlobalReAlloc" : "LocalReAlloc";
    if (frees_lent_memory(h, how) || realloc_of_freed(h, how)) return nullptr;
    HANDLE r = reallocate(h, bytes, flags);
    // With GMEM_MODIFY the call changes attributes and ignores the size, so recording bytes would
    // falsify the block's size.
    if (r && !(flags & GMEM_MODIFY)) {   // GMEM_MODIFY == LMEM_MODIFY
        note_free(h);
        note_alloc(r, bytes);
        // A movable block that got a new handle stays known as movable under that handle.
        if (r != h && movable_handles().erase(h)) movable_handles().insert(r);
    }
    return r;
}

// GlobalFree and LocalFree return null on success and the handle on failure, so a refused free
// returns h. A block held back returns null: the module is told it succeeded though release() was
// not called.
template <HANDLE(WINAPI* release)(HANDLE), Release by>
HANDLE WINAPI hook_handle_free(HANDLE h)
{
    if (frees_lent_memory(h, by == BY_GLOBAL_FREE ? "GlobalFree" : "LocalFree")) return h;
    if (second_free(h, by) || freed_already(h)) return h;
    if (hold_back(h, by)) return nullptr;
    HANDLE r = release(h);
    if (!r) {
        note_free(h);
        movable_handles().erase(h);
    }
    return r;
}

LPVOID WINAPI hook_VirtualAlloc(LPVOID address, SIZE_T bytes, DWORD type, DWORD protect)
{
    // Counts every call, including one that merely commits pages and makes no block.
    if (refuse(ALLOC_VIRTUAL)) return nullptr;
    LPVOID r = VirtualAlloc(address, bytes, type, protect);
    // Committing pages of a region reserved before makes no new block.
    if (r && (!address || (type & MEM_RESERVE))) note_alloc(r, bytes);
    return r;
}

BOOL WINAPI hook_VirtualFree(LPVOID address, SIZE_T bytes, DWORD type)
{
    if (frees_lent_memory(address, "VirtualFree")) return FALSE;
    BOOL ok = VirtualFree(address, bytes, type);
    // Decommitting keeps the region reserved, so only MEM_RELEASE ends the block.
    if (ok && (type & MEM_RELEASE)) note_free(address);
    return ok;
}

LPVOID WINAPI hook_HeapAlloc(HANDLE heap, DWORD flags, SIZE_T bytes)
{
    if (refuse(ALLOC_HEAP)) return nullptr;
    LPVOID r = HeapAlloc(heap, flags, bytes);
    note_alloc(r, bytes, heap);
    return r;
}

LPVOID WINAPI hook_HeapReAlloc(HANDLE heap, DWORD flags, LPVOID block, SIZE_T bytes)
{
    if (frees_lent_memory(block, "HeapReAlloc") || realloc_of_freed(block, "HeapReAlloc"))
        return nullptr;
    LPVOID r = HeapReAlloc(heap, flags, block, bytes);
    if (r) {
        note_free(block);
        note_alloc(r, bytes, heap);
    }
    return r;
}

BOOL WINAPI hook_HeapFree(HANDLE heap, DWORD flags, LPVOID block)
{
    if (frees_lent_memory(block, "HeapFree")) return FALSE;
    if (second_free(block, BY_HEAP_FREE) || freed_already(block)) return FALSE;
    if (hold_back(block, BY_HEAP_FREE, heap)) return TRUE;
    BOOL ok = HeapFree(heap, flags, block);
    if (ok) note_free(block);
    return ok;
}

// A heap destroyed takes every block still in it along.
BOOL WINAPI hook_HeapDestroy(HANDLE heap)
{
    // Done before the heap goes, while the live records wait for HeapDestroy to succeed.
    forget_blocks_of_heap(heap);
    BOOL ok = HeapDestroy(heap);
    if (ok) forget_live_blocks_of_heap(heap);
    return ok;
}

void* __cdecl hook_malloc(size_t bytes)
{
    if (refuse(ALLOC_MALLOC)) return nullptr;
    void* r = malloc(bytes);
    note_alloc(r, (long long)bytes);
    return r;
}

// Not counted as malloc, so a fault set for "malloc" leaves calloc alone.
void* __cdecl hook_calloc(size_t count, size_t size)
{
    void* r = calloc(count, size);
    note_alloc(r, (long long)count * (long long)size);
    return r;
}

void* __cdecl hook_realloc(void* block, size_t bytes)
{
    if (frees_lent_memory(block, "realloc()") || realloc_of_freed(block, "realloc()"))
        return nullptr;
    // Forget the old block first: realloc either frees it or hands it back.
    long long old_bytes = 0;
    // The size must be read before note_free erases the record. If growing 100 bytes to 200 fails,
    // live_bytes goes down by 100 and back up by 100. With bytes 0 a null result means the block
    // was freed, so it stays forgotten.
    bool known = blocks && blocks->count(block);
    if (known) old_bytes = (*blocks)[block].size;
    note_free(block);
    void* r = realloc(block, bytes);
    if (r) note_alloc(r, (long long)bytes);
    else if (known && bytes != 0) note_alloc(block, old_bytes);  // a failed realloc keeps it
    return r;
}

void __cdecl hook_free(void* block)
{
    if (frees_lent_memory(block, "free()")) return;
    if (second_free(block, BY_FREE) || freed_already(block) || hold_back(block, BY_FREE)) return;
    // free() reports no result to wait for, so the record goes first.
    note_free(block);
    free(block);
}

// The hooks call the real functions by name, so these rows are for the watched modules' imports;
// applied to the imports of the module holding the hooks, they would make a hook call itself.
const ImportReplacement MEMORY_HOOKS[] = {
    {"kernel32.dll", "GlobalAlloc", (void*)hook_handle_alloc<GlobalAlloc, ALLOC_GLOBAL>},
    {"kernel32.dll", "GlobalReAlloc", (void*)hook_handle_realloc<GlobalReAlloc, BY_GLOBAL_FREE>},
    {"kernel32.dll", "GlobalFree", (void*)hook_handle_free<GlobalFree, BY_GLOBAL_FREE>},
    {"kernel32.dll", "LocalAlloc", (void*)hook_handle_alloc<LocalAlloc, ALLOC_LOCAL>},
    {"kernel32.dll", "LocalReAlloc", (void*)hook_handle_realloc<LocalReAlloc, BY_LOCAL_FREE>},
    {"kernel32.dll", "LocalFree", (void*)hook_handle_free<LocalFree, BY_LOCAL_FREE>},
    {"kernel32.dll", "VirtualAlloc", (void*)hook_VirtualAlloc},
    {"kernel32.dll", "VirtualFree", (void*)hook_VirtualFree},
    {"kernel32.dll", "HeapAlloc", (void*)hook_HeapAlloc},
    {"kernel32.dll", "HeapReAlloc", (void*)hook_HeapReAlloc},
    {"kernel32.dll", "HeapFree", (void*)hook_HeapFree},
    {"kernel32.dll", "HeapDestroy", (void*)hook_HeapDestroy},
    {"msvcrt.dll", "malloc", (void*)hook_malloc},
    {"msvcrt.dll", "calloc", (void*)hook_calloc},
    {"msvcrt.dll", "realloc", (void*)hook_realloc},
    {"msvcrt.dll", "free", (void*)hook_free},
};

}  // namespace

Replacements watch::memory_replacements() { return replacements(MEMORY_HOOKS); }

// Null or empty ranges are left out, so a null pointer never counts as lent. The range stays until
// end_lending() gets the same begin.
void lend_memory(const void* begin, size_t bytes, const char* what)
{
    if (begin && bytes) lent_memory().push_back({(const BYTE*)begin, bytes, what});
}

void end_lending(const void* begin)
{
    std::vector<LentMemory>& all = lent_memory();
    // Walks backwards so that an erase shifts only entries already visited; every range with this
    // begin goes.
    for (size_t i = all.size(); i-- > 0;)
        if (all[i].begin == begin) all.erase(all.begin() + i);
}

// Gives -1 for an unknown block, as 0 is a valid size. Only the block's start is found, not a
// pointer inside it.
long long watched_block_size(const void* block)
{
    if (!blocks) return -1;
    auto it = blocks->find((void*)block);
    return it == blocks->end() ? -1 : it->second.size;
}

// Pass the allocation_calls tally read earlier. If it was 10 and the next three blocks got 11, 12
// and 13, with 12 freed since, the result is 2.
int live_blocks_made_after(int allocation_calls, long long* bytes)
{
    int count = 0;
    if (bytes) *bytes = 0;
    if (!blocks) return 0;
    for (const auto& b : *blocks)
        if (b.second.serial > allocation_calls) {
            ++count;
            if (bytes) *bytes += b.second.size;
        }
    return count;
}

// Calls since the last fail_allocation() or clear_allocation_faults(), refused ones included; 0
// for an unknown name.
int allocation_calls_of(const char* function)
{
    int a = allocator_of(function);
    return a < ALLOC_COUNT ? allocator_calls[a] : 0;
}

void fail_allocation(const char* function, int nth)
{
    // Every counter restarts, so nth counts from this call on, whatever ran before.
    for (int& calls : allocator_calls) calls = 0;
    failing_allocator = allocator_of(function);
    failing_allocator_call = nth;
}

// Counters are raised before they are compared, so the first call already stands at 1 and an nth
// of 0 is not met.
void clear_allocation_faults() { fail_allocation("", 0); }

}  // namespace testhost
