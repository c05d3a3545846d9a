// The memo pad through its real rich edit control: the control in its
// window, the text kept in the project through save and load, dropped
// files, and links opened on a double click.
#include <gtest/gtest.h>

#include "files.h"
#include "import_hook.h"
#include "project_data.h"
#include "resource_watch.h"
#include "testhost.h"

#include <richedit.h>
#include <shellapi.h>

#include <stdio.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace testhost;

namespace {

const int MEMO_CONTROL_ID = 100;


// --- What the shell would have been asked to open ---------------------------------

struct OpenRequest {
    HWND window;
    bool null_verb, null_parameters, null_directory;
    std::string file;
    int show;
};
std::vector<OpenRequest> open_requests;

HINSTANCE WINAPI record_shell_execute(HWND window, LPCSTR verb, LPCSTR file, LPCSTR parameters,
                                      LPCSTR directory, INT show)
{
    open_requests.push_back({window, verb == nullptr, parameters == nullptr, directory == nullptr,
                             file ? file : "(null)", show});
    return (HINSTANCE)42;  // above 32: what the shell answers on success
}

// --- The control, read back as a user would see it ----------------------------------

HWND memo_control(Plugin* p) { return GetDlgItem(p->window, MEMO_CONTROL_ID); }

std::string memo_text(Plugin* p)
{
    std::vector<char> buffer(1 << 18);
    GETTEXTEX get = {(DWORD)buffer.size(), GT_DEFAULT, CP_ACP, nullptr, nullptr};
    LRESULT n = SendMessageA(memo_control(p), EM_GETTEXTEX, (WPARAM)&get, (LPARAM)buffer.data());
    return std::string(buffer.data(), n > 0 ? (size_t)n : 0);
}

// As the user's typing leaves it: the control's own text setting.
void set_memo_text(Plugin* p, const std::string& text)
{
    ASSERT_TRUE(SetWindowTextA(memo_control(p), text.c_str()));
}

// Typed key by key, as TranslateMessage hands the keys over: down, the
// character, up. ASCII and line breaks only.
void type_memo_text(Plugin* p, const std::string& text)
{
    HWND control = memo_control(p);
    for (char c : text) {
        UINT key = c == '\r' ? VK_RETURN : (UINT)(BYTE)VkKeyScanA(c);
        SendMessageA(control, WM_KEYDOWN, key, 1);
        SendMessageA(control, WM_CHAR, (BYTE)c, 1);
        SendMessageA(control, WM_KEYUP, key, 0xC0000001);
    }
}

// As an input method leaves it: Unicode text, which the control never
// takes for rich text.
void set_memo_text_unicode(Plugin* p, const std::string& text)
{
    std::wstring wide(text.size() + 1, L'\0');
    int n = MultiByteToWideChar(CP_ACP, 0, text.data(), (int)text.size(), &wide[0], (int)wide.size());
    wide.resize(n > 0 ? (size_t)n : 0);
    SETTEXTEX set = {ST_DEFAULT, 1200};
    ASSERT_TRUE(SendMessageA(memo_control(p), EM_SETTEXTEX, (WPARAM)&set, (LPARAM)wide.c_str()));
}

CHARRANGE memo_selection(Plugin* p)
{
    CHARRANGE range = {-2, -2};
    SendMessageA(memo_control(p), EM_EXGETSEL, 0, (LPARAM)&range);
    return range;
}

SIZE client_size(HWND window)
{
    RECT r = {};
    GetClientRect(window, &r);
    return SIZE{r.right - r.left, r.bottom - r.top};
}

// The notifications the control sends its parent on Windows; Wine's control
// raises neither for a drop or a double click, so the test sends them.
LRESULT notify_drop(Plugin* p, HDROP drop, UINT id = MEMO_CONTROL_ID)
{
    ENDROPFILES n = {};
    n.nmhdr.hwndFrom = memo_control(p);
    n.nmhdr.idFrom = id;
    n.nmhdr.code = EN_DROPFILES;
    n.hDrop = drop;
    n.cp = 0;
    return send_message(p, WM_NOTIFY, id, (LPARAM)&n);
}

LRESULT notify_link(Plugin* p, UINT mouse_message, CHARRANGE range, UINT id = MEMO_CONTROL_ID)
{
    ENLINK n = {};
    n.nmhdr.hwndFrom = memo_control(p);
    n.nmhdr.idFrom = id;
    n.nmhdr.code = EN_LINK;
    n.msg = mouse_message;
    n.wParam = mouse_message == WM_LBUTTONDBLCLK || mouse_message == WM_LBUTTONDOWN ? MK_LBUTTON : 0;
    n.lParam = MAKELPARAM(5, 5);
    n.chrg = range;
    return send_message(p, WM_NOTIFY, id, (LPARAM)&n);
}

// The character range of `part` in `text` (ANSI), as the control counts.
CHARRANGE range_of(const std::string& text, const std::string& part)
{
    size_t at = text.find(part);
    int before = MultiByteToWideChar(CP_ACP, 0, text.data(), (int)at, nullptr, 0);
    int length = MultiByteToWideChar(CP_ACP, 0, part.data(), (int)part.size(), nullptr, 0);
    return CHARRANGE{before, before + length};
}

bool range_is_link(Plugin* p, CHARRANGE range)
{
    CHARRANGE old = memo_selection(p);
    SendMessageA(memo_control(p), EM_EXSETSEL, 0, (LPARAM)&range);
    CHARFORMAT2A format = {};
    format.cbSize = sizeof format;
    SendMessageA(memo_control(p), EM_GETCHARFORMAT, SCF_SELECTION, (LPARAM)&format);
    SendMessageA(memo_control(p), EM_EXSETSEL, 0, (LPARAM)&old);
    return (format.dwMask & CFM_LINK) && (format.dwEffects & CFE_LINK);
}

// --- The memo, loaded once for the suite --------------------------------------------

class Memo : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        plugin = load_named("memo");
        ASSERT_NE(nullptr, plugin);
        ASSERT_TRUE(plugin->init_result);
        original_shell_execute = hook_import(plugin->module, "shell32.dll", "ShellExecuteA",
                                             (void*)record_shell_execute);
        ASSERT_NE(nullptr, original_shell_execute);
    }
    static void TearDownTestSuite()
    {
        if (!plugin) return;
        unhook_import(plugin->module, "shell32.dll", "ShellExecuteA", original_shell_execute);
        unload_plugin(plugin);
        plugin = nullptr;
    }
    void SetUp() override
    {
        ASSERT_NE(nullptr, plugin);
        reset_host();
        open_requests.clear();
        set_memo_text(plugin, "");
    }
    static Plugin* plugin;
    static void* original_shell_execute;
};
Plugin* Memo::plugin = nullptr;
void* Memo::original_shell_execute = nullptr;

TEST_F(Memo, RunsUnderTheJapaneseCodePage)
{
    // The text cases below are only meaningful with code page 932.
    EXPECT_EQ(932u, GetACP());
}

TEST_F(Memo, ControlFillsTheWindowWithItsOptions)
{
    HWND control = memo_control(plugin);
    ASSERT_NE(nullptr, control);
    char cls[64] = "";
    GetClassNameA(control, cls, sizeof cls);
    EXPECT_STREQ("RichEdit20A", cls);
    // The control drops its scroll bars while the text fits and shows the
    // selection bar option as a style bit.
    const DWORD scroll_bars = WS_VSCROLL | WS_HSCROLL;
    DWORD style = (DWORD)GetWindowLongA(control, GWL_STYLE);
    EXPECT_EQ(0x503011C4u & ~scroll_bars, style & ~(scroll_bars | ES_SELECTIONBAR)) << std::hex << style;
    set_memo_text(plugin, std::string(400, 'w') + std::string(60, '\r'));
    style = (DWORD)GetWindowLongA(control, GWL_STYLE);
    EXPECT_EQ(scroll_bars, style & scroll_bars) << "a long text brings both";
    EXPECT_EQ(0, GetWindowLongA(control, GWL_EXSTYLE) & ~WS_EX_ACCEPTFILES);
    EXPECT_TRUE(GetWindowLongA(control, GWL_EXSTYLE) & WS_EX_ACCEPTFILES) << "accepts dropped files";
    EXPECT_TRUE(GetWindowLongA(plugin->window, GWL_STYLE) & WS_CLIPCHILDREN);
    SIZE outer = client_size(plugin->window);
    RECT r;
    GetWindowRect(control, &r);
    EXPECT_EQ(outer.cx, r.right - r.left);
    EXPECT_EQ(outer.cy, r.bottom - r.top);
    POINT origin = {r.left, r.top};
    ScreenToClient(plugin->window, &origin);
    EXPECT_EQ(0, origin.x);
    EXPECT_EQ(0, origin.y);

    EXPECT_TRUE(SendMessageA(control, EM_GETOPTIONS, 0, 0) & ECO_SELECTIONBAR);
    EXPECT_TRUE(SendMessageA(control, EM_GETAUTOURLDETECT, 0, 0));
    LRESULT mask = SendMessageA(control, EM_GETEVENTMASK, 0, 0);
    EXPECT_EQ(ENM_LINK | ENM_DROPFILES, mask & (ENM_LINK | ENM_DROPFILES));

    LOGFONTA gui = {};
    ASSERT_TRUE(GetObjectA(GetStockObject(DEFAULT_GUI_FONT), sizeof gui, &gui));
    CHARFORMAT2A format = {};
    format.cbSize = sizeof format;
    SendMessageA(control, EM_GETCHARFORMAT, SCF_DEFAULT, (LPARAM)&format);
    EXPECT_STREQ(gui.lfFaceName, format.szFaceName);
}

TEST_F(Memo, ControlFollowsTheWindowWhenRestoredOnly)
{
    HWND control = memo_control(plugin);
    SIZE before = window_size(plugin->window);
    ASSERT_TRUE(SetWindowPos(plugin->window, nullptr, 0, 0, 500, 300,
                             SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE));
    SIZE inside = client_size(plugin->window);
    EXPECT_EQ(inside.cx, window_size(control).cx);
    EXPECT_EQ(inside.cy, window_size(control).cy);

    // Minimised or maximised kinds of WM_SIZE leave the control alone.
    for (WPARAM kind : {(WPARAM)SIZE_MINIMIZED, (WPARAM)SIZE_MAXIMIZED}) {
        EXPECT_EQ(0, send_message(plugin, WM_SIZE, kind, MAKELPARAM(120, 90)));
        EXPECT_EQ(inside.cx, window_size(control).cx) << kind;
        EXPECT_EQ(inside.cy, window_size(control).cy) << kind;
    }
    EXPECT_EQ(0, send_message(plugin, WM_SIZE, SIZE_RESTORED, MAKELPARAM(120, 90)));
    EXPECT_EQ(120, window_size(control).cx);
    EXPECT_EQ(90, window_size(control).cy);

    ASSERT_TRUE(SetWindowPos(plugin->window, nullptr, 0, 0, before.cx, before.cy,
                             SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE));
    EXPECT_EQ(client_size(plugin->window).cx, window_size(control).cx);
}

// --- Save and load ------------------------------------------------------------------

struct RoundTrip {
    const char* name;
    std::string typed;    // as set into the control
    std::string stored;   // the text as the block holds it
};

std::string long_text()
{
    // Near the control's default limit of 32767 characters, in lines.
    std::string s;
    while (s.size() + 64 < 32700) s += "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXY\r";
    return s;
}

void PrintTo(const RoundTrip& c, std::ostream* os) { *os << c.name; }

class MemoRoundTrip : public Memo, public testing::WithParamInterface<RoundTrip> {};

TEST_P(MemoRoundTrip, TextSurvivesSaveAndLoadByteForByte)
{
    const RoundTrip& c = GetParam();
    set_memo_text(plugin, c.typed);
    ASSERT_EQ(c.stored, memo_text(plugin)) << "the control holds the typed text";

    SavedProjectData saved = save_project_data(plugin);
    EXPECT_TRUE(saved.size_result);
    EXPECT_GT(saved.size, (int32_t)c.stored.size()) << "room for the text and its NUL";
    EXPECT_TRUE(saved.fill_result);
    EXPECT_FALSE(saved.wrote_past_size);
    ASSERT_TRUE(saved.stored);
    EXPECT_EQ(c.stored, block_text(saved.block));
    EXPECT_NE(saved.block.end(), std::find(saved.block.begin(), saved.block.end(), '\0'))
        << "the block ends its text with a NUL";

    set_memo_text(plugin, "something else");
    EXPECT_TRUE(load_project_data(plugin, saved.block));
    EXPECT_EQ(c.stored, memo_text(plugin));

    // Saved again, the same text comes out.
    SavedProjectData again = save_project_data(plugin);
    EXPECT_EQ(c.stored, block_text(again.block));
}

INSTANTIATE_TEST_SUITE_P(
    Texts, MemoRoundTrip,
    testing::Values(
        RoundTrip{"Ascii31", "thirty-one bytes of plain text.", "thirty-one bytes of plain text."},
        RoundTrip{"OneCharacter", "x", "x"},
        RoundTrip{"OneJapaneseCharacter", "字", "字"},
        // Two bytes to each character: the control's count leaves no room
        // for the NUL.
        RoundTrip{"JapaneseOnly", "日本語だけのメモ", "日本語だけのメモ"},
        RoundTrip{"JapaneseLines", "今日の作業\r\n・カット編集\r\n・テロップ確認（済）\r\n",
                  "今日の作業\r・カット編集\r・テロップ確認（済）\r"},
        RoundTrip{"MixedWithTableSign", "表示ソース\rABC ｶﾀｶﾅ 〜", "表示ソース\rABC ｶﾀｶﾅ 〜"},
        RoundTrip{"NearTheDefaultLimit", long_text(), long_text()}),
    [](const testing::TestParamInfo<RoundTrip>& info) { return std::string(info.param.name); });

TEST_F(Memo, TypedTextIsSaved)
{
    type_memo_text(plugin, "ab\rc");
    SavedProjectData saved = save_project_data(plugin);
    ASSERT_TRUE(saved.stored);
    EXPECT_EQ("ab\rc", block_text(saved.block)) << "Enter makes a line break";
}

// A memo that starts like rich text is still plain text: it comes back
// from the project as it was typed, not read as rich text.
TEST_F(Memo, RtfLookingTextSurvivesSaveCloseAndLoad)
{
    struct Case {
        const char* name;
        std::string text;
        bool typed;   // else put in as Unicode, as an input method does
    };
    const Case cases[] = {
        {"RtfHeaderThenALine", "{\\rtf1 This is how RTF starts}\rsecond line", true},
        {"UrtfHeader", "{\\urtf1 x}\ry", true},
        {"HeaderAlone", "{\\rtf", true},
        {"RtfSource", "{\\rtf1\\ansi{\\fonttbl\\f0 Arial;}\\f0 plain \\b bold\\b0}\r", true},
        {"Japanese", "{\\rtf1 日本語の説明}\r二行目", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        set_memo_text(plugin, "");
        if (c.typed)
            type_memo_text(plugin, c.text);
        else
            set_memo_text_unicode(plugin, c.text);
        ASSERT_EQ(c.text, memo_text(plugin)) << "the control holds the text as put in";
        SavedProjectData saved = save_project_data(plugin);
        ASSERT_TRUE(saved.stored);
        EXPECT_EQ(c.text, block_text(saved.block));
        send_message(plugin, MSG_PROJECT_CLOSED, 0, 0);
        EXPECT_TRUE(load_project_data(plugin, saved.block));
        EXPECT_EQ(c.text, memo_text(plugin));
        SavedProjectData again = save_project_data(plugin);
        EXPECT_EQ(saved.block, again.block) << "the block is the same, byte for byte";
    }
}

// Each fill belongs to the size query before it: the host's next buffer
// may be of another size.
TEST_F(Memo, SecondFillWithoutItsSizeQueryWritesNothing)
{
    set_memo_text(plugin, "a memo of some forty bytes, saved once");
    SavedProjectData saved = save_project_data(plugin);
    ASSERT_TRUE(saved.stored);
    std::vector<unsigned char> buffer(256, 0xA5);
    int32_t size = 4;
    EXPECT_FALSE(plugin->table->on_project_save(plugin->table, edit_handle(), buffer.data(), &size));
    EXPECT_EQ(std::vector<unsigned char>(256, 0xA5), buffer);
    // A query again, and the fill works.
    SavedProjectData next = save_project_data(plugin);
    EXPECT_EQ(saved.block, next.block);
}

TEST_F(Memo, EmptyMemoStoresNothing)
{
    SavedProjectData saved = save_project_data(plugin);
    EXPECT_TRUE(saved.size_result);
    EXPECT_EQ(0, saved.size);
    ASSERT_TRUE(saved.filled);
    EXPECT_FALSE(saved.fill_result);
    EXPECT_FALSE(saved.wrote_past_size) << "the fill writes nothing";
    EXPECT_FALSE(saved.stored);
}

TEST_F(Memo, LoadWithoutBlockKeepsTheText)
{
    set_memo_text(plugin, "kept");
    EXPECT_TRUE(load_project_data(plugin, nullptr, 0));
    EXPECT_EQ("kept", memo_text(plugin));
    char byte = 'z';
    EXPECT_TRUE(load_project_data(plugin, &byte, 0)) << "size 0 is no block";
    EXPECT_EQ("kept", memo_text(plugin));
    // A negative size is no block either; nothing behind the pointer is read.
    load_project_data(plugin, &byte, -5);
    EXPECT_EQ("kept", memo_text(plugin));
}

TEST_F(Memo, CloseEmptiesSoTheNextProjectWithoutBlockShowsNothing)
{
    set_memo_text(plugin, "old project's notes");
    EXPECT_EQ(0, send_message(plugin, MSG_PROJECT_CLOSED, 0, 0));
    EXPECT_EQ("", memo_text(plugin));
    EXPECT_TRUE(load_project_data(plugin, nullptr, 0));
    EXPECT_EQ("", memo_text(plugin));
    SavedProjectData saved = save_project_data(plugin);
    EXPECT_EQ(0, saved.size);
}

TEST_F(Memo, BlockWithoutNulIsReadNoFurtherThanItsSize)
{
    // The block's last byte is the last readable one: reading on faults.
    const std::string bytes = "メモ本文";
    EXPECT_TRUE(load_project_data(plugin, bytes.data(), (int32_t)bytes.size()));
    EXPECT_EQ(bytes, memo_text(plugin));
    const char one = 'q';
    EXPECT_TRUE(load_project_data(plugin, &one, 1));
    EXPECT_EQ("q", memo_text(plugin));
}

TEST_F(Memo, BlockEndingAtItsNulLoadsTheText)
{
    std::vector<char> block = {'a', 'b', '\r', 'c', '\0'};
    EXPECT_TRUE(load_project_data(plugin, block));
    EXPECT_EQ("ab\rc", memo_text(plugin));
    // Bytes after the NUL are no part of the text.
    block = {'x', '\0', 'y', 'y'};
    EXPECT_TRUE(load_project_data(plugin, block));
    EXPECT_EQ("x", memo_text(plugin));
}

TEST_F(Memo, LoadLaysTheControlOutAgain)
{
    HWND control = memo_control(plugin);
    SIZE window = window_size(plugin->window);
    ASSERT_TRUE(SetWindowPos(control, nullptr, 0, 0, 50, 40, SWP_NOMOVE | SWP_NOZORDER));
    // Away from the screen's corner, where a resize that also moves would put it.
    ASSERT_TRUE(SetWindowPos(plugin->window, nullptr, 123, 77, 0, 0,
                             SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE));
    RECT placed;
    ASSERT_TRUE(GetWindowRect(plugin->window, &placed));
    std::vector<char> block = {'h', 'i', '\0'};
    EXPECT_TRUE(load_project_data(plugin, block));
    RECT now;
    ASSERT_TRUE(GetWindowRect(plugin->window, &now));
    EXPECT_EQ(placed.left, now.left) << "the window stays where it was";
    EXPECT_EQ(placed.top, now.top);
    SIZE inside = client_size(plugin->window);
    EXPECT_EQ(inside.cx, window_size(control).cx);
    EXPECT_EQ(inside.cy, window_size(control).cy);
    EXPECT_EQ(window.cx, window_size(plugin->window).cx) << "the window keeps its size";
    EXPECT_EQ(window.cy, window_size(plugin->window).cy);
}

// --- Dropped files --------------------------------------------------------------------

TEST_F(Memo, SecondOfTwoDroppedFilesStays)
{
    ScopedTempFile first(temp_path("first.txt"), "first file\r\n");
    ScopedTempFile second(temp_path("second.txt"), "二番目のファイル\r\n二行目");
    ASSERT_TRUE(first.written() && second.written());
    set_memo_text(plugin, "before");
    HGLOBAL drop = make_hdrop({first.path(), second.path()});
    ASSERT_NE(nullptr, drop);
    EXPECT_EQ(0, notify_drop(plugin, (HDROP)drop));
    EXPECT_EQ("二番目のファイル\r二行目", memo_text(plugin));
    // DragFinish gave the block back.
    EXPECT_EQ(0u, GlobalSize(drop));
}

// A dropped .rtf file shows its source, and the source is what the project
// keeps.
TEST_F(Memo, DroppedRtfFileShowsAndKeepsItsSource)
{
    const std::string source = "{\\rtf1\\ansi\\deff0 {\\fonttbl {\\f0 Times;}}\\f0 Hello}\r\n";
    ScopedTempFile file(temp_path("source.rtf"), source);
    ASSERT_TRUE(file.written()) << file.path();
    set_memo_text(plugin, "before");
    notify_drop(plugin, (HDROP)make_hdrop({file.path()}));
    const std::string shown = "{\\rtf1\\ansi\\deff0 {\\fonttbl {\\f0 Times;}}\\f0 Hello}\r";
    EXPECT_EQ(shown, memo_text(plugin));
    SavedProjectData saved = save_project_data(plugin);
    send_message(plugin, MSG_PROJECT_CLOSED, 0, 0);
    EXPECT_TRUE(load_project_data(plugin, saved.block));
    EXPECT_EQ(shown, memo_text(plugin));
}

// Bytes the memo read from dropped files, through its ReadFile.
long long bytes_read_from_files = 0;
void* original_read_file = nullptr;

BOOL WINAPI count_read_file(HANDLE file, LPVOID buffer, DWORD wanted, LPDWORD got, LPOVERLAPPED o)
{
    BOOL ok = ((BOOL(WINAPI*)(HANDLE, LPVOID, DWORD, LPDWORD, LPOVERLAPPED))original_read_file)(
        file, buffer, wanted, got, o);
    if (ok && got) bytes_read_from_files += *got;
    return ok;
}

// A drop takes text files up to 256 KiB. A file with a NUL byte in its first
// 4096 bytes (a video, a picture, UTF-16 text) or a larger one is skipped,
// and is not read whole to find that out.
TEST_F(Memo, DropTakesOnlyTextFilesOfMemoSize)
{
    const size_t LIMIT = 256 << 10;
    std::string binary_start = std::string("RIFF\x10\0\0\0AVI LIST", 16) + std::string(4000, 'v');
    struct Case {
        const char* name;
        std::string content;
        bool taken;
        long long most_read;   // bytes the memo may read of a skipped file
        bool at_limit;
    };
    const Case cases[] = {
        {"Text", "plain notes\r\nline two", true, 0, false},
        {"Empty", "", true, 0, false},
        {"NulAtTheStart", std::string("\0abc", 4), false, 4096, false},
        {"NulAtTheEndOfTheFirstBlock", std::string(4095, 't') + std::string(1, '\0') + "tail",
         false, 4096, false},
        {"Video", binary_start + std::string(8 << 20, 'x'), false, 4096, false},
        {"Utf16", std::string("\xFF\xFEm\0e\0m\0o\0", 10), false, 4096, false},
        {"OneByteOverTheLimit", std::string(LIMIT + 1, 'a'), false, 0, false},
        {"AtTheLimit", std::string(LIMIT, 'b'), true, 0, true},
    };
    ScopedImportHook hook(plugin->module, "kernel32.dll", "ReadFile", (void*)count_read_file);
    original_read_file = hook.original();
    ASSERT_NE(nullptr, original_read_file);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedTempFile file(temp_path("dropped.bin"), c.content);
        ASSERT_TRUE(file.written()) << file.path();
        set_memo_text(plugin, "before");
        bytes_read_from_files = 0;
        HGLOBAL drop = make_hdrop({file.path()});
        notify_drop(plugin, (HDROP)drop);
        EXPECT_EQ(0u, GlobalSize(drop)) << "the drop is finished either way";
        if (c.taken) {
            std::string shown = c.content;
            shown.erase(std::remove(shown.begin(), shown.end(), '\n'), shown.end());
            std::string got = memo_text(plugin);
            if (c.at_limit) {
                // The control keeps what its own limit lets it.
                EXPECT_FALSE(got.empty());
                EXPECT_EQ(0u, shown.compare(0, got.size(), got));
            } else {
                EXPECT_EQ(shown, got);
            }
        } else {
            EXPECT_EQ("before", memo_text(plugin));
            EXPECT_LE(bytes_read_from_files, c.most_read);
        }
    }
    // A skipped file among others: the last one taken stays.
    ScopedTempFile text(temp_path("taken.txt"), "the text file");
    ScopedTempFile video(temp_path("clip.avi"), binary_start);
    ASSERT_TRUE(text.written() && video.written());
    notify_drop(plugin, (HDROP)make_hdrop({text.path(), video.path()}));
    EXPECT_EQ("the text file", memo_text(plugin));
    notify_drop(plugin, (HDROP)make_hdrop({video.path(), text.path()}));
    EXPECT_EQ("the text file", memo_text(plugin));
}

TEST_F(Memo, DroppedFileThatCannotBeOpenedChangesNothing)
{
    set_memo_text(plugin, "unchanged");
    std::string missing = temp_path("no_such_file.txt");
    HGLOBAL drop = make_hdrop({missing});
    EXPECT_EQ(0, notify_drop(plugin, (HDROP)drop));
    EXPECT_EQ("unchanged", memo_text(plugin));
    EXPECT_EQ(0u, GlobalSize(drop));

    // Skipped, and the readable file after it is still taken.
    ScopedTempFile real(temp_path("after_missing.txt"), "readable");
    ASSERT_TRUE(real.written()) << real.path();
    drop = make_hdrop({missing, real.path()});
    notify_drop(plugin, (HDROP)drop);
    EXPECT_EQ("readable", memo_text(plugin));
}

// A read that fails part way: the memo keeps what the control took in, the
// frame refresh after a whole read is skipped, the file is closed, and the
// project stores the text the memo shows.
int reads_before_failure = -1;   // ReadFile calls that still succeed; -1: all
int read_calls = 0;
BOOL WINAPI failing_read_file(HANDLE file, LPVOID buffer, DWORD wanted, LPDWORD got, LPOVERLAPPED o)
{
    if (reads_before_failure >= 0 && read_calls++ >= reads_before_failure) {
        if (got) *got = 0;
        SetLastError(ERROR_READ_FAULT);
        return FALSE;
    }
    return ((BOOL(WINAPI*)(HANDLE, LPVOID, DWORD, LPDWORD, LPOVERLAPPED))original_read_file)(
        file, buffer, wanted, got, o);
}

// Frame recalculations of the control after its stream has ended: the
// refresh that follows a whole read. Those inside the stream come from the
// control's own scroll bar.
WNDPROC control_proc = nullptr;
int frame_refreshes = 0;
int streaming = 0;
LRESULT CALLBACK count_frame_refreshes(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_NCCALCSIZE && !streaming) ++frame_refreshes;
    if (message != EM_STREAMIN) return CallWindowProcA(control_proc, window, message, wparam, lparam);
    ++streaming;
    LRESULT r = CallWindowProcA(control_proc, window, message, wparam, lparam);
    --streaming;
    return r;
}

TEST_F(Memo, DroppedFileWhoseReadFailsPartWay)
{
    // Longer than one read of the control, so the failure comes in the middle.
    const std::string content = std::string(6000, 'a') + "\r\n" + std::string(6000, 'b');
    ScopedTempFile file(temp_path("fails.txt"), content);
    ASSERT_TRUE(file.written()) << file.path();
    const std::string& path = file.path();
    ScopedImportHook hook(plugin->module, "kernel32.dll", "ReadFile", (void*)failing_read_file);
    original_read_file = hook.original();
    ASSERT_NE(nullptr, original_read_file);
    control_proc = (WNDPROC)SetWindowLongPtrA(memo_control(plugin), GWLP_WNDPROC,
                                              (LONG_PTR)count_frame_refreshes);
    ASSERT_NE(nullptr, control_proc);
    struct Case {
        const char* name;
        int reads;   // ReadFile calls that succeed (the first one checks the file)
        bool whole;
    };
    const Case cases[] = {
        {"read whole", -1, true},
        {"fails on the second chunk", 2, false},
        {"fails on the first chunk", 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        set_memo_text(plugin, "before");
        reads_before_failure = c.reads;
        read_calls = 0;
        frame_refreshes = 0;
        notify_drop(plugin, (HDROP)make_hdrop({path}));
        reads_before_failure = -1;
        std::string shown = memo_text(plugin);
        if (c.whole) {
            EXPECT_EQ(std::string(6000, 'a') + "\r" + std::string(6000, 'b'), shown);
            EXPECT_LT(0, frame_refreshes);
        } else {
            // What the control took in before the failure, never the whole:
            // the file's start, and nothing of the text it replaced.
            EXPECT_EQ(std::string(shown.size(), 'a'), shown);
            if (c.reads > 1) {
                EXPECT_FALSE(shown.empty()) << "the first chunk was taken in";
            }
            EXPECT_EQ(0, frame_refreshes) << "no refresh after a failed read";
        }
        // Closed either way: nobody else holds it.
        HANDLE alone = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        EXPECT_NE(INVALID_HANDLE_VALUE, alone) << "the dropped file was left open";
        if (alone != INVALID_HANDLE_VALUE) CloseHandle(alone);
        // The project keeps what the memo shows.
        SavedProjectData saved = save_project_data(plugin);
        std::string stored(saved.block.begin(), std::find(saved.block.begin(), saved.block.end(), '\0'));
        EXPECT_EQ(shown, stored);
    }
    SetWindowLongPtrA(memo_control(plugin), GWLP_WNDPROC, (LONG_PTR)control_proc);
}

TEST_F(Memo, DroppedPathTooLongForTheBufferIsSkipped)
{
    // Cut to the buffer, the long path would name this other file.
    std::string folder = temp_folder();
    ScopedTempFile file(folder + std::string(MAX_PATH - 1 - folder.size() - 4, 'p') + ".txt", "wrong file");
    const std::string& cut = file.path();
    ASSERT_EQ((size_t)MAX_PATH - 1, cut.size());
    ASSERT_TRUE(file.written()) << cut;
    set_memo_text(plugin, "unchanged");
    HGLOBAL drop = make_hdrop({cut + ".notes.txt"});
    notify_drop(plugin, (HDROP)drop);
    EXPECT_EQ("unchanged", memo_text(plugin));
    EXPECT_EQ(0u, GlobalSize(drop));
    // One character over the buffer is too long as well; the longest path
    // that fits is taken.
    notify_drop(plugin, (HDROP)make_hdrop({cut + "x"}));
    EXPECT_EQ("unchanged", memo_text(plugin)) << "a path of MAX_PATH characters";
    notify_drop(plugin, (HDROP)make_hdrop({cut}));
    EXPECT_EQ("wrong file", memo_text(plugin)) << "a path of MAX_PATH - 1 characters";
}

TEST_F(Memo, DropFromAnotherControlIsIgnored)
{
    ScopedTempFile file(temp_path("other_id.txt"), "not for the memo");
    ASSERT_TRUE(file.written()) << file.path();
    set_memo_text(plugin, "mine");
    HGLOBAL drop = make_hdrop({file.path()});
    notify_drop(plugin, (HDROP)drop, 101);
    EXPECT_EQ("mine", memo_text(plugin));
    GlobalFree(drop);
}

TEST_F(Memo, RealDropMessageToTheControlDoesNoHarm)
{
    ScopedTempFile file(temp_path("real_drop.txt"), "dropped for real");
    ASSERT_TRUE(file.written()) << file.path();
    set_memo_text(plugin, "before the drop");
    HGLOBAL drop = make_hdrop({file.path()});
    SendMessageA(memo_control(plugin), WM_DROPFILES, (WPARAM)drop, 0);
    pump(20);
    // Windows' control turns it into the notification; Wine's ignores it.
    std::string text = memo_text(plugin);
    EXPECT_TRUE(text == "before the drop" || text == "dropped for real") << text;
    EXPECT_TRUE(IsWindow(memo_control(plugin)));
    if (GlobalSize(drop)) GlobalFree(drop);
}

// --- Links --------------------------------------------------------------------------

TEST_F(Memo, DoubleClickOpensAWebAddressAndLeavesItSelected)
{
    const std::string text = "資料は http://example.com/notes?id=7 を参照";
    const std::string url = "http://example.com/notes?id=7";
    set_memo_text(plugin, text);
    CHARRANGE link = range_of(text, url);
    EXPECT_TRUE(range_is_link(plugin, link)) << "the control detects the address";

    EXPECT_EQ(0, notify_link(plugin, WM_LBUTTONDOWN, link));
    EXPECT_EQ(0, notify_link(plugin, WM_LBUTTONUP, link));
    EXPECT_TRUE(open_requests.empty()) << "a single click opens nothing";
    EXPECT_EQ(0, memo_selection(plugin).cpMax - memo_selection(plugin).cpMin);

    EXPECT_EQ(0, notify_link(plugin, WM_LBUTTONDBLCLK, link));
    ASSERT_EQ(1u, open_requests.size());
    const OpenRequest& r = open_requests[0];
    EXPECT_EQ(url, r.file);
    EXPECT_EQ(plugin->window, r.window);
    EXPECT_TRUE(r.null_verb) << "the default verb";
    EXPECT_TRUE(r.null_parameters);
    EXPECT_TRUE(r.null_directory);
    EXPECT_EQ(SW_SHOWNORMAL, r.show);
    CHARRANGE selected = memo_selection(plugin);
    EXPECT_EQ(link.cpMin, selected.cpMin);
    EXPECT_EQ(link.cpMax, selected.cpMax);
}

struct LinkCase {
    const char* name;
    std::string link;
    bool opened;
};

void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.name; }

class MemoLinks : public Memo, public testing::WithParamInterface<LinkCase> {};

TEST_P(MemoLinks, OnlyWebAddressesReachTheShell)
{
    const LinkCase& c = GetParam();
    const std::string text = "link: " + c.link + " end";
    set_memo_text(plugin, text);
    EXPECT_EQ(0, notify_link(plugin, WM_LBUTTONDBLCLK, range_of(text, c.link)));
    if (c.opened) {
        ASSERT_EQ(1u, open_requests.size());
        EXPECT_EQ(c.link, open_requests[0].file);
    } else {
        EXPECT_TRUE(open_requests.empty()) << open_requests[0].file;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Schemes, MemoLinks,
    testing::Values(LinkCase{"Http", "http://example.com/", true},
                    LinkCase{"Https", "https://example.org/a/b.html", true},
                    LinkCase{"UpperCaseScheme", "HTTPS://EXAMPLE.ORG/", true},
                    LinkCase{"FileScheme", "file:///C:/windows/system32/notepad.exe", false},
                    LinkCase{"Share", "\\\\server\\share\\setup.exe", false},
                    LinkCase{"LocalProgram", "C:\\windows\\notepad.exe", false},
                    LinkCase{"Mail", "mailto:someone@example.com", false},
                    LinkCase{"Ftp", "ftp://example.com/file", false},
                    LinkCase{"NoScheme", "www.example.com", false},
                    LinkCase{"HttpLookalike", "httpx://example.com/", false},
                    LinkCase{"HttpWithoutSlashes", "http:example.com/", false},
                    LinkCase{"HttpsWithoutSlashes", "https:example.org/", false},
                    LinkCase{"Blank", "http://example.com/a b", false},
                    LinkCase{"Tab", "http://example.com/a\tb", false},
                    LinkCase{"Quote", "http://example.com/\"calc", false},
                    LinkCase{"Delete", "http://example.com/a\x7f" "b", false}),
    [](const testing::TestParamInfo<LinkCase>& info) { return std::string(info.param.name); });

TEST_F(Memo, LinkLongerThanTheBufferIsNotOpened)
{
    const std::string url = "http://example.com/" + std::string(3000, 'a');
    const std::string text = "x " + url + " y";
    set_memo_text(plugin, text);
    notify_link(plugin, WM_LBUTTONDBLCLK, range_of(text, url));
    EXPECT_TRUE(open_requests.empty());
    EXPECT_EQ(text, memo_text(plugin)) << "the text is untouched";

    // One that fits is opened whole.
    const std::string fits = "http://example.com/" + std::string(2000, 'b');
    set_memo_text(plugin, fits);
    notify_link(plugin, WM_LBUTTONDBLCLK, range_of(fits, fits));
    ASSERT_EQ(1u, open_requests.size());
    EXPECT_EQ(fits, open_requests[0].file);
}

TEST_F(Memo, NotificationFromAnotherControlIsIgnored)
{
    const std::string url = "http://example.com/";
    set_memo_text(plugin, url);
    notify_link(plugin, WM_LBUTTONDBLCLK, range_of(url, url), 101);
    EXPECT_TRUE(open_requests.empty());
}

TEST_F(Memo, OtherMessagesDoNothing)
{
    set_memo_text(plugin, "stays");
    const struct {
        UINT message;
        const char* name;
    } messages[] = {
        {WM_COMMAND, "WM_COMMAND"},
        {MSG_SETTING_CHANGED, "MSG_SETTING_CHANGED"},
        {MSG_EDIT_CHANGED, "MSG_EDIT_CHANGED"},
        {MSG_VIEW_CHANGED, "MSG_VIEW_CHANGED"},
        {MSG_SHORTCUT_COMMAND, "MSG_SHORTCUT_COMMAND"},
        {WM_KEYDOWN, "WM_KEYDOWN"},
        {WM_NOTIFY, "WM_NOTIFY without its header"},
    };
    for (const auto& m : messages) {
        SCOPED_TRACE(m.name);
        EXPECT_EQ(0, send_message(plugin, m.message, 0, 0));
        EXPECT_EQ("stays", memo_text(plugin));
    }
}

// --- Start and stop, each case on its own load --------------------------------------

HWND WINAPI fail_create_window(DWORD, LPCSTR, LPCSTR, DWORD, int, int, int, int, HWND, HMENU,
                                  HINSTANCE, LPVOID)
{
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
}

std::vector<std::string> libraries_asked_for;
void* original_load_library = nullptr;

HMODULE WINAPI record_load_library(LPCSTR name)
{
    libraries_asked_for.push_back(name ? name : "(null)");
    return ((HMODULE(WINAPI*)(LPCSTR))original_load_library)(name);
}

bool rich_edit_loaded() { return GetModuleHandleA("riched20.dll") != nullptr; }

class MemoLifecycle : public testing::Test {
protected:
    void SetUp() override
    {
        reset_host();
        ASSERT_FALSE(rich_edit_loaded()) << "nothing else holds the library";
        LoadOptions options;
        options.start = false;
        options.show = false;  // a resizable frame costs ~2 s to take down
        plugin = load_named("memo", options);
        ASSERT_NE(nullptr, plugin);
    }
    void TearDown() override
    {
        if (plugin) unload_plugin(plugin);
    }
    Plugin* plugin = nullptr;
};

TEST_F(MemoLifecycle, FillWithoutSizeQueryWritesNothing)
{
    start_plugin(plugin);
    set_memo_text(plugin, "text that was never sized");
    std::vector<unsigned char> buffer(64, 0xA5);
    int32_t size = 64;
    EXPECT_FALSE(call_on_project_save(plugin, buffer.data(), &size));
    EXPECT_EQ(std::vector<unsigned char>(64, 0xA5), buffer);
}

TEST_F(MemoLifecycle, ExitReleasesControlAndLibrary)
{
    start_plugin(plugin);
    ASSERT_TRUE(plugin->init_result);
    HWND control = memo_control(plugin);
    ASSERT_NE(nullptr, control);
    EXPECT_TRUE(rich_edit_loaded());
    EXPECT_TRUE(call_on_exit(plugin));
    EXPECT_FALSE(IsWindow(control));
    EXPECT_FALSE(rich_edit_loaded());
    // Messages after the stop touch nothing.
    EXPECT_EQ(0, send_message(plugin, MSG_PROJECT_CLOSED, 0, 0));
    EXPECT_EQ(0, send_message(plugin, WM_SIZE, SIZE_RESTORED, MAKELPARAM(10, 10)));
}

TEST_F(MemoLifecycle, FailedStartIsReleasedOnExit)
{
    {
        ScopedImportHook hook(plugin->module, "user32.dll", "CreateWindowExA", (void*)fail_create_window);
        ASSERT_NE(nullptr, hook.original());
        start_plugin(plugin);
    }
    EXPECT_FALSE(plugin->init_result);
    EXPECT_EQ(nullptr, memo_control(plugin));
    EXPECT_TRUE(rich_edit_loaded()) << "the library stays until on_exit";
    // Save and load find no control and change nothing.
    int32_t size = -1;
    call_on_project_save(plugin, nullptr, &size);
    EXPECT_EQ(0, size);
    std::vector<char> block = {'a', '\0'};
    EXPECT_FALSE(load_project_data(plugin, block));
    EXPECT_TRUE(call_on_exit(plugin));
    EXPECT_FALSE(rich_edit_loaded());
}

TEST_F(MemoLifecycle, RichEditComesFromTheSystemDirectory)
{
    libraries_asked_for.clear();
    {
        ScopedImportHook hook(plugin->module, "kernel32.dll", "LoadLibraryA", (void*)record_load_library);
        original_load_library = hook.original();
        ASSERT_NE(nullptr, original_load_library);
        start_plugin(plugin);
    }
    EXPECT_TRUE(plugin->init_result);
    char system[MAX_PATH];
    UINT n = GetSystemDirectoryA(system, MAX_PATH);
    ASSERT_GT(n, 0u);
    ASSERT_EQ(1u, libraries_asked_for.size());
    EXPECT_EQ(0, lstrcmpiA((std::string(system) + "\\Riched20.dll").c_str(),
                           libraries_asked_for[0].c_str()))
        << libraries_asked_for[0];
}

}  // namespace

// --- When the control or the system says no -----------------------------------------

namespace {

// Makes the memo's control answer one message with a fixed result instead of
// acting on it, until the guard goes.
UINT refused_message = 0;
LRESULT refused_answer = 0;
WNDPROC refused_proc = nullptr;
LRESULT CALLBACK refusing_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == refused_message) return refused_answer;
    return CallWindowProcA(refused_proc, window, message, wparam, lparam);
}

struct ControlRefuses {
    HWND control;
    ControlRefuses(HWND c, UINT message, LRESULT answer) : control(c)
    {
        refused_message = message;
        refused_answer = answer;
        refused_proc = (WNDPROC)SetWindowLongPtrA(control, GWLP_WNDPROC, (LONG_PTR)refusing_proc);
    }
    ~ControlRefuses() { SetWindowLongPtrA(control, GWLP_WNDPROC, (LONG_PTR)refused_proc); }
};

}  // namespace

// A length the control cannot give: the save fails, and a fill that comes
// after it stores nothing, even when an earlier query had succeeded.
TEST_F(Memo, SaveFailsWhenTheControlCannotCountItsText)
{
    set_memo_text(plugin, "notes that cannot be counted");
    for (bool earlier_query : {false, true}) {
        SCOPED_TRACE(earlier_query ? "after a query that succeeded" : "first query");
        int32_t size = -1;
        if (earlier_query) {
            ASSERT_TRUE(call_on_project_save(plugin, nullptr, &size));
        }
        {
            ControlRefuses refuse(memo_control(plugin), EM_GETTEXTLENGTHEX, (LRESULT)E_INVALIDARG);
            ASSERT_NE(nullptr, refused_proc);
            size = -1;
            EXPECT_FALSE(call_on_project_save(plugin, nullptr, &size));
        }
        std::vector<unsigned char> buffer(64, 0xA5);
        size = (int32_t)buffer.size();
        EXPECT_FALSE(call_on_project_save(plugin, buffer.data(), &size));
        EXPECT_EQ(std::vector<unsigned char>(64, 0xA5), buffer) << "nothing is stored";
    }
    EXPECT_EQ("notes that cannot be counted", memo_text(plugin));
}

// The control refuses the stored text: the load fails and the memo shows
// what it showed.
TEST_F(Memo, LoadFailsWhenTheControlRefusesTheText)
{
    set_memo_text(plugin, "current notes");
    std::vector<char> block = {'n', 'e', 'w', '\0'};
    {
        ControlRefuses refuse(memo_control(plugin), EM_SETTEXTEX, 0);
        ASSERT_NE(nullptr, refused_proc);
        EXPECT_FALSE(load_project_data(plugin, block));
    }
    EXPECT_EQ("current notes", memo_text(plugin));
}

// A project that holds nothing for the memo, however the size reads.
TEST_F(Memo, NullBlockOfAnySizeKeepsTheText)
{
    set_memo_text(plugin, "kept");
    for (int32_t size : {1, 5, 4096}) {
        EXPECT_TRUE(load_project_data(plugin, nullptr, size)) << size;
        EXPECT_EQ("kept", memo_text(plugin)) << size;
    }
}

// Under the double-byte code page the control's count is larger than the
// text: the rest of the block is zeros, not whatever the host's buffer held.
TEST_F(Memo, BlockHoldsTheTextThenOnlyNuls)
{
    for (const std::string& text : {std::string("日本語のメモ\r二行目"), std::string("plain")}) {
        SCOPED_TRACE(text);
        set_memo_text(plugin, text);
        SavedProjectData saved = save_project_data(plugin);
        ASSERT_TRUE(saved.stored);
        ASSERT_GT(saved.block.size(), text.size());
        EXPECT_EQ(text, std::string(saved.block.begin(), saved.block.begin() + text.size()));
        for (size_t i = text.size(); i < saved.block.size(); ++i)
            EXPECT_EQ(0, saved.block[i]) << "byte " << i << " of " << saved.block.size();
    }
}

// A file that another program holds open (an editor writing it, a file
// manager about to move it, a reader that shares only reading) is still
// read: the memo asks only to read it and shares everything.
TEST_F(Memo, DroppedFileHeldOpenByOthersIsStillRead)
{
    struct Case {
        const char* name;
        DWORD access, share;
    };
    const Case cases[] = {
        {"held for writing", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE},
        {"held for deleting", GENERIC_READ | DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE},
        {"held by a reader sharing only reading", GENERIC_READ, FILE_SHARE_READ},
    };
    ScopedTempFile file(temp_path("held.txt"), "held notes");
    ASSERT_TRUE(file.written()) << file.path();
    const std::string& path = file.path();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HANDLE other = CreateFileA(path.c_str(), c.access, c.share, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, other);
        set_memo_text(plugin, "before");
        notify_drop(plugin, (HDROP)make_hdrop({path}));
        CloseHandle(other);
        EXPECT_EQ("held notes", memo_text(plugin));
    }
    // A read-only file is read as well.
    ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY));
    set_memo_text(plugin, "before");
    notify_drop(plugin, (HDROP)make_hdrop({path}));
    EXPECT_EQ("held notes", memo_text(plugin)) << "read-only";
}

// Every dropped file is closed again, the ones skipped as no text included:
// nobody else is kept from it afterwards.
TEST_F(Memo, DroppedFilesAreClosedWhetherTakenOrSkipped)
{
    const std::string contents[] = {"taken text", std::string("\0binary", 7), std::string((256 << 10) + 1, 'z')};
    for (const std::string& content : contents) {
        SCOPED_TRACE(content.size());
        ScopedTempFile file(temp_path("closed.bin"), content);
        ASSERT_TRUE(file.written()) << file.path();
        notify_drop(plugin, (HDROP)make_hdrop({file.path()}));
        HANDLE alone = CreateFileA(file.path().c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        EXPECT_NE(INVALID_HANDLE_VALUE, alone) << "the dropped file was left open";
        if (alone != INVALID_HANDLE_VALUE) CloseHandle(alone);
    }
}

// The text the control takes in on a load: its copy is released, and when
// there is no memory for it the load fails and the memo keeps its text.
TEST_F(MemoLifecycle, LoadReleasesItsCopyAndFailsWithoutMemory)
{
    start_plugin(plugin);
    ASSERT_TRUE(plugin->init_result);
    watch_module(plugin->module);
    set_memo_text(plugin, "before");
    std::vector<char> block = {'l', 'o', 'a', 'd', 'e', 'd', '\0'};
    const int live = watch_tally().live_blocks;
    EXPECT_TRUE(load_project_data(plugin, block));
    EXPECT_EQ("loaded", memo_text(plugin));
    EXPECT_EQ(live, watch_tally().live_blocks) << "the copy is freed";

    set_memo_text(plugin, "before");
    fail_allocation("HeapAlloc", 1);
    EXPECT_FALSE(load_project_data(plugin, block));
    EXPECT_EQ(1, allocation_calls_of("HeapAlloc")) << "the load allocates through HeapAlloc";
    clear_allocation_faults();
    EXPECT_EQ("before", memo_text(plugin));
    EXPECT_TRUE(take_violations().empty());
}

// The text emptied between the size query and the fill: the control copies
// nothing, and the fill reports that nothing was stored.
TEST_F(Memo, FillThatFindsNoTextStoresNothing)
{
    set_memo_text(plugin, "gone before the fill");
    int32_t size = -1;
    ASSERT_TRUE(call_on_project_save(plugin, nullptr, &size));
    ASSERT_GT(size, 0);
    set_memo_text(plugin, "");
    std::vector<char> buffer((size_t)size, 'x');
    EXPECT_FALSE(call_on_project_save(plugin, buffer.data(), &size));
}

// The refresh after a drop redraws the control's frame only: it keeps its
// place and its size, filling the window.
TEST_F(Memo, DropLeavesTheControlFillingTheWindow)
{
    ScopedTempFile file(temp_path("fills.txt"), "dropped text");
    ASSERT_TRUE(file.written());
    HWND control = memo_control(plugin);
    SIZE inside = client_size(plugin->window);
    HGLOBAL drop = make_hdrop({file.path()});
    ASSERT_NE(nullptr, drop);
    EXPECT_EQ(0, notify_drop(plugin, (HDROP)drop));
    EXPECT_EQ("dropped text", memo_text(plugin));
    EXPECT_EQ(inside.cx, window_size(control).cx);
    EXPECT_EQ(inside.cy, window_size(control).cy);
    RECT r = {};
    GetWindowRect(control, &r);
    POINT origin = {r.left, r.top};
    ScreenToClient(plugin->window, &origin);
    EXPECT_EQ(0, origin.x);
    EXPECT_EQ(0, origin.y);
}

// The load's one-pixel resize lays the control out in place: the window the
// user works in stays the active one.
TEST_F(Memo, LoadLeavesTheActiveWindowAndTheOrderAlone)
{
    HWND before = GetActiveWindow();
    // Other programs on the same display restack their windows now and
    // then, which can reorder ours: the order must hold in one of three
    // loads, which a load that raises the window never gives.
    bool kept_order = false;
    for (int attempt = 0; attempt < 3 && !kept_order; ++attempt) {
        HWND elsewhere = activate_window_elsewhere();
        ASSERT_NE(nullptr, elsewhere);
        ASSERT_EQ(elsewhere, GetActiveWindow());
        ASSERT_TRUE(SetWindowPos(plugin->window, elsewhere, 0, 0, 0, 0,
                                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE));
        ASSERT_TRUE(behind(plugin->window, elsewhere));
        std::vector<char> block = {'h', 'i', '\0'};
        EXPECT_TRUE(load_project_data(plugin, block));
        EXPECT_EQ("hi", memo_text(plugin));
        EXPECT_EQ(elsewhere, GetActiveWindow()) << "the settings window took the activation";
        kept_order = behind(plugin->window, elsewhere);
    }
    EXPECT_TRUE(kept_order) << "the settings window came to the front";
    if (before) SetActiveWindow(before);
}
