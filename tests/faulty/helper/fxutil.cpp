// A helper library of a plug-in author's own, which faulty_import needs
// beside it: a DLL that a user's machine does not have. Built only for the
// filter-check test.
#include <windows.h>

extern "C" __declspec(dllexport) int fx_clamp(int value, int low, int high)
{
    return value < low ? low : value > high ? high : value;
}
