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

namespace {

bool read_file(const char* path, std::string& text)
{
    FILE* in = fopen(path, "rb");
    if (!in) return false;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, in)) > 0) text.append(buf, n);
    bool ok = !ferror(in);
    fclose(in);
    return ok;
}

bool write_file(const char* path, const std::string& text)
{
    FILE* out = fopen(path, "wb");
    if (!out) return false;
    bool ok = fwrite(text.data(), 1, text.size(), out) == text.size();
    return fclose(out) == 0 && ok;
}

}  // namespace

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
    for (Plugin* p : plugins) bodies[plugin_stem(p->path)] = guide_section(p);
    bodies["workbench-cases"] = guide_cases();
    int filled = 0;
    std::string out = fill_generated_blocks(guide, bodies, filled);
    if (out != guide && !write_file(argv[1], out)) {
        fprintf(stderr, "%s cannot be written\n", argv[1]);
        return 1;
    }
    printf("%d plug-in(s), %d block(s) of %s filled\n", (int)plugins.size(), filled, argv[1]);
    ExitProcess(0);  // the windows go with the process; on_exit would store settings
}
