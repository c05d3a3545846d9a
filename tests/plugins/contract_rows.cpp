/*
 * Builds the expected record of each plug-in in one table and answers questions about it. Small
 * builders make the repetitive slider and checkbox lists, and record_rows() puts them into rows
 * whose field order follows RecordRow. The lookups all read that table: timeline_tool_rows()
 * filters it, row_of() searches it by name, and control_name() uses row_of() to turn a control id
 * into text for a trace. List positions matter throughout, because a control's id is
 * CHECKBOX_ID_BASE plus its index.
 */
#include "contract_rows.h"

#include "testhost.h"

#include <gtest/gtest.h>

namespace {

std::string two_digits(int n)
{
    char buf[8];
    wsprintfA(buf, "%02d", n);
    return buf;
}

// Gives 32 rows: the count, "Root", then "01" to "30". The name and default lag the index by one,
// so n = 2 gives "01" with default 1 and n = 31 gives "30" with default 30.
std::vector<SliderRow> scene_sliders()
{
    std::vector<SliderRow> s = {{"表示数", 9, 0, 30}, {"Root", 0, 0, 0}};
    for (int n = 2; n < 32; ++n) s.push_back({two_digits(n - 1), n - 1, 1, 49});
    return s;
}

// Each name is a single character, so first_digit plus the number of defaults must not exceed 10.
// Starting at 1 with nine defaults gives "1" to "9".
std::vector<SliderRow> digit_sliders(int first_digit, std::vector<int> defaults, int lo, int hi)
{
    std::vector<SliderRow> s;
    for (size_t n = 0; n < defaults.size(); ++n)
        s.push_back({std::string(1, (char)('0' + first_digit + n)), defaults[n], lo, hi});
    return s;
}

// The button takes index 0, which makes the index of every later checkbox equal to its layer
// number.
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
// Must stay 0, since timeline_tool() takes any other value for a tool's button.
const int NOT_A_TOOL = 0;
// Label or button n of a settings window.
const int CONTROL = CHECKBOX_ID_BASE;

}  // namespace

const std::vector<RecordRow>& record_rows()
{
    static const std::vector<RecordRow> rows = {
        {"tamblin", 0x00048004, 0, 0, "シーン切替", "0.1.1", scene_sliders(), {}, TIMELINE_CALLBACKS,
         FORWARDS_KEYS, CONTROL + 1 /* "Root" */},
        {"corvax", 0x00048004, 0, 0, "レイヤージャンプ", "0.1.1",
         digit_sliders(0, {1, 10, 20, 30, 40, 50, 60, 70, 80, 90}, 1, 100), {}, TIMELINE_CALLBACKS,
         FORWARDS_KEYS, CONTROL /* layer 1 */},
        {"pellow", 0x00048004, 0, 0, "タイムライン拡大率", "0.2.1",
         digit_sliders(1, {0, 3, 6, 9, 13, 17, 20, 23, 26}, 0, 26), {}, TIMELINE_CALLBACKS,
         FORWARDS_KEYS, CONTROL /* zoom level 0 */},
        {"druzet", 0x00048004, 0, 0, "レイヤー表示切替", "0.1.1", {{"切替数", 15, 1, 30}},
         layer_checkboxes(), TIMELINE_CALLBACKS, FORWARDS_KEYS, CONTROL /* "表示切替" */},
        {"selector", 0x00048004, 0, 0, "選択範囲編集", "0.1",
         {{"始点1", 1, 1, 99999}, {"終点1", 1, 1, 99999}, {"始点2", 1, 1, 99999},
          {"終点2", 1, 1, 99999}, {"始点3", 1, 1, 99999}, {"終点3", 1, 1, 99999}},
         push_buttons({"選択範囲1", "選択範囲2", "選択範囲3", "選択範囲を後ろにずらす",
                       "選択範囲を前にずらす", "選択開始位置を後ろにずらす",
                       "選択開始位置を前にずらす", "選択終了位置を後ろにずらす",
                       "選択終了位置を前にずらす", "始点と終点をマーク",
                       "選択範囲のフレームをすべてマーク", "切り抜き"}),
         CB_WINDOW_MESSAGE, FORWARDS_KEYS, NOT_A_TOOL},
        {"wimsel", 0x00248004, 0, 0, "音声プレビュー", "0.1", {}, push_buttons({"再生"}),
         CB_WINDOW_MESSAGE, FORWARDS_KEYS, NOT_A_TOOL},
        {"brondle", 0x00048004, 0, 0, "編集＋", "0.1", {},
         push_buttons({"選択範囲のフレームを挿入", "次のフレームに画像をコピーして移動",
                       "前のフレームに画像をコピーして移動", "選択終了フレームまで画像をコピー",
                       "選択開始フレームまで画像をコピー"}),
         CB_WINDOW_MESSAGE, FORWARDS_KEYS, NOT_A_TOOL},
        {"memo", 0x0004E004, 640, 236, "メモ", "0.1", {}, {},
         CB_INIT | CB_EXIT | CB_WINDOW_MESSAGE | CB_PROJECT_LOAD | CB_PROJECT_SAVE, KEEPS_KEYS,
         NOT_A_TOOL},
        {"timestamp", 0x00048000, 0, 0, "タイムスタンプ合わせ", "0.1", {}, {}, CB_SAVE_END, KEEPS_KEYS,
         NOT_A_TOOL},
        {"blacken", 0x00040000, 0, 0, "黒塗り", "0.1", {}, {}, CB_PROCESS, KEEPS_KEYS, NOT_A_TOOL},
        {"nuvrin", 0x00240000, 0, 0, "ポイントミュート", "0.1", {}, {}, CB_PROCESS, KEEPS_KEYS,
         NOT_A_TOOL},
    };
    return rows;
}

std::vector<RecordRow> timeline_tool_rows()
{
    std::vector<RecordRow> tools;
    for (const RecordRow& row : record_rows())
        if (row.timeline_tool()) tools.push_back(row);
    return tools;
}

// Compares the text, not the pointers. An unknown name fails the test without stopping it and
// yields a zeroed row, whose deliverable and title are null.
const RecordRow& row_of(const char* deliverable)
{
    for (const RecordRow& row : record_rows())
        if (std::string(deliverable) == row.deliverable) return row;
    ADD_FAILURE() << deliverable << " has no row in record_rows()";
    static const RecordRow none = {};
    return none;
}

// Checkboxes win over slider labels when both cover an id: druzet's index 0 is its button, not the
// label of its only slider. Its index 31 lies past both lists and falls through to the plain
// number.
std::string control_name(const char* deliverable, int id)
{
    const RecordRow& row = row_of(deliverable);
    int n = id - CHECKBOX_ID_BASE;
    if (n >= 0 && n < (int)row.checkboxes.size())
        return testhost::to_utf8(row.checkboxes[n].name.c_str());
    if (row.timeline_tool() && n >= 0 && n < (int)row.sliders.size())
        return "label of " + testhost::to_utf8(row.sliders[n].name.c_str());
    return "control " + std::to_string(id);
}
