// Steps the timeline tools' tests share: starting a tool beside the
// timeline stand-in, putting its controls back between cases, and the
// caption double-click.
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

}  // namespace testhost
