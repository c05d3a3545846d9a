// Watches a plug-in's GetActiveWindow calls: the popup picker looks once
// per timer tick, so the calls are its looks. The spy can also keep the
// popup out of sight for the first looks.
#pragma once

#include <windows.h>

namespace testhost {

struct ActiveWindowSpy {
    int looks = 0;
    int blind_looks = 0;    // looks 1 .. blind_looks see no active window
    bool blind = false;     // every look sees no active window
};

// Installs the spy on module's import; returns null when it imports none.
ActiveWindowSpy* spy_active_window(HMODULE module);
void unspy_active_window(HMODULE module);

}  // namespace testhost
