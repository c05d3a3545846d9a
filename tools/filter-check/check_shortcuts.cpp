// shortcuts: the names a plug-in registers read like the record's texts
// (there, terminated, CP932, not running into the next), and each name is
// registered once: at the start, not again on a command, a window message,
// a setting change or a notice, which would list it in the host's shortcut
// table as often. Their modifiers are of the three bits the host knows,
// their keys virtual-key codes, their ids of one word; a button's id is
// not given to a shortcut of another name beside the button's own.
#include "check.h"

#include <algorithm>
#include <map>

namespace filter_check {

namespace {

const int SHORTCUT_MODIFIER_BITS = 1 | 2 | 4;

// Where each registration came: the first few steps.
struct Registrations {
    int count = 0;
    std::vector<std::string> steps;
};

// The host calls a command makes on the standard project.
int host_calls_of(Plugin* p, const Command& cmd, const std::string& what)
{
    standard_project();
    step(what);
    int before = 0;
    for (int s = 0; s < SVC_COUNT; ++s) before += host().calls[s];
    run_command(p, cmd);
    int after = 0;
    for (int s = 0; s < SVC_COUNT; ++s) after += host().calls[s];
    return after - before;
}

// A shortcut registered with a button's id is that button's command from
// the keyboard: it comes as MSG_SHORTCUT_COMMAND, not WM_COMMAND. The button
// pressed twice and then the key: a command that turns something on and off
// is back where the first press found it, so the key asking the host
// nothing where that press asked it something is a key that does nothing.
std::string dead_shortcuts(Plugin* p, const std::vector<Command>& commands)
{
    std::string findings;
    for (const Command& key : commands) {
        if (!key.shortcut) continue;
        for (const Command& button : commands) {
            if (button.shortcut || button.id != key.id) continue;
            int by_button = host_calls_of(p, button, button.label);
            host_calls_of(p, button, button.label + " again");
            if (by_button == 0 || host_calls_of(p, key, key.label) != 0) break;
            add_finding(findings, format("%s asks the host nothing where %s, of the same id %d, "
                                         "makes %d host calls: MSG_SHORTCUT_COMMAND is not "
                                         "answered as the command", key.label.c_str(),
                                         button.label.c_str(), key.id, by_button));
            break;
        }
    }
    return findings;
}

}  // namespace

static CheckResult check_shortcuts(CheckContext& c)
{
    CheckResult r;
    Plugin* p = start_for_check(c.path, r);
    if (!p) return r;
    settle();
    FilterTable* t = p->table;
    // What a user, the system and the host do after the start, each once
    // or twice: the commands (with the sliders as they start), the window
    // shown, activated and sized, every setting change, the host's notices.
    if (t->on_window_message) {
        for (const Command& cmd : commands_of(p)) {
            standard_project();
            step(cmd.label);
            run_command(p, cmd);
        }
        const struct {
            UINT message;
            WPARAM wparam;
            LPARAM lparam;
            const char* name;
        } system[] = {
            {WM_SHOWWINDOW, TRUE, 0, "WM_SHOWWINDOW"},
            {WM_ACTIVATE, WA_ACTIVE, 0, "WM_ACTIVATE"},
            {WM_SIZE, SIZE_RESTORED, MAKELPARAM(240, 320), "WM_SIZE"},
            {WM_SETFOCUS, 0, 0, "WM_SETFOCUS"},
        };
        for (int round = 0; round < 2; ++round)
            for (const auto& m : system) {
                step(m.name);
                t->on_window_message(p->window, m.message, m.wparam, m.lparam, edit_handle(), t);
            }
        for (int n = 0; n < t->slider_count; ++n)
            for (int v : {t->slider_maximums[n], t->slider_minimums[n]}) {
                step(format("slider %d \"%s\" set to %d", n, to_utf8(t->slider_names[n]).c_str(),
                            v));
                set_slider(p, n, v);
                settle();
            }
        for (int n = 0; n < t->checkbox_count; ++n) {
            if (t->checkbox_defaults[n] == -1) continue;
            for (bool on : {true, false}) {
                step(format("checkbox %d \"%s\" %s", n, to_utf8(t->checkbox_names[n]).c_str(),
                            on ? "on" : "off"));
                set_checkbox(p, n, on);
                settle();
            }
        }
        for (int round = 0; round < 2; ++round)
            for (int k = 0; k < HOST_MESSAGE_COUNT; ++k) {
                standard_project();
                step(HOST_MESSAGES[k].name);
                send_host_message(p, HOST_MESSAGES[k]);
            }
    }
    std::string dead = t->on_window_message ? dead_shortcuts(p, commands_of(p)) : "";
    // The push buttons' names by their ids, while the record is there.
    std::map<int, std::string> button_names;
    for (int n = 0; t->checkbox_names && n < t->checkbox_count; ++n)
        if (t->checkbox_defaults[n] == -1 && t->checkbox_names[n])
            button_names[CHECKBOX_ID_BASE + n] = t->checkbox_names[n];
    step("");
    std::vector<ShortcutCall> calls = take_shortcut_calls();
    // The host keeps the names and reads them whenever it lists them: read
    // again now, a name that read well when it came may since run into one
    // registered after it.
    std::string findings;
    std::vector<TextSpan> now;
    for (const ShortcutCall& call : calls) {
        if (!call.span.text) continue;
        std::string unused;
        check_text(call.span.what.c_str(), call.span.text, TEXT_MAX, true, unused, now);
    }
    std::string later;
    add_texts_running_on(now, later);
    unload_plugin(p);
    if (calls.empty()) return {VERDICT_NOT_APPLICABLE, "registers no shortcut"};
    std::vector<TextSpan> spans;
    std::map<std::string, Registrations> by_name;
    std::map<int, std::vector<std::string>> names_of_id;
    for (const ShortcutCall& call : calls) {
        if (!call.findings.empty())
            add_finding(findings,
                        (call.step.empty() ? std::string() : call.step + ": ") + call.findings);
        // The host knows three modifier bits and one byte of key code.
        std::string shown = call.span.text ? format("\"%s\"", to_utf8(call.name.c_str()).c_str())
                                           : format("%d", call.id);
        std::string where = call.step.empty() ? "the start" : call.step;
        if (call.modifiers & ~SHORTCUT_MODIFIER_BITS)
            add_finding(findings, format("%s: shortcut %s was registered with modifiers 0x%x, "
                                         "outside the bits 1, 2 and 4 the host knows",
                                         where.c_str(), shown.c_str(), (unsigned)call.modifiers));
        // The host hands the id back in the low word of MSG_SHORTCUT_COMMAND's
        // wparam: one that does not fit comes back as another.
        if (call.id < 0 || call.id > 0xFFFF)
            add_finding(findings, format("%s: shortcut %s was registered with id %d, which "
                                         "MSG_SHORTCUT_COMMAND cannot carry (its low word: 0 to "
                                         "65535), so invoking it sends id %d",
                                         where.c_str(), shown.c_str(), call.id,
                                         call.id & 0xFFFF));
        if (call.key < 0 || call.key > 0xFF)
            add_finding(findings, format("%s: shortcut %s was registered with key %d, not a "
                                         "virtual-key code (0 to 255)",
                                         where.c_str(), shown.c_str(), call.key));
        if (call.span.text) spans.push_back(call.span);
        if (!call.span.text) continue;
        names_of_id[call.id].push_back(call.name);
        Registrations& reg = by_name[call.name];
        if (++reg.count <= 3) reg.steps.push_back(call.step.empty() ? "the start" : call.step);
    }
    std::string first;
    add_texts_running_on(spans, first);
    if (!first.empty()) add_finding(findings, first);
    if (!dead.empty()) add_finding(findings, dead);
    if (!later.empty() && later != first)
        add_finding(findings, "read again after the day's work: " + later);
    // A button's id is the button's command: a shortcut of another name with
    // it, beside one of the button's name, does what the button does.
    for (const auto& e : names_of_id) {
        auto button = button_names.find(e.first);
        if (button == button_names.end() ||
            std::find(e.second.begin(), e.second.end(), button->second) == e.second.end())
            continue;
        for (const std::string& other : e.second)
            if (other != button->second) {
                add_finding(findings,
                            format("shortcut \"%s\" was registered with id %d, the id of button "
                                   "\"%s\" and of its shortcut: invoking it does what \"%s\" "
                                   "does", to_utf8(other.c_str()).c_str(), e.first,
                                   to_utf8(button->second.c_str()).c_str(),
                                   to_utf8(button->second.c_str()).c_str()));
                break;
            }
    }
    for (const auto& n : by_name) {
        if (n.second.count < 2) continue;
        std::string steps;
        for (const std::string& s : n.second.steps) steps += (steps.empty() ? "" : ", ") + s;
        if (n.second.count > 3) steps += format(" and %d more", n.second.count - 3);
        add_finding(findings,
                    format("shortcut \"%s\" was registered %d times (in %s): the host "
                           "lists it as often",
                           to_utf8(n.first.c_str()).c_str(), n.second.count, steps.c_str()));
    }
    if (!findings.empty()) return {VERDICT_FAIL, findings};
    return {
        VERDICT_PASS,
        format("%d shortcuts, each registered once with modifier bits of 1, 2 and 4, a "
               "key code of one byte and an id of one word, their names CP932 and terminated, over "
               "every command, the window shown, activated and sized, every setting change and the "
               "host's messages twice",
               (int)calls.size())};
}

static const RegisterCheck registered(75, "shortcuts", check_shortcuts);

}  // namespace filter_check
