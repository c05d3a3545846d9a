// timestamp: after an output, the output file carries the edited file's
// times; nothing is ever created, truncated or left open.
#include <gtest/gtest.h>

#include "import_hook.h"
#include "testhost.h"

#include <functional>
#include <memory>
#include <string>

using namespace testhost;

namespace {

FILETIME make_time(WORD year, WORD month, WORD day)
{
    SYSTEMTIME st = {};
    st.wYear = year;
    st.wMonth = month;
    st.wDay = day;
    st.wHour = 12;
    FILETIME ft = {};
    SystemTimeToFileTime(&st, &ft);
    return ft;
}

struct Times {
    FILETIME created, accessed, written;
};

bool read_times(const std::string& path, Times& t)
{
    HANDLE h = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    bool ok = GetFileTime(h, &t.created, &t.accessed, &t.written) != 0;
    CloseHandle(h);
    return ok;
}

bool write_times(const std::string& path, const Times& t)
{
    HANDLE h = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    bool ok = SetFileTime(h, &t.created, &t.accessed, &t.written) != 0;
    CloseHandle(h);
    return ok;
}

// The whole file, or "<missing>".
std::string contents_of(const std::string& path)
{
    std::string out;
    return read_file(path, out) ? out : "<missing>";
}

bool exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool same(const FILETIME& a, const FILETIME& b)
{
    return a.dwLowDateTime == b.dwLowDateTime && a.dwHighDateTime == b.dwHighDateTime;
}

// Handles the plug-in opens and closes, counted at its own imports.
int files_opened = 0;
int files_closed = 0;
decltype(&CreateFileA) real_create_file = nullptr;
decltype(&CloseHandle) real_close_handle = nullptr;

HANDLE WINAPI counting_create_file(LPCSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES sa,
                                   DWORD disposition, DWORD flags, HANDLE templ)
{
    HANDLE h = real_create_file(path, access, share, sa, disposition, flags, templ);
    if (h != INVALID_HANDLE_VALUE) ++files_opened;
    return h;
}

BOOL WINAPI counting_close_handle(HANDLE h)
{
    BOOL ok = real_close_handle(h);
    if (ok) ++files_closed;
    return ok;
}

class Timestamp : public testing::Test {
public:
    static void SetUpTestSuite()
    {
        plugin = load_named("timestamp");
        if (!plugin) return;
        create_hook.reset(new ScopedImportHook(plugin->module, "kernel32.dll", "CreateFileA",
                                               (void*)counting_create_file));
        close_hook.reset(new ScopedImportHook(plugin->module, "kernel32.dll", "CloseHandle",
                                              (void*)counting_close_handle));
        real_create_file = (decltype(&CreateFileA))create_hook->original();
        real_close_handle = (decltype(&CloseHandle))close_hook->original();
    }
    static void TearDownTestSuite()
    {
        create_hook.reset();
        close_hook.reset();
        unload_plugin(plugin);
        plugin = nullptr;
    }
    // Put back before the plug-in goes, whatever a case asserted.
    static std::unique_ptr<ScopedImportHook> create_hook, close_hook;

    void SetUp() override
    {
        ASSERT_NE(nullptr, plugin);
        ASSERT_NE(nullptr, real_create_file);
        ASSERT_NE(nullptr, real_close_handle);
        reset_host();
        new_project(10);
        dir = temp_path("files") + "\\";
        CreateDirectoryA(dir.c_str(), nullptr);
        source = dir + "source.avi";
        output = dir + "output.mp4";
        ASSERT_TRUE(write_file(source, "the edited file"));
        ASSERT_TRUE(write_file(output, "the output file"));
        source_times = {make_time(2001, 2, 3), make_time(2002, 3, 4), make_time(2003, 4, 5)};
        output_times = {make_time(2011, 5, 6), make_time(2012, 6, 7), make_time(2013, 7, 8)};
        ASSERT_TRUE(write_times(source, source_times));
        ASSERT_TRUE(write_times(output, output_times));
        // This file system may not keep a creation time that is set.
        Times probe;
        ASSERT_TRUE(read_times(source, probe));
        creation_kept = same(probe.created, source_times.created);
        host().project.source_path = source;
        host().project.output_path = output;
        files_opened = files_closed = 0;
    }
    void TearDown() override
    {
        DeleteFileA(source.c_str());
        DeleteFileA(output.c_str());
        RemoveDirectoryA(dir.c_str());
    }

    BOOL save_end() { return call_on_save_end(plugin); }

    void expect_output_times(const Times& want)
    {
        Times got;
        ASSERT_TRUE(read_times(output, got));
        EXPECT_TRUE(same(want.written, got.written)) << "last-write time";
        EXPECT_TRUE(same(want.accessed, got.accessed)) << "last-access time";
        if (creation_kept) {
            EXPECT_TRUE(same(want.created, got.created)) << "creation time";
        }
    }

    static Plugin* plugin;
    std::string dir, source, output;
    Times source_times, output_times;
    bool creation_kept = false;
    HANDLE locked = INVALID_HANDLE_VALUE;
};
Plugin* Timestamp::plugin = nullptr;
std::unique_ptr<ScopedImportHook> Timestamp::create_hook;
std::unique_ptr<ScopedImportHook> Timestamp::close_hook;

TEST_F(Timestamp, OutputTakesTheEditedFilesTimesAndKeepsItsContent)
{
    EXPECT_EQ(TRUE, save_end());
    expect_output_times(source_times);
    EXPECT_EQ("the output file", contents_of(output));
    EXPECT_EQ("the edited file", contents_of(source));
    EXPECT_EQ(2, files_opened);
    EXPECT_EQ(files_opened, files_closed);
}

TEST_F(Timestamp, OutputHeldOpenWithTheSameSharingIsStillMatched)
{
    // A writer that shares only writing: the plug-in only writes the output.
    {
        HANDLE writer = CreateFileA(output.c_str(), GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, writer);
        EXPECT_EQ(TRUE, save_end());
        CloseHandle(writer);
        expect_output_times(source_times);
        ASSERT_TRUE(write_times(output, output_times));
    }
    HANDLE other = CreateFileA(output.c_str(), GENERIC_READ | GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, other);
    EXPECT_EQ(TRUE, save_end());
    CloseHandle(other);
    expect_output_times(source_times);
}

TEST_F(Timestamp, NothingChangesWhenAStepCannotBeDone)
{
    struct Case {
        const char* name;
        std::function<void(Timestamp&)> arrange;
    };
    const Case cases[] = {
        {"plug-in switched off", [](Timestamp&) { host().disabled[plugin->table] = true; }},
        {"host info refused", [](Timestamp&) { set_failing(SVC_READ_HOST_INFO); }},
        {"edited file deleted", [](Timestamp& t) { DeleteFileA(t.source.c_str()); }},
        {"empty source path", [](Timestamp&) { host().project.source_path = ""; }},
        {"null paths", [](Timestamp&) { host().project.null_paths = true; }},
        {"output held without sharing",
         [](Timestamp& t) {
             t.locked = CreateFileA(t.output.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
         }},
        // Read and write sharing only: a party about to delete or rename
        // the output keeps it as it is.
        {"output held open for deleting",
         [](Timestamp& t) {
             t.locked = CreateFileA(t.output.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, 0, nullptr);
         }},
        {"output held by a reader that shares only reading",
         [](Timestamp& t) {
             t.locked = CreateFileA(t.output.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
         }},
        {"edited path names a folder", [](Timestamp& t) { host().project.source_path = t.dir; }},
        {"output path names a folder", [](Timestamp& t) { host().project.output_path = t.dir; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        c.arrange(*this);
        EXPECT_EQ(TRUE, save_end()) << "the host's output is never failed";
        if (locked != INVALID_HANDLE_VALUE) CloseHandle(locked);
        locked = INVALID_HANDLE_VALUE;
        expect_output_times(output_times);
        EXPECT_EQ("the output file", contents_of(output));
        EXPECT_EQ(files_opened, files_closed) << "every handle opened is closed";
    }
}

TEST_F(Timestamp, AnOutputThatNoLongerExistsIsNotCreated)
{
    ASSERT_TRUE(DeleteFileA(output.c_str()));
    EXPECT_EQ(TRUE, save_end());
    EXPECT_FALSE(exists(output));
    host().project.output_path = "";
    EXPECT_EQ(TRUE, save_end());
    EXPECT_EQ(files_opened, files_closed);
}

// The edited file's three times, handed out as distinct markers by
// GetFileTime, reach SetFileTime in their roles: reading the output's times
// back cannot show it, Wine keeping no creation time that is set.
FILETIME marker(DWORD n) { return FILETIME{0x10000000u + n, 0x01C00000u + n}; }
FILETIME times_set[3];
int set_calls = 0;
decltype(&SetFileTime) real_set_file_time = nullptr;
BOOL WINAPI marker_get_file_time(HANDLE, LPFILETIME created, LPFILETIME accessed, LPFILETIME written)
{
    if (created) *created = marker(1);
    if (accessed) *accessed = marker(2);
    if (written) *written = marker(3);
    return TRUE;
}
BOOL WINAPI seen_set_file_time(HANDLE file, const FILETIME* created, const FILETIME* accessed,
                               const FILETIME* written)
{
    ++set_calls;
    const FILETIME none = {};
    times_set[0] = created ? *created : none;
    times_set[1] = accessed ? *accessed : none;
    times_set[2] = written ? *written : none;
    return real_set_file_time(file, created, accessed, written);
}

TEST_F(Timestamp, TheThreeTimesKeepTheirRoles)
{
    {
        ScopedImportHook get(plugin->module, "kernel32.dll", "GetFileTime", (void*)marker_get_file_time);
        ScopedImportHook set(plugin->module, "kernel32.dll", "SetFileTime", (void*)seen_set_file_time);
        real_set_file_time = (decltype(&SetFileTime))set.original();
        ASSERT_NE(nullptr, get.original());
        ASSERT_NE(nullptr, real_set_file_time);
        set_calls = 0;
        EXPECT_EQ(TRUE, save_end());
    }
    ASSERT_EQ(1, set_calls);
    const char* roles[] = {"creation", "last access", "last write"};
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(same(marker(i + 1), times_set[i])) << roles[i];
}

// The edited file held open by others: by the host for reading, letting
// others only read it, or by another program for writing, letting others
// read. The plug-in, which only reads it and shares reading and writing,
// still gets its times.
TEST_F(Timestamp, EditedFileHeldOpenByOthersIsStillRead)
{
    struct Row {
        const char* holder;
        DWORD access;
    };
    const Row rows[] = {{"the host, reading", GENERIC_READ},
                        {"another program, writing", GENERIC_WRITE}};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string("edited file held open by ") + row.holder);
        // The last row's read moved the edited file's access time.
        ASSERT_TRUE(write_times(source, source_times));
        ASSERT_TRUE(write_times(output, output_times));
        HANDLE held = CreateFileA(source.c_str(), row.access, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, held);
        EXPECT_EQ(TRUE, save_end());
        CloseHandle(held);
        expect_output_times(source_times);
        EXPECT_EQ("the edited file", contents_of(source));
    }
}

// With no project open the host may answer read_host_info either way. A
// host that refuses leaves the paths in the record (a careless one) and no
// file changes; a host that answers hands the paths it still has, which the
// plug-in takes as current, or none, which changes and creates nothing.
TEST_F(Timestamp, NoProjectUnderEitherAnswerOfTheHost)
{
    struct Case {
        const char* name;
        int answer;
        bool paths_kept;
        bool matched;
    };
    const Case cases[] = {
        {"host refuses, paths left in the record", 0, true, false},
        {"host answers with the last paths", 1, true, true},
        {"host answers with no paths", 1, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        close_project();
        host().host_info_without_project = c.answer;
        if (!c.paths_kept) host().project.source_path = host().project.output_path = "";
        EXPECT_EQ(TRUE, save_end());
        expect_output_times(c.matched ? source_times : output_times);
        EXPECT_EQ("the output file", contents_of(output));
        EXPECT_EQ("the edited file", contents_of(source));
        EXPECT_EQ(files_opened, files_closed);
    }
}

// Times that cannot be read are not written: a failing read that left
// values behind in its outputs must not reach the output file.
BOOL WINAPI failing_get_file_time(HANDLE, LPFILETIME created, LPFILETIME accessed, LPFILETIME written)
{
    if (created) *created = marker(1);
    if (accessed) *accessed = marker(2);
    if (written) *written = marker(3);
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
}

TEST_F(Timestamp, TimesThatCannotBeReadAreNotWritten)
{
    {
        ScopedImportHook hook(plugin->module, "kernel32.dll", "GetFileTime", (void*)failing_get_file_time);
        ASSERT_NE(nullptr, hook.original());
        EXPECT_EQ(TRUE, save_end());
    }
    expect_output_times(output_times);
    EXPECT_EQ(files_opened, files_closed);
}

}  // namespace
