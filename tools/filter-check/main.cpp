// filter-check [--cycles N] [--timeout SECONDS] [--jobs N] [--max-size BYTES] [--junit FILE]
//              PLUGIN.dll|FOLDER...
//
// Tries each plug-in the way a hostile day of editing would, in a child
// process of its own so that a crash or a hang is reported and the run goes
// on, and prints per plug-in a table of checks with what each saw. Exits 1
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

// The DLLs named, a folder standing for every DLL in it.
std::vector<std::string> expand(const std::vector<std::string>& args)
{
    std::vector<std::string> out;
    for (const std::string& a : args) {
        std::string p = full_path(a);
        DWORD attributes = GetFileAttributesA(p.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            out.push_back(p);
            continue;
        }
        std::vector<std::string> found = plugin_files(p);
        out.insert(out.end(), found.begin(), found.end());
    }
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
    printf("%s\n", file_name(rep.path).c_str());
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

std::string xml_escaped(const std::string& s)
{
    std::string out;
    for (char c : s) {
        if (c == '&') out += "&amp;";
        else if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else if (c == '"') out += "&quot;";
        else if ((unsigned char)c < 0x20 && c != '\t') out += ' ';
        else out += c;
    }
    return out;
}

// A JUnit report: one test suite per plug-in, one test case per check, the
// findings as the failure's message. Texts are the plug-in's CP932 bytes.
bool write_junit(const std::string& path, const std::vector<PluginReport>& reps)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return false;
    fprintf(f, "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\n<testsuites name=\"filter-check\">\n");
    for (const PluginReport& rep : reps) {
        std::string name = xml_escaped(file_name(rep.path));
        Tally t = tally(rep);
        fprintf(f, "  <testsuite name=\"%s\" tests=\"%d\" failures=\"%d\" skipped=\"%d\">\n",
                name.c_str(), check_count(), t.failed, check_count() - t.run);
        for (int c = 0; c < check_count(); ++c) {
            const CheckResult& r = rep.results[c];
            std::string detail = xml_escaped(r.detail);
            fprintf(f, "    <testcase classname=\"%s\" name=\"%s\"", name.c_str(), checks()[c].name);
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

int usage()
{
    fprintf(stderr,
            "usage: filter-check [--cycles N] [--timeout SECONDS] [--jobs N] [--max-size BYTES]\n"
            "                    [--junit FILE] PLUGIN.dll|FOLDER...\n"
            "  --cycles N         start and stop cycles of the life cycle check (default 50)\n"
            "  --timeout SECONDS  time one plug-in's checks may take before it counts as hung "
            "(default 120)\n"
            "  --jobs N           plug-ins checked at the same time (default 4)\n"
            "  --max-size BYTES   size each DLL must stay under (default: no budget)\n"
            "  --junit FILE       also write the results as a JUnit XML report\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    Options o;
    std::vector<std::string> args;
    std::string child_from;
    std::string child_report, junit;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--cycles" && i + 1 < argc) o.cycles = atoi(argv[++i]);
        else if (a == "--jobs" && i + 1 < argc) o.jobs = atoi(argv[++i]);
        else if (a == "--timeout" && i + 1 < argc) o.timeout_seconds = atoi(argv[++i]);
        else if (a == "--max-size" && i + 1 < argc) o.max_size = atoll(argv[++i]);
        else if (a == "--junit" && i + 1 < argc) junit = argv[++i];
        else if (a == "--child" && i + 2 < argc) {
            child_from = argv[++i];
            child_report = argv[++i];
        } else if (a.size() > 1 && a[0] == '-') return usage();
        else args.push_back(a);
    }
    if (o.cycles < 2 || o.timeout_seconds < 1 || o.jobs < 1 || o.max_size < 0) return usage();
    if (!child_from.empty()) {
        int first = find_check(child_from);
        if (args.size() != 1 || first < 0) return 2;
        return run_child(args[0], first, child_report, o);
    }
    std::vector<std::string> plugins = expand(args);
    if (plugins.empty()) return usage();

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
