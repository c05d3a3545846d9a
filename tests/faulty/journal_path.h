// The path of a journal beside an output: its folder and "fc journal.txt".
#pragma once
#include "../../host/filter.h"

static bool journal_path(const char* output, char (&path)[MAX_PATH])
{
    if (lstrlenA(output) >= MAX_PATH) return false;
    lstrcpyA(path, output);
    char* name = path;
    for (char* p = path; *p; p = CharNextA(p))
        if (*p == '\\') name = p + 1;
    if (name == path || (name - path) + 16 >= MAX_PATH) return false;
    lstrcpyA(name, "fc journal.txt");
    return true;
}
