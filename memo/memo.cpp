// Memo pad: a rich edit control filling the settings window, whose text is
// kept in the host's project file. Dropped files replace the text; a double
// click on a web address opens it in the user's browser.
#include "../host/filter.h"

#include <richedit.h>
#include <shellapi.h>

static BOOL on_init(FilterTable* table);
static BOOL on_exit(FilterTable* table);
static BOOL on_window_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam,
                              EditHandle edit, FilterTable* table);
static BOOL on_project_load(FilterTable* table, EditHandle edit, void* data, int32_t size);
static BOOL on_project_save(FilterTable* table, EditHandle edit, void* data, int32_t* size);

static FilterTable filter_table = {
    .flags = FILTER_FLAG_ALL_PLUGINS | FILTER_FLAG_NO_PROCESS | FILTER_FLAG_RESIZABLE | FILTER_FLAG_MEMO_WINDOW | FILTER_FLAG_WINDOW_MESSAGES,
    .window_width = 640,
    .window_height = 236,
    .title = "メモ",
    .on_init = on_init,
    .on_exit = on_exit,
    .on_window_message = on_window_message,
    .info_text = "メモ ver 0.1 by qiv",
    .on_project_load = on_project_load,
    .on_project_save = on_project_save,
};

PLUGIN_EXPORT FilterTable* GetFilterTable(void) { return &filter_table; }

const int MEMO_CONTROL_ID = 100;
const DWORD MEMO_CONTROL_STYLE = WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE |
                                 ES_AUTOVSCROLL | ES_AUTOHSCROLL | ES_NOHIDESEL | ES_WANTRETURN;
static_assert(MEMO_CONTROL_STYLE == 0x503011C4, "the memo control's style");
const int LINK_TEXT_SIZE = 2048;
// A dropped file larger than this is no memo: the control would hold the
// host's thread for seconds taking it in, and keep only its start anyway.
const LONGLONG LARGEST_DROPPED_FILE = 256 << 10;
// A text file holds no NUL byte; this much of its start is looked at.
const DWORD TEXT_PROBE_BYTES = 4096;
const UINT UTF16_CODE_PAGE = 1200;   // the rich edit control's name for Unicode text
const UINT RESIZE_FLAGS = SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE;

// --- State ---------------------------------------------------------------------

static int saved_length;         // what the last size query reported, until a fill
static HWND edit_control;
static HMODULE richedit_module;

static HMODULE load_system_library(const char* name);
static void open_link(HWND window, const ENLINK* link);
static void load_dropped_files(HDROP drop);
static bool is_text_file(HANDLE file);
static bool is_web_address(const char* text);
static void relayout(HWND window);

// --- Callbacks -------------------------------------------------------------------

static BOOL on_init(FilterTable* table)
{
    HWND window = table->window;
    HGDIOBJ font = GetStockObject(DEFAULT_GUI_FONT);
    RECT client;
    if (!GetClientRect(window, &client)) return FALSE;
    SetWindowLongA(window, GWL_STYLE, GetWindowLongA(window, GWL_STYLE) | WS_CLIPCHILDREN);
    // By full path: a bare name would let a Riched20.dll beside the host or
    // in the current directory stand in for the system's.
    richedit_module = load_system_library("Riched20.dll");
    edit_control = CreateWindowExA(0, "RichEdit20A", "", MEMO_CONTROL_STYLE, 0, 0,
                                   client.right - client.left, client.bottom - client.top, window,
                                   (HMENU)(INT_PTR)MEMO_CONTROL_ID, table->module_instance, nullptr);
    if (!edit_control) return FALSE;  // the library stays loaded until on_exit
    DragAcceptFiles(edit_control, TRUE);
    SendMessageA(edit_control, EM_SETOPTIONS, ECOOP_OR, ECO_SELECTIONBAR);
    SendMessageA(edit_control, WM_SETFONT, (WPARAM)font, TRUE);
    SendMessageA(edit_control, EM_AUTOURLDETECT, TRUE, 0);
    LRESULT mask = SendMessageA(edit_control, EM_GETEVENTMASK, 0, 0);
    SendMessageA(edit_control, EM_SETEVENTMASK, 0, mask | ENM_LINK | ENM_DROPFILES);
    return TRUE;
}

static BOOL on_exit(FilterTable*)
{
    if (edit_control) {
        DestroyWindow(edit_control);
        edit_control = nullptr;
    }
    if (richedit_module) {
        FreeLibrary(richedit_module);
        richedit_module = nullptr;
    }
    return TRUE;
}

static BOOL on_window_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam, EditHandle,
                              FilterTable*)
{
    if (!edit_control) return FALSE;
    switch (message) {
    case WM_SIZE:
        if (wparam == SIZE_RESTORED)
            SetWindowPos(edit_control, nullptr, 0, 0, (short)LOWORD(lparam), (short)HIWORD(lparam),
                         RESIZE_FLAGS);
        break;
    case WM_NOTIFY: {
        const NMHDR* header = (const NMHDR*)lparam;
        if (!header || header->idFrom != (UINT_PTR)MEMO_CONTROL_ID) break;
        if (header->code == EN_LINK) open_link(window, (const ENLINK*)header);
        else if (header->code == EN_DROPFILES) load_dropped_files((HDROP)((const ENDROPFILES*)header)->hDrop);
        break;
    }
    case MSG_PROJECT_CLOSED:
        SetWindowTextA(edit_control, "");
        break;
    }
    return FALSE;
}

static BOOL on_project_save(FilterTable*, EditHandle, void* data, int32_t* size)
{
    if (!data) {
        if (!size) return FALSE;
        LRESULT count = 0;
        if (edit_control) {
            GETTEXTLENGTHEX query = {GTL_NUMBYTES, CP_ACP};
            count = SendMessageA(edit_control, EM_GETTEXTLENGTHEX, (WPARAM)&query, 0);
        }
        if (count == (LRESULT)E_INVALIDARG || count < 0) {
            saved_length = 0;  // a fill after a failed query stores nothing
            return FALSE;
        }
        // The control's count leaves out the terminating NUL, which the block
        // must carry: without room for it the fill drops the last byte.
        saved_length = count > 0 ? (int)count + 1 : 0;
        *size = saved_length;
        return TRUE;
    }
    // One fill per size query: the next buffer may be of another size, so
    // a fill without its query writes nothing.
    int length = saved_length;
    saved_length = 0;
    if (length <= 0 || !edit_control) return FALSE;
    GETTEXTEX fill = {(DWORD)length, GT_RAWTEXT, CP_ACP, nullptr, nullptr};
    LRESULT copied = SendMessageA(edit_control, EM_GETTEXTEX, (WPARAM)&fill, (LPARAM)data);
    if (copied <= 0) return FALSE;
    // The count can exceed the text (two bytes a character in a double-byte
    // code page); zero the rest so the block holds nothing but the text.
    if (copied < length) ZeroMemory((char*)data + copied, (size_t)(length - copied));
    return TRUE;
}

static BOOL on_project_load(FilterTable* table, EditHandle, void* data, int32_t size)
{
    if (!data || size <= 0) return TRUE;
    if (!edit_control) return FALSE;
    // A block from a damaged or foreign file may hold no NUL: read no
    // further than its size.
    const char* bytes = (const char*)data;
    int length = 0;
    while (length < size && bytes[length]) ++length;
    // Handed over as ANSI, a memo that starts like "{\rtf" would be read as
    // rich text and lost; as Unicode the control takes it as it stands.
    int characters = length ? MultiByteToWideChar(CP_ACP, 0, bytes, length, nullptr, 0) : 0;
    if (length && characters <= 0) return FALSE;
    HANDLE heap = GetProcessHeap();
    WCHAR* text = (WCHAR*)HeapAlloc(heap, 0, ((SIZE_T)characters + 1) * sizeof(WCHAR));
    if (!text) return FALSE;
    if (characters) MultiByteToWideChar(CP_ACP, 0, bytes, length, text, characters);
    text[characters] = 0;
    SETTEXTEX set = {ST_DEFAULT, UTF16_CODE_PAGE};
    LRESULT taken = SendMessageA(edit_control, EM_SETTEXTEX, (WPARAM)&set, (LPARAM)text);
    HeapFree(heap, 0, text);
    if (!taken) return FALSE;
    relayout(table->window);
    return TRUE;
}

// --- Helpers ---------------------------------------------------------------------

static HMODULE load_system_library(const char* name)
{
    char path[MAX_PATH];
    UINT length = GetSystemDirectoryA(path, MAX_PATH);
    if (length == 0 || length + 1 + lstrlenA(name) >= MAX_PATH) return nullptr;
    path[length] = '\\';
    lstrcpyA(path + length + 1, name);
    return LoadLibraryA(path);
}

// A double click on a detected address selects it and opens it.
static void open_link(HWND window, const ENLINK* link)
{
    if (link->msg != WM_LBUTTONDBLCLK) return;
    CHARRANGE range = link->chrg;
    SendMessageA(edit_control, EM_EXSETSEL, 0, (LPARAM)&range);
    // The control copies at most the buffer; a link that fills it may have
    // been cut short, and a cut address is not opened.
    char text[LINK_TEXT_SIZE];
    GETTEXTEX get = {LINK_TEXT_SIZE, GT_SELECTION, CP_ACP, nullptr, nullptr};
    LRESULT copied = SendMessageA(edit_control, EM_GETTEXTEX, (WPARAM)&get, (LPARAM)text);
    if (copied <= 0 || copied >= LINK_TEXT_SIZE - 1) return;
    text[copied] = '\0';
    // Project files come from others: anything but a web address (a file,
    // a share, a program) is not handed to the shell.
    if (!is_web_address(text)) return;
    ShellExecuteA(window, nullptr, text, nullptr, nullptr, SW_SHOWNORMAL);
}

static DWORD CALLBACK read_stream_chunk(DWORD_PTR cookie, LPBYTE buffer, LONG wanted, LONG* got)
{
    DWORD read = 0;
    BOOL ok = wanted >= 0 && ReadFile((HANDLE)cookie, buffer, (DWORD)wanted, &read, nullptr);
    *got = (LONG)read;
    return ok ? 0 : 1;
}

// Each dropped file that can be read replaces the text; the last one stays.
static void load_dropped_files(HDROP drop)
{
    if (!drop) return;
    UINT count = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        // A longer path would come back cut short and name another file.
        if (DragQueryFileA(drop, i, nullptr, 0) >= MAX_PATH) continue;
        char path[MAX_PATH];
        if (!DragQueryFileA(drop, i, path, MAX_PATH)) continue;
        HANDLE file = CreateFileA(path, GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
        if (file == INVALID_HANDLE_VALUE) continue;
        if (!is_text_file(file)) {
            CloseHandle(file);
            continue;
        }
        EDITSTREAM stream = {(DWORD_PTR)file, 0, read_stream_chunk};
        if (SendMessageA(edit_control, EM_STREAMIN, SF_TEXT, (LPARAM)&stream) && stream.dwError == 0)
            SetWindowPos(edit_control, nullptr, 0, 0, 0, 0,
                         SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_FRAMECHANGED);
        CloseHandle(file);
    }
    DragFinish(drop);
}

// Decided before the file is read whole: small enough for a memo and no NUL
// byte in its first block (a video, a picture, a UTF-16 file). The file is
// left at its start.
static bool is_text_file(HANDLE file)
{
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file, &size) || size.QuadPart > LARGEST_DROPPED_FILE) return false;
    char probe[TEXT_PROBE_BYTES];
    DWORD read = 0;
    if (!ReadFile(file, probe, sizeof probe, &read, nullptr)) return false;
    for (DWORD i = 0; i < read; ++i)
        if (probe[i] == '\0') return false;
    return SetFilePointer(file, 0, nullptr, FILE_BEGIN) == 0;
}

static bool starts_with_ascii_nocase(const char* text, const char* prefix)
{
    for (; *prefix; ++text, ++prefix) {
        char c = *text;
        if (c >= 'A' && c <= 'Z') c = (char)(c - 'A' + 'a');
        if (c != *prefix) return false;
    }
    return true;
}

static bool is_web_address(const char* text)
{
    if (!starts_with_ascii_nocase(text, "http://") && !starts_with_ascii_nocase(text, "https://"))
        return false;
    // Blanks, control characters and quotes belong to no address; the
    // browser's command line must not take them as arguments.
    for (const unsigned char* c = (const unsigned char*)text; *c; ++c)
        if (*c <= ' ' || *c == '"' || *c == 0x7f) return false;
    return true;
}

// One pixel taller and back: each change comes back as WM_SIZE and lays the
// control out again.
static void relayout(HWND window)
{
    RECT r;
    if (!GetWindowRect(window, &r)) return;
    int width = r.right - r.left, height = r.bottom - r.top;
    SetWindowPos(window, nullptr, 0, 0, width, height + 1, RESIZE_FLAGS);
    SetWindowPos(window, nullptr, 0, 0, width, height, RESIZE_FLAGS);
}
