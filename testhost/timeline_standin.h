// A stand-in for the host's timeline component "拡張編集": a filter in the
// host's filter list with a real window that reacts to the input the
// timeline tools send it, and keeps what a user would see: the current
// scene, the zoom step, the top visible layer and the hidden layers.
//
// It models only the reactions the tools rely on: the scene popup at (8, 8),
// the zoom gauge at y 32, Ctrl+wheel zoom, the vertical layer scroll bar and
// the visibility switches at x 0 of the layer rows. It draws its state
// (timeline_view.h) and repaints on every change; it holds no objects and
// has no horizontal scrolling.
#pragma once

#include "../host/filter.h"

#include <vector>

namespace testhost {

const int TIMELINE_SCENES = 50;       // list entries: root and scenes 1 .. 49
const int TIMELINE_ZOOM_STEPS = 27;   // zoom gauge steps 0 .. 26
const int TIMELINE_LAYERS = 100;
const int TIMELINE_LAYER_TOP = 42;    // first layer row, client y

enum PopupKind {
    POPUP_LIST,      // "#32770" whose first child is the scene list
    POPUP_NO_LIST,   // "#32770" whose first child is a button
    POPUP_NONE,      // the click opens nothing
};

// One mouse message as the timeline window received it.
struct MouseInput {
    UINT message;
    WPARAM wparam;
    POINT point;
};

// One WM_VSCROLL as it arrived: its code and position, and where the layer
// scroll bar stood at that moment (the sender moves the bar, not the timeline).
struct ScrollInput {
    int code;
    int position;       // high word of wparam
    int bar_position;   // GetScrollPos of the layer bar on arrival
    bool operator==(const ScrollInput& o) const
    {
        return code == o.code && position == o.position && bar_position == o.bar_position;
    }
};

// One key or selection message to the scene list, as it arrived.
struct ListInput {
    UINT message;
    WPARAM wparam;
    bool list_visible;   // the list box was visible when it came
    bool operator==(const ListInput& o) const
    {
        return message == o.message && wparam == o.wparam && list_visible == o.list_visible;
    }
};

struct Timeline {
    FilterTable table = {};
    HWND window = nullptr;
    HWND scroll_bars[2] = {};   // horizontal, then the vertical layer bar
    HWND popup = nullptr;
    HWND list = nullptr;        // first child of the popup (a button for POPUP_NO_LIST)
    bool popup_open = false;
    PopupKind popup_kind = POPUP_LIST;
    int scene = 0;
    int zoom = 13;
    int top_layer = 1;
    bool hidden[TIMELINE_LAYERS + 1] = {};
    int popup_opens = 0;
    int scene_switches = 0;
    std::vector<ScrollInput> scrolls;   // every WM_VSCROLL from the layer bar
    std::vector<ListInput> list_input;  // key and LB_SETCURSEL messages to the list
    std::vector<int> toggled;        // layers in the order their switch was clicked
    std::vector<POINT> clicks;       // where each press and release landed
    POINT press = {-1, -1};          // where the left button went down
    std::vector<MouseInput> mouse;   // every button and wheel message, in order
};

// Creates the stand-in on first use and puts it into the host's filter list.
Timeline* install_timeline();
// Takes it out of the filter list (the window stays for later cases).
void uninstall_timeline();
// Back to scene 0, zoom 13, layer 1 at the top, all shown, popup closed.
void reset_timeline();
Timeline& timeline();

// The component's "small_layer" setting, kept in the host's settings store.
void set_small_layer(int value);
int timeline_row_height();           // 31, 26 or 22 from "small_layer"
// Client point of the visibility switch of row i (1 = top row shown).
POINT layer_switch_point(int row);

}  // namespace testhost
