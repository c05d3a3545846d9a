/*
 * Writes Markdown about loaded plug-ins and puts such text between marker comments in a guide. The
 * block functions work on plain text and know nothing of plug-ins; a map from block name to body
 * is what they are given to fill in or look for. guide_overview and guide_section make Markdown
 * from a plug-in's record, taking the fixed words around it from one table per language. The
 * record's texts and those words are CP932 and go through to_utf8 before they join the output.
 */
#include "guide_writer.h"

#include "workbench_core.h"

namespace testhost {

// --- Generated blocks -------------------------------------------------------------

namespace {
const char BLOCK_START[] = "<!-- generated: ";
const char BLOCK_END[] = "<!-- end generated -->";
}  // namespace

// Text outside the blocks is copied unchanged, and a block whose name has no body keeps its old
// content. filled counts blocks, so a name used twice counts twice.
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
        // A missing name end is passed on as npos, so one test covers both markers. An unfinished
        // block stops the loop, and the rest of the text is copied as it is.
        size_t end = name_end == std::string::npos ? name_end : text.find(BLOCK_END, name_end);
        if (end == std::string::npos) break;
        size_t body = name_end + 4;
        // sizeof counts the terminating zero, hence the + 1. For "<!-- generated: tools -->" at 0,
        // name_end is 21 and the length 21 - 17 + 1 = 5.
        std::string name = text.substr(start + sizeof BLOCK_START - 1, name_end - start - sizeof BLOCK_START + 1);
        out += text.substr(at, body - at);
        auto it = bodies.find(name);
        if (it != bodies.end()) {
            // The line break ends the marker's line. The body has to bring its own last line break
            // if the end marker is to stand on a line of its own.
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

// Starts after the marker's line break, so it returns exactly the body that fill_generated_blocks
// put in. An empty result means either an empty block or none found.
std::string generated_block(const std::string& text, const std::string& name)
{
    // The closing " -->" belongs to the search, so a name does not match a longer one that begins
    // with it.
    size_t start = text.find(BLOCK_START + name + " -->");
    if (start == std::string::npos) return "";
    size_t body = text.find('\n', start);
    size_t end = body == std::string::npos ? body : text.find(BLOCK_END, body);
    if (end == std::string::npos) return "";
    return text.substr(body + 1, end - body - 1);
}

// Looks for the start marker alone. The names come back in the map's sorted order.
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
    // The longest int, -2147483648, takes 11 characters and the terminator.
    char buf[16];
    wsprintfA(buf, "%d", n);
    return buf;
}

// Table cells hold the texts as they are, but a "|" would end the cell.
std::string cell(const char* cp932)
{
    std::string out;
    // The conversion comes before the escaping: in CP932 the second byte of a character can equal
    // "|", while UTF-8 uses that byte for the bar alone.
    for (char c : to_utf8(cp932)) {
        if (c == '|') out += '\\';
        out += c;
    }
    return out;
}

// Takes the word after the first " ver ": "Tool ver 1.2 beta" gives "1.2". Without that mark the
// version is empty.
std::string version_of(const FilterTable* t)
{
    std::string info = to_utf8(t->info_text);
    size_t at = info.find(" ver ");
    if (at == std::string::npos) return "";
    size_t end = info.find(' ', at + 5);
    return info.substr(at + 5, end == std::string::npos ? std::string::npos : end - at - 5);
}

// The words of each guide around the plug-ins' own texts and numbers, CP932
// like every text here; the guides are UTF-8.
struct GuideWords {
    const char* overview_header;
    const char* picture;        // after the title in a picture's text
    // "Shown as **title** (`file.dll`, version V)." in four pieces.
    const char* shown[4];
    const char* slider_header;
    const char* button_header;
    const char* checkbox_header;
    const char* shortcut_header;
    const char* nothing_of_its_own;
    const char* no_shortcuts;
    const char* not_started;
    const char* full_stop;
};

// The entries are matched to GuideWords by position, so a new field needs its text at the same
// place in both tables.
const GuideWords ENGLISH = {
    "| File | Name in the host | Version |\n|---|---|---|\n",
    ": the settings window",
    {"Shown in the host as **", "** (`", ".dll`, version ", ").\n\n"},
    "| Slider | Starts at | Lowest | Highest |\n|---|---|---|---|\n",
    "| Button |\n|---|\n",
    "| Checkbox | Starts |\n|---|---|\n",
    "| Shortcut command | Default keys |\n|---|---|\n",
    "No sliders or buttons of its own.\n\n",
    "Registers no shortcut commands",
    " (it did not start in this test host)",
    ".\n",
};

const GuideWords JAPANESE = {
    "| ファイル | 本体での名前 | バージョン |\n|---|---|---|\n",
    "の設定ウィンドウ",
    {"本体では「", "」と表示されます（`", ".dll`、バージョン ", "）。\n\n"},
    "| スライダー | 初期値 | 最小 | 最大 |\n|---|---|---|---|\n",
    "| ボタン |\n|---|\n",
    "| チェックボックス | 初期状態 |\n|---|---|\n",
    "| ショートカットのコマンド | 初期のキー |\n|---|---|\n",
    "スライダーもボタンもありません。\n\n",
    "ショートカットは登録しません",
    "（このテスト用ホストでは起動しませんでした）",
    "。\n",
};

const GuideWords& words(GuideLanguage language) { return language == GuideLanguage::japanese ? JAPANESE : ENGLISH; }

}  // namespace

GuideLanguage guide_language(const std::string& path)
{
    const std::string suffix = ".ja.md";
    // The length test comes first because the unsigned subtraction would wrap for a path shorter
    // than the suffix.
    return path.size() >= suffix.size() && path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0
               ? GuideLanguage::japanese
               : GuideLanguage::english;
}

std::string guide_overview(const std::vector<Plugin*>& plugins, GuideLanguage language)
{
    std::string out = to_utf8(words(language).overview_header);
    for (Plugin* p : plugins)
        out += "| `" + file_stem(p->path) + ".dll` | " + cell(p->table->title) + " | " +
               version_of(p->table) + " |\n";
    return out;
}

std::string guide_section(const Plugin* p, GuideLanguage language)
{
    const GuideWords& w = words(language);
    const FilterTable* t = p->table;
    std::string stem = file_stem(p->path);
    std::string out = "![" + cell(t->title) + to_utf8(w.picture) + "](images/" + stem + ".png)\n\n";
    // The four pieces enclose the title, the file stem and the version, so each language can place
    // its own words around them.
    out += to_utf8(w.shown[0]) + cell(t->title) + to_utf8(w.shown[1]) + stem + to_utf8(w.shown[2]) +
           version_of(t) + to_utf8(w.shown[3]);
    if (t->slider_count > 0) {
        out += to_utf8(w.slider_header);
        for (int n = 0; n < t->slider_count; ++n)
            out += "| " + cell(t->slider_names[n]) + " | " + number(t->slider_defaults[n]) + " | " +
                   number(t->slider_minimums[n]) + " | " + number(t->slider_maximums[n]) + " |\n";
        // The blank line ends the table; the next text would otherwise be read as another row.
        out += "\n";
    }
    // Push buttons and checkboxes share one array and may be mixed, so their rows are gathered
    // apart, and a header is written only for a table that has rows.
    std::string buttons, boxes;
    for (int n = 0; n < t->checkbox_count; ++n) {
        if (t->checkbox_defaults[n] == -1)
            buttons += "| " + cell(t->checkbox_names[n]) + " |\n";
        else
            boxes += "| " + cell(t->checkbox_names[n]) + " | " + (t->checkbox_defaults[n] ? "ON" : "OFF") + " |\n";
    }
    if (!buttons.empty()) out += to_utf8(w.button_header) + buttons + "\n";
    if (!boxes.empty()) out += to_utf8(w.checkbox_header) + boxes + "\n";
    if (t->slider_count <= 0 && t->checkbox_count <= 0) out += to_utf8(w.nothing_of_its_own);
    std::vector<Shortcut> shortcuts = shortcuts_of(t);
    if (shortcuts.empty()) {
        out += to_utf8(w.no_shortcuts);
        // The remark is added only when an on_init exists and returned 0, as the empty shortcut
        // list may then come from the failed start. It goes in before the full stop to stay within
        // the sentence.
        if (t->on_init && !p->init_result) out += to_utf8(w.not_started);
        out += to_utf8(w.full_stop);
    } else {
        out += to_utf8(w.shortcut_header);
        for (const Shortcut& s : shortcuts)
            out += "| " + cell(s.name.c_str()) + " | " + shortcut_keys(s.key, s.modifiers) + " |\n";
    }
    return out;
}

}  // namespace testhost
