// The host's project data calls and the shell's drop data, for plug-ins that
// keep a block in the project file or take dropped files.
#pragma once

#include "testhost.h"

#include <string>
#include <vector>

namespace testhost {

// What one project save got from a plug-in.
struct SavedProjectData {
    BOOL size_result = FALSE;   // answer of the size query (data null)
    int32_t size = -1;          // the count it reported
    bool filled = false;        // the fill call was made
    BOOL fill_result = FALSE;
    bool wrote_past_size = false;  // the fill touched bytes beyond the count
    bool stored = false;        // the host keeps a block
    std::vector<char> block;    // the block as the project file holds it
};

// A save as the host makes it: the size query, then directly the fill with a
// buffer of exactly that many bytes (non-null even for 0). The block is kept
// when both calls succeed.
SavedProjectData save_project_data(Plugin* plugin);

// A load as the host makes it, with the block as it stands in the file. The
// block is placed so that its last byte is the last readable one: reading
// past it faults. Data and size reach the plug-in as given: null data, or a
// size of 0 or below, is a project that holds nothing for it (the pointer
// then leads to nothing readable).
BOOL load_project_data(Plugin* plugin, const void* data, int32_t size);
BOOL load_project_data(Plugin* plugin, const std::vector<char>& block);

// The text of a block: its bytes up to the first NUL.
std::string block_text(const std::vector<char>& block);

// A drop of these files as the shell hands it over: a movable global block
// with DROPFILES and the ANSI paths, each NUL-terminated, then one more NUL.
HGLOBAL make_hdrop(const std::vector<std::string>& paths, POINT point = POINT{0, 0});

}  // namespace testhost
