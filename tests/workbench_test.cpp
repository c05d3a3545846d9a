// What the workbench and the guide's generator read from the plug-ins: the
// DLLs of a folder, the shortcuts they register and how their keys read, the
// project as text, the wave device as the plug-ins use it, the windows laid
// out side by side, and the guide's generated blocks.
#include <gtest/gtest.h>

#include "testhost.h"
#include "guide_writer.h"
#include "workbench_core.h"

#include <stdio.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace testhost;

namespace {

// Turns the comma-separated BUILT_PLUGINS variable into a sorted list of names. An unset variable
// gives an empty list, which is why callers check for emptiness or merge the result with the
// folder's own list.
std::vector<std::string> built_plugins()
{
    char buf[512] = "";
    DWORD n = GetEnvironmentVariableA("BUILT_PLUGINS", buf, sizeof buf);
    std::vector<std::string> out;
    // A value that does not fit makes GetEnvironmentVariableA return the size it needs, so n is
    // then at least sizeof buf and the list stays empty instead of being built from a buffer that
    // was not filled.
    std::string list(buf, n < sizeof buf ? n : 0);
    size_t at = 0;
    while (at < list.size()) {
        size_t comma = list.find(',', at);
        if (comma == std::string::npos) comma = list.size();
        // Empty items are dropped: "a,,b" gives a and b. After the last item the comma stands at
        // list.size(), so at moves one past it and the loop ends.
        if (comma > at) out.push_back(list.substr(at, comma - at));
        at = comma + 1;
    }
    // The tests compare this list element by element with what was loaded or shown, so its order
    // matters as much as its content.
    std::sort(out.begin(), out.end());
    return out;
}

// Right and bottom edges count as outside, as in Win32 rectangles: spans 0 to 10 and 10 to 20
// touch but do not overlap.
bool overlap(const RECT& a, const RECT& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// The plug-ins are loaded once and shared by the tests of this fixture, while the host state and
// the project are set up afresh before each one. Whatever a test changes inside a plug-in or its
// window is therefore still there for the next test.
class Workbench : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        new_project(20);
        for (const std::string& path : plugin_files(plugin_dir())) {
            Plugin* p = load_plugin(path);
            // A plug-in that fails to load is left out here without a word;
            // LoadsEveryBuiltPluginOfTheFolder is the test that notices the gap.
            if (p) plugins.push_back(p);
        }
    }
    static void TearDownTestSuite()
    {
        for (Plugin* p : plugins) unload_plugin(p);
        // The pointers are of no use after unloading, so none stay behind in the static list.
        plugins.clear();
    }
    void SetUp() override
    {
        reset_host();
        new_project(20);
    }
    // Looks a loaded plug-in up by its file name without folder and extension. It returns null
    // when that one was not loaded, and callers must check for this before using the result.
    static Plugin* plugin(const char* stem)
    {
        for (Plugin* p : plugins)
            if (file_stem(p->path) == stem) return p;
        return nullptr;
    }
    static std::vector<Plugin*> plugins;
};
std::vector<Plugin*> Workbench::plugins;

TEST_F(Workbench, LoadsEveryBuiltPluginOfTheFolder)
{
    std::vector<std::string> stems;
    for (Plugin* p : plugins) {
        stems.push_back(file_stem(p->path));
        ASSERT_NE(p->table->title, nullptr) << p->path;
    }
    std::vector<std::string> expected = built_plugins();
    // Without this check an unset variable and an empty folder would compare equal, and the test
    // would pass with nothing loaded.
    ASSERT_FALSE(expected.empty());
    // Compares order too: the stems stand in loading order, so the folder must have been read in
    // the same order as the sorted names.
    EXPECT_EQ(stems, expected);
}

// Code page 932 has two codes for some characters (0xED40 and 0xFA5C are one
// kanji); the host's list is searched by bytes, as the timeline tools do.
TEST(WorkbenchFilters, TitlesCompareByteForByte)
{
    static FilterTable first = {}, second = {};
    first.title = "\xED\x40";
    second.title = "\xFA\x5C";
    add_filter(&first);
    add_filter(&second);
    // Printed for information only, since the answer depends on the locale of the machine running
    // the test.
    printf("lstrcmpA finds them %s\n", lstrcmpA(first.title, second.title) == 0 ? "equal" : "different");
    // Both titles are looked up because a comparison that took them for equal would return the
    // same record twice, failing one of the two checks whichever way the list is searched.
    EXPECT_EQ(find_filter("\xFA\x5C"), &second);
    EXPECT_EQ(find_filter("\xED\x40"), &first);
    // The host's list points at these two records, so they are taken out again before other tests
    // search it.
    remove_filter(&first);
    remove_filter(&second);
    EXPECT_EQ(find_filter("\xED\x40"), nullptr);
}

TEST(WorkbenchFolder, TakesOnlyDllFilesSortedByName)
{
    char temp[MAX_PATH];
    ASSERT_GT(GetTempPathA(sizeof temp, temp), 0u);
    std::string dir = std::string(temp) + "workbench-folder-test\\";
    CreateDirectoryA(dir.c_str(), nullptr);
    // The names are out of order on purpose. "alpha.DLL" needs an extension check that ignores
    // case, and "beta.dll.bak" contains .dll without ending in it.
    const char* files[] = {"zeta.dll", "alpha.DLL", "notes.txt", "beta.dll.bak"};
    for (const char* f : files) {
        HANDLE h = CreateFileA((dir + f).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE) << f;
        CloseHandle(h);
    }
    // A directory can carry the extension as well and must not be taken for a plug-in.
    CreateDirectoryA((dir + "folder.dll").c_str(), nullptr);
    std::vector<std::string> found = plugin_files(dir);
    std::vector<std::string> expected = {dir + "alpha.DLL", dir + "zeta.dll"};
    EXPECT_EQ(found, expected);
    EXPECT_EQ(file_stem(dir + "alpha.DLL"), "alpha");
    EXPECT_TRUE(plugin_files(dir + "missing\\").empty());
    // RemoveDirectoryA removes only empty directories, so the files and the inner folder go first.
    for (const char* f : files) DeleteFileA((dir + f).c_str());
    RemoveDirectoryA((dir + "folder.dll").c_str());
    RemoveDirectoryA(dir.c_str());
}

TEST(WorkbenchShortcuts, KeysReadAsTheHostNamesThem)
{
    // The modifiers are bits: 1 is Shift, 2 is Ctrl and 4 is Alt, written in that order whatever
    // the combination. So 5 reads "Shift+Alt+" and 7 reads "Shift+Ctrl+Alt+". The symbol keys read
    // as on a Japanese keyboard, and a key without a name falls back to its hexadecimal code.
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
        EXPECT_EQ(shortcut_keys(c.key, c.modifiers), c.text) << c.key << " " << c.modifiers;
}

TEST_F(Workbench, ShortcutsOfOneRecordInRegistrationOrder)
{
    static FilterTable first = {}, second = {};
    HostFunctions* f = host_functions();
    // The list of shortcuts already holds those of the loaded plug-ins, so its length is noted to
    // cut off just the three entries added here.
    size_t before = host().shortcuts.size();
    f->add_shortcut_command(&first, "a", nullptr, 1, 'A', 0);
    f->add_shortcut_command(&second, "b", nullptr, 2, 'B', 0);
    f->add_shortcut_command(&first, "c", nullptr, 3, 'C', 2);
    std::vector<Shortcut> got = shortcuts_of(&first);
    // Trimmed before the first ASSERT, because a failing ASSERT leaves the test at once and the
    // entries would stay in the list.
    host().shortcuts.resize(before);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].name, "a");
    EXPECT_EQ(got[1].name, "c");
    EXPECT_EQ(got[1].modifiers, 2);
}

// What the guide lists must be what a user can press: every registration
// names a control of the plug-in's own window.
TEST_F(Workbench, EveryRegisteredShortcutIsAControlOfItsWindow)
{
    for (Plugin* p : plugins)
        for (const Shortcut& s : shortcuts_of(p->table)) {
            EXPECT_EQ(s.window, p->window) << p->path << " " << s.name;
            // GetDlgItem searches direct children only, so a control nested in another child
            // window would not count.
            EXPECT_NE(GetDlgItem(p->window, s.id), nullptr) << p->path << " " << s.name << " " << s.id;
        }
}

// The cases cover a lone frame, a run, a run that reaches the last frame of the project (17-19 of
// 20) and so has no unmarked frame after it to end it, and a list cut short by the limit: 0, 2, 4,
// 6 with limit 2 gives "0, 2, ...".
TEST_F(Workbench, MarkedFramesReadAsRanges)
{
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
        // A fresh project for each case, so that marks of the case before do not join its ranges.
        new_project(20);
        for (int f : c.marked) set_frame_marked(f, true);
        EXPECT_EQ(marked_frames_text(c.limit), c.text);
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
    EXPECT_NE(text.find("Project: 20 frames"), std::string::npos) << text;
    // The line end is part of the search, so that a longer number such as 70 would not pass for 7.
    EXPECT_NE(text.find("Current frame: 7\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Selection: 2 to 8\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Marked frames: 3-4\r\n"), std::string::npos) << text;
    close_project();
    EXPECT_EQ(project_summary(), "Project: none open\r\n");
}

// Only two kinds of plug-in have a fixed answer: wimsel must use the wave device, and one without
// a window message handler must not. For the others either answer is accepted.
TEST_F(Workbench, SoundIsCountedOnlyWherePluginsUseTheDevice)
{
    for (Plugin* p : plugins) {
        bool uses_wave = watch_sound(p);
        if (file_stem(p->path) == "wimsel") {
            EXPECT_TRUE(uses_wave);
        }
        if (!p->table->on_window_message) {
            EXPECT_FALSE(uses_wave) << p->path;
        }
    }
    Plugin* player = plugin("wimsel");
    if (!player) GTEST_SKIP() << "wimsel not built";
    // The tally keeps counting across plug-ins and presses, so the checks below compare with this
    // copy instead of with zero.
    WaveTally before = wave_tally();
    press(player, CHECKBOX_ID_BASE);
    EXPECT_EQ(wave_tally().calls[WAVE_OPEN], before.calls[WAVE_OPEN] + 1);
    std::string text = sound_summary();
    // An open is counted as a call even when it fails, while opened grows only on success. A
    // machine without a sound device therefore takes the other branch, where the summary must
    // report the failure.
    if (wave_tally().opened > before.opened) {
        EXPECT_NE(text.find("open (playing)"), std::string::npos) << text;
        press(player, CHECKBOX_ID_BASE);  // stops
        // The second press must leave no device open, so the two totals meet.
        EXPECT_EQ(wave_tally().closed, wave_tally().opened);
    } else {
        EXPECT_NE(text.find("the last open failed"), std::string::npos) << text;
    }
}

TEST_F(Workbench, FiltersActOnTheCurrentFrameWhileItIsMarked)
{
    Plugin* black = plugin("blacken");
    Plugin* mute = plugin("nuvrin");
    if (!black || !mute) GTEST_SKIP() << "blacken and nuvrin not built";
    std::vector<Plugin*> filters = {black, mute};
    std::string black_title = black->table->title, mute_title = mute->table->title;

    host().project.current = 5;
    // Frame 5 is current but unmarked, so both filters must leave picture and sound alone. This
    // text is kept as the reference for the last run below.
    std::string plain = run_filters_on_current_frame(filters);
    EXPECT_NE(plain.find(black_title + ": picture kept, sound kept"), std::string::npos) << plain;
    EXPECT_NE(plain.find(mute_title + ": picture kept, sound kept"), std::string::npos) << plain;

    set_frame_marked(5, true);
    std::string marked = run_filters_on_current_frame(filters);
    EXPECT_NE(marked.find(black_title + ": picture black, sound kept"), std::string::npos) << marked;
    EXPECT_NE(marked.find(mute_title + ": picture kept, sound silent"), std::string::npos) << marked;
    // The report speaks of "wrote past" when a filter leaves its buffer, so the words must be
    // absent.
    EXPECT_EQ(marked.find("wrote past"), std::string::npos) << marked;

    // Only the current frame's mark counts.
    host().project.current = 6;
    // Frame 5 is still marked here, yet the text must equal that of the unmarked run.
    EXPECT_EQ(run_filters_on_current_frame(filters), plain);
    EXPECT_EQ(run_filters_on_current_frame({}), "No processing filter loaded.");
}

TEST_F(Workbench, MemoTextSurvivesSavingAndReopening)
{
    Plugin* memo = plugin("memo");
    if (!memo) GTEST_SKIP() << "memo not built";
    HWND edit = FindWindowExA(memo->window, nullptr, "RichEdit20A", nullptr);
    ASSERT_NE(edit, nullptr);
    ASSERT_TRUE(SetWindowTextA(edit, "note 1"));
    std::vector<char> data;
    ASSERT_TRUE(save_project_data(plugins, data));
    // The text and its NUL; the control's count may leave more room.
    ASSERT_GE(data.size(), 7u);
    // "note 1" has six characters, and the length of 7 takes the closing NUL into the comparison
    // on both sides.
    EXPECT_EQ(std::string(data.data(), 7), std::string("note 1", 7));
    // Closing the project must empty the control; otherwise the text found after loading could
    // simply be what was left there.
    send_message(memo, MSG_PROJECT_CLOSED, 0, 0);
    EXPECT_EQ(window_text(edit), "");
    load_project_data(plugins, &data);
    EXPECT_EQ(window_text(edit), "note 1");
    load_project_data(plugins, nullptr);  // a project without memo data leaves the text
    EXPECT_EQ(window_text(edit), "note 1");
}

TEST_F(Workbench, WindowsStandInRowsWithoutOverlap)
{
    std::vector<HWND> windows;
    // Sizes are taken before the placing, so that the checks below can tell whether a window was
    // resized as well as moved.
    std::vector<SIZE> sizes;
    for (Plugin* p : plugins) {
        windows.push_back(p->window);
        sizes.push_back(window_size(p->window));
    }
    ASSERT_FALSE(windows.empty());
    const int left = 10, top = 20, gap = 8;
    // With a first window 300 wide the row is 300 * 2 + 8 = 608 wide.
    const int width = (int)sizes[0].cx * 2 + gap;  // two of the first size to a row
    place_in_rows(windows, left, top, width, gap);
    std::vector<RECT> rects;
    for (HWND w : windows) {
        RECT r;
        ASSERT_TRUE(GetWindowRect(w, &r));
        rects.push_back(r);
    }
    EXPECT_EQ(rects[0].left, left);
    EXPECT_EQ(rects[0].top, top);
    for (size_t i = 0; i < rects.size(); ++i) {
        EXPECT_EQ(rects[i].right - rects[i].left, sizes[i].cx);
        EXPECT_EQ(rects[i].bottom - rects[i].top, sizes[i].cy);
        EXPECT_GE(rects[i].left, left);
        // A window wider than the whole row may pass its right edge, but only when it stands at
        // the row's left end.
        EXPECT_TRUE(rects[i].right <= left + width || rects[i].left == left) << i;
        for (size_t j = 0; j < i; ++j) EXPECT_FALSE(overlap(rects[i], rects[j])) << i << " " << j;
    }
    // The second window is sure to fit beside the first only when it is no wider, since the row
    // was measured from the first.
    if (rects.size() >= 3 && sizes[1].cx <= sizes[0].cx) {
        EXPECT_EQ(rects[1].top, top);
        EXPECT_GT(rects[2].top, top);  // the third starts a new row
    }
}

TEST_F(Workbench, GuideSectionReadsTheRecordAndItsRegistrations)
{
    static const char* const slider_names[] = {"表示数", "a|b"};
    static const int32_t slider_defaults[] = {9, 0};
    static int32_t slider_minimums[] = {0, -5};
    static const int32_t slider_maximums[] = {30, 5};
    static const char* const checkbox_names[] = {"再生", "01", "02"};
    // A default of -1 makes the entry a button; 1 is a ticked checkbox and 0 a clear one. That is
    // why the first name is expected under "Buttons" and the other two under "Checkboxes".
    static const int32_t checkbox_defaults[] = {-1, 1, 0};
    static FilterTable record = {};
    record.title = "編集＋";
    // The version in the expected text, 0.2.1, can be had from this line only, as the record has
    // no other field set that holds it.
    record.info_text = "編集＋ ver 0.2.1 by qiv";
    record.slider_count = 2;
    record.slider_names = slider_names;
    record.slider_defaults = slider_defaults;
    record.slider_minimums = slider_minimums;
    record.slider_maximums = slider_maximums;
    record.checkbox_count = 3;
    record.checkbox_names = checkbox_names;
    record.checkbox_defaults = checkbox_defaults;
    Plugin sample;
    sample.table = &record;
    // The file name gives both the image name, sample.png, and the sample.dll of the caption.
    sample.path = "C:\\plugins\\sample.dll";

    size_t before = host().shortcuts.size();
    // Taken before the shortcut is registered, to check the sentence that stands in place of the
    // shortcut table.
    std::string bare = guide_section(&sample);
    host_functions()->add_shortcut_command(&record, "再生", nullptr, CHECKBOX_ID_BASE, VK_SPACE, 2);
    std::string text = guide_section(&sample);
    // Drops the entry that points at this test's record, before any check can end the test.
    host().shortcuts.resize(before);

    const char* expected[] = {
        "![編集＋: the settings window](images/sample.png)",
        "Shown in the host as **編集＋** (`sample.dll`, version 0.2.1).",
        "| Slider | Starts at | Range |",
        "| 表示数 | 9 | 0 to 30 |",
        "| a\\|b | 0 | -5 to 5 |",
        "Buttons: \"再生\".",
        "Checkboxes: \"01\" (ticked), \"02\" (clear).",
        "| Shortcut command | Default keys |",
        "| 再生 | Ctrl+Space |",
    };
    for (const char* line : expected) {
        // The section comes back as UTF-8, so the expected lines are converted before the search.
        // The bar in "a|b" is expected with a backslash, as a bare one would split the table cell.
        std::string utf8 = to_utf8(line);
        EXPECT_NE(text.find(utf8 + "\n"), std::string::npos) << utf8 << "\n---\n" << text;
    }
    EXPECT_NE(bare.find("Registers no shortcut commands."), std::string::npos) << bare;

    Plugin* black = plugin("blacken");
    // A plain return and not a skip, because the checks above have already run and count.
    if (!black) return;
    std::string filter = guide_section(black);
    EXPECT_NE(filter.find("No sliders or buttons of its own."), std::string::npos) << filter;
    std::string overview = guide_overview({black});
    EXPECT_NE(overview.find("| `blacken.dll` | " + to_utf8(black->table->title) + " | 0.1 |\n"),
              std::string::npos)
        << overview;
}

TEST(WorkbenchGuide, FillsOnlyTheNamedBlocks)
{
    std::string text =
        "intro\n<!-- generated: a -->\nold a\n<!-- end generated -->\nmiddle\n"
        "<!-- generated: keep -->\nkept\n<!-- end generated -->\n"
        "<!-- generated: b -->\n<!-- end generated -->\nend\n";
    // "c" has no block in the text and "keep" has no body here. Neither may change the text or the
    // count, which leaves 2 filled.
    std::map<std::string, std::string> bodies = {{"a", "new a\n"}, {"b", "new b\n"}, {"c", "x\n"}};
    int filled = -1;
    std::string out = fill_generated_blocks(text, bodies, filled);
    EXPECT_EQ(filled, 2);
    EXPECT_EQ(out,
              "intro\n<!-- generated: a -->\nnew a\n<!-- end generated -->\nmiddle\n"
              "<!-- generated: keep -->\nkept\n<!-- end generated -->\n"
              "<!-- generated: b -->\nnew b\n<!-- end generated -->\nend\n");
    // Filling again gives the same text: the blocks do not grow.
    EXPECT_EQ(fill_generated_blocks(out, bodies, filled), out);
    // A block without its end is left as it stands.
    std::string open = "x\n<!-- generated: a -->\nold\n";
    EXPECT_EQ(fill_generated_blocks(open, bodies, filled), open);
    // The count starts over on each call: it was 2 before and must be 0 when nothing was filled.
    EXPECT_EQ(filled, 0);
}

// docgen stops on a plug-in the guide has no block for; the guide's own
// blocks must then cover every built plug-in and the overview.
TEST(WorkbenchGuide, NamesEveryPluginWithoutABlock)
{
    std::string text = "<!-- generated: a -->\n<!-- end generated -->\n<!-- generated: ab-->\n";
    std::map<std::string, std::string> bodies = {{"a", ""}, {"ab", ""}, {"c", ""}};
    // "ab" is reported because its marker lacks the space before the closing arrow, so the marker
    // must match in full.
    EXPECT_EQ(blocks_missing(text, bodies), (std::vector<std::string>{"ab", "c"}));

    std::string guide;
    ASSERT_TRUE(read_file(exe_folder() + "..\\..\\docs\\guide.md", guide));
    std::map<std::string, std::string> built = {{"overview", ""}};
    for (const std::string& path : plugin_files(plugin_dir())) built[file_stem(path)] = "";
    // The folder and the variable are merged, so a plug-in known to only one of them still needs a
    // block. Names found in both fall together in the map.
    for (const std::string& name : built_plugins()) built[name] = "";
    // The overview entry is always there, so more than one entry means at least one plug-in was
    // found.
    ASSERT_GT(built.size(), 1u) << "no plug-in in " << plugin_dir();
    EXPECT_EQ(blocks_missing(guide, built), std::vector<std::string>());
}

// The workbench program itself, as `make docs` runs it: every built plug-in
// and the main window up side by side, and an end when asked.
TEST(WorkbenchProgram, ShowsEveryPluginAndEndsWhenAsked)
{
    std::string dir = exe_folder();
    char temp[MAX_PATH];
    ASSERT_GT(GetTempPathA(sizeof temp, temp), 0u);
    char layout[MAX_PATH];
    // The process id keeps test runs going on at the same time from sharing a file.
    wsprintfA(layout, "%sworkbench-layout-%lu.txt", temp, GetCurrentProcessId());
    std::string done = std::string(layout) + ".done";
    // A file left under the same name would be taken for this run's layout or for the request to
    // end.
    DeleteFileA(layout);
    DeleteFileA(done.c_str());

    std::string command = "\"" + dir + "workbench.exe\" --sample --layout \"" + layout + "\"";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    ASSERT_TRUE(CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                               &startup, &process))
        << command;
    bool written = pump_until([&] {
        WIN32_FILE_ATTRIBUTE_DATA a;
        // The file must have content, since it exists with size 0 between being created and being
        // written.
        return GetFileAttributesExA(layout, GetFileExInfoStandard, &a) && a.nFileSizeLow > 0;
    }, 20000);
    std::vector<std::string> names;
    std::vector<RECT> rects;
    if (written) {
        FILE* in = fopen(layout, "r");
        char name[64];
        long x, y, w, h;
        // The width of 63 leaves room for the NUL in name[64]. Reading stops at the first line
        // that does not give all five values.
        while (in && fscanf(in, "%63s %ld %ld %ld %ld", name, &x, &y, &w, &h) == 5) {
            names.push_back(name);
            // The file holds position and size, while RECT holds edges: 10 20 300 200 becomes 10,
            // 20, 310, 220.
            rects.push_back(RECT{x, y, x + w, y + h});
        }
        if (in) fclose(in);
    }
    // Created even when no layout came, so that the program is asked to end before it is stopped
    // by force.
    HANDLE mark = CreateFileA(done.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (mark != INVALID_HANDLE_VALUE) CloseHandle(mark);
    DWORD waited = WaitForSingleObject(process.hProcess, 10000);
    if (waited != WAIT_OBJECT_0) TerminateProcess(process.hProcess, 1);
    DWORD code = 1;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    // Process, handles and files are dealt with before the first ASSERT below, so a failure leaves
    // nothing behind.
    DeleteFileA(layout);
    DeleteFileA(done.c_str());

    ASSERT_TRUE(written) << "no layout from " << command;
    EXPECT_EQ(waited, WAIT_OBJECT_0) << "the workbench did not end when asked";
    EXPECT_EQ(code, 0u);
    std::vector<std::string> expected = built_plugins();
    // The main window comes first in the layout, ahead of the plug-ins in name order.
    expected.insert(expected.begin(), "workbench");
    std::vector<std::string> shown = names;  // the timeline's window comes too, once there is one
    // Removed from a copy, because names must keep the same indexes as rects for the checks below,
    // which cover the timeline's window as well.
    shown.erase(std::remove(shown.begin(), shown.end(), "timeline"), shown.end());
    EXPECT_EQ(shown, expected);
    for (size_t i = 0; i < rects.size(); ++i) {
        EXPECT_GT(rects[i].right - rects[i].left, 0) << names[i];
        EXPECT_GT(rects[i].bottom - rects[i].top, 0) << names[i];
        for (size_t j = 0; j < i; ++j) EXPECT_FALSE(overlap(rects[i], rects[j])) << names[i] << " " << names[j];
    }
}

}  // namespace
