// life cycle: many starts and stops, with nothing left behind.
#include "check.h"

#include "resource_watch.h"

#include <algorithm>
#include <set>

namespace filter_check {

namespace {

// With no room given and a null array, GetProcessHeaps fills in nothing and only returns how many
// heaps the process has.
int process_heaps() { return (int)GetProcessHeaps(0, nullptr); }

// The lowest thread-local slot free: it climbs as slots are taken and not
// given back. TLS_OUT_OF_INDEXES when none is left.
DWORD lowest_free_tls_slot()
{
    // The slot is taken only to learn its number and given back at once, so that the probe does
    // not raise the figure it measures. When TlsAlloc fails there is nothing to free, and the
    // failure value goes to the caller.
    DWORD slot = TlsAlloc();
    if (slot != TLS_OUT_OF_INDEXES) TlsFree(slot);
    return slot;
}

}  // namespace

// Faults are found in two ways. Some are looked for in each cycle, such as a thread still running
// or a library still loaded, and are kept as a count with the first case. The rest are totals for
// the process, taken once after the first cycle and again after the last, where growth is a
// finding. Both samples are taken with the plug-in unloaded, so what it holds while running does
// not count.
static CheckResult check_life_cycle(CheckContext& c)
{
    const std::string& path = c.path;
    int* figures = c.figures;
    CheckResult r;
    std::string why = skip_reason(path);
    if (!why.empty()) return {VERDICT_NOT_APPLICABLE, "skipped: " + why};
    pin_imports(path);
    std::string findings;
    int handles0 = 0, views0 = 0;
    std::vector<HWND> windows0;
    long long memory0 = 0;
    WatchTally tally0;
    int user0 = 0, user_made0 = 0;
    int heaps0 = 0;
    DWORD tls0 = 0;
    SharedHold shared0;
    int extra_children_cycles = 0, outside = 0;
    int exit_zero_cycles = 0, exit_zero_first = 0;   // on_exit answers 1, always
    int thread_cycles = 0;
    int stayed_loaded_cycles = 0, stayed_loaded_first = 0;
    std::string thread_first;
    std::string extra_first;
    // The first cycle only gives the baseline, so at least one more is needed to measure: an
    // option of 1 still runs 2 cycles.
    int cycles = std::max(2, c.options.cycles);
    for (int i = 0; i < cycles; ++i) {
        step(format("start and stop cycle %d of %d", i + 1, cycles));
        standard_project();
        // Started as the host starts its filters, the window hidden.
        Plugin* p = load_for_check(path, false, false);
        if (!p) {
            add_finding(findings, format("the host could not load it in cycle %d", i + 1));
            break;
        }
        // The watch is set between the load and the start, so that what start_plugin brings about
        // already falls under it.
        watch_module(p->module);
        start_plugin(p);
        settle();
        // Listed before on_exit, so that the child windows found afterwards can be told apart: one
        // not in this set was not made by the host.
        std::vector<HWND> made = host_made_controls(p);
        std::set<HWND> host_made(made.begin(), made.end());
        // The counter is stepped only when on_exit answers 0, and the cycle is noted only while
        // the counter was still 0. Zeros in cycles 3 and 4 give a count of 2 and a first cycle of
        // 3.
        if (!call_on_exit(p) && !exit_zero_cycles++) exit_zero_first = i + 1;
        // This must come before the unload, since a thread still running the library's code would
        // crash once that code is unmapped. TerminateThread does not wait for the end, hence the
        // second wait.
        for (const WatchedThread& t : live_threads()) {
            // This counts threads, not cycles: two left over in each of 5 cycles make 10.
            if (!thread_cycles++) thread_first = format("cycle %d: a thread started at %p",
                                                        i + 1, t.start);
            // Ended by force while it still starts up, a thread can leave the
            // loader's lock taken, and every later start would wait for it.
            if (WaitForSingleObject(t.thread, 50) == WAIT_TIMEOUT && TerminateThread(t.thread, 0))
                WaitForSingleObject(t.thread, 1000);
        }
        p->started = false;   // on_exit came
        // The settings window is searched while the plug-in is still loaded.
        for (HWND child : child_windows(p->window))
            if (!host_made.count(child)) {
                if (!extra_children_cycles) {
                    char cls[64] = "";
                    GetClassNameA(child, cls, sizeof cls);
                    extra_first = format("cycle %d: a \"%s\" window", i + 1, cls);
                }
                ++extra_children_cycles;
                // One such control is enough, so the counter gives cycles and not windows.
                break;
            }
        // Copied out because the handle is needed after unload_plugin, when p is no longer read.
        HMODULE module = p->module;
        unload_plugin(p);
        // The host's FreeLibrary ends the library: a reference it took on
        // itself and kept keeps its code and data for the next start.
        HMODULE still = nullptr;
        // The old handle is the library's base address, so it can be looked up as an address. The
        // unchanged count matters: otherwise the question itself would keep the library loaded.
        if (GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                   GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                               (LPCSTR)module, &still) &&
            still == module && !stayed_loaded_cycles++)
            stayed_loaded_first = i + 1;
        outside += host().outside_frame_calls;
        // Reached only after a full start and stop; a failed load leaves the loop before it.
        ++figures[FIG_CYCLES];
        if (i == 0) {
            // The first cycle pays for what the process sets up once.
            handles0 = count_kernel_handles();
            views0 = count_mapped_views();
            windows0 = process_windows();
            memory0 = private_committed_bytes();
            tally0 = watch_tally();
            user0 = live_user_objects();
            user_made0 = user_objects_made();
            heaps0 = process_heaps();
            tls0 = lowest_free_tls_slot();
            shared0 = shared_hold();
        }
    }
    int handles = count_kernel_handles();
    std::string grown = new_windows(windows0, format("over %d cycles", cycles - 1));
    long long memory = private_committed_bytes();
    WatchTally tally = watch_tally();
    // Growth is counted from the end of the first cycle, so 20 cycles measure 19.
    int measured = cycles - 1;
    if (handles > handles0)
        add_finding(findings, format("kernel handles grew from %d to %d over %d cycles", handles0,
                                     handles, measured));
    if (!grown.empty()) add_finding(findings, grown);
    int views = count_mapped_views();
    if (views > views0)
        add_finding(findings, format("file views mapped grew from %d to %d over %d cycles "
                                     "(MapViewOfFile without UnmapViewOfFile)", views0, views,
                                     measured));
    int user = live_user_objects();
    int heaps = process_heaps();
    if (heaps > heaps0)
        add_finding(findings, format("heaps grew from %d to %d over %d cycles (HeapCreate "
                                     "without HeapDestroy)", heaps0, heaps, measured));
    // Only a climb of one a cycle or so: the system takes a slot now and then.
    DWORD tls = lowest_free_tls_slot();
    // With 19 cycles measured the limit is 9: a climb from slot 5 to 14 is reported, one to 13 is
    // not. With 1 measured the limit is 0, and the test for tls above tls0 still asks for a real
    // climb.
    if (tls == TLS_OUT_OF_INDEXES || (tls > tls0 && (int)(tls - tls0) >= measured / 2))
        add_finding(findings, format("thread-local slots taken grew by %s over %d cycles (TlsAlloc "
                                     "without TlsFree)",
                                     tls == TLS_OUT_OF_INDEXES ? "all that were left"
                                                               : format("%lu", (unsigned long)(tls - tls0)).c_str(),
                                     measured));
    for (const std::string& f : shared_growth(shared0, format("over %d cycles", measured)))
        add_finding(findings, f);
    if (user > user0)
        add_finding(findings, format("menus, icons, cursors and accelerator tables held grew "
                                     "from %d to %d", user0, user) + user_growth(user_made0));
    if (tally.live_gdi_objects > tally0.live_gdi_objects)
        add_finding(findings, format("GDI objects held grew from %d to %d",
                                     tally0.live_gdi_objects, tally.live_gdi_objects) +
                                  gdi_growth(tally0));
    // The number of blocks decides; the bytes are only told along with it.
    if (tally.live_blocks > tally0.live_blocks)
        add_finding(findings, format("memory blocks held grew from %d to %d (%lld bytes)",
                                     tally0.live_blocks, tally.live_blocks,
                                     tally.live_bytes - tally0.live_bytes));
    const long long MEMORY_SLACK = 4 << 20;   // Wine's own caches move a little
    // The slack is 4 MiB for the whole run, not for each cycle, and growth of exactly that much
    // passes. The shift by 10 turns bytes into KiB.
    if (memory - memory0 > MEMORY_SLACK)
        add_finding(findings, format("private memory grew by %lld KiB", (memory - memory0) >> 10));
    if (outside)
        add_finding(findings, format("%d host calls named a frame outside the project", outside));
    if (thread_cycles)
        add_finding(findings, format("%d threads it started still ran after on_exit (first %s)",
                                     thread_cycles, thread_first.c_str()));
    // What a start leaves behind may change what the next one finds.
    std::string init_changed = init_answer_change();
    if (!init_changed.empty())
        add_finding(findings, init_changed + ": what a start and stop left behind (a named mutex "
                              "or event still open, a window class still registered) changed "
                              "the next start");
    if (stayed_loaded_cycles)
        add_finding(findings, format("the library stayed loaded after the host's FreeLibrary in "
                                     "%d cycles (first cycle %d): a reference it took on itself "
                                     "(LoadLibrary of its own path, GetModuleHandleEx) was never "
                                     "given back", stayed_loaded_cycles, stayed_loaded_first));
    if (exit_zero_cycles)
        add_finding(findings, format("on_exit returned 0 in %d cycles (first cycle %d), not 1",
                                     exit_zero_cycles, exit_zero_first));
    if (extra_children_cycles)
        add_finding(findings, format("after on_exit the settings window kept controls the host "
                                     "did not make in %d cycles (first %s)",
                                     extra_children_cycles, extra_first.c_str()));
    r.verdict = findings.empty() ? VERDICT_PASS : VERDICT_FAIL;
    // On a pass neither GDI objects nor blocks grew, so the two differences shown are 0 or
    // negative.
    r.detail = findings.empty()
                   ? format("%d cycles; kernel handles %d -> %d, windows %d -> %d, GDI objects "
                            "held %d, memory blocks held %d, private memory %lld -> %lld KiB",
                            cycles, handles0, handles, (int)windows0.size(), count_windows(),
                            tally.live_gdi_objects - tally0.live_gdi_objects,
                            tally.live_blocks - tally0.live_blocks, memory0 >> 10, memory >> 10)
                   : findings;
    return r;
}

// The constructor of this static object runs before main, and it is the one place in the file that
// uses check_life_cycle.
static const RegisterCheck registered(40, "life cycle", check_life_cycle);

}  // namespace filter_check
