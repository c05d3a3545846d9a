// The worked cases the guide pictures and the workbench's test drives: each
// sets up what the user sees first, then presses one thing, as a user would
// (a click on a plug-in's button, a click or a drag in the frame strip).
#pragma once

#include "guide_writer.h"
#include "testhost.h"

#include <string>
#include <vector>

namespace testhost {

struct CaseBench {
    std::vector<Plugin*> plugins;
    void (*new_project)(int frames);   // as the workbench's "New project" does it
};

struct WorkbenchCase {
    const char* name;      // the picture: images/case-NAME.png
    const char* pressed;   // one line: what the user did and saw, CP932
    const char* pressed_ja;  // the same in Japanese
    bool on_timeline;      // the picture shows the timeline, else the frame strip
    void (*prepare)(const CaseBench& bench);
    void (*act)(const CaseBench& bench);
};

extern const WorkbenchCase WORKBENCH_CASES[];
extern const int WORKBENCH_CASE_COUNT;
const WorkbenchCase* find_workbench_case(const std::string& name);

// A press and release on a frame's tile, or a drag from one tile to another.
void click_tile(int frame);
void drag_tiles(int from, int to);

// The guide's block of the cases: per case its picture and its line.
std::string guide_cases(GuideLanguage language);

}  // namespace testhost
