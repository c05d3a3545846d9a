// The contract every deliverable keeps with the host: one export, system
// DLLs only, a small file, a record that matches its row (contract_rows.cpp)
// byte for byte, and its keys passed on to the host as the row says. A new
// deliverable is covered by its row.
#include <gtest/gtest.h>

#include "contract_rows.h"
#include "pe_image.h"
#include "plugin_budget.h"
#include "testhost.h"
#include "timeline_standin.h"

#include <string.h>

#include <iterator>
#include <string>
#include <vector>

using namespace testhost;

namespace {

bool file_exists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

class Contract : public testing::TestWithParam<RecordRow> {
protected:
    // Every row's DLL must be there: a row is only written with its plug-in.
    void SetUp() override
    {
        path = plugin_path(GetParam().deliverable);
        ASSERT_TRUE(file_exists(path)) << path << " is missing";
    }
    std::string path;
};

TEST_P(Contract, ExportsOnlyGetFilterTableAtOrdinalOne)
{
    PeImage image = read_pe_image(path);
    ASSERT_TRUE(image.ok) << path;
    EXPECT_EQ(IMAGE_FILE_MACHINE_I386, image.machine);
    EXPECT_TRUE(image.is_dll);
    ASSERT_EQ(1u, image.exports.size());
    EXPECT_EQ("GetFilterTable", image.exports[0].name);
    EXPECT_EQ(1u, image.exports[0].ordinal);
    EXPECT_EQ(1u, image.function_count);
}

TEST_P(Contract, ImportsOnlySystemLibrariesAndStaysSmall)
{
    BudgetCheck check = check_budget(path);
    ASSERT_TRUE(check.readable);
    for (const std::string& dll : check.foreign) ADD_FAILURE() << "imports " << dll;
    EXPECT_LT(check.size, PLUGIN_SIZE_BUDGET) << "bytes";
}

TEST_P(Contract, RecordMatchesItsTableRow)
{
    const RecordRow& row = GetParam();
    HMODULE module = LoadLibraryA(path.c_str());
    ASSERT_NE(nullptr, module);
    FilterTable* t = get_filter_table(module);
    ASSERT_NE(nullptr, t);
    EXPECT_EQ(t, get_filter_table(module)) << "the same record on every call";

    EXPECT_EQ(row.flags, t->flags);
    EXPECT_EQ(row.width, t->window_width);
    EXPECT_EQ(row.height, t->window_height);
    EXPECT_STREQ(row.title, t->title);
    std::string info = std::string(row.title) + " ver " + row.version + " by qiv";
    EXPECT_STREQ(info.c_str(), t->info_text);

    ASSERT_EQ((int)row.sliders.size(), t->slider_count);
    if (row.sliders.empty()) {
        EXPECT_EQ(nullptr, t->slider_names);
        EXPECT_EQ(nullptr, t->slider_defaults);
        EXPECT_EQ(nullptr, t->slider_minimums);
        EXPECT_EQ(nullptr, t->slider_maximums);
    }
    for (size_t n = 0; n < row.sliders.size(); ++n) {
        SCOPED_TRACE("slider " + std::to_string(n));
        EXPECT_STREQ(row.sliders[n].name.c_str(), t->slider_names[n]);
        EXPECT_EQ(row.sliders[n].default_value, t->slider_defaults[n]);
        EXPECT_EQ(row.sliders[n].minimum, t->slider_minimums[n]);
        EXPECT_EQ(row.sliders[n].maximum, t->slider_maximums[n]);
    }
    ASSERT_EQ((int)row.checkboxes.size(), t->checkbox_count);
    if (row.checkboxes.empty()) {
        EXPECT_EQ(nullptr, t->checkbox_names);
        EXPECT_EQ(nullptr, t->checkbox_defaults);
    }
    for (size_t n = 0; n < row.checkboxes.size(); ++n) {
        SCOPED_TRACE("checkbox " + std::to_string(n));
        EXPECT_STREQ(row.checkboxes[n].name.c_str(), t->checkbox_names[n]);
        EXPECT_EQ(row.checkboxes[n].default_value, t->checkbox_defaults[n]);
    }

    RecordCallback callbacks[RECORD_CALLBACK_COUNT];
    record_callbacks(t, callbacks);
    for (int n = 0; n < RECORD_CALLBACK_COUNT; ++n)
        EXPECT_EQ((row.callbacks & (1u << n)) != 0, callbacks[n].function != nullptr) << callbacks[n].name;

    // Reserved words and the fields the host fills are 0 in the static record.
    const uint32_t* words = (const uint32_t*)t;
    for (int off : RESERVED_OFFSETS) EXPECT_EQ(0u, words[off / 4]) << "reserved word at 0x" << std::hex << off;
    for (int off : HOST_FIELD_OFFSETS) EXPECT_EQ(0u, words[off / 4]) << "host field at 0x" << std::hex << off;
    FreeLibrary(module);
}

TEST_P(Contract, StartsAndStopsInTheHost)
{
    reset_host();
    new_project(10);
    Plugin* p = load_named(GetParam().deliverable);
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(host_functions(), p->table->host_functions);
    EXPECT_EQ(p->window, p->table->window);
    EXPECT_STREQ(GetParam().title, window_text(p->window).c_str());
    unload_plugin(p);
    EXPECT_EQ(0, host().outside_frame_calls);
}

// A plug-in is added with its row: every DLL in the plug-in folder, and
// every deliverable the build lists, has one; and every one listed was built.
TEST(ContractTable, HasARowForEveryBuiltPlugin)
{
    std::vector<std::string> names = built_plugins();   // PLUGINS of the top CMakeLists.txt
    for (const std::string& path : plugin_files(plugin_dir())) names.push_back(file_stem(path));
    ASSERT_FALSE(names.empty()) << "no plug-in in " << plugin_dir();
    for (const std::string& name : names) {
        bool found = false;
        for (const RecordRow& row : record_rows()) found = found || name == row.deliverable;
        EXPECT_TRUE(found) << name << " is built or listed but has no row in record_rows()";
        EXPECT_TRUE(file_exists(plugin_path(name.c_str()))) << name << " is listed but not built";
    }
}

// A key message as the host's main window received it, or as sent.
struct KeyMessage {
    UINT message;
    WPARAM key;
    LPARAM lparam;
    bool operator==(const KeyMessage& o) const
    {
        return message == o.message && key == o.key && lparam == o.lparam;
    }
};
std::ostream& operator<<(std::ostream& out, const KeyMessage& k)
{
    // The host's main window keeps only presses and releases.
    const char* name = k.message == WM_KEYDOWN ? "WM_KEYDOWN" : "WM_KEYUP";
    return out << name << " " << k.key << " 0x" << std::hex << k.lparam << std::dec;
}

// Keys as the host delivers them to a settings window: letters, F5 (a key
// the pump's translation gives no character for) and Insert, pressed and
// released, with their scan codes and the repeat and release bits.
const KeyMessage KEYS[] = {
    {WM_KEYDOWN, 'K', 0x00250001},       {WM_KEYUP, VK_F5, (LPARAM)0xC03F0001},
    {WM_KEYDOWN, VK_F5, 0x003F0001},     {WM_KEYDOWN, 'A', 0x001E0001},
    {WM_KEYUP, 'A', (LPARAM)0xC01E0001}, {WM_KEYDOWN, VK_INSERT, 0x00520001},
};
// Key messages that are no key press or release: never passed on.
const struct {
    UINT message;
    const char* name;
} OTHER_KEY_MESSAGES[] = {
    {WM_CHAR, "WM_CHAR"},           {WM_DEADCHAR, "WM_DEADCHAR"},
    {WM_SYSKEYDOWN, "WM_SYSKEYDOWN"}, {WM_SYSKEYUP, "WM_SYSKEYUP"},
    {WM_SYSCHAR, "WM_SYSCHAR"},     {WM_SYSDEADCHAR, "WM_SYSDEADCHAR"},
};

// Counts the key messages other than press and release that reach the
// host's main window, while it lives.
int other_keys_at_host;
WNDPROC host_main_window_proc;
LRESULT CALLBACK count_other_keys(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    bool other = m >= WM_KEYFIRST && m <= WM_KEYLAST && m != WM_KEYDOWN && m != WM_KEYUP;
    if (other) ++other_keys_at_host;
    return CallWindowProcA(host_main_window_proc, w, m, wp, lp);
}
struct OtherKeysCounted {
    OtherKeysCounted()
    {
        other_keys_at_host = 0;
        HWND main = host().main_window;
        host_main_window_proc =
            (WNDPROC)SetWindowLongPtrA(main, GWLP_WNDPROC, (LONG_PTR)count_other_keys);
    }
    ~OtherKeysCounted()
    {
        SetWindowLongPtrA(host().main_window, GWLP_WNDPROC, (LONG_PTR)host_main_window_proc);
    }
};

std::vector<KeyMessage> keys_at_host()
{
    std::vector<KeyMessage> keys;
    for (const MSG& m : host().forwarded_keys) {
        EXPECT_EQ(host().main_window, m.hwnd);
        keys.push_back({m.message, m.wParam, m.lParam});
    }
    return keys;
}

// A plug-in whose row says it forwards keys posts every key press and
// release of its settings window on to the host's main window as it came:
// nothing has arrived when the call returns, every one arrives after it, in
// order, and each is answered 0. Other key messages are answered 0 and go
// nowhere. A plug-in whose row says it keeps its keys passes none on. The
// main window is the settings window's owner whatever its style; only for a
// popup does GetParent name the owner too.
TEST_P(Contract, KeysReachTheHostMainWindowAsTheRowSays)
{
    const RecordRow& row = GetParam();
    for (bool popup : {true, false}) {
        // The style decides only how a forwarder finds the owner.
        if (!popup && !row.forwards_keys()) continue;
        SCOPED_TRACE(popup ? "popup settings window" : "overlapped settings window");
        reset_host();
        install_timeline();
        new_project(10);
        Plugin* p = load_named(row.deliverable);
        ASSERT_NE(nullptr, p);
        pump(10);
        if (!popup) {
            SetWindowLongA(p->window, GWL_STYLE, GetWindowLongA(p->window, GWL_STYLE) & ~WS_POPUP);
            ASSERT_EQ(nullptr, GetParent(p->window));
            ASSERT_EQ(host().main_window, GetWindow(p->window, GW_OWNER));
        }
        {
            OtherKeysCounted counted;
            ASSERT_NE(nullptr, host_main_window_proc);
            host().forwarded_keys.clear();
            for (const auto& m : OTHER_KEY_MESSAGES)
                EXPECT_EQ(0, send_message(p, m.message, 'K', 0x20250001)) << m.name;
            pump(30);
            EXPECT_EQ(0, other_keys_at_host);
            EXPECT_TRUE(host().forwarded_keys.empty());
        }
        for (const KeyMessage& k : KEYS)
            EXPECT_EQ(0, send_message(p, k.message, k.key, k.lparam)) << k;
        EXPECT_TRUE(host().forwarded_keys.empty()) << "sent, not posted";
        pump(30);
        std::vector<KeyMessage> passed_on;
        if (row.forwards_keys()) passed_on.assign(std::begin(KEYS), std::end(KEYS));
        EXPECT_EQ(passed_on, keys_at_host());
        unload_plugin(p);
    }
    uninstall_timeline();
}

INSTANTIATE_TEST_SUITE_P(Deliverables, Contract, testing::ValuesIn(record_rows()),
                         [](const testing::TestParamInfo<RecordRow>& info) {
                             return std::string(info.param.deliverable);
                         });

}  // namespace
