// docgen GUIDE.md: loads every plug-in of the plug-in folder in the test
// host, starts it, and rewrites the generated blocks of the guide from what
// it handed over: its record (title, version, sliders, buttons) and the
// shortcut commands it registered. A block runs from
// "<!-- generated: NAME -->" to "<!-- end generated -->"; NAME is
// "overview" or a plug-in's file name. Everything else stays as written.
#include "testhost.h"
#include "workbench.h"

#include <stdio.h>

#include <string>
#include <vector>

using namespace testhost;

namespace {

// The longest int, -2147483648, takes 12 bytes with its terminator, so 16 are enough.
std::string number(int n)
{
    char buf[16];
    wsprintfA(buf, "%d", n);
    return buf;
}

// Table cells hold the texts as they are, but a "|" would end the cell.
std::string cell(const char* cp932)
{
    std::string out;
    // The conversion comes before the search: in CP932 the byte of "|" can also be the second half
    // of a two-byte character, while in UTF-8 it only ever stands for itself.
    for (char c : to_utf8(cp932)) {
        if (c == '|') out += '\\';
        out += c;
    }
    return out;
}

// Takes the word after the first " ver " in the information text: "faulty atom ver 0.1 by test"
// gives "0.1". Without a further space the rest of the text is taken, and without " ver " the
// result is empty.
std::string version_of(const FilterTable* t)
{
    std::string info = to_utf8(t->info_text);
    size_t at = info.find(" ver ");
    if (at == std::string::npos) return "";
    size_t end = info.find(' ', at + 5);
    return info.substr(at + 5, end == std::string::npos ? std::string::npos : end - at - 5);
}

std::string overview(const std::vector<Plugin*>& plugins)
{
    std::string out = "| File | Name in the host | Version |\n|---|---|---|\n";
    for (Plugin* p : plugins)
        out += "| `" + plugin_stem(p->path) + ".dll` | " + cell(p->table->title) + " | " +
               version_of(p->table) + " |\n";
    return out;
}

// Builds the body of one plug-in's block as Markdown: picture, name line, sliders, buttons,
// checkboxes, then shortcuts. The picture is only linked by the plug-in's file name; nothing here
// creates it or checks that it exists.
std::string controls(const Plugin* p)
{
    const FilterTable* t = p->table;
    std::string stem = plugin_stem(p->path);
    std::string out = "![" + cell(t->title) + ": the settings window](images/" + stem + ".png)\n\n";
    out += "Shown in the host as **" + cell(t->title) + "** (`" + stem + ".dll`, version " +
           version_of(t) + ").\n\n";
    if (t->slider_count > 0) {
        out += "| Slider | Starts at | Range |\n|---|---|---|\n";
        for (int n = 0; n < t->slider_count; ++n)
            out += "| " + cell(t->slider_names[n]) + " | " + number(t->slider_defaults[n]) + " | " +
                   number(t->slider_minimums[n]) + " to " + number(t->slider_maximums[n]) + " |\n";
        out += "\n";
    }
    std::string buttons, boxes;
    for (int n = 0; n < t->checkbox_count; ++n) {
        std::string name = "\"" + cell(t->checkbox_names[n]) + "\"";
        // Buttons and checkboxes share one list in the record, and a default of -1 marks a push
        // button. For the others, 0 means clear and any other value ticked.
        if (t->checkbox_defaults[n] == -1) {
            buttons += (buttons.empty() ? "" : ", ") + name;
        } else {
            boxes += (boxes.empty() ? "" : ", ") + name +
                     (t->checkbox_defaults[n] ? " (ticked)" : " (clear)");
        }
    }
    if (!buttons.empty()) out += "Buttons: " + buttons + ".\n\n";
    if (!boxes.empty()) out += "Checkboxes: " + boxes + ".\n\n";
    if (t->slider_count <= 0 && t->checkbox_count <= 0) out += "No sliders or buttons of its own.\n\n";
    std::vector<Shortcut> shortcuts = shortcuts_of(t);
    if (shortcuts.empty()) {
        out += "Registers no shortcut commands";
        // A plug-in whose on_init failed may have stopped before registering anything, so the
        // guide says so rather than suggest that it has no shortcuts by design. One without
        // on_init has no start that could fail.
        if (t->on_init && !p->init_result) out += " (it did not start in this test host)";
        out += ".\n";
    } else {
        out += "| Shortcut command | Default keys |\n|---|---|\n";
        for (const Shortcut& s : shortcuts)
            out += "| " + cell(s.name.c_str()) + " | " + shortcut_keys(s.key, s.modifiers) + " |\n";
    }
    return out;
}

// Appends the file's bytes to text. Binary mode keeps line ends as they are, so text outside the
// blocks can go back unchanged. On a read error it returns false, though text may already hold
// part of the file.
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
    // fclose comes first in the condition so the file is closed even after a short write. Its
    // result counts too, because buffered data may fail to reach the disk only then.
    return fclose(out) == 0 && ok;
}

}  // namespace

// Returns 2 for wrong arguments and 1 if the guide cannot be read or written. The guide is read
// before any plug-in is loaded, so a wrong path ends the run early.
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
    // The project and the timeline are set up before the first plug-in is loaded, so both are
    // there when plug-ins start.
    new_project(100);
    start_timeline_standin();
    std::vector<Plugin*> plugins;
    for (const std::string& path : plugin_files(plugin_dir())) {
        Plugin* p = load_plugin(path);
        // A file that fails to load is reported and left out of the table and the block bodies,
        // but the run goes on and can still end with 0.
        if (p) plugins.push_back(p);
        else fprintf(stderr, "%s: cannot be loaded as a plug-in\n", path.c_str());
    }
    std::map<std::string, std::string> bodies;
    bodies["overview"] = overview(plugins);
    // The key is the file name without ".dll", and this is the NAME a block in the guide has to
    // carry.
    for (Plugin* p : plugins) bodies[plugin_stem(p->path)] = controls(p);
    int filled = 0;
    std::string out = fill_generated_blocks(guide, bodies, filled);
    // A guide that is already up to date is not written again, so its file stays untouched.
    if (out != guide && !write_file(argv[1], out)) {
        fprintf(stderr, "%s cannot be written\n", argv[1]);
        return 1;
    }
    printf("%d plug-in(s), %d block(s) of %s filled\n", (int)plugins.size(), filled, argv[1]);
    ExitProcess(0);  // the windows go with the process; on_exit would store settings
}
