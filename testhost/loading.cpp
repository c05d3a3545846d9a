// Loading a plug-in as the host does: the DLL, its record, the host's
// fields, the settings window, then on_init and the first messages; and the
// record's callbacks, each called inside the fault guard.
#include "host_parts.h"

#include "fault_guard.h"

#include <stdio.h>

#include <algorithm>

namespace testhost {

namespace {

// Builds the text for a violation: callback "on_init" with title "Blur" gives "on_init of Blur". A
// window message adds its name and parameters in brackets before the title.
std::string describe(const PluginCall& call)
{
    std::string s = call.callback ? call.callback : "a call";
    if (call.has_message) {
        char name[32], buf[96];
        snprintf(buf, sizeof buf, "(%s, wparam 0x%lx, lparam 0x%lx)",
                 message_name(call.message, name, sizeof name), (unsigned long)call.wparam,
                 (unsigned long)call.lparam);
        s += buf;
    }
    if (call.plugin) s += std::string(" of ") + to_utf8(call.plugin);
    return s;
}

void report_fault(const PluginFault& fault)
{
    char buf[64];
    snprintf(buf, sizeof buf, "fault 0x%08lx at %p in ", (unsigned long)fault.code, fault.address);
    // Without a call record the fault happened outside any guarded call.
    std::string where = fault.call ? describe(*fault.call) : "plug-in code dispatched by the system";
    log_violation(VIOLATION_FAULT, buf + where);
}

// A module counts from when load_plugin lists it until unload_plugin takes it off, so not yet
// while get_filter_table runs.
bool is_plugin_module(HMODULE module)
{
    for (Plugin* p : host().plugins)
        if (p->module == module) return true;
    return false;
}

}  // namespace

void install_fault_guard() { start_fault_guard(FaultGuardHost{report_fault, is_plugin_module}); }

std::string plugin_dir()
{
    char buf[MAX_PATH];
    DWORD n = GetEnvironmentVariableA("FILTER_PLUGIN_DIR", buf, sizeof buf);
    // On success n is the length without the final null; when buf is too small it is the size
    // needed, which is at least sizeof buf. Unset, empty and too long values all lead to the
    // default folder.
    if (n > 0 && n < sizeof buf) {
        std::string s(buf, n);
        if (s.back() != '\\' && s.back() != '/') s += '\\';
        return s;
    }
    // Default: build/bin/prog.exe beside dist/ of the source tree.
    return exe_folder() + "..\\..\\dist\\";
}

std::vector<std::string> built_plugins()
{
    char buf[512] = "";
    DWORD n = GetEnvironmentVariableA("BUILT_PLUGINS", buf, sizeof buf);
    std::vector<std::string> out;
    // A value too long for buf gives an empty list rather than a cut one.
    std::string list(buf, n < sizeof buf ? n : 0);
    size_t at = 0;
    while (at < list.size()) {
        size_t comma = list.find(',', at);
        if (comma == std::string::npos) comma = list.size();
        // Empty names are skipped: "a,,b" gives a and b.
        if (comma > at) out.push_back(list.substr(at, comma - at));
        at = comma + 1;
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::string plugin_path(const char* name) { return plugin_dir() + name + ".dll"; }

std::vector<std::string> plugin_files(const std::string& dir)
{
    std::string folder = dir;
    if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') folder += '\\';
    std::vector<std::string> out;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "*.dll").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return out;
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) out.push_back(folder + found.cFileName);
    } while (FindNextFileA(search, &found));
    FindClose(search);
    // The search returns files in the file system's order; sorting makes the result the same
    // everywhere.
    std::sort(out.begin(), out.end());
    return out;
}

Plugin* load_plugin(const std::string& path, const LoadOptions& options)
{
    HMODULE module = LoadLibraryA(path.c_str());
    if (!module) return nullptr;
    FilterTable* table = nullptr;
    PluginCall call = {"GetFilterTable", nullptr, false, 0, 0, 0};
    // table is assigned only when the call returns, so a fault in it leaves null and the module is
    // let go below.
    guarded(call, [&] { table = get_filter_table(module); });
    if (!table) {
        FreeLibrary(module);
        return nullptr;
    }
    Plugin* p = new Plugin();
    p->module = module;
    p->table = table;
    p->path = path;
    for (int n = 0; n < table->slider_count; ++n) p->slider_values.push_back(table->slider_defaults[n]);
    for (int n = 0; n < table->checkbox_count; ++n)
        p->checkbox_values.push_back(table->checkbox_defaults[n] == 1 ? 1 : 0);
    // Guard words follow the real values, so that a plug-in writing past its last slider or
    // checkbox changes them. This must come before data() is taken below, since resizing can move
    // the storage.
    p->slider_values.resize(p->slider_values.size() + VALUE_GUARD_WORDS, VALUE_GUARD);
    p->checkbox_values.resize(p->checkbox_values.size() + VALUE_GUARD_WORDS, VALUE_GUARD);
    // The host's fields come first; the window then gets its messages from
    // its creation on.
    table->host_functions = host_functions();
    table->module_instance = module;
    // The vector is never empty because of the guard words, so the count decides whether the
    // plug-in gets null.
    table->slider_values = table->slider_count ? p->slider_values.data() : nullptr;
    table->checkbox_values = table->checkbox_count ? p->checkbox_values.data() : nullptr;
    // Listed before the window is built, so that is_plugin_module already knows the module while
    // the window's first messages run.
    host().plugins.push_back(p);
    if (!parts::build_settings_window(p, options)) {
        host().plugins.pop_back();
        // The window goes before the module, since its messages can still run plug-in code.
        if (p->window) DestroyWindow(p->window);
        FreeLibrary(module);
        delete p;
        return nullptr;
    }
    add_filter(table);
    if (options.start) start_plugin(p);
    return p;
}

Plugin* load_named(const char* name, const LoadOptions& options)
{
    return load_plugin(plugin_path(name), options);
}

void start_plugin(Plugin* p)
{
    if (p->started) return;
    // Set before on_init runs, so a nested start_plugin does nothing and unload_plugin will call
    // on_exit. The two messages follow even when on_init returns FALSE; init_result keeps its
    // answer.
    p->started = true;
    call_on_init(p);
    SendMessageA(p->window, MSG_WINDOW_READY, 0, 0);
    SendMessageA(p->window, MSG_SETTING_CHANGED, 0, 0);
}

BOOL call_on_init(Plugin* p)
{
    // A plug-in without on_init counts as initialised.
    if (!p->table->on_init) return p->init_result = TRUE;
    // Stays FALSE when the call does not return normally, so a fault reads as a refusal; the other
    // callbacks below do the same.
    BOOL r = FALSE;
    parts::run_guarded(p, PluginCall{"on_init", p->table->title, false, 0, 0, 0},
            [&] { r = p->table->on_init(p->table); });
    return p->init_result = r;
}

BOOL call_on_exit(Plugin* p)
{
    // Having no on_exit counts as success.
    if (!p->table->on_exit) return TRUE;
    BOOL r = FALSE;
    parts::run_guarded(p, PluginCall{"on_exit", p->table->title, false, 0, 0, 0},
            [&] { r = p->table->on_exit(p->table); });
    return r;
}

// The table must have on_process: unlike on_init and on_exit, it is not tested for null here. The
// same goes for the save and project callbacks below.
BOOL call_on_process(Plugin* p, FrameBuffers* frame)
{
    BOOL r = FALSE;
    parts::run_guarded(p, PluginCall{"on_process", p->table->title, false, 0, 0, 0},
            [&] { r = p->table->on_process(p->table, frame); });
    return r;
}

BOOL call_on_save_end(Plugin* p)
{
    BOOL r = FALSE;
    parts::run_guarded(p, PluginCall{"on_save_end", p->table->title, false, 0, 0, 0},
            [&] { r = p->table->on_save_end(p->table, edit_handle()); });
    return r;
}

BOOL call_on_project_load(Plugin* p, void* data, int32_t size)
{
    BOOL r = FALSE;
    parts::run_guarded(p, PluginCall{"on_project_load", p->table->title, false, 0, 0, 0},
            [&] { r = p->table->on_project_load(p->table, edit_handle(), data, size); });
    return r;
}

// size is passed on by pointer, so what the plug-in writes there reaches the caller.
BOOL call_on_project_save(Plugin* p, void* data, int32_t* size)
{
    BOOL r = FALSE;
    parts::run_guarded(p, PluginCall{"on_project_save", p->table->title, false, 0, 0, 0},
            [&] { r = p->table->on_project_save(p->table, edit_handle(), data, size); });
    return r;
}

void unload_plugin(Plugin* p)
{
    if (!p) return;
    // on_exit runs first, while the window, the filter entry and the shortcuts are all still
    // there.
    if (p->started) call_on_exit(p);
    p->started = false;
    Host& h = host();
    remove_filter(p->table);
    // Shortcuts point to the plug-in's table, so they must go before the module does.
    h.shortcuts.erase(std::remove_if(h.shortcuts.begin(), h.shortcuts.end(),
                                     [&](const Shortcut& s) { return s.table == p->table; }),
                      h.shortcuts.end());
    // The window's last messages still reach the plug-in, as in the host.
    if (p->window) DestroyWindow(p->window);
    // Taken off only after DestroyWindow, so is_plugin_module still knows the module during the
    // window's last messages.
    h.plugins.erase(std::remove(h.plugins.begin(), h.plugins.end(), p), h.plugins.end());
    // Called with the module still loaded and p still valid, but with the window gone and p no
    // longer listed.
    if (h.before_unload) h.before_unload(p);
    FreeLibrary(p->module);
    // Deleted after FreeLibrary because the table's value pointers lead into p's vectors, and the
    // module's own unload code can still run until then.
    delete p;
}

std::vector<HWND> host_made_controls(const Plugin* p)
{
    // Grouped by kind rather than by row: all slider labels, then all sliders, value boxes and
    // checkboxes, with extra_control last.
    std::vector<HWND> out = p->slider_labels;
    out.insert(out.end(), p->slider_controls.begin(), p->slider_controls.end());
    out.insert(out.end(), p->slider_value_boxes.begin(), p->slider_value_boxes.end());
    out.insert(out.end(), p->checkbox_controls.begin(), p->checkbox_controls.end());
    out.push_back(p->extra_control);
    return out;
}

}  // namespace testhost
