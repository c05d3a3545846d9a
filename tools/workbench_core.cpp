/*
 * Puts the state of the test host into words and plays the host's part towards the plug-ins:
 * running filters, saving and loading project data, placing windows. The summaries read the host,
 * the wave tally and the timeline afresh on each call and keep nothing between calls, so the
 * workbench can rebuild its text on a timer. Two calls come early: watch_sound before a plug-in
 * starts, so that its first wave calls are counted, and start_timeline_standin before a timeline
 * is looked for.
 */
#include "workbench_core.h"

#include "timeline_standin.h"

#include "import_hook.h"
#include "wave_watch.h"
#include "project_data.h"

#include <mmsystem.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>

namespace testhost {

// --- Shortcuts ------------------------------------------------------------------

namespace {

std::string key_name(int key)
{
    char buf[16];
    // Virtual key codes of digits and letters equal their ASCII characters, so the code itself is
    // the name.
    if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z')) {
        buf[0] = (char)key;
        buf[1] = 0;
        return buf;
    }
    if (key >= VK_F1 && key <= VK_F24) {
        wsprintfA(buf, "F%d", key - VK_F1 + 1);
        return buf;
    }
    // The punctuation keys by what they carry on a Japanese keyboard.
    switch (key) {
    case VK_SPACE: return "Space";
    case VK_RETURN: return "Enter";
    case VK_TAB: return "Tab";
    case VK_ESCAPE: return "Esc";
    case VK_BACK: return "Backspace";
    case VK_INSERT: return "Insert";
    case VK_DELETE: return "Delete";
    case VK_HOME: return "Home";
    case VK_END: return "End";
    case VK_PRIOR: return "PageUp";
    case VK_NEXT: return "PageDown";
    case VK_LEFT: return "Left";
    case VK_RIGHT: return "Right";
    case VK_UP: return "Up";
    case VK_DOWN: return "Down";
    case VK_OEM_1: return ":";
    case VK_OEM_PLUS: return ";";
    case VK_OEM_COMMA: return ",";
    case VK_OEM_MINUS: return "-";
    case VK_OEM_PERIOD: return ".";
    case VK_OEM_2: return "/";
    case VK_OEM_3: return "@";
    case VK_OEM_4: return "[";
    case VK_OEM_5: return "\\";
    case VK_OEM_6: return "]";
    case VK_OEM_7: return "^";
    }
    // A code without a name stays readable, 0xE2 as "key 0xE2". Even eight hex digits fit buf: 14
    // characters and the terminator.
    wsprintfA(buf, "key 0x%02X", key);
    return buf;
}

}  // namespace

std::string shortcut_keys(int key, int modifiers)
{
    // The prefixes have a fixed order whatever the bits: 'S' with the first two modifiers gives
    // "Shift+Ctrl+S".
    std::string out;
    if (modifiers & SHORTCUT_MOD_1) out += "Shift+";
    if (modifiers & SHORTCUT_MOD_2) out += "Ctrl+";
    if (modifiers & SHORTCUT_MOD_4) out += "Alt+";
    return out + key_name(key);
}

FilterTable* find_filter(const char* title)
{
    // Entries without a title are passed over, and of two filters with the same title the first
    // registered in the list wins.
    for (FilterTable* t : host().filters)
        // Byte for byte, as the tools compare: lstrcmpA goes by the locale.
        if (t && t->title && title && strcmp(t->title, title) == 0) return t;
    return nullptr;
}

// --- The project as text --------------------------------------------------------

std::string marked_frames_text(int limit)
{
    const std::vector<Frame>& frames = host().project.frames;
    std::string out;
    int ranges = 0;
    for (int i = 0; i < (int)frames.size(); ++i) {
        if (!(frames[i].state.frame_flags & FRAME_FLAG_MARK)) continue;
        // Grows a run of marked frames to its end: marks on 1, 2, 3 and 7 give "1-3, 7". The limit
        // counts such ranges, not frames.
        int last = i;
        while (last + 1 < (int)frames.size() && (frames[last + 1].state.frame_flags & FRAME_FLAG_MARK))
            ++last;
        // Tested only once a further range is found, so exactly limit ranges print without the
        // dots.
        if (ranges == limit) return out + ", ...";
        char buf[32];
        if (last == i) wsprintfA(buf, "%d", i);
        else wsprintfA(buf, "%d-%d", i, last);
        if (ranges++) out += ", ";
        out += buf;
        // The loop's own increment then goes on behind the run; without this, 2-3 and 3 would be
        // listed after 1-3.
        i = last;
    }
    return ranges ? out : "none";
}

std::string project_summary()
{
    const Project& p = host().project;
    if (!p.open) return "Project: none open\r\n";
    char buf[256];
    std::string out;
    wsprintfA(buf, "Project: %d frames (at most %d)\r\n", (int)p.frames.size(), p.frame_limit);
    out += buf;
    wsprintfA(buf, "Current frame: %d\r\n", p.current);
    out += buf;
    wsprintfA(buf, "Selection: %d to %d\r\n", p.selection_start, p.selection_end);
    out += buf;
    out += "Marked frames: " + marked_frames_text(12) + "\r\n";
    wsprintfA(buf, "Undo points: %d\r\n", p.undo_points);
    out += buf;
    return out;
}

// --- The wave device ------------------------------------------------------------

bool watch_sound(Plugin* p) { return p && p->module && watch_wave(p->module); }

std::string sound_summary()
{
    const WaveTally& w = wave_tally();
    char buf[200];
    UINT devices = waveOutGetNumDevs();
    // Tested first, so a device that is open now is shown as open even if an earlier open failed.
    const char* state = w.opened > w.closed ? "open (playing)"
                        : w.calls[WAVE_OPEN] > w.opened ? "closed (the last open failed)"
                                                     : "closed";
    wsprintfA(buf, "Sound device: %u present, %s; %d opened, %d buffers written, %d resets\r\n",
              devices, state, w.opened, w.written, w.calls[WAVE_RESET]);
    return buf;
}

// --- The host's part --------------------------------------------------------------

namespace {

bool all_zero(const void* data, size_t bytes)
{
    const char* b = (const char*)data;
    // An empty buffer counts as all zero, so a filter given no samples is reported as silent.
    for (size_t i = 0; i < bytes; ++i)
        if (b[i]) return false;
    return true;
}

}  // namespace

std::string run_filters_on_current_frame(const std::vector<Plugin*>& plugins)
{
    // A picture narrower than its rows, so a filter that writes past the
    // width would show in the pixels the host keeps.
    const int width = 16, height = 8, pitch = 20;
    std::string report = "Filters on the current frame:";
    bool any = false;
    // Each filter gets a fresh picture and fresh sound, so its line tells what it did alone, not
    // what the filters before it left.
    for (Plugin* p : plugins) {
        if (!p->table->on_process) continue;
        any = true;
        // No channel starts at zero, so a black picture can only be the filter's work. The 1000 in
        // c0 also serves as the margin's check value below.
        std::vector<Pixel> picture((size_t)pitch * height, Pixel{1000, 2000, 3000});
        std::vector<int16_t> sound = frame_audio(host().project.current);
        FrameBuffers buffers = {};
        buffers.image = picture.data();
        buffers.width = width;
        buffers.height = height;
        buffers.row_pitch = pitch;
        buffers.audio = sound.data();
        buffers.sample_count = samples_per_frame();
        buffers.channel_count = std::max(1, host().project.channel_count);
        buffers.edit = edit_handle();
        call_on_process(p, &buffers);
        bool black = true, margin_kept = true;
        for (int y = 0; y < height; ++y) {
            // The pitch counts pixels, not bytes: row 1 starts at pixel 20, its picture is 20 to
            // 35 and its margin 36 to 39.
            const Pixel* row = &picture[(size_t)y * pitch];
            black = black && all_zero(row, width * sizeof(Pixel));
            for (int x = width; x < pitch; ++x) margin_kept = margin_kept && row[x].c0 == 1000;
        }
        bool silent = all_zero(sound.data(), sound.size() * sizeof(int16_t));
        report += std::string("\r\n  ") + p->table->title + ": picture " + (black ? "black" : "kept") +
                  ", sound " + (silent ? "silent" : "kept");
        if (!margin_kept) report += ", wrote past the picture";
    }
    return any ? report : "No processing filter loaded.";
}

bool save_project_data(const std::vector<Plugin*>& plugins, std::vector<char>& data)
{
    data.clear();
    bool kept = false;
    // data holds a single block, not one per plug-in: a later plug-in that stores a non-empty
    // block replaces an earlier one's. If none does, data stays empty and the result is false.
    for (Plugin* p : plugins) {
        SavedProjectData saved = save_project_data(p);
        if (saved.stored && !saved.block.empty()) {
            data = saved.block;
            kept = true;
        }
    }
    return kept;
}

void load_project_data(const std::vector<Plugin*>& plugins, const std::vector<char>* data)
{
    // Each plug-in with on_project_load is given the same block. Null data still makes the call,
    // with an empty block, as for a project that holds nothing.
    for (Plugin* p : plugins)
        if (p->table->on_project_load) load_project_data(p, data ? *data : std::vector<char>());
}

// --- Layout -----------------------------------------------------------------------

void place_in_rows(const std::vector<HWND>& windows, int left, int top, int width, int gap)
{
    int x = left, y = top, row_height = 0;
    for (HWND w : windows) {
        if (!w) continue;
        SIZE s = window_size(w);
        // With width 1000 and gap 8, windows 640 and 300 wide stand at 0 and 648; one 200 wide
        // would end at 1156, so it opens a new row below the tallest. The test x > left keeps a
        // window wider than the whole row from leaving an empty row above it.
        if (x > left && x + s.cx > left + width) {
            x = left;
            y += row_height + gap;
            row_height = 0;
        }
        SetWindowPos(w, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        x += s.cx + gap;
        row_height = std::max(row_height, (int)s.cy);
    }
}

// --- The timeline stand-in ---------------------------------------------------------

void start_timeline_standin() { install_timeline(); }

std::string timeline_summary()
{
    if (!find_filter(TIMELINE_TITLE)) return "Timeline: none in this test host\r\n";
    const Timeline& t = timeline();
    std::string hidden;
    // Layers are numbered from 1, and hidden is indexed by that number, so layers 2 and 3 read "2,
    // 3".
    for (int layer = 1; layer <= TIMELINE_LAYERS; ++layer)
        if (t.hidden[layer]) hidden += (hidden.empty() ? "" : ", ") + std::to_string(layer);
    return "Timeline: scene " + std::to_string(t.scene) + ", zoom step " + std::to_string(t.zoom) +
           ", top layer " + std::to_string(t.top_layer) + ", hidden layers " +
           (hidden.empty() ? std::string("none") : hidden) + "\r\n";
}

}  // namespace testhost
