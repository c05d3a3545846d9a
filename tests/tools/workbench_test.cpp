// What the workbench and the guide's generator read from the plug-ins: the
// DLLs of a folder, the shortcuts they register and how their keys read, the
// project as text, the wave device as the plug-ins use it, the windows laid
// out side by side, and the guide's generated blocks.
// Needs a display of its own: its scene case opens the scene popup, which must become active.
#include <gtest/gtest.h>

#include "frame_strip.h"
#include "guide_writer.h"
#include "project_view.h"
#include "testhost.h"
#include "timeline_standin.h"
#include "timeline_view.h"
#include "window_picture.h"
#include "workbench_cases.h"
#include "workbench_core.h"

#include <stdio.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace testhost;

namespace {

// The English guide comes first: the table comparison reads index 0 as the English text and index
// 1 as the Japanese one.
const char* const GUIDES[] = {"guide.md", "guide.ja.md"};

// The name is appended straight to the folder, so exe_folder() has to end with a backslash; the
// guides are looked for two levels above the test program.
std::string guide_path(const char* name) { return exe_folder() + "..\\..\\docs\\" + name; }

// The rows of a block's tables: every table line but the header and the line
// under it.
std::vector<std::string> table_rows(const std::string& block)
{
    // The block is first cut into lines, because a header can be told from a row only by looking
    // at the line after it.
    std::vector<std::string> lines, rows;
    size_t at = 0;
    while (at < block.size()) {
        size_t end = block.find('\n', at);
        // A last line without a newline runs to the end of the block; the step past it then ends
        // the loop.
        if (end == std::string::npos) end = block.size();
        lines.push_back(block.substr(at, end - at));
        at = end + 1;
    }
    for (size_t n = 0; n < lines.size(); ++n) {
        // A header is the line directly above a "|---" line. From "| Slider |", "|---|", "| a |"
        // only "| a |" is kept. The n + 1 test keeps the last line from reading past the vector.
        bool header = n + 1 < lines.size() && lines[n + 1].compare(0, 4, "|---") == 0;
        if (lines[n].compare(0, 1, "|") == 0 && !header && lines[n].compare(0, 4, "|---") != 0)
            rows.push_back(lines[n]);
    }
    return rows;
}

// The comparisons are strict, so boxes that merely share an edge do not overlap: one from x 0 to
// 10 and one from x 10 to 20 pass, since 10 < 10 is false.
bool overlap(const RECT& a, const RECT& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// The plug-ins are loaded once and shared by all the tests of this fixture, while the host state
// and a 20-frame project are set up afresh before each test. A test that adds to shared lists or
// makes the strip follow a window has to undo that itself.
class Workbench : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        new_project(20);
        start_timeline_standin();   // the timeline tools look for it when they start
        for (const std::string& path : plugin_files(plugin_dir())) {
            Plugin* p = load_plugin(path);
            // A file that does not load is left out here without a failure;
            // LoadsEveryListedPluginOfTheFolder then reports it, because its stem is missing from
            // the list.
            if (p) plugins.push_back(p);
        }
        // The strip is 25 tiles wide. The strip tests count on this: a longer project shows 25
        // frames, and the last tile is 24 after the first.
        create_frame_strip(host().main_window, 0, 0, 25 * STRIP_TILE_PITCH, nullptr);
    }
    static void TearDownTestSuite()
    {
        for (Plugin* p : plugins) unload_plugin(p);
        plugins.clear();
    }
    void SetUp() override
    {
        reset_host();
        new_project(20);
    }
public:
    // Public so that free functions outside the fixture, such as bench_new_project and case_bench,
    // can reach the loaded plug-ins.
    static const std::vector<Plugin*>& all() { return plugins; }

protected:
    // Gives null when no loaded plug-in has this stem, so callers assert on the result before
    // using it.
    static Plugin* plugin(const char* stem)
    {
        for (Plugin* p : plugins)
            if (file_stem(p->path) == stem) return p;
        return nullptr;
    }
    static std::vector<Plugin*> plugins;
};
std::vector<Plugin*> Workbench::plugins;

TEST_F(Workbench, LoadsEveryListedPluginOfTheFolder)
{
    std::vector<std::string> stems;
    for (Plugin* p : plugins) {
        stems.push_back(file_stem(p->path));
        // An assertion rather than an expectation: other tests build strings from the title, which
        // needs a pointer that is not null.
        ASSERT_NE(nullptr, p->table->title) << p->path;
    }
    std::vector<std::string> expected = built_plugins();
    // Without this, an empty list of built plug-ins and an empty folder would compare equal and
    // the test would pass with nothing loaded. The comparison below also covers the order, not
    // just the names.
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(expected, stems);
}

// Code page 932 has two codes for some characters (0xED40 and 0xFA5C are one
// kanji); the host's list is searched by bytes, as the timeline tools do.
TEST(WorkbenchFilters, TitlesCompareByteForByte)
{
    // find_filter hands back the address of the record itself, so both records have to stay in
    // place until they are removed below.
    static FilterTable first = {}, second = {};
    first.title = "\xED\x40";
    second.title = "\xFA\x5C";
    add_filter(&first);
    add_filter(&second);
    // Printed and not checked, because what lstrcmpA says of the two codes depends on the system's
    // locale. The byte search below has to tell them apart either way.
    printf("lstrcmpA finds them %s\n", lstrcmpA(first.title, second.title) == 0 ? "equal" : "different");
    EXPECT_EQ(&second, find_filter("\xFA\x5C"));
    EXPECT_EQ(&first, find_filter("\xED\x40"));
    remove_filter(&first);
    remove_filter(&second);
    EXPECT_EQ(nullptr, find_filter("\xED\x40"));
}

TEST(WorkbenchFolder, TakesOnlyDllFilesSortedByName)
{
    // The trailing backslash belongs to the folder string, since file names are appended to it
    // directly.
    std::string dir = temp_path("folder") + "\\";
    CreateDirectoryA(dir.c_str(), nullptr);
    // Held by pointer so that clear() can delete the files at a chosen moment, before the folder
    // around them is removed.
    std::vector<std::unique_ptr<ScopedTempFile>> files;
    for (const char* f : {"zeta.dll", "alpha.DLL", "notes.txt", "beta.dll.bak"}) {
        files.emplace_back(new ScopedTempFile(dir + f, ""));
        ASSERT_TRUE(files.back()->written()) << f;
    }
    // A folder whose name ends in .dll: it must not be listed as a plug-in.
    CreateDirectoryA((dir + "folder.dll").c_str(), nullptr);
    std::vector<std::string> found = plugin_files(dir);
    // The extension matches in either case and the name keeps its own spelling. zeta.dll was
    // created first but comes last, so the order is by name and not by creation.
    std::vector<std::string> expected = {dir + "alpha.DLL", dir + "zeta.dll"};
    EXPECT_EQ(expected, found);
    EXPECT_EQ("alpha", file_stem(dir + "alpha.DLL"));
    EXPECT_TRUE(plugin_files(dir + "missing\\").empty());
    // RemoveDirectoryA fails on a folder that still holds something, so the files go first, then
    // the inner folder, then the outer one.
    files.clear();
    RemoveDirectoryA((dir + "folder.dll").c_str());
    RemoveDirectoryA(dir.c_str());
}

TEST(WorkbenchShortcuts, KeysReadAsTheHostNamesThem)
{
    // The modifiers are bits: 1 is Shift, 2 is Ctrl, 4 is Alt, and the text names them in that
    // order. So 5 = 1 + 4 reads "Shift+Alt+", and 7 names all three. The OEM codes read as on a
    // Japanese keyboard, and a key without a name falls back to its code in hex.
    struct Case {
        int key, modifiers;
        const char* text;
    } cases[] = {
        {'0', 4, "Alt+0"},           {'9', 1, "Shift+9"},
        {'1', 2, "Ctrl+1"},          {VK_OEM_7, 2, "Ctrl+^"},
        {VK_OEM_4, 5, "Shift+Alt+["},     {VK_OEM_6, 4, "Alt+]"},
        {0xC0, 3, "Shift+Ctrl+@"},    {VK_DELETE, 2, "Ctrl+Delete"},
        {VK_RIGHT, 6, "Ctrl+Alt+Right"}, {VK_NEXT, 6, "Ctrl+Alt+PageDown"},
        {VK_SPACE, 2, "Ctrl+Space"},  {'A', 0, "A"},
        {VK_F5, 0, "F5"},             {0x99, 7, "Shift+Ctrl+Alt+key 0x99"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.text, shortcut_keys(c.key, c.modifiers)) << c.key << " " << c.modifiers;
}

TEST_F(Workbench, ShortcutsOfOneRecordInRegistrationOrder)
{
    static FilterTable first = {}, second = {};
    HostFunctions* f = host_functions();
    // The plug-ins' own registrations are already in this list. Its length is kept so that the
    // three added here can be cut off again.
    size_t before = host().shortcuts.size();
    f->add_shortcut_command(&first, "a", nullptr, 1, 'A', 0);
    f->add_shortcut_command(&second, "b", nullptr, 2, 'B', 0);
    f->add_shortcut_command(&first, "c", nullptr, 3, 'C', 2);
    std::vector<Shortcut> got = shortcuts_of(&first);
    // The result was collected into its own vector before this cut, so the checks below do not
    // depend on the host's list, and a failing check cannot leave the sample registrations behind.
    host().shortcuts.resize(before);
    ASSERT_EQ(2u, got.size());
    EXPECT_EQ("a", got[0].name);
    EXPECT_EQ("c", got[1].name);
    EXPECT_EQ(2, got[1].modifiers);
}

// What the guide lists must be what a user can press: every registration
// names a control of the plug-in's own window.
TEST_F(Workbench, EveryRegisteredShortcutIsAControlOfItsWindow)
{
    for (Plugin* p : plugins)
        for (const Shortcut& s : shortcuts_of(p->table)) {
            EXPECT_EQ(p->window, s.window) << p->path << " " << s.name;
            // GetDlgItem searches direct children only, so a control nested in another control of
            // the window would not count.
            EXPECT_NE(nullptr, GetDlgItem(p->window, s.id)) << p->path << " " << s.name << " " << s.id;
        }
}

TEST_F(Workbench, MarkedFramesReadAsRanges)
{
    // The cases cover a run in the middle, the first and last frames of the 20, a run that ends
    // with the project, and the limit: four lone frames with limit 2 give two entries and then
    // dots.
    struct Case {
        std::vector<int> marked;
        int limit;
        const char* text;
    } cases[] = {
        {{}, 12, "none"},
        {{3}, 12, "3"},
        {{3, 4, 5, 9}, 12, "3-5, 9"},
        {{0, 19}, 12, "0, 19"},
        {{17, 18, 19}, 12, "17-19"},
        {{0, 2, 4, 6}, 2, "0, 2, ..."},
    };
    for (const Case& c : cases) {
        // A fresh project for each case, so that the marks of the case before do not show up in
        // its text.
        new_project(20);
        for (int f : c.marked) set_frame_marked(f, true);
        EXPECT_EQ(c.text, marked_frames_text(c.limit));
    }
}

TEST_F(Workbench, SummaryShowsTheProject)
{
    Project& p = host().project;
    p.current = 7;
    p.selection_start = 2;
    p.selection_end = 8;
    set_frame_marked(3, true);
    set_frame_marked(4, true);
    std::string text = project_summary();
    EXPECT_NE(std::string::npos, text.find("Project: 20 frames")) << text;
    EXPECT_NE(std::string::npos, text.find("Current frame: 7\r\n")) << text;
    EXPECT_NE(std::string::npos, text.find("Selection: 2 to 8\r\n")) << text;
    EXPECT_NE(std::string::npos, text.find("Marked frames: 3-4\r\n")) << text;
    close_project();
    // Compared whole, not searched: with no project open, this one line is the entire summary.
    EXPECT_EQ("Project: none open\r\n", project_summary());
}

TEST_F(Workbench, SoundIsCountedOnlyWherePluginsUseTheDevice)
{
    for (Plugin* p : plugins) {
        // watch_sound runs for every plug-in before the play button is pressed, and its result
        // tells whether that plug-in uses the wave device. One without a window message handler
        // must not be reported as using it.
        bool uses_wave = watch_sound(p);
        if (file_stem(p->path) == "wimsel") {
            EXPECT_TRUE(uses_wave);
        }
        if (!p->table->on_window_message) {
            EXPECT_FALSE(uses_wave) << p->path;
        }
    }
    Plugin* player = plugin("wimsel");
    ASSERT_NE(nullptr, player) << "wimsel is not in the plug-in folder";
    // A copy of the counts. The checks below compare it with fresh readings, so they hold whatever
    // earlier tests have already added.
    WaveTally before = wave_tally();
    press(player, CHECKBOX_ID_BASE);
    EXPECT_EQ(before.calls[WAVE_OPEN] + 1, wave_tally().calls[WAVE_OPEN]);
    std::string text = sound_summary();
    // A machine without a sound device still makes the open call counted above, but opened does
    // not rise. The test then checks that the summary reports the failure, so it can pass on both
    // kinds of machine.
    if (wave_tally().opened > before.opened) {
        EXPECT_NE(std::string::npos, text.find("open (playing)")) << text;
        press(player, CHECKBOX_ID_BASE);  // stops
        // The totals are compared, not the differences: after the stop no device may be left open,
        // whoever opened it.
        EXPECT_EQ(wave_tally().opened, wave_tally().closed);
    } else {
        EXPECT_NE(std::string::npos, text.find("the last open failed")) << text;
    }
}

TEST_F(Workbench, FiltersActOnTheCurrentFrameWhileItIsMarked)
{
    Plugin* black = plugin("blacken");
    Plugin* mute = plugin("nuvrin");
    ASSERT_NE(nullptr, black) << "blacken is not in the plug-in folder";
    ASSERT_NE(nullptr, mute) << "nuvrin is not in the plug-in folder";
    std::vector<Plugin*> filters = {black, mute};
    std::string black_title = black->table->title, mute_title = mute->table->title;

    host().project.current = 5;
    // The project is fresh and frame 5 has no mark yet, so both filters must leave picture and
    // sound alone.
    std::string plain = run_filters_on_current_frame(filters);
    EXPECT_NE(std::string::npos, plain.find(black_title + ": picture kept, sound kept")) << plain;
    EXPECT_NE(std::string::npos, plain.find(mute_title + ": picture kept, sound kept")) << plain;

    set_frame_marked(5, true);
    std::string marked = run_filters_on_current_frame(filters);
    EXPECT_NE(std::string::npos, marked.find(black_title + ": picture black, sound kept")) << marked;
    EXPECT_NE(std::string::npos, marked.find(mute_title + ": picture kept, sound silent")) << marked;
    // With the filters really at work on the frame, the report must not speak of a write past a
    // buffer.
    EXPECT_EQ(std::string::npos, marked.find("wrote past")) << marked;

    // Only the current frame's mark counts.
    host().project.current = 6;
    // Frame 5 is still marked while the current frame is 6. The whole report must equal the
    // unmarked one, which also means that it does not name the frame.
    EXPECT_EQ(plain, run_filters_on_current_frame(filters));
    EXPECT_EQ("No processing filter loaded.", run_filters_on_current_frame({}));
}

TEST_F(Workbench, MemoTextSurvivesSavingAndReopening)
{
    Plugin* memo = plugin("memo");
    ASSERT_NE(nullptr, memo) << "memo is not in the plug-in folder";
    // The memo's text is read and set through its rich edit control, found by class among the
    // window's direct children.
    HWND edit = FindWindowExA(memo->window, nullptr, "RichEdit20A", nullptr);
    ASSERT_NE(nullptr, edit);
    ASSERT_TRUE(SetWindowTextA(edit, "note 1"));
    std::vector<char> data;
    ASSERT_TRUE(save_project_data(plugins, data));
    // The text and its NUL; the control's count may leave more room.
    ASSERT_GE(data.size(), 7u);
    // The length 7 is given explicitly so that the string includes the NUL after the six
    // characters; built from the literal alone it would stop at 6.
    EXPECT_EQ(std::string("note 1", 7), std::string(data.data(), 7));
    // Closing the project has to empty the control. Otherwise the text found after loading could
    // simply be the one typed above.
    send_message(memo, MSG_PROJECT_CLOSED, 0, 0);
    EXPECT_EQ("", window_text(edit));
    load_project_data(plugins, &data);
    EXPECT_EQ("note 1", window_text(edit));
    load_project_data(plugins, nullptr);  // a project without memo data leaves the text
    EXPECT_EQ("note 1", window_text(edit));
}

TEST_F(Workbench, WindowsStandInRowsWithoutOverlap)
{
    std::vector<HWND> windows;
    std::vector<SIZE> sizes;
    for (Plugin* p : plugins) {
        windows.push_back(p->window);
        sizes.push_back(window_size(p->window));
    }
    ASSERT_FALSE(windows.empty());
    const int left = 10, top = 20, gap = 8;
    // With a first window 100 wide this is 208, so the row ends at x 218. A second window of 100
    // starts at 10 + 100 + 8 = 118 and ends at 218, exactly on the limit.
    const int width = (int)sizes[0].cx * 2 + gap;  // two of the first size to a row
    place_in_rows(windows, left, top, width, gap);
    std::vector<RECT> rects;
    for (HWND w : windows) {
        RECT r;
        ASSERT_TRUE(GetWindowRect(w, &r));
        rects.push_back(r);
    }
    EXPECT_EQ(left, rects[0].left);
    EXPECT_EQ(top, rects[0].top);
    for (size_t i = 0; i < rects.size(); ++i) {
        // Placing may move a window but must not resize it, so the sizes taken beforehand have to
        // hold.
        EXPECT_EQ(sizes[i].cx, rects[i].right - rects[i].left);
        EXPECT_EQ(sizes[i].cy, rects[i].bottom - rects[i].top);
        EXPECT_GE(rects[i].left, left);
        // A window wider than the row cannot meet the limit; it is accepted only at the left edge,
        // where it has a row's start.
        EXPECT_TRUE(rects[i].right <= left + width || rects[i].left == left) << i;
        for (size_t j = 0; j < i; ++j) EXPECT_FALSE(overlap(rects[i], rects[j])) << i << " " << j;
    }
    // The second window is sure to fit beside the first only if it is no wider, so this check is
    // left out for other sizes, which depend on the plug-ins in the folder.
    if (rects.size() >= 3 && sizes[1].cx <= sizes[0].cx) {
        EXPECT_EQ(top, rects[1].top);
        EXPECT_GT(rects[2].top, top);  // the third starts a new row
    }
}

TEST_F(Workbench, GuideSectionReadsTheRecordAndItsRegistrations)
{
    // The bar in the second name would split a table cell, so the guide has to write it as a\|b.
    static const char* const slider_names[] = {"表示数", "a|b"};
    static const int32_t slider_defaults[] = {9, 0};
    static int32_t slider_minimums[] = {0, -5};
    static const int32_t slider_maximums[] = {30, 5};
    static const char* const checkbox_names[] = {"再生", "01", "02"};
    // The default decides what an entry of this list is in the guide: -1 is a button, 1 a checkbox
    // that starts ON, 0 one that starts OFF. Buttons and checkboxes go to separate tables.
    static const int32_t checkbox_defaults[] = {-1, 1, 0};
    static FilterTable record = {};
    record.title = "編集＋";
    // The guide takes its version number, 0.2.1, out of this text.
    record.info_text = "編集＋ ver 0.2.1 by qiv";
    record.slider_count = 2;
    record.slider_names = slider_names;
    record.slider_defaults = slider_defaults;
    record.slider_minimums = slider_minimums;
    record.slider_maximums = slider_maximums;
    record.checkbox_count = 3;
    record.checkbox_names = checkbox_names;
    record.checkbox_defaults = checkbox_defaults;
    // Not loaded from a DLL: table and path are filled in by hand, and the path gives the section
    // its file name and its picture's name.
    Plugin sample;
    sample.table = &record;
    sample.path = "C:\\plugins\\sample.dll";

    size_t before = host().shortcuts.size();
    // Taken before the command is registered, to get the sentence for a record that has none.
    std::string bare = guide_section(&sample, GuideLanguage::english);
    host_functions()->add_shortcut_command(&record, "再生", nullptr, CHECKBOX_ID_BASE, VK_SPACE, 2);
    std::string text = guide_section(&sample, GuideLanguage::english);
    std::string japanese = guide_section(&sample, GuideLanguage::japanese);
    // Cuts off the sample's registration once both sections have been built, so that later tests
    // see the host's list as it was.
    host().shortcuts.resize(before);

    // The rows are the record's, the same in both languages; the words differ.
    const char* rows[] = {
        "| 表示数 | 9 | 0 | 30 |",
        "| a\\|b | 0 | -5 | 5 |",
        "| 再生 |",
        "| 01 | ON |",
        "| 02 | OFF |",
        "| 再生 | Ctrl+Space |",
    };
    const char* english[] = {
        "![編集＋: the settings window](images/sample.png)",
        "Shown in the host as **編集＋** (`sample.dll`, version 0.2.1).",
        "| Slider | Starts at | Lowest | Highest |",
        "| Button |",
        "| Checkbox | Starts |",
        "| Shortcut command | Default keys |",
    };
    const char* in_japanese[] = {
        "![編集＋の設定ウィンドウ](images/sample.png)",
        "本体では「編集＋」と表示されます（`sample.dll`、バージョン 0.2.1）。",
        "| スライダー | 初期値 | 最小 | 最大 |",
        "| ボタン |",
        "| チェックボックス | 初期状態 |",
        "| ショートカットのコマンド | 初期のキー |",
    };
    // The strings here are CP932 and the guide is UTF-8, so each line is converted before the
    // search. The newline in the search matters: without it, the button row "| 再生 |" would also be
    // found at the start of "| 再生 | Ctrl+Space |".
    auto expect_lines = [](const std::string& text, const char* const* lines, size_t count) {
        for (size_t n = 0; n < count; ++n) {
            std::string utf8 = to_utf8(lines[n]);
            EXPECT_NE(std::string::npos, text.find(utf8 + "\n")) << utf8 << "\n---\n" << text;
        }
    };
    // The 6 is the length of each array and has to be changed along with them.
    expect_lines(text, rows, 6);
    expect_lines(japanese, rows, 6);
    expect_lines(text, english, 6);
    expect_lines(japanese, in_japanese, 6);
    EXPECT_NE(std::string::npos, bare.find("Registers no shortcut commands.")) << bare;

    Plugin* black = plugin("blacken");
    ASSERT_NE(nullptr, black) << "blacken is not in the plug-in folder";
    std::string filter = guide_section(black, GuideLanguage::english);
    EXPECT_NE(std::string::npos, filter.find("No sliders or buttons of its own.")) << filter;
    // One row for each plug-in handed in: file name, title and version. The title is converted
    // because the record holds it in CP932.
    std::string overview = guide_overview({black}, GuideLanguage::japanese);
    EXPECT_NE(std::string::npos,
              overview.find("| `blacken.dll` | " + to_utf8(black->table->title) + " | 0.1 |\n"))
        << overview;
}

TEST(WorkbenchGuide, FillsOnlyTheNamedBlocks)
{
    std::string text =
        "intro\n<!-- generated: a -->\nold a\n<!-- end generated -->\nmiddle\n"
        "<!-- generated: keep -->\nkept\n<!-- end generated -->\n"
        "<!-- generated: b -->\n<!-- end generated -->\nend\n";
    // The keys do not match the text's blocks on purpose: "keep" has no body and must stay as it
    // is, and "c" has no block and must be neither added nor counted. That leaves a and b, so the
    // count is 2.
    std::map<std::string, std::string> bodies = {{"a", "new a\n"}, {"b", "new b\n"}, {"c", "x\n"}};
    // Starts at a value the function cannot count to, so the check proves that the count was
    // written.
    int filled = -1;
    std::string out = fill_generated_blocks(text, bodies, filled);
    EXPECT_EQ(2, filled);
    EXPECT_EQ("intro\n<!-- generated: a -->\nnew a\n<!-- end generated -->\nmiddle\n"
              "<!-- generated: keep -->\nkept\n<!-- end generated -->\n"
              "<!-- generated: b -->\nnew b\n<!-- end generated -->\nend\n",
              out);
    // Filling again gives the same text: the blocks do not grow.
    EXPECT_EQ(out, fill_generated_blocks(out, bodies, filled));
    // A block without its end is left as it stands.
    std::string open = "x\n<!-- generated: a -->\nold\n";
    EXPECT_EQ(open, fill_generated_blocks(open, bodies, filled));
    // The count starts over on each call: it was 2 before, and the unfinished block adds nothing.
    EXPECT_EQ(0, filled);
}

// docgen stops on a plug-in the guide has no block for; the guide's own
// blocks must then cover every built plug-in and the overview.
TEST(WorkbenchGuide, NamesEveryPluginWithoutABlock)
{
    // The second marker has no space before its closing dashes, so it does not count as a block
    // for ab, and the block for a must not pass for it either.
    std::string text = "<!-- generated: a -->\n<!-- end generated -->\n<!-- generated: ab-->\n";
    std::map<std::string, std::string> bodies = {{"a", ""}, {"ab", ""}, {"c", ""}};
    EXPECT_EQ((std::vector<std::string>{"ab", "c"}), blocks_missing(text, bodies));

    // The keys join the plug-ins found in the folder with those on the build's list, so one that
    // is missing from either still needs its block. The map drops duplicates, and the bodies are
    // not looked at.
    std::map<std::string, std::string> built = {{"overview", ""}};
    for (const std::string& path : plugin_files(plugin_dir())) built[file_stem(path)] = "";
    for (const std::string& name : built_plugins()) built[name] = "";
    // The overview is always in the map, so more than one entry means that at least one plug-in
    // was found.
    ASSERT_GT(built.size(), 1u) << "no plug-in in " << plugin_dir();
    for (const char* name : GUIDES) {
        SCOPED_TRACE(name);
        std::string guide;
        ASSERT_TRUE(read_file(guide_path(name), guide));
        EXPECT_EQ(std::vector<std::string>(), blocks_missing(guide, built));
    }
}

// The Japanese guide's tables hold the rows of the English guide's, block by
// block: the plug-ins' texts, numbers and keys; only the headers differ.
TEST(WorkbenchGuide, JapaneseTablesHoldTheEnglishRows)
{
    std::string english, japanese;
    ASSERT_TRUE(read_file(guide_path(GUIDES[0]), english));
    ASSERT_TRUE(read_file(guide_path(GUIDES[1]), japanese));
    std::vector<std::string> names = {"overview"};
    for (const std::string& path : plugin_files(plugin_dir())) names.push_back(file_stem(path));
    ASSERT_GT(names.size(), 1u) << "no plug-in in " << plugin_dir();
    size_t rows_seen = 0;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        // If both guides lacked the block, the row comparison below would find two empty lists and
        // pass; this makes the missing block a failure.
        EXPECT_NE("", generated_block(japanese, name));
        std::vector<std::string> rows = table_rows(generated_block(english, name));
        EXPECT_EQ(rows, table_rows(generated_block(japanese, name)));
        rows_seen += rows.size();
    }
    // Guards against a comparison of nothing with nothing: if table_rows found no rows in either
    // guide, every pair above would still be equal.
    EXPECT_GT(rows_seen, names.size());
}

// Every text either guide quotes is one the plug-ins show, byte for byte in
// a DLL: a title, a button, a slider, a caption's start ("Scene" of
// "Scene 3", "選択開始位置" of the four "選択開始位置…" buttons). The few
// quotes of the guides' own words are named here.
TEST(WorkbenchGuide, QuotesOnlyWhatThePluginsShow)
{
    // All DLLs' bytes in one string, so that a quote may come from any of the plug-ins.
    std::string dlls;
    for (const std::string& path : plugin_files(plugin_dir())) {
        std::string bytes;
        ASSERT_TRUE(read_file(path, bytes)) << path;
        dlls += bytes;
    }
    ASSERT_FALSE(dlls.empty()) << "no plug-in in " << plugin_dir();
    struct Quoting {
        const char* guide;
        const char* open;  // CP932, like every text here
        const char* close;
        std::vector<std::string> own_words;
    };
    // The English guide opens and closes with the same character, the Japanese one with a pair of
    // brackets. own_words holds quotes that stand in no plug-in and are let through.
    const Quoting QUOTINGS[] = {
        {"guide.md", "\"", "\"", {"to the end"}},
        {"guide.ja.md", "「", "」", {"本体", "最後まで"}},
    };
    for (const Quoting& q : QUOTINGS) {
        std::string guide;
        ASSERT_TRUE(read_file(guide_path(q.guide), guide));
        std::string open = to_utf8(q.open), close = to_utf8(q.close);
        int quotes = 0;
        for (size_t at = guide.find(open); at != std::string::npos; at = guide.find(open, at)) {
            size_t start = at + open.size();
            size_t end = guide.find(close, start);
            ASSERT_NE(std::string::npos, end) << q.guide << ": a quote without its end at byte " << at;
            std::string quoted = guide.substr(start, end - start);
            // The search goes on after the closing mark. With equal marks, stopping on it would
            // read it as the next opening one and take the text between two quotes for a quote.
            at = end + close.size();
            // The DLLs hold CP932, so the UTF-8 quote is converted before its bytes are searched
            // for. A trailing ellipsis goes first, then digits and spaces: "Scene 3" loses the 3,
            // then the space, and "Scene" is looked up. Taking single bytes off the end cannot
            // split a character, because second bytes in CP932 start at 0x40, above the digits and
            // the space.
            std::string shown = to_cp932(quoted);
            const std::string ellipsis = "…";
            if (shown.size() > ellipsis.size() &&
                shown.compare(shown.size() - ellipsis.size(), ellipsis.size(), ellipsis) == 0)
                shown.resize(shown.size() - ellipsis.size());
            while (!shown.empty() && (isdigit((unsigned char)shown.back()) || shown.back() == ' ')) shown.pop_back();
            // Compared with the quote as it stands in the guide, before trimming. These quotes are
            // not counted either, so the count below speaks for the plug-ins' texts alone.
            if (std::find(q.own_words.begin(), q.own_words.end(), to_cp932(quoted)) != q.own_words.end()) continue;
            ++quotes;
            EXPECT_NE(std::string::npos, dlls.find(shown)) << q.guide << " quotes \"" << quoted << "\"";
        }
        // A wrong pair of marks or a guide without quotes would check nothing and pass, so a fair
        // number of quotes is required.
        EXPECT_GT(quotes, 20) << q.guide;
    }
}

// Every picture make-docs.sh draws is shown in both guides.
TEST(WorkbenchGuide, ShowsEveryPictureInBothGuides)
{
    std::vector<std::string> pictures;
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA((exe_folder() + "..\\..\\docs\\images\\*.png").c_str(), &found);
    ASSERT_NE(INVALID_HANDLE_VALUE, find);
    // FindFirstFileA has already filled in the first match, so it is stored before the next one is
    // asked for. cFileName is the bare name without a folder.
    do pictures.push_back(found.cFileName);
    while (FindNextFileA(find, &found));
    FindClose(find);
    EXPECT_GT(pictures.size(), 11u);
    for (const char* name : GUIDES) {
        std::string guide;
        ASSERT_TRUE(read_file(guide_path(name), guide));
        // The search is for a Markdown image or link target; naming the file in the running text
        // does not count.
        for (const std::string& picture : pictures)
            EXPECT_NE(std::string::npos, guide.find("](images/" + picture + ")")) << name << " never shows " << picture;
    }
}

// Both guides hold what the built plug-ins hand over now: `make docs` was
// run after the last change of a record or a registration.
TEST_F(Workbench, GuidesHoldWhatThePluginsHandOver)
{
    ASSERT_FALSE(all().empty());
    for (const char* name : GUIDES) {
        std::string guide;
        ASSERT_TRUE(read_file(guide_path(name), guide));
        // The language follows from the guide's file name, so one loop can check both guides.
        GuideLanguage language = guide_language(name);
        EXPECT_EQ(guide_overview(all(), language), generated_block(guide, "overview")) << name;
        EXPECT_EQ(guide_cases(language), generated_block(guide, "workbench-cases")) << name;
        for (Plugin* p : all()) {
            SCOPED_TRACE(std::string(name) + ": " + file_stem(p->path));
            // An exact comparison of the whole block, so a changed default, key or title in a
            // plug-in fails here until the guides are written again.
            EXPECT_EQ(guide_section(p, language), generated_block(guide, file_stem(p->path)))
                << "run `make docs`";
        }
    }
}

// The workbench program itself, as `make docs` runs it: every built plug-in
// and the main window up side by side, and an end when asked.
TEST(WorkbenchProgram, ShowsEveryPluginAndEndsWhenAsked)
{
    std::string dir = exe_folder();
    ScopedTempFile layout(temp_path("layout.txt"));
    ScopedTempFile done(layout.path() + ".done");   // the workbench ends when it appears

    // The program's path is quoted because CreateProcessA gets no separate application name and
    // takes it from this line, where an unquoted space could end it early.
    std::string command = "\"" + dir + "workbench.exe\" --sample --layout \"" + layout.path() + "\"";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    // The command line parameter is not const, so the string's own buffer is passed instead of
    // c_str().
    ASSERT_TRUE(CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                               &startup, &process))
        << command;
    // Waits up to 20 seconds. The size is tested as well, because a file that exists but is still
    // empty has no layout to read.
    bool written = pump_until([&] {
        WIN32_FILE_ATTRIBUTE_DATA a;
        return GetFileAttributesExA(layout.path().c_str(), GetFileExInfoStandard, &a) && a.nFileSizeLow > 0;
    }, 20000);
    std::vector<std::string> names;
    std::vector<RECT> rects;
    std::string text;
    if (written && read_file(layout.path(), text)) {
        std::istringstream in(text);
        std::string name;
        long x, y, w, h;
        // Each entry is a name followed by x, y, width and height, turned into edges here: "a 10
        // 20 300 200" becomes left 10, top 20, right 310, bottom 220. The loop ends at the first
        // entry that does not read whole.
        while (in >> name >> x >> y >> w >> h) {
            names.push_back(name);
            rects.push_back(RECT{x, y, x + w, y + h});
        }
    }
    // Written even if no layout came. The assertions wait until the process has ended and its
    // handles are closed, because a failed one leaves the test at once and would leave the program
    // running.
    write_file(done.path(), "");
    DWORD waited = WaitForSingleObject(process.hProcess, 10000);
    // After 10 seconds the program is ended by force with exit code 1, so that it does not outlive
    // the test; the check of waited below still reports it.
    if (waited != WAIT_OBJECT_0) TerminateProcess(process.hProcess, 1);
    // Starts as a failure, so that a failed GetExitCodeProcess does not look like a clean end.
    DWORD code = 1;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);

    ASSERT_TRUE(written) << "no layout from " << command;
    EXPECT_EQ(WAIT_OBJECT_0, waited) << "the workbench did not end when asked";
    EXPECT_EQ(0u, code);
    std::vector<std::string> expected = built_plugins();
    // The main window comes first in the layout, before the plug-ins in the order of the build's
    // list.
    expected.insert(expected.begin(), "workbench");
    std::vector<std::string> shown = names;  // the timeline's window comes too, once there is one
    shown.erase(std::remove(shown.begin(), shown.end(), "timeline"), shown.end());
    EXPECT_EQ(expected, shown);
    // This runs over names and rects as read, which still match index by index; the timeline was
    // taken out of the copy only, so its window is checked for size and overlap too.
    for (size_t i = 0; i < rects.size(); ++i) {
        EXPECT_GT(rects[i].right - rects[i].left, 0) << names[i];
        EXPECT_GT(rects[i].bottom - rects[i].top, 0) << names[i];
        for (size_t j = 0; j < i; ++j) EXPECT_FALSE(overlap(rects[i], rects[j])) << names[i] << " " << names[j];
    }
}

// --- What the workbench draws ---------------------------------------------------

// As the workbench's "New project": the plug-ins hear of it, the strip shows it.
void bench_new_project(int frames)
{
    // The new project has to exist before the plug-ins are told, since they can look at it when
    // the message arrives; the strip is redrawn last.
    new_project(frames);
    for (Plugin* p : Workbench::all()) SendMessageA(p->window, MSG_EDIT_CHANGED, 0, 0);
    refresh_frame_strip();
}

// What a worked case is given to act on: the loaded plug-ins and the way to open a new project.
CaseBench case_bench() { return CaseBench{Workbench::all(), bench_new_project}; }

const WorkbenchCase& worked_case(const char* name)
{
    // ASSERT macros return without a value and cannot be used in a function that returns one. An
    // unknown name is therefore recorded as a failure, and a case whose steps do nothing is
    // returned, so that the caller has no null to follow. It is static because a reference to it
    // leaves the function.
    const WorkbenchCase* c = find_workbench_case(name);
    if (!c) ADD_FAILURE() << "no worked case " << name;
    static const WorkbenchCase none = {"", "", "", false, [](const CaseBench&) {}, [](const CaseBench&) {}};
    return c ? *c : none;
}

// Dark means that the channels average below 128: 100, 100, 180 add up to 380 and count as dark,
// while three times 128 is 384 and does not.
bool dark(COLORREF c) { return GetRValue(c) + GetGValue(c) + GetBValue(c) < 3 * 128; }

// The dark pixels of a box of the picture, row by row.
std::vector<bool> ink(const ClientPicture& picture, const RECT& box)
{
    std::vector<bool> out;
    for (int y = box.top; y < box.bottom; ++y)
        for (int x = box.left; x < box.right; ++x) out.push_back(dark(picture.at(x, y)));
    return out;
}

// A name as the header writes it, on a light box of the header's size.
std::vector<bool> ink_of_name(const std::string& name)
{
    // Same size as the header's box, so that the result has as many entries as ink() gives for it
    // and the two can be compared directly.
    RECT box = TIMELINE_SCENE_NAME_BOX;
    int w = box.right - box.left, h = box.bottom - box.top;
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = w;
    // A negative height makes the bitmap top-down: its first row in memory is the top one, the
    // order in which ink() reads. A positive height would give the name upside down.
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biPlanes = 1;
    // At 32 bits a pixel the rows have no padding, so the loop below can run through all w * h
    // pixels with one index.
    info.bmiHeader.biBitCount = 32;
    HDC dc = CreateCompatibleDC(nullptr);
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    std::vector<bool> out;
    if (!dc || !bitmap) return out;
    HGDIOBJ old = SelectObject(dc, bitmap);
    RECT local = {0, 0, w, h};
    FillRect(dc, &local, (HBRUSH)GetStockObject(WHITE_BRUSH));
    // The comparison with the header is pixel by pixel, so the font and the alignment flags here
    // must stay the same as those the timeline draws with. DT_NOPREFIX keeps an ampersand in a
    // name from turning into an underline.
    SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 0));
    DrawTextA(dc, name.c_str(), (int)name.size(), &local, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    // GDI may still hold drawing calls back; they have to be carried out before the bitmap's
    // memory is read directly.
    GdiFlush();
    for (int i = 0; i < w * h; ++i) {
        // The DIB keeps red in bits 16 to 23 and blue in the lowest byte, the reverse of a
        // COLORREF, so dark() is not used here; the limit is the same and has to stay so.
        uint32_t p = ((const uint32_t*)bits)[i];
        out.push_back(((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) < 3 * 128);
    }
    // A bitmap cannot be deleted while it is selected into a device context, so the old one is put
    // back first.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return out;
}

// The distance between the ruler's first two ticks, read along its tick row.
int measured_tick_spacing(const ClientPicture& picture)
{
    // A tick is counted where a dark pixel follows a light one, so a tick several pixels wide
    // counts once, at its left edge. Ticks at 100 and 140 give 40; fewer than two before x 620
    // give -1.
    std::vector<int> ticks;
    for (int x = TIMELINE_RULER_LEFT; x < 620 && ticks.size() < 2; ++x)
        if (dark(picture.at(x, TIMELINE_RULER_TICK_Y)) && !dark(picture.at(x - 1, TIMELINE_RULER_TICK_Y)))
            ticks.push_back(x);
    return ticks.size() == 2 ? ticks[1] - ticks[0] : -1;
}

// The height comes from layer_switch_point, so the reading follows the rows when their height
// changes.
COLORREF row_body(const ClientPicture& picture, int row)
{
    return picture.at(TIMELINE_ROW_BODY_X, layer_switch_point(row).y);
}

bool grey(COLORREF c) { return GetRValue(c) == GetGValue(c) && GetGValue(c) == GetBValue(c); }

TEST_F(Workbench, TimelineCasesShowTheSceneTheZoomAndTheHiddenLayers)
{
    for (const char* stem : {"tamblin", "pellow", "druzet"})
        ASSERT_NE(nullptr, plugin(stem)) << stem << " is not in the plug-in folder";
    reset_timeline();
    install_timeline();
    // Row positions depend on this setting, so the test starts from 0 and puts it back at the end.
    set_small_layer(0);
    CaseBench bench = case_bench();
    HWND w = timeline().window;
    RECT name_box = TIMELINE_SCENE_NAME_BOX;

    const WorkbenchCase& scene = worked_case("scene");
    scene.prepare(bench);
    // The name before the switch is checked too, so that "Scene 3" below is known to come from the
    // case's action.
    EXPECT_EQ(ink_of_name("Root"), ink(print_client(w), name_box));
    scene.act(bench);
    EXPECT_EQ(3, timeline().scene);
    std::vector<bool> header = ink(print_client(w), name_box);
    EXPECT_EQ(ink_of_name("Scene 3"), header);
    // Shows that the readings can tell names apart: two blank boxes would pass the check above but
    // fail here.
    EXPECT_NE(ink_of_name("Root"), header);

    // The ruler's ticks spread as the zoom rises from 13 to 26.
    const WorkbenchCase& zoom = worked_case("zoom");
    zoom.prepare(bench);
    int before = measured_tick_spacing(print_client(w));
    zoom.act(bench);
    EXPECT_EQ(26, timeline().zoom);
    int after = measured_tick_spacing(print_client(w));
    // Rules out the -1 that measured_tick_spacing gives when it finds fewer than two ticks; any
    // real spacing would count as greater than that.
    EXPECT_GT(before, 0);
    EXPECT_GT(after, before);
    EXPECT_EQ(timeline_tick_spacing(26), after);

    // Layers 2 and 3 hidden: their rows greyed, their neighbours as before.
    const WorkbenchCase& layers = worked_case("layers");
    layers.prepare(bench);
    ClientPicture shown = print_client(w);
    layers.act(bench);
    ClientPicture toggled = print_client(w);
    // The entries stand for rows 1 to 5, so the second and third are layers 2 and 3.
    std::vector<bool> hidden_rows, greyed_rows, expected = {false, true, true, false, false};
    for (int row = 1; row <= 5; ++row) {
        hidden_rows.push_back(timeline().hidden[row]);
        COLORREF c = row_body(toggled, row);
        EXPECT_EQ(row_body(shown, 1), row_body(shown, row)) << "row " << row;
        // Greyed asks for three things at once: the colour changed, its channels are equal, and it
        // is darker than before. A mere change of colour is not enough.
        bool greyed = c != row_body(shown, row) && grey(c) && GetRValue(c) < GetRValue(row_body(shown, row));
        greyed_rows.push_back(greyed);
    }
    EXPECT_EQ(expected, hidden_rows);
    EXPECT_EQ(expected, greyed_rows);

    // Rows follow the top layer: scrolled to layer 2, the first row is greyed.
    HWND bar = FindWindowExA(w, FindWindowExA(w, nullptr, "ScrollBar", nullptr), "ScrollBar", nullptr);
    // The window has more than one scroll bar: the inner search above finds the first, and the
    // outer one goes on from there to the second, whose handle goes along in the message.
    // Positions count from 0, so 1 puts layer 2 on top.
    SendMessageA(w, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 1), (LPARAM)bar);
    ClientPicture scrolled = print_client(w);
    EXPECT_EQ(row_body(toggled, 2), row_body(scrolled, 1));
    // Row 3 now holds layer 4, which is not hidden, so it has the colour that row 1 had before
    // scrolling.
    EXPECT_EQ(row_body(toggled, 1), row_body(scrolled, 3));
    // At small_layer 2 the rows are 22 pixels high and still where they are clicked.
    set_small_layer(2);
    // The timeline is still scrolled by one: row 2 is layer 3, which is hidden, and row 3 is layer
    // 4, which is not.
    ClientPicture small = print_client(w);
    EXPECT_EQ(row_body(toggled, 2), row_body(small, 2));
    EXPECT_EQ(row_body(toggled, 1), row_body(small, 3));
    set_small_layer(0);
    reset_timeline();
}

// Drawn colours of every tile shown, left to right, and which tiles carry a
// mark of the kind read at row y (anything but the strip's background).
struct StripReading {
    std::vector<COLORREF> colours;
    std::vector<int> frames;
    std::vector<int> at(int y) const;
    ClientPicture picture;
    // Sampled from the same picture that at() reads, so both come from one drawing.
    COLORREF background;
};

std::vector<int> StripReading::at(int y) const
{
    std::vector<int> out;
    // The x comes from the tile and the y is the height asked for, so one function reads the
    // selection, the flags and the underlines.
    for (int f : frames)
        if (picture.at(strip_point(f, y).x, y) != background) out.push_back(f);
    return out;
}

StripReading read_strip()
{
    // Tests change the project's fields directly, so the strip is refreshed before its picture is
    // taken.
    refresh_frame_strip();
    StripReading r;
    r.picture = print_client(frame_strip_window());
    r.background = r.picture.at(1, STRIP_UNDERLINE_Y);   // between two tiles
    // Stops at whichever ends first, the visible tiles or the project: after the cut only 10
    // frames are left for 25 tiles.
    for (int f = strip_first_frame(); f < strip_first_frame() + strip_tiles_shown() && f < frame_count(); ++f) {
        r.frames.push_back(f);
        r.colours.push_back(r.picture.at(strip_point(f, STRIP_SWATCH_Y).x, STRIP_SWATCH_Y));
    }
    return r;
}

// Both ends are included, and a last below first gives an empty list.
std::vector<int> range(int first, int last)
{
    std::vector<int> out;
    for (int f = first; f <= last; ++f) out.push_back(f);
    return out;
}

TEST_F(Workbench, FrameCasesShowTheFramesInTheirNewOrder)
{
    for (const char* stem : {"selector", "brondle"})
        ASSERT_NE(nullptr, plugin(stem)) << stem << " is not in the plug-in folder";
    // The pictures expected after the copy: 0 to 4 as they were, then frame 4's picture 16 times
    // for frames 5 to 20, then 21 to 99. That is 5 + 16 + 79 = 100 entries.
    std::vector<int> copied = runs({{0, 4}});
    copied.insert(copied.end(), 16, 4);
    std::vector<int> rest = runs({{21, 99}});
    copied.insert(copied.end(), rest.begin(), rest.end());
    struct Case {
        const char* name;
        // Two lists, because a frame and its picture can part: cutting and inserting move both
        // together, while copying changes the picture under a frame that keeps its number. In the
        // insert case five copies before frame 3 push the old 10 to 14 on to 15 to 19, which is
        // the selection expected.
        std::vector<int> identities, pictures;
        int current, selection_start, selection_end;
    } cases[] = {
        // Selection 10 to 19 cut out: the ten frames are all that is left.
        {"cut", runs({{10, 19}}), runs({{10, 19}}), 0, 0, 0},
        // Copies of 10 to 14 before frame 3; the selection follows its pictures.
        {"insert", runs({{0, 2}, {10, 14}, {3, 99}}), runs({{0, 2}, {10, 14}, {3, 99}}), 3, 15, 19},
        // Frame 4's picture onto 5 to 20; the frames keep their own numbers.
        {"copy", runs({{0, 99}}), copied, 20, 10, 20},
    };
    CaseBench bench = case_bench();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const WorkbenchCase& worked = worked_case(c.name);
        worked.prepare(bench);
        worked.act(bench);
        // These stop the test on a difference, because the loop below uses the strip's frame
        // numbers as indexes into c.pictures.
        ASSERT_EQ(c.identities, identities());
        ASSERT_EQ(c.pictures, pictures());
        StripReading r = read_strip();
        std::vector<COLORREF> expected;
        for (int f : r.frames) expected.push_back(frame_colour(c.pictures[f]));
        EXPECT_EQ(0, r.frames.front());
        EXPECT_EQ(std::min(25, (int)c.pictures.size()), (int)r.frames.size());
        EXPECT_EQ(expected, r.colours);
        EXPECT_EQ(std::vector<int>{c.current}, r.at(STRIP_UNDERLINE_Y));
        // The cut expects no particular selection; its two zeros leave this check out.
        if (c.selection_end > c.selection_start) {
            EXPECT_EQ(c.selection_start, host().project.selection_start);
            EXPECT_EQ(c.selection_end, host().project.selection_end);
            // The strip can show the selection only as far as its last tile, so the expected range
            // is cut off there.
            EXPECT_EQ(range(c.selection_start, std::min(c.selection_end, r.frames.back())), r.at(0));
        }
    }
}

TEST_F(Workbench, PictureColoursTellNeighboursApart)
{
    // All pairs are compared, not just adjacent frames. The frame cases read the new order from
    // the colours alone, so two pictures of one colour could hide a wrong order.
    for (int a = 0; a < 110; ++a)
        for (int b = a + 1; b < 110; ++b) EXPECT_NE(frame_colour(b), frame_colour(a)) << a << " " << b;
}

TEST_F(Workbench, StripClicksMoveTheCurrentFrameAndDragsSelect)
{
    bench_new_project(100);
    // Everything is selected first, so that a click that changed the selection would be noticed.
    select_frames(0, 99);
    click_tile(7);
    EXPECT_EQ(7, host().project.current);
    EXPECT_EQ(0, host().project.selection_start);
    EXPECT_EQ(99, host().project.selection_end);
    drag_tiles(12, 9);   // right to left
    EXPECT_EQ(9, host().project.selection_start);
    EXPECT_EQ(12, host().project.selection_end);
    EXPECT_EQ(7, host().project.current);
    StripReading r = read_strip();
    EXPECT_EQ(range(9, 12), r.at(0));
    EXPECT_EQ(std::vector<int>{7}, r.at(STRIP_UNDERLINE_Y));
    EXPECT_TRUE(r.at(STRIP_FLAG_Y).empty());

    // Marks set by the selection editor fly their flags over exactly those tiles.
    Plugin* selector = plugin("selector");
    ASSERT_NE(nullptr, selector) << "selector is not in the plug-in folder";
    // Acts on the selection left by the drag, so the marks must fall on frames 9 to 12.
    press(selector, CHECKBOX_ID_BASE + 10);   // every selected frame
    EXPECT_EQ(range(9, 12), marked_frames());
    EXPECT_EQ(range(9, 12), read_strip().at(STRIP_FLAG_Y));

    // The host moves the current frame far on: the strip follows it.
    host().project.current = 60;
    r = read_strip();
    // With 25 tiles and frame 60 as the last one, the first is 36.
    EXPECT_EQ(60 - 24, r.frames.front());   // scrolled just far enough
    EXPECT_EQ(std::vector<int>{60}, r.at(STRIP_UNDERLINE_Y));
    EXPECT_TRUE(r.at(0).empty());   // the selection is out of view
    // ... and back to the start.
    host().project.current = 0;
    EXPECT_EQ(0, read_strip().frames.front());
}

TEST_F(Workbench, StripShowsTheFramePlayed)
{
    Plugin* player = plugin("wimsel");
    ASSERT_NE(nullptr, player) << "wimsel is not in the plug-in folder";
    bench_new_project(100);
    strip_follow_player(player->window);
    host().project.current = 50;
    // The current frame was set directly in the project, so the player is told of it before it
    // starts.
    send_message(player, MSG_VIEW_CHANGED, 0, 0);
    press(player, CHECKBOX_ID_BASE);
    std::string caption = window_text(player->window);
    // The caption starts with a bracket while the player runs. Without one, the button is pressed
    // back and the strip let go before the skip, because the skip leaves the test at once and both
    // are shared with other tests.
    if (caption.empty() || caption[0] != '[') {
        press(player, CHECKBOX_ID_BASE);
        strip_follow_player(nullptr);
        GTEST_SKIP() << "no sound device: " << caption;
    }
    // The frame number follows the bracket directly, and atoi stops at the first character that is
    // not a digit.
    int played = atoi(caption.c_str() + 1);
    StripReading r = read_strip();   // nothing is pumped: the caption stays
    EXPECT_EQ(played, strip_playing_frame());
    std::vector<int> underlined = r.at(STRIP_UNDERLINE_Y);
    // The tiles are read from left to right, so this order expects the played frame to lie to the
    // right of the current one.
    std::vector<int> expected = {50, played};
    EXPECT_EQ(expected, underlined);
    COLORREF played_bar = r.picture.at(strip_point(played, STRIP_UNDERLINE_Y).x, STRIP_UNDERLINE_Y);
    COLORREF current_bar = r.picture.at(strip_point(50, STRIP_UNDERLINE_Y).x, STRIP_UNDERLINE_Y);
    // Both tiles have an underline at the same height; the colour is what tells the played frame
    // from the current one.
    EXPECT_NE(current_bar, played_bar);
    press(player, CHECKBOX_ID_BASE);   // stops
    EXPECT_EQ(std::vector<int>{50}, read_strip().at(STRIP_UNDERLINE_Y));
    // The strip outlives this test, so it must not go on following the player's window in the next
    // one.
    strip_follow_player(nullptr);
}

}  // namespace
