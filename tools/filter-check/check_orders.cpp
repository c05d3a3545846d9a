// start orders: starts in the other orders the host may use. After on_init
// and MSG_WINDOW_READY the host guarantees one MSG_SETTING_CHANGED with
// wparam 0 before the user presses a button, and nothing more: its own
// notices, window messages, a project opened with the program, a save or
// on_save_end may all come first, and the host may close again before it
// is sent at all. Each order is one start, then commands (the first after
// every order, each other after one), and the stop; what a start leaves
// behind is the inputs check's to count.
#include "check.h"

namespace filter_check {

namespace {

struct Order {
    const char* name;
    void (*before_settings)(Plugin* p);   // between the start and MSG_SETTING_CHANGED 0
    bool stops_at_once;                    // on_exit with no MSG_SETTING_CHANGED at all
};

void notices(Plugin* p)
{
    for (UINT m : {MSG_VIEW_CHANGED, MSG_EDIT_CHANGED}) send_message(p, m, 0, 0);
}

void window_messages(Plugin* p)
{
    const struct { UINT message; WPARAM wparam; LPARAM lparam; } messages[] = {
        {WM_SHOWWINDOW, TRUE, 0}, {WM_SIZE, SIZE_RESTORED, MAKELPARAM(300, 200)},
        {WM_ACTIVATE, WA_ACTIVE, 0}, {WM_PAINT, 0, 0}, {WM_MOUSEMOVE, 0, MAKELPARAM(10, 10)},
        {WM_KEYDOWN, VK_RIGHT, 1}, {WM_KEYUP, VK_RIGHT, (LPARAM)0xC0000001u},
    };
    for (const auto& m : messages) send_message(p, m.message, m.wparam, m.lparam);
}

void project_opened(Plugin* p)
{
    FilterTable* t = p->table;
    if (t->on_project_load) {
        static const char block[] = "filter-check: a block loaded at start";
        t->on_project_load(t, edit_handle(), (void*)block, sizeof block);
    }
    if (t->on_project_save && t->on_project_load) save_and_load(t);
}

void output_written(Plugin* p)
{
    if (p->table->on_save_end) p->table->on_save_end(p->table, edit_handle());
}

void project_closed(Plugin* p)
{
    close_project();
    send_message(p, MSG_PROJECT_CLOSED, 0, 0);
}

void nothing(Plugin*) {}

const Order ORDERS[] = {
    {"the host's notices before the first MSG_SETTING_CHANGED", notices, false},
    {"window messages before the first MSG_SETTING_CHANGED", window_messages, false},
    {"a project loaded and saved before the first MSG_SETTING_CHANGED", project_opened, false},
    {"on_save_end before the first MSG_SETTING_CHANGED", output_written, false},
    {"the project closed before the first MSG_SETTING_CHANGED", project_closed, false},
    {"a start with no MSG_SETTING_CHANGED, closed at once", nothing, true},
};

const size_t ORDER_COUNT = sizeof ORDERS / sizeof ORDERS[0];

}  // namespace

static CheckResult check_orders(CheckContext& c)
{
    std::string why = skip_reason(c.path);
    if (!why.empty()) return {VERDICT_NOT_APPLICABLE, "skipped: " + why};
    std::vector<std::string> findings;
    int commands = 0;
    for (const Order& order : ORDERS) {
        standard_project();
        Plugin* p = load_for_check(c.path, false);
        if (!p) return {VERDICT_FAIL, "the host could not load it"};
        int outside = 0;
        step(std::string("on_init and MSG_WINDOW_READY, then ") + order.name);
        p->started = true;
        call_on_init(p);
        send_message(p, MSG_WINDOW_READY, 0, 0);
        step(order.name);
        order.before_settings(p);
        settle();
        if (!order.stops_at_once) {
            step(std::string("MSG_SETTING_CHANGED 0 after ") + order.name);
            send_message(p, MSG_SETTING_CHANGED, 0, 0);
            settle();
            outside += host().outside_frame_calls;
            standard_project();   // the user opens one, if it was closed, and goes to work
            // The first command after every order, and each other command
            // after one of them: every command once, without six times the work.
            std::vector<Command> all = commands_of(p);
            for (size_t n = 0; n < all.size(); ++n) {
                if (n != 0 && n % ORDER_COUNT != (size_t)(&order - ORDERS)) continue;
                step(all[n].label + " after " + order.name);
                run_command(p, all[n]);
                ++commands;
            }
        }
        step(order.name);   // on_exit names itself after it
        unload_plugin(p);
        outside += host().outside_frame_calls;
        if (outside)
            findings.push_back(format("%s: %d calls named a frame outside the project", order.name,
                                      outside));
    }
    if (!findings.empty()) return {VERDICT_FAIL, join_capped(findings)};
    return {VERDICT_PASS,
            format("%d starts: the host's notices, window messages, a project loaded and saved, "
                   "on_save_end or the project closed before the first MSG_SETTING_CHANGED, and "
                   "a start closed with none; %d commands after them, no frame outside the "
                   "project", (int)ORDER_COUNT,
                   commands)};
}

static const RegisterCheck registered(75, "start orders", check_orders);

}  // namespace filter_check
