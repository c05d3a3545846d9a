// Correct: an information text in a form of its own, without "ver" and
// "by"; the host only shows it. filter-check must pass it, with a note.
// Built only for its test.
#define FAULTY_TITLE "legal info text"
#define FAULTY_BUTTON "nothing"
#define FAULTY_INFO_TEXT "Plain filter, version 2 (2026)"
#include "button_plugin.h"

static void on_message(UINT) {}

static BOOL on_press(HostFunctions*, EditHandle) { return FALSE; }
