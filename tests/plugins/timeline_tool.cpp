/*
 * Loads a plug-in, remembers how its window looked before the plug-in's start-up code ran, and can
 * later swap in a fresh copy of the library behind that same window. The snapshot is taken in
 * load_unstarted and kept in host_layouts, keyed by the Plugin pointer. reload_in_place needs that
 * entry: it unhooks the old table, reloads the library, then rebuilds the record, the window and
 * the controls before it registers the new table. The remaining functions drive the running tool
 * through the host's own helpers.
 */
#include "timeline_tool.h"

#include "record_fields.h"
#include "timeline_standin.h"

#include <commctrl.h>
#include <stdio.h>

#include <map>
#include <string>
#include <vector>

namespace testhost {

namespace {

struct ChildLayout {
    HWND window;
    LONG_PTR id;
    LONG style;
    std::string text;
    RECT place;   // in the parent's client coordinates
    bool visible;
};
struct HostLayout {
    RECT place;
    std::vector<ChildLayout> children;
};
std::map<const Plugin*, HostLayout> host_layouts;

HostLayout take_layout(HWND window)
{
    HostLayout out = {};
    GetWindowRect(window, &out.place);
    for (HWND c = GetWindow(window, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        ChildLayout l = {c, GetWindowLongPtrA(c, GWLP_ID), GetWindowLongA(c, GWL_STYLE),
                         window_text(c), {}, IsWindowVisible(c) != FALSE};
        GetWindowRect(c, &l.place);
        // MapWindowPoints treats the RECT as two points. With the client origin at screen (100,
        // 200), a child at (110, 230)-(150, 246) becomes (10, 30)-(50, 46), which is what
        // SetWindowPos expects for a child.
        MapWindowPoints(nullptr, window, (POINT*)&l.place, 2);
        out.children.push_back(l);
    }
    return out;
}

void put_back(HWND window, const HostLayout& layout)
{
    const RECT& r = layout.place;
    SetWindowPos(window, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    for (const ChildLayout& l : layout.children) {
        SetWindowLongPtrA(l.window, GWLP_ID, l.id);
        SetWindowLongA(l.window, GWL_STYLE, l.style);
        SetWindowTextA(l.window, l.text.c_str());
        // SWP_FRAMECHANGED makes the style written above take effect on the frame.
        SetWindowPos(l.window, nullptr, l.place.left, l.place.top, l.place.right - l.place.left,
                     l.place.bottom - l.place.top, SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
        ShowWindow(l.window, l.visible ? SW_SHOWNA : SW_HIDE);
    }
}

}  // namespace

Plugin* load_unstarted(const char* name, SIZE* measured)
{
    LoadOptions o;
    o.start = false;
    o.caption = true;   // as the host makes it: the tools measure it and toggle on its double-click
    Plugin* p = load_named(name, o);
    if (p && measured) *measured = window_size(p->window);
    // Taken before start_plugin, so nothing on_init changes gets into the snapshot.
    if (p) host_layouts[p] = take_layout(p->window);
    return p;
}

Plugin* load_timeline_tool(const char* name, SIZE* measured)
{
    install_timeline();
    Plugin* p = load_unstarted(name, measured);
    if (p) start_plugin(p);
    return p;
}

void restore_defaults(Plugin* p)
{
    const FilterTable* t = p->table;
    for (int n = 0; n < t->slider_count; ++n)
        if (p->slider_values[n] != t->slider_defaults[n]) set_slider(p, n, t->slider_defaults[n]);
    // An entry whose default is -1 has no checked state to restore, so it is skipped.
    for (int n = 0; n < t->checkbox_count; ++n)
        if (t->checkbox_defaults[n] != -1 && p->checkbox_values[n] != t->checkbox_defaults[n])
            set_checkbox(p, n, t->checkbox_defaults[n] != 0);
}

void double_click_caption(Plugin* p) { send_message(p, WM_NCLBUTTONDBLCLK, HTCAPTION, 0); }

bool reload_in_place(Plugin* p, bool start)
{
    auto layout = host_layouts.find(p);
    if (layout == host_layouts.end()) return false;
    // on_exit has to run while the library is still loaded and its table registered.
    if (p->started) call_on_exit(p);
    p->started = false;
    Host& h = host();
    remove_filter(p->table);
    // Runs backwards because erasing shifts later entries down: removing index 1 of 3 moves index
    // 2, already checked, into its place.
    for (size_t i = h.shortcuts.size(); i-- > 0;)
        if (h.shortcuts[i].table == p->table) h.shortcuts.erase(h.shortcuts.begin() + i);
    // Meanwhile the window hands nothing on: there is no library to take it.
    HMODULE old = p->module;
    p->module = nullptr;
    FreeLibrary(old);
    if (GetModuleHandleA(p->path.c_str())) return false;   // still held: its state would carry over
    p->module = LoadLibraryA(p->path.c_str());
    if (!p->module) return false;
    p->table = get_filter_table(p->module);
    if (!p->table) return false;

    FilterTable* t = p->table;
    // The vectors keep their length from the first load, so the new table must declare the same
    // counts.
    for (int n = 0; n < t->slider_count; ++n) p->slider_values[n] = t->slider_defaults[n];
    for (int n = 0; n < t->checkbox_count; ++n) p->checkbox_values[n] = t->checkbox_defaults[n] == 1 ? 1 : 0;
    t->host_functions = host_functions();
    t->module_instance = p->module;
    t->window = p->window;
    // The table points straight into these vectors; resizing one would leave the pointer dangling.
    t->slider_values = p->slider_values.empty() ? nullptr : p->slider_values.data();
    t->checkbox_values = p->checkbox_values.empty() ? nullptr : p->checkbox_values.data();
    put_back(p->window, layout->second);
    for (size_t n = 0; n < p->slider_controls.size(); ++n) {
        SendMessageA(p->slider_controls[n], TBM_SETPOS, TRUE, p->slider_values[n]);
        char text[16];
        snprintf(text, sizeof text, "%d", (int)p->slider_values[n]);
        SetWindowTextA(p->slider_value_boxes[n], text);
    }
    for (size_t n = 0; n < p->checkbox_controls.size(); ++n)
        if (t->checkbox_defaults[n] != -1)
            SendMessageA(p->checkbox_controls[n], BM_SETCHECK, p->checkbox_values[n] ? BST_CHECKED : BST_UNCHECKED, 0);
    p->init_result = TRUE;
    p->redraw_requests = 0;
    p->redraw_calls = 0;
    p->last_result = 0;
    p->messages.clear();
    add_filter(t);
    if (start) start_plugin(p);
    return true;
}

WithoutOwner::WithoutOwner(Plugin* plugin)
    : window_(plugin->window), owner_(GetWindow(plugin->window, GW_OWNER))
{
    // On a top-level window this index sets the owner, not a parent.
    SetWindowLongPtrA(window_, GWLP_HWNDPARENT, 0);
}

WithoutOwner::~WithoutOwner() { SetWindowLongPtrA(window_, GWLP_HWNDPARENT, (LONG_PTR)owner_); }

}  // namespace testhost
