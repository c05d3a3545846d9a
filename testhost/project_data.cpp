/*
 * Plays the host's side of a plug-in's project data calls and builds the shell's drop block.
 * Saving asks for a size, then has a buffer filled that carries guard bytes behind it; loading
 * puts the block directly before a page that cannot be accessed. In both cases a plug-in that goes
 * past the end is noticed.
 */
#include "project_data.h"

#include <shlobj.h>
#include <string.h>

namespace testhost {

namespace {

const size_t GUARD_BYTES = 64;
const unsigned char GUARD_FILL = 0xA5;

}  // namespace

SavedProjectData save_project_data(Plugin* p)
{
    SavedProjectData saved;
    if (!p->table->on_project_save) return saved;
    int32_t size = -1;
    saved.size_result = call_on_project_save(p, nullptr, &size);
    saved.size = size;
    if (!saved.size_result || size < 0) return saved;
    // The buffer is the reported size; the guard behind it shows an overrun.
    std::vector<unsigned char> buffer((size_t)size + GUARD_BYTES, GUARD_FILL);
    saved.filled = true;
    saved.fill_result = call_on_project_save(p, buffer.data(), &size);
    // Counts from the size first reported, since the fill call is handed size again and may change
    // it.
    for (size_t i = (size_t)saved.size; i < buffer.size(); ++i)
        if (buffer[i] != GUARD_FILL) saved.wrote_past_size = true;
    if (saved.fill_result) {
        saved.stored = true;
        saved.block.assign(buffer.begin(), buffer.begin() + saved.size);
    }
    return saved;
}

BOOL load_project_data(Plugin* p, const void* data, int32_t size)
{
    FilterTable* t = p->table;
    if (!t->on_project_load) return FALSE;
    if (!data) return call_on_project_load(p, nullptr, size);
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    const size_t page = info.dwPageSize;
    const size_t length = size > 0 ? (size_t)size : 0;
    // Rounds up to whole pages: with 4096-byte pages, 5 bytes give a body of 4096 and the block
    // starts at base + 4091. For length 0 the body is 0 and the block points at the guarded page
    // itself.
    const size_t body = (length + page - 1) / page * page;
    BYTE* base = (BYTE*)VirtualAlloc(nullptr, body + page, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    if (!base) return FALSE;
    DWORD old;
    BOOL result = FALSE;
    // A block of no bytes (or a negative count) is handed over as the host
    // would: a pointer with nothing readable behind it.
    if (VirtualProtect(base + body, page, PAGE_NOACCESS, &old)) {
        BYTE* block = base + body - length;
        memcpy(block, data, length);
        result = call_on_project_load(p, block, size);
    }
    VirtualFree(base, 0, MEM_RELEASE);
    return result;
}

BOOL load_project_data(Plugin* p, const std::vector<char>& block)
{
    return load_project_data(p, block.empty() ? nullptr : block.data(), (int32_t)block.size());
}

std::string block_text(const std::vector<char>& block)
{
    const char* end = (const char*)memchr(block.data(), 0, block.size());
    return std::string(block.data(), end ? end : block.data() + block.size());
}

// The caller owns the returned handle; null means that the memory could not be had.
HGLOBAL make_hdrop(const std::vector<std::string>& paths, POINT point)
{
    // The 1 is the closing NUL: paths "a" and "bc" need 2 + 3 + 1 bytes after the header.
    size_t bytes = sizeof(DROPFILES) + 1;
    for (const std::string& path : paths) bytes += path.size() + 1;
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
    if (!memory) return nullptr;
    DROPFILES* drop = (DROPFILES*)GlobalLock(memory);
    if (!drop) {
        GlobalFree(memory);
        return nullptr;
    }
    drop->pFiles = sizeof(DROPFILES);
    drop->pt = point;
    drop->fNC = FALSE;
    drop->fWide = FALSE;
    char* out = (char*)(drop + 1);
    for (const std::string& path : paths) {
        memcpy(out, path.c_str(), path.size() + 1);
        out += path.size() + 1;
    }
    *out = '\0';
    GlobalUnlock(memory);
    return memory;
}

}  // namespace testhost
