/*
 * Turns the live project into plain values that can be compared and printed. project_view copies
 * the frames' numbers and flags, the selection, the current frame and the undo count out of
 * host().project, so a view keeps its values when the project is edited later. Two views, taken
 * before and after an edit, can then be tested with == and written with <<. The smaller helpers
 * read or set that same project directly, and shortcut_mismatch compares a plug-in's registered
 * shortcuts with a table of expected rows.
 */
#include "project_view.h"

namespace testhost {

ProjectView project_view()
{
    const Project& p = host().project;
    ProjectView v;
    // The three lists grow together, so entry n of each one belongs to frame n.
    for (const Frame& f : p.frames) {
        v.identities.push_back(f.identity);
        v.pictures.push_back(f.picture);
        v.frame_flags.push_back(f.state.frame_flags);
    }
    v.selection_start = p.selection_start;
    v.selection_end = p.selection_end;
    v.current = p.current;
    v.undo_points = p.undo_points;
    return v;
}

bool operator==(const ProjectView& a, const ProjectView& b)
{
    return a.identities == b.identities && a.pictures == b.pictures &&
           a.frame_flags == b.frame_flags && a.selection_start == b.selection_start &&
           a.selection_end == b.selection_end && a.current == b.current &&
           a.undo_points == b.undo_points;
}

namespace {

template <typename T>
void print_list(std::ostream& out, const std::vector<T>& list)
{
    // Runs of consecutive numbers are shown as a-b to keep long projects short.
    out << '[';
    // Each pass prints one run and moves i past it: 0 1 2 7 stops j at 2, prints 0-2, then goes on
    // at index 3 and gives [0-2 7]. Equal neighbours are not a run, so 4 4 prints as two numbers.
    for (size_t i = 0; i < list.size();) {
        size_t j = i;
        while (j + 1 < list.size() && list[j + 1] == list[j] + 1) ++j;
        if (i) out << ' ';
        out << list[i];
        if (j > i) out << '-' << list[j];
        i = j + 1;
    }
    out << ']';
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const ProjectView& v)
{
    out << "frames ";
    print_list(out, v.identities);
    out << " pictures ";
    print_list(out, v.pictures);
    out << " selection " << v.selection_start << '-' << v.selection_end << " current "
        << v.current << " undo " << v.undo_points;
    return out;
}

std::vector<int> runs(std::initializer_list<std::pair<int, int>> spans)
{
    std::vector<int> out;
    // A span whose first number is above its second adds nothing, and overlapping spans repeat
    // their numbers.
    for (const auto& s : spans)
        for (int f = s.first; f <= s.second; ++f) out.push_back(f);
    return out;
}

std::vector<int> pictures()
{
    std::vector<int> out;
    for (const Frame& f : host().project.frames) out.push_back(f.picture);
    return out;
}

std::vector<int> marked_frames()
{
    std::vector<int> out;
    const std::vector<Frame>& frames = host().project.frames;
    for (size_t f = 0; f < frames.size(); ++f)
        if (frames[f].state.frame_flags & FRAME_FLAG_MARK) out.push_back((int)f);
    return out;
}

void select_frames(int start, int end)
{
    // Written straight into the project, without write_selection: no call is logged and the range
    // is not checked.
    host().project.selection_start = start;
    host().project.selection_end = end;
}

std::string shortcut_mismatch(const Plugin* plugin, const std::vector<ShortcutRow>& rows)
{
    std::ostringstream out;
    std::vector<Shortcut> got = shortcuts_of(plugin->table);
    if (got.size() != rows.size())
        out << got.size() << " shortcuts registered, not " << rows.size() << "; ";
    // After a difference in count, the rows both lists have are still compared.
    for (size_t i = 0; i < got.size() && i < rows.size(); ++i) {
        const Shortcut& s = got[i];
        const ShortcutRow& r = rows[i];
        // Past the last checkbox the expected name is empty.
        const char* name =
            (int)i < plugin->table->checkbox_count ? plugin->table->checkbox_names[i] : "";
        if (s.id != r.id || s.key != r.key || s.modifiers != r.modifiers)
            out << "#" << i << ": id " << s.id << " key 0x" << std::hex << s.key << std::dec
                << " modifiers " << s.modifiers << ", not id " << r.id << " key 0x" << std::hex
                << r.key << std::dec << " modifiers " << r.modifiers << "; ";
        if (s.window != plugin->window) out << "#" << i << ": another window; ";
        if (s.name != name) out << "#" << i << ": name " << to_utf8(s.name.c_str()) << "; ";
    }
    return out.str();
}

}  // namespace testhost
