#include "guide_writer.h"

#include "workbench_core.h"

namespace testhost {

// --- Generated blocks -------------------------------------------------------------

namespace {
const char BLOCK_START[] = "<!-- generated: ";
const char BLOCK_END[] = "<!-- end generated -->";
}  // namespace

std::string fill_generated_blocks(const std::string& text, const std::map<std::string, std::string>& bodies,
                        int& filled)
{
    std::string out;
    size_t at = 0;
    filled = 0;
    for (;;) {
        size_t start = text.find(BLOCK_START, at);
        if (start == std::string::npos) break;
        size_t name_end = text.find(" -->", start);
        size_t end = name_end == std::string::npos ? name_end : text.find(BLOCK_END, name_end);
        if (end == std::string::npos) break;
        size_t body = name_end + 4;
        std::string name = text.substr(start + sizeof BLOCK_START - 1, name_end - start - sizeof BLOCK_START + 1);
        out += text.substr(at, body - at);
        auto it = bodies.find(name);
        if (it != bodies.end()) {
            out += "\n" + it->second;
            ++filled;
        } else {
            out += text.substr(body, end - body);
        }
        out += BLOCK_END;
        at = end + sizeof BLOCK_END - 1;
    }
    return out + text.substr(at);
}

std::vector<std::string> blocks_missing(const std::string& text, const std::map<std::string, std::string>& bodies)
{
    std::vector<std::string> missing;
    for (const auto& body : bodies)
        if (text.find(BLOCK_START + body.first + " -->") == std::string::npos) missing.push_back(body.first);
    return missing;
}

// --- The guide's tables -------------------------------------------------------------

namespace {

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
    for (char c : to_utf8(cp932)) {
        if (c == '|') out += '\\';
        out += c;
    }
    return out;
}

std::string version_of(const FilterTable* t)
{
    std::string info = to_utf8(t->info_text);
    size_t at = info.find(" ver ");
    if (at == std::string::npos) return "";
    size_t end = info.find(' ', at + 5);
    return info.substr(at + 5, end == std::string::npos ? std::string::npos : end - at - 5);
}

}  // namespace

std::string guide_overview(const std::vector<Plugin*>& plugins)
{
    std::string out = "| File | Name in the host | Version |\n|---|---|---|\n";
    for (Plugin* p : plugins)
        out += "| `" + file_stem(p->path) + ".dll` | " + cell(p->table->title) + " | " +
               version_of(p->table) + " |\n";
    return out;
}

std::string guide_section(const Plugin* p)
{
    const FilterTable* t = p->table;
    std::string stem = file_stem(p->path);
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
        if (t->on_init && !p->init_result) out += " (it did not start in this test host)";
        out += ".\n";
    } else {
        out += "| Shortcut command | Default keys |\n|---|---|\n";
        for (const Shortcut& s : shortcuts)
            out += "| " + cell(s.name.c_str()) + " | " + shortcut_keys(s.key, s.modifiers) + " |\n";
    }
    return out;
}

}  // namespace testhost
