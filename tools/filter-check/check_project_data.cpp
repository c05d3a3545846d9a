// project data: on_project_load and on_project_save with every block a
// project file can hold and the save's two calls as the host makes them, and
// on_save_end with the paths a save can leave.
#include "check.h"

#include "resource_watch.h"

#include <string.h>

namespace filter_check {

namespace {

const size_t GUARD_BYTES = 64;
const unsigned char GUARD_FILL = 0xA5;
const int32_t LARGE_BLOCK = 1 << 20;
const int32_t SIZE_SANITY = 256 << 20;   // no project block is larger
const int ROUND_TRIPS = 20;

// A block of size bytes followed by guard bytes and a page that cannot be
// touched: a read or write past it faults at once.
struct FencedBlock {
    BYTE* base = nullptr;
    size_t span = 0;
    BYTE* data = nullptr;
    size_t size = 0;
    size_t guard = 0;

    bool make(size_t bytes, size_t guard_bytes)
    {
        SYSTEM_INFO info;
        GetSystemInfo(&info);
        size_t page = info.dwPageSize;
        size_t body = (bytes + guard_bytes + page - 1) / page * page;
        if (body == 0) body = page;
        base = (BYTE*)VirtualAlloc(nullptr, body + page, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
        DWORD old;
        if (!base || !VirtualProtect(base + body, page, PAGE_NOACCESS, &old)) return false;
        span = body + page;
        size = bytes;
        guard = guard_bytes;
        data = base + body - guard_bytes - bytes;
        memset(data + bytes, GUARD_FILL, guard_bytes);
        return true;
    }
    bool guard_intact() const
    {
        for (size_t i = 0; i < guard; ++i)
            if (data[size + i] != GUARD_FILL) return false;
        return true;
    }
    ~FencedBlock()
    {
        if (base) VirtualFree(base, 0, MEM_RELEASE);
    }
};

BOOL load(FilterTable* t, const void* data, int32_t size)
{
    return t->on_project_load(t, edit_handle(), (void*)data, size);
}

// Loads bytes placed so that the last one is the last readable byte.
BOOL load_fenced(FilterTable* t, const std::vector<char>& bytes)
{
    FencedBlock b;
    if (!b.make(bytes.size(), 0)) return FALSE;
    memcpy(b.data, bytes.data(), bytes.size());
    return load(t, b.data, (int32_t)bytes.size());
}

// The save as the host makes it: the size query, then the fill into a block
// of exactly that size. Findings go to what; the block saved to block.
bool save(FilterTable* t, const std::string& when, std::vector<std::string>& findings,
          std::vector<char>* block = nullptr)
{
    step("the save's size query " + when);
    int32_t size = -1;
    if (!t->on_project_save(t, edit_handle(), nullptr, &size)) return false;
    if (size < 0 || size > SIZE_SANITY) {
        findings.push_back(format("the size query %s reported %d bytes", when.c_str(), size));
        return false;
    }
    step(format("the save's fill of %d bytes %s", size, when.c_str()));
    FencedBlock b;
    if (!b.make((size_t)size, GUARD_BYTES)) return false;
    int32_t room = size;
    BOOL filled = t->on_project_save(t, edit_handle(), b.data, &room);
    if (!b.guard_intact())
        findings.push_back(format("the fill %s wrote past the %d bytes it asked for", when.c_str(),
                                  size));
    if (filled && room > size)
        findings.push_back(format("the fill %s reported %d bytes into a block of %d", when.c_str(),
                                  room, size));
    if (filled && block) block->assign(b.data, b.data + (room >= 0 && room <= size ? room : size));
    return filled != FALSE;
}

std::string temp_file(const char* prefix, bool create)
{
    char dir[MAX_PATH], file[MAX_PATH];
    if (!GetTempPathA(sizeof dir, dir) || !GetTempFileNameA(dir, prefix, 0, file)) return "";
    if (!create) DeleteFileA(file);
    return file;
}

std::string file_bytes(const std::string& path)
{
    std::string out;
    return read_file(path, out) ? out : "(none)";
}

void check_loads(FilterTable* t, std::vector<std::string>& findings)
{
    char one = 'x';
    step("on_project_load with (null, 0)");
    load(t, nullptr, 0);
    step("on_project_load with a block and size 0");
    load(t, &one, 0);
    step("on_project_load with a negative size");
    load(t, &one, -1);
    load(t, &one, INT32_MIN);
    step("on_project_load with a 1-byte block");
    load_fenced(t, std::vector<char>(1, 'x'));
    save(t, "after a 1-byte load", findings);
    step("on_project_load with 100 bytes and no NUL, ending against a no-access page");
    load_fenced(t, std::vector<char>(100, 'A'));
    save(t, "after a block without a NUL", findings);
    step("on_project_load with a 1 MiB block");
    std::vector<char> large(LARGE_BLOCK, 'a');
    large.back() = '\0';
    load_fenced(t, large);
    save(t, "after a 1 MiB load", findings);
}

// A fill with a block of the size an earlier query gave, after a load that
// made the data larger: the plug-in must go by the size it is handed.
void check_fill_without_query(FilterTable* t, std::vector<std::string>& findings)
{
    step("on_project_load with 16 bytes");
    load_fenced(t, std::vector<char>(16, 'b'));
    int32_t size = -1;
    step("the save's size query after 16 bytes");
    if (!t->on_project_save(t, edit_handle(), nullptr, &size) || size < 0 || size > SIZE_SANITY)
        return;
    step("on_project_load with 4096 bytes");
    std::vector<char> more(4096, 'c');
    more.back() = '\0';
    load_fenced(t, more);
    step(format("a fill of %d bytes without a size query after a 4096-byte load", size));
    FencedBlock b;
    if (!b.make((size_t)size, GUARD_BYTES)) return;
    int32_t room = size;
    t->on_project_save(t, edit_handle(), b.data, &room);
    if (!b.guard_intact())
        findings.push_back(format("a fill of %d bytes without a size query before it, after a "
                                  "4096-byte load, wrote past the block", size));
}

void check_round_trips(FilterTable* t, std::vector<std::string>& findings)
{
    std::string text = "filter-check round trip\r\nline two";
    std::vector<char> start(text.begin(), text.end());
    start.push_back('\0');
    step("on_project_load with a 35-byte text");
    load_fenced(t, start);
    std::vector<char> first;
    if (!save(t, "after a 35-byte text", findings, &first)) return;
    WatchTally held = watch_tally();
    int handles = count_kernel_handles();
    for (int i = 0; i < ROUND_TRIPS; ++i) {
        step(format("round trip %d: load the saved block", i + 1));
        load_fenced(t, first);
        std::vector<char> again;
        std::string when = format("in round trip %d", i + 1);
        if (!save(t, when, findings, &again)) {
            findings.push_back("the save " + when + " failed after it had succeeded");
            return;
        }
        if (again != first) {
            findings.push_back(format("round trip %d read back %d bytes that differ from the %d "
                                      "saved", i + 1, (int)again.size(), (int)first.size()));
            return;
        }
    }
    WatchTally now = watch_tally();
    if (now.live_blocks > held.live_blocks)
        findings.push_back(format("memory blocks held grew from %d to %d over %d save and load "
                                  "round trips", held.live_blocks, now.live_blocks, ROUND_TRIPS));
    if (now.live_gdi_objects > held.live_gdi_objects)
        findings.push_back(format("GDI objects held grew from %d to %d over %d round trips",
                                  held.live_gdi_objects, now.live_gdi_objects, ROUND_TRIPS) +
                           gdi_growth(held));
    if (count_kernel_handles() > handles)
        findings.push_back(format("kernel handles grew from %d to %d over %d round trips",
                                  handles, count_kernel_handles(), ROUND_TRIPS));
}

void check_save_end(FilterTable* t, std::vector<std::string>& findings)
{
    Project& p = host().project;
    step("on_save_end with read_host_info refused");
    set_failing(SVC_READ_HOST_INFO);
    t->on_save_end(t, edit_handle());
    set_failing(SVC_READ_HOST_INFO, false);
    step("on_save_end with null paths");
    p.null_paths = true;
    t->on_save_end(t, edit_handle());
    p.null_paths = false;
    step("on_save_end with empty paths");
    p.source_path = p.output_path = "";
    t->on_save_end(t, edit_handle());
    std::string missing_source = temp_file("fcs", false), missing_output = temp_file("fco", false);
    step("on_save_end with files that do not exist");
    p.source_path = missing_source;
    p.output_path = missing_output;
    t->on_save_end(t, edit_handle());
    for (const std::string& f : {missing_source, missing_output})
        if (GetFileAttributesA(f.c_str()) != INVALID_FILE_ATTRIBUTES) {
            findings.push_back("on_save_end created " + f + ", which did not exist");
            DeleteFileA(f.c_str());
        }
    std::string source = temp_file("fcs", true), output = temp_file("fco", true);
    if (source.empty() || output.empty() || !write_file(source, "source bytes") ||
        !write_file(output, "output bytes"))
        return;
    step("on_save_end with a real source and output file");
    p.source_path = source;
    p.output_path = output;
    t->on_save_end(t, edit_handle());
    // The first may set up what is kept; more of them must hold nothing more.
    const int SAVES = 5;
    int handles = count_kernel_handles();
    for (int i = 0; i < SAVES; ++i) {
        step(format("on_save_end %d of %d more with a real source and output file", i + 1, SAVES));
        t->on_save_end(t, edit_handle());
    }
    if (count_kernel_handles() > handles)
        findings.push_back(format("kernel handles grew from %d to %d over %d more on_save_end "
                                  "calls with a real pair of files", handles,
                                  count_kernel_handles(), SAVES));
    if (file_bytes(source) != "source bytes")
        findings.push_back("on_save_end with a real pair of files changed the source file");
    if (file_bytes(output) != "output bytes")
        findings.push_back("on_save_end with a real pair of files changed the output file's bytes");
    DeleteFileA(source.c_str());
    DeleteFileA(output.c_str());
    p.source_path = p.output_path = "";
}

}  // namespace

static CheckResult check_project_data(CheckContext& c)
{
    CheckResult r;
    Plugin* p = start_for_check(c.path, r);
    if (!p) return r;
    FilterTable* t = p->table;
    bool data = t->on_project_load && t->on_project_save;
    bool save_end = t->on_save_end != nullptr;   // the record goes with the DLL
    if (!data && !save_end)
        return not_applicable(p, "no on_project_load and on_project_save, no on_save_end");
    watch_module(p->module);
    std::vector<std::string> findings;
    if (t->on_project_load && !t->on_project_save)
        findings.push_back("on_project_load without on_project_save");
    if (t->on_project_save && !t->on_project_load)
        findings.push_back("on_project_save without on_project_load");
    if (data) {
        check_loads(t, findings);
        check_fill_without_query(t, findings);
        check_round_trips(t, findings);
        step("on_project_load with (null, 0) at the end");
        load(t, nullptr, 0);
    }
    if (save_end) check_save_end(t, findings);
    unload_plugin(p);
    if (!findings.empty()) return {VERDICT_FAIL, join_capped(findings)};
    std::string tried;
    if (data)
        tried = format("loads of null, 0, negative, 1 byte, no NUL, 1 MiB; the save's two calls "
                       "fenced; %d round trips equal, nothing held", ROUND_TRIPS);
    if (save_end) {
        if (!tried.empty()) tried += "; ";
        tried += "on_save_end refused, null, empty, missing and real paths, files kept";
    }
    return {VERDICT_PASS, tried};
}

static const RegisterCheck registered(90, "project data", check_project_data);

}  // namespace filter_check
