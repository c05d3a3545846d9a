// Steps the timeline tools' tests share: starting a tool beside the
// timeline stand-in, putting its controls back between cases, the caption
// double-click, and a fresh load of the tool in the window it already has.
#pragma once

#include "testhost.h"

namespace testhost {

// Installs the stand-in, loads the tool and starts it; measured gets the
// window size as the host made it, before the tool's first resize.
Plugin* load_timeline_tool(const char* name, SIZE* measured);
// Loads without starting (the filter list as it stands), measuring the
// host's size.
Plugin* load_unstarted(const char* name, SIZE* measured);
// Sliders and checkboxes back to their declared defaults, as the user would.
void restore_defaults(Plugin* plugin);
// A double-click on the caption (the compact mode toggle).
void double_click_caption(Plugin* plugin);

// The next load of the tool, as the host does it after on_exit, without the
// ~2 s that Wine spends destroying a captioned window: on_exit if due, the
// library freed and loaded again (its state all zero), the settings window
// put back as the host made it (size, place, child ids, styles, captions,
// values at their defaults) and the record given the host's fields.
// Started when start is true. False when the library did not go away or
// came back without a record. Only for a plug-in loaded by load_unstarted
// or load_timeline_tool (the host's layout is taken there).
bool reload_in_place(Plugin* plugin, bool start = true);

// Takes the settings window's owner away while it lives, and gives it back
// whatever the case asserted meanwhile.
class WithoutOwner {
public:
    explicit WithoutOwner(Plugin* plugin);
    ~WithoutOwner();
    WithoutOwner(const WithoutOwner&) = delete;
    WithoutOwner& operator=(const WithoutOwner&) = delete;

private:
    HWND window_;
    HWND owner_;
};

}  // namespace testhost
