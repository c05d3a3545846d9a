// What the timeline stand-in shows of its state: a header with the scene's
// name, the zoom gauge and a time ruler whose ticks spread with the zoom,
// and the layer rows from the top layer shown, hidden ones greyed.
#pragma once

#include "timeline_standin.h"

#include <windows.h>

#include <string>

namespace testhost {

// Client places a reader of the drawing looks at. The scene's name is
// written with DEFAULT_GUI_FONT, left aligned and centred in its box.
const RECT TIMELINE_SCENE_NAME_BOX = {20, 0, 240, 18};
const int TIMELINE_RULER_LEFT = 64;     // the ruler's first tick
const int TIMELINE_RULER_TICK_Y = 38;   // a row that crosses every tick
const int TIMELINE_ROW_BODY_X = 300;    // inside every layer row's body

std::string timeline_scene_name(int scene);   // "Root", "Scene N"
int timeline_tick_spacing(int zoom);          // pixels between ruler ticks

// Draws the whole client area of the stand-in's window.
void paint_timeline(HDC dc, const Timeline& t);

}  // namespace testhost
