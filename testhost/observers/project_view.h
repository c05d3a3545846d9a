// What a user sees of the project after an edit, in one comparable value,
// and a short way to write down an expected run of frame numbers.
#pragma once

#include "testhost.h"

#include <initializer_list>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace testhost {

struct ProjectView {
    std::vector<int> identities;
    std::vector<int> pictures;
    std::vector<uint32_t> frame_flags;
    int selection_start;
    int selection_end;
    int current;
    int undo_points;
};

ProjectView project_view();
bool operator==(const ProjectView& a, const ProjectView& b);
std::ostream& operator<<(std::ostream& out, const ProjectView& view);

// {{0, 2}, {10, 14}} -> 0 1 2 10 11 12 13 14: the inclusive runs in order.
std::vector<int> runs(std::initializer_list<std::pair<int, int>> spans);

std::vector<int> pictures();              // picture of every frame, in order
std::vector<int> marked_frames();         // frames carrying the mark, ascending
void select_frames(int start, int end);   // sets the selection as the user would


// A push button's shortcut: the button's id, its default key and modifiers.
struct ShortcutRow {
    int id, key, modifiers;
};
// Empty when the plug-in registered exactly these, in this order, each for
// its settings window under the name of checkbox i; else what differs.
std::string shortcut_mismatch(const Plugin* plugin, const std::vector<ShortcutRow>& rows);

}  // namespace testhost
