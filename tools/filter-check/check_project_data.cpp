// project data: on_project_load and on_project_save with every block a
// project file can hold and the save's two calls as the host makes them. The
// host takes each load block back when the call returns, so a plug-in must
// copy what it keeps.
#include "check.h"

#include "resource_watch.h"

#include <string.h>

namespace filter_check {

namespace {

const size_t GUARD_BYTES = 64;
const unsigned char GUARD_FILL = 0xA5;
const unsigned char POISON_FILL = 0xDD;   // a load block the host has taken back
// Room behind the block of the probe without a size query: a plug-in that
// trusts the size it reported writes into it instead of crashing.
const size_t PROBE_ROOM = 256 << 10;
const int32_t LARGE_BLOCK = 1 << 20;
const int32_t SIZE_SANITY = 256 << 20;   // no project block is larger
const int ROUND_TRIPS = 20;

// A block of size bytes followed by guard bytes and a page that cannot be
// touched: a read or write past it faults at once. It is lent for the call:
// the plug-in may not free it.
struct FencedBlock {
    BYTE* base = nullptr;
    size_t span = 0;
    BYTE* data = nullptr;
    size_t size = 0;
    size_t guard = 0;

    bool make(size_t bytes, size_t guard_bytes, const char* lent_as)
    {
        SYSTEM_INFO info;
        GetSystemInfo(&info);
        size_t page = info.dwPageSize;
        size_t body = (bytes + guard_bytes + page - 1) / page * page;
        if (body == 0) body = page;
        base = (BYTE*)VirtualAlloc(nullptr, body + page, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
        DWORD old;
        if (!base || !VirtualProtect(base + body, page, PAGE_NOACCESS, &old)) return false;
        span = body + page;
        size = bytes;
        guard = guard_bytes;
        data = base + body - guard_bytes - bytes;
        memset(data + bytes, GUARD_FILL, guard_bytes);
        lend_memory(base, span, lent_as);
        return true;
    }
    // The host takes the block back: poisoned, then its pages decommitted.
    // The range stays reserved until the check ends, so nothing else comes
    // to lie there and a read through a pointer kept from it faults.
    void withdraw()
    {
        memset(data, POISON_FILL, size);
        end_lending(base);
        if (VirtualFree(base, span, MEM_DECOMMIT)) withdrawn().push_back(base);
        else VirtualFree(base, 0, MEM_RELEASE);
        base = nullptr;
    }
    static std::vector<BYTE*>& withdrawn()
    {
        static std::vector<BYTE*> ranges;
        return ranges;
    }
    static void release_withdrawn()
    {
        for (BYTE* b : withdrawn()) VirtualFree(b, 0, MEM_RELEASE);
        withdrawn().clear();
    }
    bool guard_intact() const
    {
        for (size_t i = 0; i < guard; ++i)
            if (data[size + i] != GUARD_FILL) return false;
        return true;
    }
    ~FencedBlock()
    {
        if (!base) return;
        end_lending(base);
        VirtualFree(base, 0, MEM_RELEASE);
    }
};

BOOL load(FilterTable* t, const void* data, int32_t size)
{
    return t->on_project_load(t, edit_handle(), (void*)data, size);
}

// Loads bytes placed so that the last one is the last readable byte; the
// block is the host's again once the call returns.
BOOL load_fenced(FilterTable* t, const std::vector<char>& bytes)
{
    FencedBlock b;
    if (!b.make(bytes.size(), 0, "the project's block that on_project_load was handed")) return FALSE;
    memcpy(b.data, bytes.data(), bytes.size());
    BOOL r = load(t, b.data, (int32_t)bytes.size());
    b.withdraw();
    return r;
}

// 16 bytes or more of the guard or the poison in a saved block: bytes of the
// host's blocks, not the plug-in's own.
bool holds_host_fill(const std::vector<char>& block)
{
    int run = 0;
    for (size_t i = 0; i < block.size(); ++i) {
        unsigned char b = (unsigned char)block[i];
        bool host_fill = b == GUARD_FILL || b == POISON_FILL;
        run = host_fill && i > 0 && (unsigned char)block[i - 1] == b ? run + 1 : host_fill;
        if (run >= 16) return true;
    }
    return false;
}

// The save as the host makes it: the size query, then the fill into a block
// of exactly that size. Findings go to what; the block saved to block.
bool save(FilterTable* t, const std::string& when, std::vector<std::string>& findings,
          std::vector<char>* block = nullptr)
{
    step("the save's size query " + when);
    int32_t size = -1;
    if (!t->on_project_save(t, edit_handle(), nullptr, &size)) return false;
    if (size < 0 || size > SIZE_SANITY) {
        findings.push_back(format("the size query %s reported %d bytes", when.c_str(), size));
        return false;
    }
    step(format("the save's fill of %d bytes %s", size, when.c_str()));
    FencedBlock b;
    if (!b.make((size_t)size, GUARD_BYTES, "the buffer the save's fill was handed")) return false;
    int32_t room = size;
    BOOL filled = t->on_project_save(t, edit_handle(), b.data, &room);
    if (!b.guard_intact())
        findings.push_back(format("the fill %s wrote past the %d bytes it asked for", when.c_str(),
                                  size));
    if (filled && room > size)
        findings.push_back(format("the fill %s reported %d bytes into a block of %d", when.c_str(),
                                  room, size));
    if (filled && block) block->assign(b.data, b.data + (room >= 0 && room <= size ? room : size));
    return filled != FALSE;
}

void check_loads(FilterTable* t, std::vector<std::string>& findings)
{
    char one = 'x';
    step("on_project_load with (null, 0)");
    if (!load(t, nullptr, 0))
        findings.push_back("on_project_load with (null, 0), a project holding nothing for the "
                           "plug-in, answered 0: there was nothing to take over, so it answers 1");
    save(t, "after a (null, 0) load", findings);
    step("on_project_load with a block and size 0");
    load(t, &one, 0);
    step("on_project_load with a negative size");
    load(t, &one, -1);
    load(t, &one, INT32_MIN);
    step("on_project_load with a 1-byte block");
    load_fenced(t, std::vector<char>(1, 'x'));
    save(t, "after a 1-byte load", findings);
    step("on_project_load with 100 bytes and no NUL, ending against a no-access page");
    load_fenced(t, std::vector<char>(100, 'A'));
    save(t, "after a block without a NUL", findings);
    step("on_project_load with a 1 MiB block");
    std::vector<char> large(LARGE_BLOCK, 'a');
    large.back() = '\0';
    load_fenced(t, large);
    save(t, "after a 1 MiB load", findings);
}

// Beyond the protocol, which makes the fill follow its own size query: a
// fill with the size an earlier query gave, after a load that made the data
// larger. A plug-in may trust the size it reported, so this is only noted.
void probe_fill_without_query(FilterTable* t, std::vector<std::string>& notes)
{
    step("on_project_load with 16 bytes");
    load_fenced(t, std::vector<char>(16, 'b'));
    int32_t size = -1;
    step("the save's size query after 16 bytes");
    if (!t->on_project_save(t, edit_handle(), nullptr, &size) || size < 0 || size > SIZE_SANITY)
        return;
    step("on_project_load with 4096 bytes");
    std::vector<char> more(4096, 'c');
    more.back() = '\0';
    load_fenced(t, more);
    step(format("a fill of %d bytes without a size query after a 4096-byte load", size));
    FencedBlock b;
    if (!b.make((size_t)size, PROBE_ROOM, "the buffer the save's fill was handed")) return;
    int32_t room = size;
    t->on_project_save(t, edit_handle(), b.data, &room);
    if (!b.guard_intact())
        notes.push_back(format("a fill of %d bytes without its own size query, after a "
                               "4096-byte load, wrote past the block (the host always asks "
                               "first)", size));
}

// A save may differ from the block loaded (a counter, a revision, a time);
// what it may not do is hand back the host's own bytes, or hold more with
// every round trip.
void check_round_trips(FilterTable* t, std::vector<std::string>& findings,
                       std::vector<std::string>& notes)
{
    std::string text = "filter-check round trip\r\nline two";
    std::vector<char> start(text.begin(), text.end());
    start.push_back('\0');
    step("on_project_load with a 35-byte text");
    load_fenced(t, start);
    std::vector<char> first;
    if (!save(t, "after a 35-byte text", findings, &first)) return;
    WatchTally held = watch_tally();
    int handles = count_kernel_handles();
    int differing = 0;
    std::vector<char> loaded = first;
    for (int i = 0; i < ROUND_TRIPS; ++i) {
        step(format("round trip %d: load the saved block", i + 1));
        load_fenced(t, loaded);
        std::vector<char> again;
        std::string when = format("in round trip %d", i + 1);
        if (!save(t, when, findings, &again)) {
            findings.push_back("the save " + when + " failed after it had succeeded");
            return;
        }
        if (holds_host_fill(again) && !holds_host_fill(loaded)) {
            findings.push_back(format("the save %s handed back %d bytes holding the host's guard "
                                      "or poison bytes, not what was loaded: a pointer kept from "
                                      "a block the host took back", when.c_str(),
                                      (int)again.size()));
            return;
        }
        if (again != loaded) ++differing;
        loaded = again;
    }
    if (differing)
        notes.push_back(format("%d of %d saves differed from the block loaded before them",
                               differing, ROUND_TRIPS));
    WatchTally now = watch_tally();
    if (now.live_blocks > held.live_blocks)
        findings.push_back(format("memory blocks held grew from %d to %d over %d save and load "
                                  "round trips", held.live_blocks, now.live_blocks, ROUND_TRIPS));
    if (now.live_gdi_objects > held.live_gdi_objects)
        findings.push_back(format("GDI objects held grew from %d to %d over %d round trips",
                                  held.live_gdi_objects, now.live_gdi_objects, ROUND_TRIPS) +
                           gdi_growth(held));
    if (count_kernel_handles() > handles)
        findings.push_back(format("kernel handles grew from %d to %d over %d round trips",
                                  handles, count_kernel_handles(), ROUND_TRIPS));
}

}  // namespace

static CheckResult check_project_data(CheckContext& c)
{
    CheckResult r;
    Plugin* p = start_for_check(c.path, r);
    if (!p) return r;
    FilterTable* t = p->table;
    if (!t->on_project_load && !t->on_project_save)
        return not_applicable(p, "no on_project_load and on_project_save");
    watch_module(p->module);
    std::vector<std::string> findings, notes;
    if (t->on_project_load && !t->on_project_save)
        findings.push_back("on_project_load without on_project_save");
    if (t->on_project_save && !t->on_project_load)
        findings.push_back("on_project_save without on_project_load");
    if (findings.empty()) {
        check_loads(t, findings);
        // What the user's commands add to the project's data (a list of
        // marks, say) is saved too: each command twice, then a save.
        for (const Command& cmd : commands_of(p)) {
            for (int round = 0; round < 2; ++round) {
                standard_project();
                step(cmd.label + (round ? " pressed again" : ""));
                run_command(p, cmd);
            }
            save(t, "after " + cmd.label + " pressed twice", findings);
        }
        check_round_trips(t, findings, notes);
        probe_fill_without_query(t, notes);
        step("on_project_load with (null, 0) at the end");
        load(t, nullptr, 0);
    }
    unload_plugin(p);
    FencedBlock::release_withdrawn();
    if (!findings.empty()) return {VERDICT_FAIL, join_capped(findings)};
    std::string tried = format("loads of null, 0, negative, 1 byte, no NUL, 1 MiB, each block "
                               "poisoned and unmapped once the load returned; the save's two "
                               "calls fenced, after every command too; %d round trips, nothing "
                               "held", ROUND_TRIPS);
    if (!notes.empty()) tried += " (note: " + join_capped(notes) + ")";
    return {VERDICT_PASS, tried};
}

static const RegisterCheck registered(90, "project data", check_project_data);

}  // namespace filter_check
