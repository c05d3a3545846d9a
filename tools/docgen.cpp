// docgen GUIDE.md...: loads every plug-in of the plug-in folder in the test
// host, starts it, and rewrites the generated blocks of each guide from what
// it handed over: its record (title, version, sliders, buttons) and the
// shortcut commands it registered, in the guide's language (a guide named
// "*.ja.md" is Japanese). A block runs from "<!-- generated: NAME -->" to
// "<!-- end generated -->"; NAME is "overview", "workbench-cases" (the
// pictures of the worked cases) or a plug-in's file name. Everything else
// stays as written. A guide without a block for one of them stops the run
// before any guide is written.
#include "testhost.h"
#include "guide_writer.h"
#include "workbench_cases.h"
#include "workbench_core.h"

#include <stdio.h>

#include <string>
#include <vector>

using namespace testhost;

namespace {

std::map<std::string, std::string> blocks_for(const std::vector<Plugin*>& plugins, GuideLanguage language)
{
    std::map<std::string, std::string> bodies;
    bodies["overview"] = guide_overview(plugins, language);
    for (Plugin* p : plugins) bodies[file_stem(p->path)] = guide_section(p, language);
    bodies["workbench-cases"] = guide_cases(language);
    return bodies;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: docgen GUIDE.md...\n");
        return 2;
    }
    std::vector<std::string> guides(argc - 1);
    for (int n = 1; n < argc; ++n) {
        if (!read_file(argv[n], guides[n - 1])) {
            fprintf(stderr, "%s cannot be read\n", argv[n]);
            return 1;
        }
    }
    new_project(100);
    start_timeline_standin();
    std::vector<Plugin*> plugins;
    for (const std::string& path : plugin_files(plugin_dir())) {
        Plugin* p = load_plugin(path);
        if (p) plugins.push_back(p);
        else fprintf(stderr, "%s: cannot be loaded as a plug-in\n", path.c_str());
    }
    // A plug-in added without its place in every guide stops the run, so no
    // guide can fall behind the plug-ins or the other guide.
    std::vector<std::map<std::string, std::string>> bodies;
    bool complete = true;
    for (int n = 1; n < argc; ++n) {
        bodies.push_back(blocks_for(plugins, guide_language(argv[n])));
        for (const std::string& name : blocks_missing(guides[n - 1], bodies.back())) {
            fprintf(stderr, "%s has no block for %s: add \"<!-- generated: %s -->\" and \"<!-- end generated -->\"\n",
                    argv[n], name.c_str(), name.c_str());
            complete = false;
        }
    }
    if (!complete) return 1;
    for (int n = 1; n < argc; ++n) {
        int filled = 0;
        std::string out = fill_generated_blocks(guides[n - 1], bodies[n - 1], filled);
        if (out != guides[n - 1] && !write_file(argv[n], out)) {
            fprintf(stderr, "%s cannot be written\n", argv[n]);
            return 1;
        }
        printf("%d plug-in(s), %d block(s) of %s filled\n", (int)plugins.size(), filled, argv[n]);
    }
    ExitProcess(0);  // the windows go with the process; on_exit would store settings
}
