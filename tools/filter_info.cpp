// filter-info PLUGIN.dll...: loads each plug-in in the test host and prints
// the record it handed over, as the host sees it.
#include "pe_image.h"
#include "testhost.h"
#include "timeline_standin.h"

#include <stdio.h>

#include <string>

using namespace testhost;

static void print_record(const std::string& path, const Plugin* p)
{
    const FilterTable* t = p->table;
    printf("%s\n", file_name(path).c_str());
    printf("  title        %s\n", to_utf8(t->title).c_str());
    printf("  info text    %s\n", to_utf8(t->info_text).c_str());
    printf("  flags        0x%08X\n", (unsigned)t->flags);
    // Only a size with both dimensions 0 is marked as the host's choice; a single 0 is printed as
    // it stands.
    printf("  window       %d x %d%s\n", (int)t->window_width, (int)t->window_height,
           t->window_width == 0 && t->window_height == 0 ? " (host's choice)" : "");
    printf("  sliders      %d\n", (int)t->slider_count);
    for (int n = 0; n < t->slider_count; ++n)
        printf("    %2d %-14s default %d, %d to %d\n", n, to_utf8(t->slider_names[n]).c_str(),
               (int)t->slider_defaults[n], (int)t->slider_minimums[n], (int)t->slider_maximums[n]);
    printf("  checkboxes   %d\n", (int)t->checkbox_count);
    // A default of -1 marks a push button. It is tested before the plain truth test because -1 is
    // nonzero too and would otherwise print as "ticked".
    for (int n = 0; n < t->checkbox_count; ++n)
        printf("    %2d %s (%s)\n", n, to_utf8(t->checkbox_names[n]).c_str(),
               t->checkbox_defaults[n] == -1 ? "push button"
               : t->checkbox_defaults[n] ? "ticked" : "clear");
    std::string callbacks;
    RecordCallback all[RECORD_CALLBACK_COUNT];
    record_callbacks(t, all);
    // Empty slots are skipped, and the comma goes in only before a second or later name, so a
    // string still empty after the loop means the record has no callbacks.
    for (const RecordCallback& c : all) {
        if (!c.function) continue;
        if (!callbacks.empty()) callbacks += ", ";
        callbacks += c.name;
    }
    printf("  callbacks    %s\n", callbacks.empty() ? "(none)" : callbacks.c_str());
    // The result of on_init is looked at only when the record has one. The size here is measured
    // on the plug-in's window, while the one printed further up is what the record asks for.
    printf("  started      on_init %s, window %dx%d\n",
           t->on_init ? (p->init_result ? "returned 1" : "returned 0") : "absent",
           (int)window_size(p->window).cx, (int)window_size(p->window).cy);
    printf("\n");
}

int main(int argc, char** argv)
{
    int failures = 0;
    install_timeline();  // the timeline tools start only beside the timeline
    for (int i = 1; i < argc; ++i) {
        std::string path = argv[i];
        PeImage image = read_pe_image(path);
        // An unreadable image is not handed to load_plugin. Both kinds of failure leave a null
        // pointer and share one message, and the loop goes on with the next path.
        Plugin* p = image.ok ? load_plugin(path) : nullptr;
        if (!p) {
            printf("%s: cannot be loaded as a plug-in\n\n", path.c_str());
            ++failures;
            continue;
        }
        print_record(path, p);
        unload_plugin(p);
    }
    // argc - 1 is the number of paths: three paths with one failure print "2 plug-in(s) loaded, 1
    // failed" and exit with 1.
    printf("%d plug-in(s) loaded, %d failed\n", argc - 1 - failures, failures);
    return failures ? 1 : 0;
}
