// What the workbench and the docs tool build on: how a registered shortcut
// reads, the project as a user would read it, the host's part in filters and
// project data, the sound device as the plug-ins use it, windows laid out
// side by side for a look or a picture, and the timeline stand-in.
#pragma once

#include "testhost.h"
#include "wave_watch.h"

#include <map>
#include <string>
#include <vector>

namespace testhost {

// The host's reading of a registration: modifier bit 1 Shift, 2 Ctrl, 4 Alt.
std::string shortcut_keys(int key, int modifiers);

// A filter of the host's list by its title, or null.
FilterTable* find_filter(const char* title);

// "3-5, 9": the marked frames as ranges; at most `limit` ranges, then "...".
std::string marked_frames_text(int limit);
// Several lines: project, current frame, selection, marks, undo points.
std::string project_summary();

// The host's part in a frame, as the workbench plays it: passes the current
// frame through every processing filter, each on a picture and sound of its
// own, and says per filter whether the picture came out black and the sound
// silent.
std::string run_filters_on_current_frame(const std::vector<Plugin*>& plugins);

// Saving a project asks each plug-in for its size, then for its bytes; true
// when one kept some (a project holds one block here, the memo's).
bool save_project_data(const std::vector<Plugin*>& plugins, std::vector<char>& data);
// Opening it hands the bytes back; null data stands for a project without any.
void load_project_data(const std::vector<Plugin*>& plugins, const std::vector<char>* data);

// Counts this plug-in's waveOut calls in wave_tally(); false when it uses no
// wave device.
bool watch_sound(Plugin* plugin);
// The device as the counts show it: open or closed, buffers written, resets.
std::string sound_summary();

// Moves the windows into rows from (left, top), each row at most `width`
// wide, `gap` pixels apart; sizes stay as they are.
void place_in_rows(const std::vector<HWND>& windows, int left, int top, int width, int gap);

// The timeline stand-in, for the tools that show every plug-in at work.
// Start it before the plug-ins load: the timeline tools look for it in
// on_init. The summary tells what its window shows: the scene, the zoom, the
// top layer and the hidden layers.
void start_timeline_standin();
std::string timeline_summary();

}  // namespace testhost
