#include "fault_guard.h"

#include "../../host/filter.h"

#include <stdio.h>

namespace testhost {

namespace {

// One frame of the system's exception chain (fs:[0]), with the guard it
// belongs to behind it.
struct Guard;
struct Registration {
    Registration* previous;
    void* handler;
    Guard* guard;
};

struct Guard {
    void* jump[5];             // __builtin_setjmp buffer
    Registration registration;
    Guard* outer;
    PluginCall call;
    DWORD code;
    void* address;
};

bool installed = false;
FaultGuardHost reporting = {};
DWORD guard_thread = 0;
Guard* innermost = nullptr;
Guard* faulted = nullptr;   // survives RtlUnwind's clobbered registers

Registration* chain_head()
{
    Registration* r;
    asm volatile("movl %%fs:0, %0" : "=r"(r));
    return r;
}

void set_chain_head(Registration* r) { asm volatile("movl %0, %%fs:0" : : "r"(r) : "memory"); }

bool is_fault(DWORD code)
{
    switch (code) {
    case EXCEPTION_ACCESS_VIOLATION:
    case EXCEPTION_ARRAY_BOUNDS_EXCEEDED:
    case EXCEPTION_DATATYPE_MISALIGNMENT:
    case EXCEPTION_FLT_DIVIDE_BY_ZERO:
    case EXCEPTION_FLT_INVALID_OPERATION:
    case EXCEPTION_ILLEGAL_INSTRUCTION:
    case EXCEPTION_IN_PAGE_ERROR:
    case EXCEPTION_INT_DIVIDE_BY_ZERO:
    case EXCEPTION_INT_OVERFLOW:
    case EXCEPTION_PRIV_INSTRUCTION:
    case EXCEPTION_STACK_OVERFLOW:
    case EXCEPTION_BREAKPOINT:
    case 0xC0000409:   // stack buffer overrun
    case 0xC0000374:   // heap corruption
        return true;
    }
    return false;
}

// The handler of a guard's frame: reached for an exception that nothing
// inside the plug-in call handled, before the dispatch around the call
// (Wine's, which would swallow it) sees it.
EXCEPTION_DISPOSITION __cdecl on_frame_exception(EXCEPTION_RECORD* record, void* frame,
                                                  CONTEXT*, void*)
{
    if (record->ExceptionFlags & (EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND))
        return ExceptionContinueSearch;
    if (!is_fault(record->ExceptionCode)) return ExceptionContinueSearch;
    Guard* g = ((Registration*)frame)->guard;
    g->code = record->ExceptionCode;
    g->address = record->ExceptionAddress;
    faulted = g;
    // Unwind the frames inside the call, then resume behind it.
    RtlUnwind(frame, nullptr, record, nullptr);
    __builtin_longjmp(faulted->jump, 1);
}

bool in_plugin_module(void* address)
{
    HMODULE module = nullptr;
    return GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                  GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                              (LPCSTR)address, &module) &&
           reporting.is_plugin_module(module);
}

// Faults in a plug-in's code that no guarded call surrounds (a window
// procedure or timer procedure of its own that the system dispatched) are
// reported as they happen; the exception then goes its way.
LONG CALLBACK on_first_chance(EXCEPTION_POINTERS* info)
{
    const EXCEPTION_RECORD* r = info->ExceptionRecord;
    if (!is_fault(r->ExceptionCode) || GetCurrentThreadId() != guard_thread) return EXCEPTION_CONTINUE_SEARCH;
    if (!innermost && in_plugin_module(r->ExceptionAddress))
        reporting.report(PluginFault{r->ExceptionCode, r->ExceptionAddress, nullptr});
    return EXCEPTION_CONTINUE_SEARCH;
}

// A plug-in's locals start as plausible garbage rather than as what the
// host's last call left there (mostly zeros): a record that a service did
// not write, read as if it had, then shows. 2 in every word is a small
// count, frame number, size or rate.
__attribute__((noinline)) void paint_stack_below()
{
    DWORD words[2048];
    for (DWORD& w : words) w = 2;
    __asm__ volatile("" : : "r"(words) : "memory");   // the stores stay
}

}  // namespace

__attribute__((noinline)) bool guarded_call(const PluginCall& call, void (*run)(void*),
                                            void* argument)
{
    if (!installed || GetCurrentThreadId() != guard_thread) {
        run(argument);
        return true;
    }
    Guard g = {};
    g.call = call;
    g.outer = innermost;
    g.registration.guard = &g;
    g.registration.handler = (void*)on_frame_exception;
    g.registration.previous = chain_head();
    if (__builtin_setjmp(g.jump) == 0) {
        set_chain_head(&g.registration);
        innermost = &g;
        paint_stack_below();
        run(argument);
        set_chain_head(g.registration.previous);
        innermost = g.outer;
        return true;
    }
    Guard* f = faulted;
    faulted = nullptr;
    set_chain_head(f->registration.previous);
    innermost = f->outer;
    reporting.report(PluginFault{f->code, f->address, &f->call});
    return false;
}

void start_fault_guard(const FaultGuardHost& host)
{
    reporting = host;
    if (installed) return;
    guard_thread = GetCurrentThreadId();
    AddVectoredExceptionHandler(1, on_first_chance);
    installed = true;
}

const char* message_name(UINT message, char* buffer, int size)
{
    static const struct {
        UINT message;
        const char* name;
    } NAMES[] = {
        {WM_CREATE, "WM_CREATE"},         {WM_DESTROY, "WM_DESTROY"},
        {WM_SIZE, "WM_SIZE"},             {WM_COMMAND, "WM_COMMAND"},
        {WM_NOTIFY, "WM_NOTIFY"},         {WM_KEYDOWN, "WM_KEYDOWN"},
        {WM_KEYUP, "WM_KEYUP"},           {WM_MOUSEWHEEL, "WM_MOUSEWHEEL"},
        {WM_NCLBUTTONDBLCLK, "WM_NCLBUTTONDBLCLK"}, {WM_CONTEXTMENU, "WM_CONTEXTMENU"},
        {WM_TIMER, "WM_TIMER"},           {WM_HSCROLL, "WM_HSCROLL"},
        {WM_DROPFILES, "WM_DROPFILES"},   {0x03BD, "MM_WOM_DONE"},
        {MSG_VIEW_CHANGED, "MSG_VIEW_CHANGED"},     {MSG_PROJECT_CLOSED, "MSG_PROJECT_CLOSED"},
        {MSG_WINDOW_READY, "MSG_WINDOW_READY"},     {MSG_SETTING_CHANGED, "MSG_SETTING_CHANGED"},
        {MSG_EDIT_CHANGED, "MSG_EDIT_CHANGED"},     {MSG_SHORTCUT_COMMAND, "MSG_SHORTCUT_COMMAND"},
        {WM_PAINT, "WM_PAINT"},           {WM_ERASEBKGND, "WM_ERASEBKGND"},
        {WM_CTLCOLORSTATIC, "WM_CTLCOLORSTATIC"}, {WM_CTLCOLORBTN, "WM_CTLCOLORBTN"},
        {WM_CTLCOLOREDIT, "WM_CTLCOLOREDIT"},     {WM_CTLCOLORDLG, "WM_CTLCOLORDLG"},
        {WM_DRAWITEM, "WM_DRAWITEM"},     {WM_SETFONT, "WM_SETFONT"},
        {WM_HOTKEY, "WM_HOTKEY"},         {WM_INITMENUPOPUP, "WM_INITMENUPOPUP"},
        {WM_LBUTTONDOWN, "WM_LBUTTONDOWN"}, {WM_LBUTTONUP, "WM_LBUTTONUP"},
        {WM_RBUTTONDOWN, "WM_RBUTTONDOWN"}, {WM_RBUTTONUP, "WM_RBUTTONUP"},
        {WM_MOUSEMOVE, "WM_MOUSEMOVE"},   {WM_CHAR, "WM_CHAR"},
        {WM_CLOSE, "WM_CLOSE"},           {WM_GETTEXT, "WM_GETTEXT"},
        {WM_GETMINMAXINFO, "WM_GETMINMAXINFO"},   {WM_NCCALCSIZE, "WM_NCCALCSIZE"},
        {WM_WINDOWPOSCHANGING, "WM_WINDOWPOSCHANGING"}, {WM_WINDOWPOSCHANGED, "WM_WINDOWPOSCHANGED"},
        {WM_SIZING, "WM_SIZING"},         {WM_MOVING, "WM_MOVING"},
        {WM_STYLECHANGING, "WM_STYLECHANGING"},   {WM_STYLECHANGED, "WM_STYLECHANGED"},
    };
    for (const auto& n : NAMES)
        if (n.message == message) {
            snprintf(buffer, size, "%s", n.name);
            return buffer;
        }
    snprintf(buffer, size, "message 0x%04x", message);
    return buffer;
}

}  // namespace testhost
