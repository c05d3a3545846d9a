#include "workbench_cases.h"

#include "frame_strip.h"
#include "timeline_standin.h"
#include "workbench_core.h"

namespace testhost {

namespace {

const int LABEL_BASE = 12004;   // the timeline tools' label of slider n: 12004 + n
const int BUTTON_BASE = 12004;  // the host's push button of checkbox n: 12004 + n

// Null when that plug-in is not loaded; press_in then does nothing, so a case still runs through.
Plugin* plugin_of(const CaseBench& bench, const char* stem)
{
    for (Plugin* p : bench.plugins)
        if (file_stem(p->path) == stem) return p;
    return nullptr;
}

void press_in(const CaseBench& bench, const char* stem, int control_id)
{
    if (Plugin* p = plugin_of(bench, stem)) press(p, control_id);
}

// The timeline tools post their input; the scene pick runs on a timer.
void let_timeline_react(size_t clicks_before)
{
    // clicks_before has to be read before the press, or a click already counted would leave this
    // waiting out its full second. A timeout is not reported.
    pump_until([&] { return timeline().clicks.size() > clicks_before; }, 1000);
    pump(50);
}

void nothing(const CaseBench&) {}

void switch_scene(const CaseBench& bench)
{
    int switches = timeline().scene_switches;
    press_in(bench, "tamblin", LABEL_BASE + 4);   // "03", scene 3 by default
    pump_until([&] { return timeline().scene_switches > switches; }, 2000);
    pump(50);
}

void zoom_preset(const CaseBench& bench)
{
    size_t clicks = timeline().clicks.size();
    press_in(bench, "pellow", LABEL_BASE + 8);    // "拡大率9", level 26 by default
    let_timeline_react(clicks);
}

void tick_layers_2_and_3(const CaseBench& bench)
{
    Plugin* tool = plugin_of(bench, "druzet");
    if (!tool) return;
    // All thirty boxes are set, so ticks left from before are cleared. Numbering starts at 1
    // because checkbox 0 is the push button that toggle_layers presses.
    for (int layer = 1; layer <= 30; ++layer) set_checkbox(tool, layer, layer == 2 || layer == 3);
}

void toggle_layers(const CaseBench& bench)
{
    size_t clicks = timeline().clicks.size();
    press_in(bench, "druzet", BUTTON_BASE);       // "表示切替"
    let_timeline_react(clicks);
}

void select_10_to_19(const CaseBench& bench)
{
    bench.new_project(100);
    drag_tiles(10, 19);
}

void cut_out(const CaseBench& bench) { press_in(bench, "selector", BUTTON_BASE + 11); }   // "切り抜き"

void select_10_to_14_at_3(const CaseBench& bench)
{
    bench.new_project(100);
    drag_tiles(10, 14);
    // The drag chooses what is copied, this click where: the five copies take 3 to 7 and the old
    // frame 3 becomes 8.
    click_tile(3);
}

void insert_frames(const CaseBench& bench) { press_in(bench, "brondle", BUTTON_BASE); }

void select_10_to_20_at_4(const CaseBench& bench)
{
    bench.new_project(100);
    drag_tiles(10, 20);
    click_tile(4);
}

// Only the selection's end, 20, bounds this copy: it starts after the clicked frame, at 5, not at
// 10.
void copy_to_end(const CaseBench& bench) { press_in(bench, "brondle", BUTTON_BASE + 3); }

void mouse(UINT message, WPARAM keys, int frame)
{
    // SendMessageA returns once the strip has handled the message, so a drag's steps arrive in
    // order. A negative x gives no point to aim at, and nothing is sent.
    POINT p = strip_point(frame, STRIP_SWATCH_Y);
    if (p.x >= 0) SendMessageA(frame_strip_window(), message, keys, MAKELPARAM(p.x, p.y));
}

}  // namespace

// The workbench's sample run looks up scene, zoom, layers and insert by name, so those must stay.
// The guide lists the cases in this order.
const WorkbenchCase WORKBENCH_CASES[] = {
    {"scene", "Pressed \"Scene 3\" in シーン切替: the timeline's header reads Scene 3.",
     "シーン切替の「Scene 3」を押すと、タイムラインの見出しが Scene 3 になります。", true, nothing, switch_scene},
    {"zoom", "Pressed \"拡大率9\" in タイムライン拡大率: the zoom goes from 13 to 26 and the ruler's ticks spread.",
     "タイムライン拡大率の「拡大率9」を押すと、拡大率が 13 から 26 になり、目盛りの間隔が広がります。", true,
     nothing, zoom_preset},
    {"layers",
     "Ticked only \"02\" and \"03\" in レイヤー表示切替, then pressed \"表示切替\": layers 2 and 3 are hidden.",
     "レイヤー表示切替で「02」と「03」だけにチェックを入れて「表示切替」を押すと、レイヤー 2 と 3 が非表示になります。",
     true, tick_layers_2_and_3, toggle_layers},
    {"cut",
     "Dragged over frames 10 to 19 of 100, then pressed \"切り抜き\" in 選択範囲編集: frames 10 to 19 are all "
     "that is left.",
     "100 フレームのうち 10～19 をドラッグして選択し、選択範囲編集の「切り抜き」を押すと、フレーム 10～19 "
     "だけが残ります。",
     false, select_10_to_19, cut_out},
    {"insert",
     "Dragged over frames 10 to 14, clicked frame 3, then pressed \"選択範囲のフレームを挿入\" in 編集＋: "
     "copies of 10 to 14 stand before the old frame 3.",
     "フレーム 10～14 をドラッグして選択し、フレーム 3 をクリックしてから編集＋の「選択範囲のフレームを挿入」"
     "を押すと、元のフレーム 3 の前に 10～14 のコピーが入ります。",
     false, select_10_to_14_at_3, insert_frames},
    {"copy",
     "Dragged over frames 10 to 20, clicked frame 4, then pressed \"選択終了フレームまで画像をコピー\" in "
     "編集＋: frames 5 to 20 show frame 4's picture.",
     "フレーム 10～20 をドラッグして選択し、フレーム 4 をクリックしてから編集＋の"
     "「選択終了フレームまで画像をコピー」を押すと、フレーム 5～20 がフレーム 4 の画像になります。",
     false, select_10_to_20_at_4, copy_to_end},
};
const int WORKBENCH_CASE_COUNT = sizeof WORKBENCH_CASES / sizeof WORKBENCH_CASES[0];

const WorkbenchCase* find_workbench_case(const std::string& name)
{
    for (const WorkbenchCase& c : WORKBENCH_CASES)
        if (name == c.name) return &c;
    return nullptr;
}

void click_tile(int frame)
{
    mouse(WM_LBUTTONDOWN, MK_LBUTTON, frame);
    mouse(WM_LBUTTONUP, 0, frame);
}

void drag_tiles(int from, int to)
{
    mouse(WM_LBUTTONDOWN, MK_LBUTTON, from);
    int step = from <= to ? 1 : -1;
    // From 10 to 14 this sends moves at 10, 11, 12, 13 and 14; ending at to + step gives the last
    // tile its move in either direction.
    for (int f = from; f != to + step; f += step) mouse(WM_MOUSEMOVE, MK_LBUTTON, f);
    mouse(WM_LBUTTONUP, 0, to);
}

std::string guide_cases(GuideLanguage language)
{
    bool japanese = language == GuideLanguage::japanese;
    std::string out;
    for (const WorkbenchCase& c : WORKBENCH_CASES)
        out += std::string("![") + c.name + (japanese ? to_utf8(": 押す前と押した後") : ": before and after") +
               "](images/case-" + c.name + ".png)\n\n" + to_utf8(japanese ? c.pressed_ja : c.pressed) + "\n\n";
    return out;
}

}  // namespace testhost
