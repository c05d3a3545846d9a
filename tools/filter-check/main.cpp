// filter-check [--cycles N] [--timeout SECONDS] [--step-timeout SECONDS] [--jobs N]
//              [--max-size BYTES] [--junit FILE] PLUGIN.dll|FOLDER...
//
// Tries each plug-in the way a hostile day of editing would, in child
// processes of its own so that a crash or a hang is reported and the run
// goes on, and prints per plug-in a table of checks with what each saw. Exits 1
// when a check failed, 2 on a usage error.
#include "runner.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace filter_check;

namespace {

std::string full_path(const std::string& path)
{
    char buf[MAX_PATH];
    DWORD n = GetFullPathNameA(path.c_str(), sizeof buf, buf, nullptr);
    return n > 0 && n < sizeof buf ? std::string(buf, n) : path;
}

// The DLLs named, a folder standing for every DLL in it. A name that is
// neither, or a folder without a DLL, is the user's mistake: why, in error.
std::vector<std::string> expand(const std::vector<std::string>& args, std::string& error)
{
    std::vector<std::string> out;
    for (const std::string& a : args) {
        std::string p = full_path(a);
        DWORD attributes = GetFileAttributesA(p.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) {
            error = "no such file: " + a;
            return {};
        }
        if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            out.push_back(p);
            continue;
        }
        std::vector<std::string> found = plugin_files(p);
        if (found.empty()) {
            error = "no DLLs in the folder " + a;
            return {};
        }
        out.insert(out.end(), found.begin(), found.end());
    }
    return out;
}

// Bytes of the ANSI code page (a file name, a text of the plug-in) as UTF-8.
std::string ansi_to_utf8(const std::string& s)
{
    if (s.empty()) return s;
    int n = MultiByteToWideChar(CP_ACP, 0, s.data(), (int)s.size(), nullptr, 0);
    std::wstring w(n, L'\0');
    MultiByteToWideChar(CP_ACP, 0, s.data(), (int)s.size(), &w[0], n);
    int m = WideCharToMultiByte(CP_UTF8, 0, w.data(), n, nullptr, 0, nullptr, nullptr);
    std::string out(m, '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.data(), n, &out[0], m, nullptr, nullptr);
    return out;
}

// Progress goes to a console only, so that logs of a CI run stay clean.
bool progress = false;
size_t plugins_done = 0, plugins_total = 0;

void print_report(const PluginReport& rep)
{
    if (progress)
        fprintf(stderr, "filter-check: %d of %d checked\r", (int)++plugins_done,
                (int)plugins_total);
    printf("%s\n", ansi_to_utf8(file_name(rep.path)).c_str());
    int width = 15;
    for (int c = 0; c < check_count(); ++c) width = std::max(width, (int)strlen(checks()[c].name));
    for (int c = 0; c < check_count(); ++c) {
        const CheckResult& r = rep.results[c];
        printf("  %-*s %-4s %s\n", width, checks()[c].name, VERDICT_NAMES[r.verdict],
               r.detail.c_str());
    }
    printf("  %s\n\n", verdict_line(rep).c_str());
    fflush(stdout);
}

// Length of the UTF-8 character XML allows at s[i], or 0.
size_t xml_char_length(const std::string& s, size_t i)
{
    unsigned char c = s[i];
    if (c < 0x80) return 1;
    size_t n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
    if (n == 0 || c > 0xF4 || i + n > s.size()) return 0;
    unsigned code = c & (0x7F >> n);
    for (size_t k = 1; k < n; ++k) {
        unsigned char t = s[i + k];
        if ((t & 0xC0) != 0x80) return 0;
        code = code << 6 | (t & 0x3F);
    }
    bool shortest = (n == 2) || (n == 3 && code >= 0x800) || (n == 4 && code >= 0x10000);
    if (!shortest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF) || code == 0xFFFE ||
        code == 0xFFFF)
        return 0;
    return n;
}

// A text as XML character data in UTF-8. The findings are UTF-8; bytes that
// are not (a plug-in's text as it was) are read in the ANSI code page.
std::string xml_text(const std::string& s)
{
    std::string out;
    for (size_t i = 0; i < s.size();) {
        size_t n = xml_char_length(s, i);
        if (n == 0) {
            size_t end = i;
            while (end < s.size() && xml_char_length(s, end) == 0) ++end;
            out += xml_text(ansi_to_utf8(s.substr(i, end - i)));
            i = end;
            continue;
        }
        char c = s[i];
        if (c == '&') out += "&amp;";
        else if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else if (c == '"') out += "&quot;";
        else if ((unsigned char)c < 0x20 && c != '\t') out += ' ';
        else out.append(s, i, n);
        i += n;
    }
    return out;
}

// A JUnit report in UTF-8: one test suite per plug-in, one test case per
// check with the time it took, the findings as the failure's message.
bool write_junit(const std::string& path, const std::vector<PluginReport>& reps)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return false;
    fprintf(f, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites name=\"filter-check\">\n");
    for (const PluginReport& rep : reps) {
        std::string name = xml_text(ansi_to_utf8(file_name(rep.path)));
        Tally t = tally(rep);
        double seconds = 0;
        for (const CheckResult& r : rep.results) seconds += r.seconds;
        fprintf(f, "  <testsuite name=\"%s\" tests=\"%d\" failures=\"%d\" errors=\"0\" "
                   "skipped=\"%d\" time=\"%.3f\">\n",
                name.c_str(), check_count(), t.failed, check_count() - t.run, seconds);
        for (int c = 0; c < check_count(); ++c) {
            const CheckResult& r = rep.results[c];
            std::string detail = xml_text(r.detail);
            fprintf(f, "    <testcase classname=\"%s\" name=\"%s\" time=\"%.3f\"", name.c_str(),
                    checks()[c].name, r.seconds);
            if (r.verdict == VERDICT_FAIL)
                fprintf(f, ">\n      <failure message=\"%s\"/>\n    </testcase>\n", detail.c_str());
            else if (r.verdict == VERDICT_NOT_APPLICABLE)
                fprintf(f, ">\n      <skipped message=\"%s\"/>\n    </testcase>\n", detail.c_str());
            else
                fprintf(f, ">\n      <system-out>%s</system-out>\n    </testcase>\n", detail.c_str());
        }
        fprintf(f, "  </testsuite>\n");
    }
    fprintf(f, "</testsuites>\n");
    return fclose(f) == 0;
}

int usage(const std::string& error = "")
{
    if (!error.empty()) fprintf(stderr, "filter-check: %s\n", error.c_str());
    fprintf(stderr,
            "usage: filter-check [--cycles N] [--timeout SECONDS] [--step-timeout SECONDS]\n"
            "                    [--jobs N] [--max-size BYTES] [--junit FILE] PLUGIN.dll|FOLDER...\n"
            "  --cycles N         start and stop cycles of the life cycle check (default 50)\n"
            "  --timeout SECONDS  time all the checks of one plug-in may take together\n"
            "                     (default 120)\n"
            "  --step-timeout SECONDS\n"
            "                     time one step of a check may take before it counts as hung\n"
            "                     (default 30)\n"
            "  --jobs N           child processes at the same time, each on one plug-in's\n"
            "                     checks or a part of them\n"
            "                     (default: the number of processors)\n"
            "  --max-size BYTES   size each DLL must stay under (default: no budget)\n"
            "  --junit FILE       also write the results as a JUnit XML report (UTF-8)\n");
    return 2;
}

int processors()
{
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return std::max(1, (int)info.dwNumberOfProcessors);
}

}  // namespace

int main(int argc, char** argv)
{
    Options o;
    o.jobs = processors();
    ChildOptions child;
    bool is_child = false;
    std::vector<std::string> args;
    std::string junit;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--cycles" && i + 1 < argc) o.cycles = atoi(argv[++i]);
        else if (a == "--jobs" && i + 1 < argc) o.jobs = atoi(argv[++i]);
        else if (a == "--timeout" && i + 1 < argc) o.timeout_seconds = atoi(argv[++i]);
        else if (a == "--step-timeout" && i + 1 < argc) o.step_timeout_seconds = atoi(argv[++i]);
        else if (a == "--max-size" && i + 1 < argc) o.max_size = atoll(argv[++i]);
        else if (a == "--junit" && i + 1 < argc) junit = argv[++i];
        // What the parent hands a child: its checks, its report, its stop.
        else if (a == "--child" && i + 3 < argc) {
            is_child = true;
            child.first_check = find_check(argv[++i]);
            child.count = atoi(argv[++i]);
            child.report_path = argv[++i];
        } else if (a == "--part" && i + 2 < argc) {
            child.part = atoi(argv[++i]);
            child.parts = atoi(argv[++i]);
        }
        else if (a == "--stop-event" && i + 1 < argc) child.stop_event = argv[++i];
        else if (a == "--cannot-load" && i + 1 < argc) child.load_failure = argv[++i];
        else if (a.size() > 1 && a[0] == '-') return usage("unknown option " + a);
        else args.push_back(a);
    }
    if (o.cycles < 2 || o.timeout_seconds < 1 || o.step_timeout_seconds < 1 || o.jobs < 1 ||
        o.max_size < 0)
        return usage();
    // One wait covers every child.
    o.jobs = std::min(o.jobs, MAXIMUM_WAIT_OBJECTS - 1);
    if (is_child) {
        if (args.size() != 1 || child.first_check < 0 || child.count < 1) return 2;
        child.plugin = args[0];
        return run_child(child, o);
    }
    if (args.empty()) return usage();
    std::string error;
    std::vector<std::string> plugins = expand(args, error);
    if (plugins.empty()) return usage(error);

    // A console shows the findings, which are UTF-8, as they are.
    if (GetFileType(GetStdHandle(STD_OUTPUT_HANDLE)) == FILE_TYPE_CHAR) SetConsoleOutputCP(CP_UTF8);
    std::vector<PluginReport> reps(plugins.size());
    for (size_t i = 0; i < plugins.size(); ++i) reps[i].path = plugins[i];
    plugins_total = plugins.size();
    progress = GetFileType(GetStdHandle(STD_ERROR_HANDLE)) == FILE_TYPE_CHAR;
    check_all(reps, o, print_report);
    if (progress) fprintf(stderr, "\n");
    int checks_run = 0, failed = 0, failed_plugins = 0;
    long long figures[FIG_COUNT] = {};
    for (const PluginReport& rep : reps) {
        Tally t = tally(rep);
        checks_run += t.run;
        failed += t.failed;
        failed_plugins += t.failed != 0;
        for (int f = 0; f < FIG_COUNT; ++f) figures[f] += rep.figures[f];
    }
    printf("filter-check: %d plug-in(s), %d failed; %d checks run, %d failed; %lld messages sent, "
           "%lld fault-injected runs, %lld start and stop cycles, %lld frames processed\n",
           (int)plugins.size(), failed_plugins, checks_run, failed, figures[FIG_MESSAGES],
           figures[FIG_FAULT_RUNS], figures[FIG_CYCLES], figures[FIG_FRAMES]);
    if (!junit.empty() && !write_junit(junit, reps)) {
        fprintf(stderr, "filter-check: cannot write %s\n", junit.c_str());
        return 2;
    }
    return failed ? 1 : 0;
}
