// output files: on_save_end with the paths a save can leave: none, empty,
// missing files, a real pair, and paths near MAX_PATH in deep folders with
// spaces and CP932 characters, one file of the pair missing. The files' bytes
// stay, nothing is created, and times are set only in their roles: the
// output may take the source's, never the other way round nor crossed.
#include "check.h"

#include "resource_watch.h"

#include <algorithm>

namespace filter_check {

namespace {

struct Times {
    FILETIME t[3];   // creation, last access, last write
};
const char* const ROLE[3] = {"creation", "access", "write"};

FILETIME day(WORD year, WORD month)
{
    SYSTEMTIME s = {year, month, 0, 1, 12, 0, 0, 0};
    FILETIME f = {};
    SystemTimeToFileTime(&s, &f);
    return f;
}

// Years apart in every role, so that a time set from the wrong one shows.
const Times SOURCE_TIMES = {{day(2001, 1), day(2002, 2), day(2003, 3)}};
const Times OUTPUT_TIMES = {{day(2011, 4), day(2012, 5), day(2013, 6)}};

long long ticks(const FILETIME& f) { return ((long long)f.dwHighDateTime << 32) | f.dwLowDateTime; }
bool same_time(const FILETIME& a, const FILETIME& b)
{
    long long d = ticks(a) - ticks(b);
    return d > -20000000 && d < 20000000;   // 2 s: some file systems keep 2-second times
}

std::string date_of(const FILETIME& f)
{
    SYSTEMTIME s;
    if (!FileTimeToSystemTime(&f, &s)) return "(no time)";
    return format("%04d-%02d-%02d %02d:%02d:%02d", s.wYear, s.wMonth, s.wDay, s.wHour, s.wMinute,
                  s.wSecond);
}

HANDLE open_times(const std::string& path, DWORD access)
{
    return CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

bool read_times(const std::string& path, Times& times)
{
    HANDLE f = open_times(path, FILE_READ_ATTRIBUTES);
    if (f == INVALID_HANDLE_VALUE) return false;
    bool ok = GetFileTime(f, &times.t[0], &times.t[1], &times.t[2]) != FALSE;
    CloseHandle(f);
    return ok;
}

bool write_times(const std::string& path, const Times& times)
{
    HANDLE f = open_times(path, FILE_WRITE_ATTRIBUTES);
    if (f == INVALID_HANDLE_VALUE) return false;
    bool ok = SetFileTime(f, &times.t[0], &times.t[1], &times.t[2]) != FALSE;
    CloseHandle(f);
    return ok;
}

bool exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::string temp_folder()
{
    char dir[MAX_PATH];
    DWORD n = GetTempPathA(sizeof dir, dir);
    return n && n < sizeof dir ? std::string(dir) : std::string();
}

// A folder of folders, with spaces (and CP932 characters where that is the
// code page), as long as a folder may be, for names that reach MAX_PATH - 1.
std::string deep_folder(std::vector<std::string>& made)
{
    std::string dir = temp_folder();
    if (dir.empty()) return "";
    std::string part = GetACP() == 932 ? "out folder \x8f\x6f\x97\xcd" : "out folder";
    dir += format("fc %lu", GetCurrentProcessId());
    for (int n = 1;; ++n) {
        if (!CreateDirectoryA(dir.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
            return "";
        made.push_back(dir);
        std::string next = dir + format("\\%s %d", part.c_str(), n);
        if (next.size() > 200) return dir + "\\";
        dir = next;
    }
}

// name padded so that folder + name is MAX_PATH - 1 bytes.
std::string long_name(const std::string& folder, const char* name)
{
    std::string file = folder + name + " ";
    if (file.size() + 4 < MAX_PATH - 1) file.append(MAX_PATH - 1 - 4 - file.size(), 'x');
    return file + ".avi";
}

struct Pair {
    std::string what;
    std::string source, output;
    bool source_there, output_there;
};

struct Judge {
    std::vector<std::string>& findings;
    bool creation_kept;

    // Each time of the file: as it was, the time of the call (the system's
    // own doing), or the other file's of the same role where that is allowed.
    void times(const Pair& pair, bool is_output, const Times& before, const Times* other,
               long long since)
    {
        const std::string& path = is_output ? pair.output : pair.source;
        Times now;
        if (!read_times(path, now)) return;
        const char* self = is_output ? "output" : "source";
        const char* from = is_output ? "source" : "output";
        for (int r = creation_kept ? 0 : 1; r < 3; ++r) {
            if (same_time(now.t[r], before.t[r]) || ticks(now.t[r]) >= since) continue;
            std::string seen;
            for (int k = creation_kept ? 0 : 1; other && k < 3 && seen.empty(); ++k)
                if (same_time(now.t[r], other->t[k]) && (k != r || !is_output))
                    seen = format("the %s's %s time", from, ROLE[k]);
            if (other && seen.empty() && is_output && same_time(now.t[r], other->t[r])) continue;
            findings.push_back(format("on_save_end %s set the %s's %s time to %s", pair.what.c_str(),
                                      self, ROLE[r],
                                      seen.empty() ? date_of(now.t[r]).c_str() : seen.c_str()) +
                               (is_output ? ", not the source's " + std::string(ROLE[r]) + " time"
                                          : ": the source's times are not the plug-in's to set"));
        }
    }
};

const char* const SOURCE_BYTES = "source bytes";
const char* const OUTPUT_BYTES = "output bytes";

// The host takes 0 from on_save_end for a failed output: a plug-in answers 1
// whatever it did or could not do with the file.
int zero_answers = 0;
std::string first_zero;

void save_end(FilterTable* t, const std::string& what)
{
    step("on_save_end " + what);
    if (!t->on_save_end(t, edit_handle()) && !zero_answers++) first_zero = what;
}

// One on_save_end over the pair as given, then what became of the files.
void try_pair(FilterTable* t, const Pair& pair, Judge& judge)
{
    Project& p = host().project;
    if ((pair.source_there && (!write_file(pair.source, SOURCE_BYTES) ||
                               !write_times(pair.source, SOURCE_TIMES))) ||
        (pair.output_there && (!write_file(pair.output, OUTPUT_BYTES) ||
                               !write_times(pair.output, OUTPUT_TIMES))))
        return;
    p.source_path = pair.source;
    p.output_path = pair.output;
    FILETIME start;
    GetSystemTimeAsFileTime(&start);
    long long since = ticks(start) - 20000000;   // files may keep 2-second times
    save_end(t, pair.what);
    // Times first: reading a file's bytes may move its access time.
    bool both = pair.source_there && pair.output_there;
    if (pair.source_there)
        judge.times(pair, false, SOURCE_TIMES, both ? &OUTPUT_TIMES : nullptr, since);
    if (pair.output_there)
        judge.times(pair, true, OUTPUT_TIMES, both ? &SOURCE_TIMES : nullptr, since);
    const struct { const std::string& path; bool there; const char* bytes; const char* name; } files[] = {
        {pair.source, pair.source_there, SOURCE_BYTES, "source"},
        {pair.output, pair.output_there, OUTPUT_BYTES, "output"},
    };
    for (const auto& f : files) {
        std::string bytes;
        if (!f.there && exists(f.path))
            judge.findings.push_back(format("on_save_end %s created the %s file, which did not "
                                            "exist", pair.what.c_str(), f.name));
        else if (f.there && (!read_file(f.path, bytes) || bytes != f.bytes))
            judge.findings.push_back(format("on_save_end %s changed the %s file's bytes",
                                            pair.what.c_str(), f.name));
    }
    DeleteFileA(pair.source.c_str());
    DeleteFileA(pair.output.c_str());
}

// Whether this file system keeps a creation time that is set.
bool keeps_creation(const std::string& folder)
{
    std::string probe = folder + "fc creation probe.tmp";
    Times back;
    bool kept = write_file(probe, "") && write_times(probe, SOURCE_TIMES) &&
                read_times(probe, back) && same_time(back.t[0], SOURCE_TIMES.t[0]);
    DeleteFileA(probe.c_str());
    return kept;
}

// A file in folder that a handle opened since before stands for: the
// plug-in's, once it is unloaded. Closed, so that the file can go.
std::string close_file_left_open(const std::vector<HANDLE>& before, const std::string& temp)
{
    char long_name[2 * MAX_PATH];   // the temporary folder may be named in short names
    DWORD length = GetLongPathNameA(temp.c_str(), long_name, sizeof long_name);
    std::string folder = length && length < sizeof long_name ? long_name : temp;
    for (HANDLE h : kernel_handles()) {
        if (std::find(before.begin(), before.end(), h) != before.end()) continue;
        if (GetFileType(h) != FILE_TYPE_DISK) continue;
        char name[2 * MAX_PATH];
        DWORD n = GetFinalPathNameByHandleA(h, name, sizeof name, VOLUME_NAME_DOS);
        if (!n || n >= sizeof name) continue;
        std::string path = name;
        if (path.rfind("\\\\?\\", 0) == 0) path = path.substr(4);
        if (path.size() < folder.size() || lstrcmpiA(path.substr(0, folder.size()).c_str(),
                                                     folder.c_str()) != 0)
            continue;
        CloseHandle(h);
        return path;
    }
    return "";
}

// A start, one on_save_end with a real pair of files, on_exit and the
// unload: the kernel handles the process holds after it.
int handles_after_session(const std::string& path, const std::string& source,
                          const std::string& output, int session)
{
    standard_project();
    Plugin* p = load_for_check(path);
    if (!p) return -1;
    if (write_file(source, SOURCE_BYTES) && write_file(output, OUTPUT_BYTES)) {
        host().project.source_path = source;
        host().project.output_path = output;
        save_end(p->table, format("with a real source and output file, in start %d", session));
    }
    unload_plugin(p);
    DeleteFileA(source.c_str());
    DeleteFileA(output.c_str());
    host().project.source_path = host().project.output_path = "";
    return count_kernel_handles();
}

}  // namespace

static CheckResult check_output_files(CheckContext& c)
{
    CheckResult r;
    std::vector<HANDLE> handles_before = kernel_handles();
    Plugin* p = start_for_check(c.path, r);
    if (!p) return r;
    FilterTable* t = p->table;
    if (!t->on_save_end) return not_applicable(p, "no on_save_end");
    watch_module(p->module);
    std::vector<std::string> findings;
    Project& pr = host().project;
    zero_answers = 0;
    set_failing(SVC_READ_HOST_INFO);
    save_end(t, "with read_host_info refused");
    set_failing(SVC_READ_HOST_INFO, false);
    pr.null_paths = true;
    save_end(t, "with null paths");
    pr.null_paths = false;
    pr.source_path = pr.output_path = "";
    save_end(t, "with empty paths");

    std::string temp = temp_folder();
    std::vector<std::string> folders;
    std::string deep = deep_folder(folders);
    Judge judge = {findings, keeps_creation(temp)};
    // Names of their own for every case: a file a plug-in holds open
    // cannot be deleted, and must not count in the next case.
    auto short_name = [&](int n, const char* role) {
        return temp + format("fc %lu %s %d.avi", GetCurrentProcessId(), role, n);
    };
    std::vector<Pair> pairs = {
        {"with files that do not exist", short_name(0, "source"), short_name(0, "output"), false,
         false},
        {"with a real source and output file", short_name(1, "source"), short_name(1, "output"),
         true, true},
    };
    const struct { const char* what; bool source, output; } long_cases[] = {
        {"with a real source and output file", true, true},
        {"with the source there and the output missing,", true, false},
        {"with the output there and the source missing,", false, true},
    };
    for (int n = 0; !deep.empty() && n < 3; ++n) {
        std::string source = long_name(deep, format("source %d", n).c_str());
        std::string output = long_name(deep, format("output %d", n).c_str());
        pairs.push_back({format("%s of %d bytes in a deep folder", long_cases[n].what,
                                (int)source.size()),
                         source, output, long_cases[n].source, long_cases[n].output});
    }
    for (const Pair& pair : pairs) try_pair(t, pair, judge);
    std::string short_source = short_name(2, "source"), short_output = short_name(2, "output");

    // The first may set up what is kept; more of them must hold nothing more.
    const int SAVES = 5;
    if (write_file(short_source, SOURCE_BYTES) && write_file(short_output, OUTPUT_BYTES)) {
        pr.source_path = short_source;
        pr.output_path = short_output;
        // A real pair, then the source gone, then the output gone: a handle
        // left open on a path that gives up half way shows too.
        const char* const kinds[] = {"a real source and output file", "the source missing",
                                     "the output missing"};
        int handles = count_kernel_handles();
        int views = count_mapped_views();
        SharedHold shared = shared_hold();
        for (int k = 0; k < 3; ++k) {
            if (k == 1) DeleteFileA(short_source.c_str());
            if (k == 2 && (!write_file(short_source, SOURCE_BYTES) || !DeleteFileA(short_output.c_str())))
                break;
            for (int i = 0; i < SAVES; ++i)
                save_end(t, format("%d of %d more with %s", i + 1, SAVES, kinds[k]));
        }
        if (count_kernel_handles() > handles)
            findings.push_back(format("kernel handles grew from %d to %d over %d more "
                                      "on_save_end calls, with a real pair of files and with "
                                      "either missing", handles, count_kernel_handles(),
                                      3 * SAVES));
        if (count_mapped_views() > views)
            findings.push_back(format("file views mapped grew from %d to %d over %d more "
                                      "on_save_end calls, with a real pair of files and with "
                                      "either missing (MapViewOfFile without UnmapViewOfFile: "
                                      "each view keeps its file in use)", views,
                                      count_mapped_views(), 3 * SAVES));
        for (const std::string& f :
             shared_growth(shared, format("over %d more on_save_end calls, with a real pair of "
                                          "files and with either missing", 3 * SAVES)))
            findings.push_back(f);
    }
    if (zero_answers)
        findings.push_back(format("%d of the on_save_end calls answered 0, the first %s: the "
                                  "host takes that for a failed output", zero_answers,
                                  first_zero.c_str()));
    unload_plugin(p);
    for (std::string left; !(left = close_file_left_open(handles_before, temp)).empty();)
        findings.push_back(format("a handle to %s, a file beside the outputs, was still open after "
                                  "on_exit and the unload", to_utf8(left.c_str()).c_str()));
    for (const Pair& pair : pairs) {   // what a plug-in held open until now
        DeleteFileA(pair.source.c_str());
        DeleteFileA(pair.output.c_str());
    }
    DeleteFileA(short_source.c_str());
    DeleteFileA(short_output.c_str());
    for (auto f = folders.rbegin(); f != folders.rend(); ++f) RemoveDirectoryA(f->c_str());
    pr.source_path = pr.output_path = "";
    // A handle opened in on_save_end and kept to the end outlives on_exit:
    // each start leaves one more. What the system opens once for itself
    // stays the same from the second start on.
    int after[3] = {count_kernel_handles()};
    for (int n = 1; n < 3 && after[n - 1] >= 0; ++n)
        after[n] = handles_after_session(c.path, short_source, short_output, n + 1);
    if (after[2] > after[1] && after[1] > after[0])
        findings.push_back(format("kernel handles after on_exit and the unload grew from %d to %d "
                                  "and %d over two more starts, each with one on_save_end: what "
                                  "on_save_end opens outlives on_exit",
                                  after[0], after[1], after[2]));
    if (!findings.empty()) return {VERDICT_FAIL, join_capped(findings)};
    return {VERDICT_PASS,
            format("on_save_end refused, null, empty, missing and real paths%s, the path texts "
                   "read-only; files kept, none created, times only from the source's of the "
                   "same role%s", deep.empty() ? "" : ", paths of MAX_PATH - 1 bytes with one "
                   "file missing", judge.creation_kept ? "" : " (creation times not kept here)")};
}

static const RegisterCheck registered(95, "output files", check_output_files);

}  // namespace filter_check
