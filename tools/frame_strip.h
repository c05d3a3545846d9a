// The workbench's picture of the project: a strip of frame tiles. A tile's
// colour is its frame's picture and its number the frame's identity, so a
// moved frame keeps both and a copied picture shows as a colour repeated
// under other numbers. Marked frames carry a red flag, the selection is
// outlined, the current frame's number is highlighted and underlined, and
// while the audio preview plays the frame it queued is underlined in green.
// A click on a tile makes it the current frame; a drag selects.
#pragma once

#include "testhost.h"

namespace testhost {

// Tile geometry in strip client coordinates: tile k (k = 0 the first shown)
// spans x k * STRIP_TILE_PITCH to (k + 1) * STRIP_TILE_PITCH.
const int STRIP_TILE_PITCH = 24;
const int STRIP_HEIGHT = 56;       // client height; a scroll bar comes below
const int STRIP_FLAG_Y = 4;        // the mark's flag
const int STRIP_SWATCH_Y = 14;     // the picture's colour
const int STRIP_NUMBER_Y = 37;     // the identity's number on its label
const int STRIP_UNDERLINE_Y = 50;  // the current or the playing frame's bar

COLORREF frame_colour(int picture);

// One strip per process. on_current_moved runs after a click moved the
// current frame (the host then tells the plug-ins the view changed).
HWND create_frame_strip(HWND parent, int x, int y, int width, void (*on_current_moved)());
// The audio preview's settings window: its caption "[frame/total]" names
// the frame being played.
void strip_follow_player(HWND player_window);
// Redraws after a change of the project and scrolls the current frame (or,
// while playing, the frame being played) into view.
void refresh_frame_strip();
HWND frame_strip_window();
int strip_first_frame();       // the frame of the leftmost tile
int strip_tiles_shown();
int strip_playing_frame();     // -1 when nothing plays
// Client point of a frame's tile at row y; x -1 when the frame is not shown.
POINT strip_point(int frame, int y);

}  // namespace testhost
