// workbench [--frames N] [--sample | --case NAME] [--layout FILE]: every
// plug-in of the plug-in folder loaded in the test host, each settings
// window as the host lays it out, and a main window that shows the project
// as a strip of frames over a summary, and lets the user act as the host
// would (click or drag in the strip, move the current frame, mark it, run
// the filters, save an output, save and reopen the project, invoke the
// registered shortcuts).
//
// --sample starts after a few actions, pressed as a user would: a scene
// switch, a zoom preset, a layer toggle, an insert of frames 10 to 14 before
// frame 3, all of the selection marked, a marked frame current and the
// filters run once on it.
// --layout FILE writes where each window stands ("name x y width height" per
// line) once all are up, and ends when FILE.done appears: the pictures of
// the guide are cut from a screenshot by these rectangles.
// --case NAME (with --layout) sets up a worked case and adds the line "shot
// x y width height", the part of the screen that shows it; once FILE.next
// appears it presses what the case presses, then writes FILE.pressed.
#include "frame_strip.h"
#include "testhost.h"
#include "timeline_standin.h"
#include "workbench_cases.h"
#include "workbench_core.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

using namespace testhost;

namespace {

const int ID_NEW = 100, ID_CLOSE = 101, ID_PREVIOUS = 102, ID_NEXT = 103, ID_MARK = 104,
          ID_FILTERS = 105, ID_OUTPUT = 106, ID_SAVE = 107, ID_LOAD = 108, ID_SHORTCUTS = 109;
const UINT_PTR REFRESH_TIMER = 1;
const int MAIN_WIDTH = 640, MAIN_HEIGHT = 660;
const int SUMMARY_SHOWN = 66;   // the summary's first lines, in a case's picture

struct Workbench {
    int frames = 100;
    bool sample = false;
    std::string layout_path;
    std::string case_name;
    std::vector<Plugin*> plugins;
    HWND summary = nullptr;
    HWND strip = nullptr;
    HWND shortcut_list = nullptr;
    WNDPROC host_window_proc = nullptr;
    std::string filter_report;      // what the last run of the filters did
    std::vector<char> project_data; // what on_project_save kept, for on_project_load
    bool project_data_kept = false;
    std::string source_file, output_file;
};
Workbench bench;

// --- Host actions -----------------------------------------------------------------

void tell_plugins(UINT message)
{
    for (Plugin* p : bench.plugins) SendMessageA(p->window, message, 0, 0);
}

std::string file_time_text(const std::string& path)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return "(missing)";
    FILETIME written;
    SYSTEMTIME t;
    BOOL ok = GetFileTime(file, nullptr, nullptr, &written) && FileTimeToSystemTime(&written, &t);
    CloseHandle(file);
    if (!ok) return "(unreadable)";
    char buf[64];
    wsprintfA(buf, "%04d-%02d-%02d %02d:%02d:%02d", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
              t.wSecond);
    return buf;
}

// The edited file is dated 2001-01-01 and the output is written now, so a
// plug-in that copies file times shows its work.
void prepare_files()
{
    char temp[MAX_PATH];
    DWORD n = GetTempPathA(sizeof temp, temp);
    if (n == 0 || n >= sizeof temp) return;
    std::string dir = std::string(temp) + "plugin-workbench\\";
    CreateDirectoryA(dir.c_str(), nullptr);
    bench.source_file = dir + "edited.avi";
    bench.output_file = dir + "output.avi";
    if (!write_file(bench.source_file, "edited")) return;
    HANDLE file = CreateFileA(bench.source_file.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    SYSTEMTIME t = {2001, 1, 1, 1, 12, 0, 0, 0};
    FILETIME when;
    if (SystemTimeToFileTime(&t, &when)) SetFileTime(file, &when, &when, &when);
    CloseHandle(file);
}

void write_output()
{
    if (bench.output_file.empty() || !write_file(bench.output_file, "output")) return;
    for (Plugin* p : bench.plugins)
        if (p->table->on_save_end) call_on_save_end(p);
}

void new_workbench_project()
{
    new_project(bench.frames);
    host().project.source_path = bench.source_file;
    host().project.output_path = bench.output_file;
    tell_plugins(MSG_EDIT_CHANGED);
}

void start_project(int frames)
{
    bench.frames = frames;
    new_workbench_project();
    refresh_frame_strip();
}

void save_project() { bench.project_data_kept = save_project_data(bench.plugins, bench.project_data); }

void load_project()
{
    load_project_data(bench.plugins, bench.project_data_kept ? &bench.project_data : nullptr);
}

void step_current(int step)
{
    Project& p = host().project;
    if (!p.open || p.frames.empty()) return;
    int next = p.current + step;
    if (next < 0 || next >= (int)p.frames.size()) return;
    p.current = next;
    tell_plugins(MSG_VIEW_CHANGED);
}

void toggle_mark()
{
    Project& p = host().project;
    if (!p.open || p.frames.empty()) return;
    set_frame_marked(p.current, !frame_marked(p.current));
}

CaseBench case_bench() { return CaseBench{bench.plugins, start_project}; }

void show_sample()
{
    CaseBench b = case_bench();
    for (const char* name : {"scene", "zoom", "layers", "insert"}) {
        const WorkbenchCase* c = find_workbench_case(name);
        c->prepare(b);
        c->act(b);
    }
    for (Plugin* p : bench.plugins)
        if (file_stem(p->path) == "selector") press(p, CHECKBOX_ID_BASE + 10);   // mark all selected
    click_tile(host().project.selection_start);
    bench.filter_report = run_filters_on_current_frame(bench.plugins);
}

// --- The main window --------------------------------------------------------------

std::string summary_text()
{
    std::string text = project_summary();
    char buf[160];
    const std::vector<MSG>& keys = host().forwarded_keys;
    if (keys.empty()) {
        text += "Keys passed to the host: none\r\n";
    } else {
        const MSG& last = keys.back();
        wsprintfA(buf, "Keys passed to the host: %d, last key 0x%02X %s\r\n", (int)keys.size(),
                  (unsigned)last.wParam, last.message == WM_KEYDOWN ? "down" : "up");
        text += buf;
    }
    wsprintfA(buf, "Selection deletes asked of the host: %d\r\n", host().delete_commands);
    text += buf;
    text += sound_summary();
    text += timeline_summary();
    text += "Output file: " + file_time_text(bench.output_file) + ", edited file " +
            file_time_text(bench.source_file) + "\r\n";
    wsprintfA(buf, "Project data kept by the plug-ins: %d bytes\r\n",
              bench.project_data_kept ? (int)bench.project_data.size() : 0);
    text += buf;
    if (!bench.filter_report.empty()) text += bench.filter_report + "\r\n";
    return text;
}

void refresh_summary()
{
    refresh_frame_strip();
    std::string text = summary_text();
    if (window_text(bench.summary) != text) SetWindowTextA(bench.summary, text.c_str());
}

void fill_shortcut_list()
{
    SendMessageA(bench.shortcut_list, LB_RESETCONTENT, 0, 0);
    for (size_t i = 0; i < host().shortcuts.size(); ++i) {
        const Shortcut& s = host().shortcuts[i];
        std::string line = std::string(s.table->title) + "  " + s.name + "  (" +
                           shortcut_keys(s.key, s.modifiers) + ")";
        int row = (int)SendMessageA(bench.shortcut_list, LB_ADDSTRING, 0, (LPARAM)line.c_str());
        if (row >= 0) SendMessageA(bench.shortcut_list, LB_SETITEMDATA, row, (LPARAM)i);
    }
}

void invoke_selected_shortcut()
{
    int row = (int)SendMessageA(bench.shortcut_list, LB_GETCURSEL, 0, 0);
    if (row < 0) return;
    size_t i = (size_t)SendMessageA(bench.shortcut_list, LB_GETITEMDATA, row, 0);
    if (i < host().shortcuts.size()) invoke_shortcut(host().shortcuts[i]);
}

void current_moved()
{
    tell_plugins(MSG_VIEW_CHANGED);
    refresh_summary();
}

void on_command(int id, int code)
{
    switch (id) {
    case ID_NEW: new_workbench_project(); break;
    case ID_CLOSE:
        close_project();
        tell_plugins(MSG_PROJECT_CLOSED);
        tell_plugins(MSG_EDIT_CHANGED);
        break;
    case ID_PREVIOUS: step_current(-1); break;
    case ID_NEXT: step_current(1); break;
    case ID_MARK: toggle_mark(); break;
    case ID_FILTERS: bench.filter_report = run_filters_on_current_frame(bench.plugins); break;
    case ID_OUTPUT: write_output(); break;
    case ID_SAVE: save_project(); break;
    case ID_LOAD: load_project(); break;
    case ID_SHORTCUTS:
        if (code == LBN_DBLCLK) invoke_selected_shortcut();
        return;
    default: return;
    }
    refresh_summary();
}

LRESULT CALLBACK workbench_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_COMMAND:
        if (LOWORD(wparam) >= ID_NEW && LOWORD(wparam) <= ID_SHORTCUTS) {
            on_command(LOWORD(wparam), HIWORD(wparam));
            return 0;
        }
        break;
    case WM_TIMER:
        if (wparam == REFRESH_TIMER) {
            refresh_summary();
            if (!bench.layout_path.empty() &&
                GetFileAttributesA((bench.layout_path + ".done").c_str()) != INVALID_FILE_ATTRIBUTES)
                PostQuitMessage(0);
            return 0;
        }
        break;
    case WM_CLOSE:
        PostQuitMessage(0);
        return 0;
    }
    return CallWindowProcA(bench.host_window_proc, window, message, wparam, lparam);
}

HWND add_control(HWND parent, const char* cls, const char* text, DWORD style, int x, int y, int w,
                 int h, int id)
{
    HWND control = CreateWindowExA(0, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent,
                                   (HMENU)(INT_PTR)id, GetModuleHandleA(nullptr), nullptr);
    if (control) SendMessageA(control, WM_SETFONT, (WPARAM)GetStockObject(DEFAULT_GUI_FONT), FALSE);
    return control;
}

// The host's main window becomes the workbench: it keeps doing what the
// host does (keys, the delete command) and gains a view of the project.
bool build_main_window()
{
    HWND main = host().main_window;
    if (!main) return false;
    SetWindowLongA(main, GWL_STYLE, WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX |
                                        WS_VISIBLE | WS_CLIPCHILDREN);
    SetWindowTextA(main, "Plug-in workbench");
    SetWindowPos(main, nullptr, 0, 0, MAIN_WIDTH, MAIN_HEIGHT, SWP_NOZORDER | SWP_FRAMECHANGED);
    bench.host_window_proc =
        (WNDPROC)SetWindowLongPtrA(main, GWLP_WNDPROC, (LONG_PTR)workbench_proc);
    if (!bench.host_window_proc) return false;
    struct ButtonRow { int id; const char* text; } buttons[] = {
        {ID_NEW, "New project"}, {ID_CLOSE, "Close project"}, {ID_PREVIOUS, "< Frame"},
        {ID_NEXT, "Frame >"},    {ID_MARK, "Mark frame"},     {ID_FILTERS, "Run filters"},
        {ID_OUTPUT, "Write output"}, {ID_SAVE, "Save project"}, {ID_LOAD, "Reopen project"},
    };
    const int columns = 3, button_w = 140, button_h = 24;
    for (int i = 0; i < (int)(sizeof buttons / sizeof buttons[0]); ++i)
        add_control(main, "Button", buttons[i].text, BS_PUSHBUTTON, 6 + (i % columns) * (button_w + 4),
                    6 + (i / columns) * (button_h + 4), button_w, button_h, buttons[i].id);
    int y = 6 + 3 * (button_h + 4) + 4;
    bench.strip = create_frame_strip(main, 6, y, MAIN_WIDTH - 24, current_moved);
    for (Plugin* p : bench.plugins)
        if (file_stem(p->path) == "wimsel") strip_follow_player(p->window);
    RECT strip_rect = {};
    if (!bench.strip || !GetWindowRect(bench.strip, &strip_rect)) return false;
    y += strip_rect.bottom - strip_rect.top + 6;
    bench.summary = add_control(main, "Static", "", SS_LEFT, 6, y, MAIN_WIDTH - 24, 250, -1);
    y += 254;
    add_control(main, "Static", "Shortcuts (double-click to invoke):", SS_LEFT, 6, y, 300, 16, -1);
    bench.shortcut_list = add_control(main, "ListBox", "",
                                      LBS_NOTIFY | WS_VSCROLL | WS_BORDER | LBS_NOINTEGRALHEIGHT, 6,
                                      y + 18, MAIN_WIDTH - 24, MAIN_HEIGHT - y - 60, ID_SHORTCUTS);
    if (!bench.summary || !bench.shortcut_list) return false;
    fill_shortcut_list();
    refresh_summary();
    return SetTimer(main, REFRESH_TIMER, 200, nullptr) != 0;
}

std::vector<std::pair<std::string, HWND>> shown_windows()
{
    std::vector<std::pair<std::string, HWND>> out;
    out.push_back({"workbench", host().main_window});
    FilterTable* timeline = find_filter(TIMELINE_TITLE);
    if (timeline && timeline->window) out.push_back({"timeline", timeline->window});
    for (Plugin* p : bench.plugins) out.push_back({file_stem(p->path), p->window});
    return out;
}

// The timeline as tall as the workbench beside it: its first twenty rows
// show what the timeline tools did, and every window stays on the screen.
void lay_out_windows()
{
    FilterTable* timeline = find_filter(TIMELINE_TITLE);
    if (timeline && timeline->window)
        SetWindowPos(timeline->window, nullptr, 0, 0, window_size(timeline->window).cx, MAIN_HEIGHT,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    std::vector<HWND> windows;
    for (auto& w : shown_windows()) windows.push_back(w.second);
    place_in_rows(windows, 0, 0, GetSystemMetrics(SM_CXSCREEN), 8);
}

// What a case's picture shows: the timeline's header, ruler and first
// rows, or the workbench down to the summary's first lines.
bool shot_rect(const WorkbenchCase& c, RECT& shot)
{
    if (c.on_timeline) {
        FilterTable* t = find_filter(TIMELINE_TITLE);
        if (!t || !t->window || !GetWindowRect(t->window, &shot)) return false;
        shot.bottom = shot.top + TIMELINE_LAYER_TOP + 9 * timeline_row_height() + 2;
        return true;
    }
    RECT summary;
    if (!GetWindowRect(host().main_window, &shot) || !GetWindowRect(bench.summary, &summary)) return false;
    shot.bottom = summary.top + SUMMARY_SHOWN;
    return true;
}

bool write_layout(const std::string& path, const WorkbenchCase* c)
{
    FILE* out = fopen(path.c_str(), "wb");
    if (!out) return false;
    for (auto& w : shown_windows()) {
        RECT r;
        if (!GetWindowRect(w.second, &r)) continue;
        fprintf(out, "%s %ld %ld %ld %ld\n", w.first.c_str(), r.left, r.top, r.right - r.left,
                r.bottom - r.top);
    }
    RECT shot;
    if (c && shot_rect(*c, shot))
        fprintf(out, "shot %ld %ld %ld %ld\n", shot.left, shot.top, shot.right - shot.left,
                shot.bottom - shot.top);
    return fclose(out) == 0;
}

bool file_exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Runs the windows until the picture taker leaves the file, a minute at most.
bool wait_for(const std::string& path)
{
    return pump_until([&] { return file_exists(path); }, 60000);
}

}  // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (!strcmp(argv[i], "--frames") && i + 1 < argc) bench.frames = atoi(argv[++i]);
        else if (!strcmp(argv[i], "--layout") && i + 1 < argc) bench.layout_path = argv[++i];
        else if (!strcmp(argv[i], "--sample")) bench.sample = true;
        else if (!strcmp(argv[i], "--case") && i + 1 < argc) bench.case_name = argv[++i];
    }
    if (bench.frames < 1) bench.frames = 1;
    prepare_files();
    new_workbench_project();
    start_timeline_standin();

    LoadOptions options;
    options.caption = true;  // as the host shows them; the caption double-click matters
    options.start = false;   // count the wave device from the first call on
    for (const std::string& path : plugin_files(plugin_dir())) {
        Plugin* p = load_plugin(path, options);
        if (!p) {
            fprintf(stderr, "%s: cannot be loaded as a plug-in\n", path.c_str());
            continue;
        }
        watch_sound(p);
        start_plugin(p);
        bench.plugins.push_back(p);
    }
    if (bench.plugins.empty()) fprintf(stderr, "no plug-ins in %s\n", plugin_dir().c_str());
    const WorkbenchCase* worked = nullptr;
    if (!bench.case_name.empty() && !(worked = find_workbench_case(bench.case_name))) {
        fprintf(stderr, "no case %s\n", bench.case_name.c_str());
        return 2;
    }
    if (!build_main_window()) {
        fprintf(stderr, "the workbench window could not be made\n");
        return 1;
    }
    lay_out_windows();
    if (worked) worked->prepare(case_bench());
    else if (bench.sample) show_sample();
    refresh_summary();
    pump(500);
    if (!bench.layout_path.empty()) {
        lay_out_windows();  // plug-ins may have resized themselves meanwhile
        pump(500);
        if (!write_layout(bench.layout_path, worked)) return 1;
    }
    if (worked && !bench.layout_path.empty()) {
        if (!wait_for(bench.layout_path + ".next")) return 1;
        worked->act(case_bench());
        refresh_summary();
        pump(300);
        FILE* pressed = fopen((bench.layout_path + ".pressed").c_str(), "wb");
        if (!pressed || fclose(pressed) != 0 || !wait_for(bench.layout_path + ".done")) return 1;
        ExitProcess(0);
    }
    MSG m;
    while (GetMessageA(&m, nullptr, 0, 0) > 0) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
    if (!bench.layout_path.empty()) ExitProcess(0);  // no on_exit: a picture run stores nothing
    for (Plugin* p : bench.plugins) unload_plugin(p);
    return 0;
}
