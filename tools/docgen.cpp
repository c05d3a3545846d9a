// docgen GUIDE.md: loads every plug-in of the plug-in folder in the test
// host, starts it, and rewrites the generated blocks of the guide from what
// it handed over: its record (title, version, sliders, buttons) and the
// shortcut commands it registered. A block runs from
// "<!-- generated: NAME -->" to "<!-- end generated -->"; NAME is
// "overview", "workbench-cases" (the pictures of the worked cases) or a
// plug-in's file name. Everything else stays as written.
#include "testhost.h"
#include "guide_writer.h"
#include "workbench_cases.h"
#include "workbench_core.h"

#include <stdio.h>

#include <string>
#include <vector>

using namespace testhost;

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: docgen GUIDE.md\n");
        return 2;
    }
    std::string guide;
    if (!read_file(argv[1], guide)) {
        fprintf(stderr, "%s cannot be read\n", argv[1]);
        return 1;
    }
    new_project(100);
    start_timeline_standin();
    std::vector<Plugin*> plugins;
    for (const std::string& path : plugin_files(plugin_dir())) {
        Plugin* p = load_plugin(path);
        if (p) plugins.push_back(p);
        else fprintf(stderr, "%s: cannot be loaded as a plug-in\n", path.c_str());
    }
    std::map<std::string, std::string> bodies;
    bodies["overview"] = guide_overview(plugins);
    for (Plugin* p : plugins) bodies[file_stem(p->path)] = guide_section(p);
    bodies["workbench-cases"] = guide_cases();
    // A plug-in added without its place in the guide stops the run, so the
    // guide cannot fall behind the plug-ins.
    std::vector<std::string> missing = blocks_missing(guide, bodies);
    for (const std::string& name : missing)
        fprintf(stderr, "%s has no block for %s: add \"<!-- generated: %s -->\" and \"<!-- end generated -->\"\n",
                argv[1], name.c_str(), name.c_str());
    if (!missing.empty()) return 1;
    int filled = 0;
    std::string out = fill_generated_blocks(guide, bodies, filled);
    if (out != guide && !write_file(argv[1], out)) {
        fprintf(stderr, "%s cannot be written\n", argv[1]);
        return 1;
    }
    printf("%d plug-in(s), %d block(s) of %s filled\n", (int)plugins.size(), filled, argv[1]);
    ExitProcess(0);  // the windows go with the process; on_exit would store settings
}
