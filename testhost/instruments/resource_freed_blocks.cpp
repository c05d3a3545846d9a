// The freed-block part of the resource watch: while poisoning is on, the
// blocks the watched modules free are poisoned and held back, so that a
// write after the free, or a second free, shows.
#include "resource_watch_parts.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <deque>

namespace testhost {
namespace watch {

// A block held back is poisoned and kept from its allocator, so nothing else
// can be handed the same memory: a write into it can only be a write after
// free, and a free of it a second free.

namespace {

const char* const RELEASE_NAMES[] = {"free()", "HeapFree", "GlobalFree", "LocalFree"};

const unsigned char POISON = 0xDD;
const size_t HELD_BLOCKS_MAX = 4096;
const long long HELD_BYTES_MAX = 16 << 20;
const long long HELD_BLOCK_MAX = 1 << 20;   // larger blocks go back at once

struct Held {
    long long size;
    Release by;
    HANDLE heap;
};

bool poisoning = false;
std::map<void*, Held>& held()
{
    static std::map<void*, Held>* m = new std::map<void*, Held>();
    return *m;
}
std::deque<void*>& held_order()
{
    static std::deque<void*>* d = new std::deque<void*>();
    return *d;
}
long long held_bytes = 0;
std::vector<std::string>& freed_faults()
{
    static std::vector<std::string>* v = new std::vector<std::string>();
    return *v;
}

void fault(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void fault(const char* fmt, ...)
{
    char text[160];
    va_list args;
    va_start(args, fmt);
    vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    freed_faults().push_back(text);
}

// Records a write into the block since it was poisoned, and poisons it again.
void check_poison(void* block, const Held& h)
{
    unsigned char* bytes = (unsigned char*)block;
    for (long long i = 0; i < h.size; ++i)
        if (bytes[i] != POISON) {
            fault("a write at byte %lld of a %lld-byte block after its %s", i, h.size,
                  RELEASE_NAMES[h.by]);
            memset(bytes, POISON, (size_t)h.size);
            return;
        }
}

void release_now(void* block, const Held& h)
{
    switch (h.by) {
    case BY_FREE: free(block); break;
    case BY_HEAP_FREE: HeapFree(h.heap, 0, block); break;
    case BY_GLOBAL_FREE: GlobalFree(block); break;
    case BY_LOCAL_FREE: LocalFree(block); break;
    }
}

void release_oldest()
{
    void* block = held_order().front();
    held_order().pop_front();
    auto it = held().find(block);
    if (it == held().end()) return;   // its heap was destroyed
    check_poison(block, it->second);
    held_bytes -= it->second.size;
    Held h = it->second;
    held().erase(it);
    release_now(block, h);
}

}  // namespace

// A free of a block held back is a second free: it is recorded and goes no
// further, so the allocator is not corrupted by it.
bool second_free(void* block, Release by)
{
    auto it = held().find(block);
    if (it == held().end()) return false;
    fault("a second %s of a %lld-byte block", RELEASE_NAMES[by], it->second.size);
    return true;
}

// A realloc of a block held back uses memory it gave up.
bool realloc_of_freed(void* block, const char* how)
{
    auto it = held().find(block);
    if (it == held().end()) return false;
    fault("%s of a %lld-byte block after its %s", how, it->second.size,
          RELEASE_NAMES[it->second.by]);
    return true;
}

// Takes over the free of a block the watched modules allocated: poisons it
// and holds it back. False when the block is released as usual.
bool hold_back(void* block, Release by, HANDLE heap)
{
    if (!poisoning || !block || !blocks || movable_handles().count(block)) return false;
    auto it = blocks->find(block);
    if (it == blocks->end() || it->second.size > HELD_BLOCK_MAX) return false;
    Held h = {it->second.size, by, heap};
    note_free(block);
    memset(block, POISON, (size_t)h.size);
    held()[block] = h;
    held_order().push_back(block);
    held_bytes += h.size;
    while (held_order().size() > HELD_BLOCKS_MAX || held_bytes > HELD_BYTES_MAX) release_oldest();
    return true;
}

void forget_blocks_of_heap(HANDLE heap)
{
    for (auto it = held().begin(); it != held().end();) {
        if (it->second.by == BY_HEAP_FREE && it->second.heap == heap) {
            check_poison(it->first, it->second);
            held_bytes -= it->second.size;
            it = held().erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace watch

using namespace watch;

void poison_freed_blocks(bool on)
{
    if (!on)
        while (!held_order().empty()) release_oldest();
    poisoning = on;
}

std::vector<std::string> take_freed_block_faults()
{
    for (const auto& h : held()) check_poison(h.first, h.second);
    std::vector<std::string> out;
    out.swap(freed_faults());
    return out;
}

}  // namespace testhost
