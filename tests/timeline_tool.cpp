#include "timeline_tool.h"

#include "timeline_standin.h"

namespace testhost {

Plugin* load_unstarted(const char* name, SIZE* measured)
{
    LoadOptions o;
    // Held back so that the size is measured before the tool's own start code can change it.
    o.start = false;
    o.caption = true;   // as the host makes it: the tools measure it and toggle on its double-click
    Plugin* p = load_named(name, o);
    if (p && measured) *measured = window_size(p->window);
    return p;
}

Plugin* load_timeline_tool(const char* name, SIZE* measured)
{
    // Comes first, so the tool finds the timeline when it starts.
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
    // A checkbox whose default is -1 is left as it stands.
    for (int n = 0; n < t->checkbox_count; ++n)
        if (t->checkbox_defaults[n] != -1 && p->checkbox_values[n] != t->checkbox_defaults[n])
            set_checkbox(p, n, t->checkbox_defaults[n] != 0);
}

void double_click_caption(Plugin* p) { send_message(p, WM_NCLBUTTONDBLCLK, HTCAPTION, 0); }

}  // namespace testhost
