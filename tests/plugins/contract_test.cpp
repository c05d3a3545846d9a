// The contract every deliverable keeps with the host: one export, system
// DLLs only, a small file, and a record that matches its table row byte for
// byte. A new deliverable is covered by its row here.
#include <gtest/gtest.h>

#include "pe_image.h"
#include "plugin_budget.h"
#include "testhost.h"
#include "timeline_standin.h"

#include <string.h>

#include <string>
#include <vector>

using namespace testhost;

namespace {

// Bit n goes with callback n of record_callbacks.
enum Callback {
    CB_PROCESS = 1 << 0,
    CB_INIT = 1 << 1,
    CB_EXIT = 1 << 2,
    CB_WINDOW_MESSAGE = 1 << 3,
    CB_SAVE_END = 1 << 4,
    CB_PROJECT_LOAD = 1 << 5,
    CB_PROJECT_SAVE = 1 << 6,
};

struct SliderRow {
    std::string name;
    int default_value, minimum, maximum;
};

struct CheckboxRow {
    std::string name;
    int default_value;
};

struct RecordRow {
    const char* deliverable;
    uint32_t flags;
    int width, height;
    const char* title;
    const char* version;
    std::vector<SliderRow> sliders;
    std::vector<CheckboxRow> checkboxes;
    unsigned callbacks;
};

std::string two_digits(int n)
{
    char buf[8];
    wsprintfA(buf, "%02d", n);
    return buf;
}

std::vector<SliderRow> scene_sliders()
{
    std::vector<SliderRow> s = {{"表示数", 9, 0, 30}, {"Root", 0, 0, 0}};
    for (int n = 2; n < 32; ++n) s.push_back({two_digits(n - 1), n - 1, 1, 49});
    return s;
}

std::vector<SliderRow> digit_sliders(int first_digit, std::vector<int> defaults, int lo, int hi)
{
    std::vector<SliderRow> s;
    for (size_t n = 0; n < defaults.size(); ++n)
        s.push_back({std::string(1, (char)('0' + first_digit + n)), defaults[n], lo, hi});
    return s;
}

std::vector<CheckboxRow> layer_checkboxes()
{
    std::vector<CheckboxRow> c = {{"表示切替", -1}};
    for (int n = 1; n <= 30; ++n) c.push_back({two_digits(n), 1});
    return c;
}

std::vector<CheckboxRow> push_buttons(std::vector<std::string> names)
{
    std::vector<CheckboxRow> c;
    for (auto& n : names) c.push_back({n, -1});
    return c;
}

const unsigned TIMELINE_CALLBACKS = CB_INIT | CB_EXIT | CB_WINDOW_MESSAGE;

const std::vector<RecordRow>& record_rows()
{
    static const std::vector<RecordRow> rows = {
        {"tamblin", 0x00048004, 0, 0, "シーン切替", "0.1.1", scene_sliders(), {}, TIMELINE_CALLBACKS},
        {"corvax", 0x00048004, 0, 0, "レイヤージャンプ", "0.1.1",
         digit_sliders(0, {1, 10, 20, 30, 40, 50, 60, 70, 80, 90}, 1, 100), {}, TIMELINE_CALLBACKS},
        {"pellow", 0x00048004, 0, 0, "タイムライン拡大率", "0.2.1",
         digit_sliders(1, {0, 3, 6, 9, 13, 17, 20, 23, 26}, 0, 26), {}, TIMELINE_CALLBACKS},
        {"druzet", 0x00048004, 0, 0, "レイヤー表示切替", "0.1.1", {{"切替数", 15, 1, 30}},
         layer_checkboxes(), TIMELINE_CALLBACKS},
        {"selector", 0x00048004, 0, 0, "選択範囲編集", "0.1",
         {{"始点1", 1, 1, 99999}, {"終点1", 1, 1, 99999}, {"始点2", 1, 1, 99999},
          {"終点2", 1, 1, 99999}, {"始点3", 1, 1, 99999}, {"終点3", 1, 1, 99999}},
         push_buttons({"選択範囲1", "選択範囲2", "選択範囲3", "選択範囲を後ろにずらす",
                       "選択範囲を前にずらす", "選択開始位置を後ろにずらす",
                       "選択開始位置を前にずらす", "選択終了位置を後ろにずらす",
                       "選択終了位置を前にずらす", "始点と終点をマーク",
                       "選択範囲のフレームをすべてマーク", "切り抜き"}),
         CB_WINDOW_MESSAGE},
        {"wimsel", 0x00248004, 0, 0, "音声プレビュー", "0.1", {}, push_buttons({"再生"}),
         CB_WINDOW_MESSAGE},
        {"brondle", 0x00048004, 0, 0, "編集＋", "0.1", {},
         push_buttons({"選択範囲のフレームを挿入", "次のフレームに画像をコピーして移動",
                       "前のフレームに画像をコピーして移動", "選択終了フレームまで画像をコピー",
                       "選択開始フレームまで画像をコピー"}),
         CB_WINDOW_MESSAGE},
        {"memo", 0x0004E004, 640, 236, "メモ", "0.1", {}, {},
         CB_INIT | CB_EXIT | CB_WINDOW_MESSAGE | CB_PROJECT_LOAD | CB_PROJECT_SAVE},
        {"timestamp", 0x00048000, 0, 0, "タイムスタンプ合わせ", "0.1", {}, {}, CB_SAVE_END},
        {"blacken", 0x00040000, 0, 0, "黒塗り", "0.1", {}, {}, CB_PROCESS},
        {"nuvrin", 0x00240000, 0, 0, "ポイントミュート", "0.1", {}, {}, CB_PROCESS},
    };
    return rows;
}

bool file_exists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool built(const char* deliverable)
{
    char list[512] = "";
    GetEnvironmentVariableA("BUILT_PLUGINS", list, sizeof list);
    std::string all = std::string(",") + list + ",";
    return all.find(std::string(",") + deliverable + ",") != std::string::npos;
}

class Contract : public testing::TestWithParam<RecordRow> {
protected:
    void SetUp() override
    {
        path = plugin_path(GetParam().deliverable);
        // A deliverable that the build made must be there; one whose folder
        // does not exist yet is skipped.
        if (!file_exists(path) && !built(GetParam().deliverable))
            GTEST_SKIP() << GetParam().deliverable << " is not built yet";
        ASSERT_TRUE(file_exists(path)) << path;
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
// every deliverable the build lists, has one.
TEST(ContractTable, HasARowForEveryBuiltPlugin)
{
    std::vector<std::string> names;
    for (const std::string& path : plugin_files(plugin_dir())) names.push_back(file_stem(path));
    char list[512] = "";
    GetEnvironmentVariableA("BUILT_PLUGINS", list, sizeof list);
    std::string rest = list;
    for (size_t comma; !rest.empty(); rest = comma == std::string::npos ? "" : rest.substr(comma + 1)) {
        comma = rest.find(',');
        names.push_back(rest.substr(0, comma));
    }
    ASSERT_FALSE(names.empty()) << "no plug-in in " << plugin_dir();
    for (const std::string& name : names) {
        bool found = false;
        for (const RecordRow& row : record_rows()) found = found || name == row.deliverable;
        EXPECT_TRUE(found) << name << " is built but has no row in record_rows()";
    }
}

INSTANTIATE_TEST_SUITE_P(Deliverables, Contract, testing::ValuesIn(record_rows()),
                         [](const testing::TestParamInfo<RecordRow>& info) {
                             return std::string(info.param.deliverable);
                         });

// Every plug-in that takes keys in its settings window passes them on to the
// host's main window as they came, posted: nothing has arrived when the
// call returns, and the same two messages arrive after it. The main window
// is the settings window's owner whatever its style; only for a popup does
// GetParent name the owner too.
TEST(KeyForwarding, PostedUnchangedToTheHostMainWindow)
{
    for (const char* name : {"tamblin", "corvax", "pellow", "druzet", "selector", "wimsel", "brondle"})
    for (bool popup : {true, false}) {
        SCOPED_TRACE(testing::Message() << name << (popup ? ", popup" : ", overlapped"));
        if (!file_exists(plugin_path(name)) && !built(name)) continue;
        reset_host();
        install_timeline();
        new_project(10);
        Plugin* p = load_named(name);
        ASSERT_NE(nullptr, p);
        pump(10);
        if (!popup) {
            SetWindowLongA(p->window, GWL_STYLE, GetWindowLongA(p->window, GWL_STYLE) & ~WS_POPUP);
            ASSERT_EQ(nullptr, GetParent(p->window));
            ASSERT_EQ(host().main_window, GetWindow(p->window, GW_OWNER));
        }
        host().forwarded_keys.clear();
        send_message(p, WM_KEYDOWN, 'K', 0x00250001);
        send_message(p, WM_KEYUP, VK_F5, (LPARAM)0xC03F0001);
        EXPECT_TRUE(host().forwarded_keys.empty()) << "sent, not posted";
        pump(30);
        const std::vector<MSG>& keys = host().forwarded_keys;
        ASSERT_EQ(2u, keys.size());
        EXPECT_EQ(host().main_window, keys[0].hwnd);
        EXPECT_EQ((UINT)WM_KEYDOWN, keys[0].message);
        EXPECT_EQ((WPARAM)'K', keys[0].wParam);
        EXPECT_EQ((LPARAM)0x00250001, keys[0].lParam);
        EXPECT_EQ((UINT)WM_KEYUP, keys[1].message);
        EXPECT_EQ((WPARAM)VK_F5, keys[1].wParam);
        EXPECT_EQ((LPARAM)0xC03F0001, keys[1].lParam);
        unload_plugin(p);
    }
    uninstall_timeline();
}

}  // namespace
