// What is wrong with a DLL's file before anything loads it: not a PE file,
// built for another machine (a 64-bit DLL), a program rather than a
// library, or damaged (truncated, or tables that point outside it) in a
// way the system's loader refuses.
#include "check.h"

#include <string.h>

#include <algorithm>

namespace filter_check {

namespace {

// The whole file in memory with the section table that maps an RVA to a file offset. sections
// points into bytes, so bytes must not change once it is set, and a copy would still point into
// the original's buffer. offset() and name_at() give right answers only after file_problem has
// filled in sections, section_count and header_size.
struct File {
    std::string bytes;
    const IMAGE_SECTION_HEADER* sections = nullptr;
    int section_count = 0;
    uint32_t header_size = 0;

    // Null when fewer than sizeof(T) bytes remain: in a 10-byte file the 64-byte DOS header at 0
    // gives null.
    template <class T> const T* at(size_t offset) const
    {
        return offset + sizeof(T) <= bytes.size() ? (const T*)&bytes[offset] : nullptr;
    }
    // File offset of an RVA whose length bytes lie in the file, or 0.
    size_t offset(uint32_t rva, size_t length) const
    {
        // The headers are mapped as they lie in the file, so below header_size RVA and offset are
        // equal. RVA 0 gives 0, which callers take as not in the file.
        if (rva < header_size) return rva + length <= bytes.size() ? rva : 0;
        for (int i = 0; i < section_count; ++i) {
            const IMAGE_SECTION_HEADER& s = sections[i];
            // Measured against the raw size, not the virtual one: the zero-filled tail of a
            // section exists in memory only. With a section at RVA 0x1000, raw data at 0x400 and
            // raw size 0x200, RVA 0x1010 gives offset 0x410, while 20 bytes at 0x11F8 would end at
            // 0x20C and match nothing.
            if (rva >= s.VirtualAddress && rva - s.VirtualAddress + length <= s.SizeOfRawData) {
                size_t off = (size_t)s.PointerToRawData + (rva - s.VirtualAddress);
                return off + length <= bytes.size() ? off : 0;
            }
        }
        return 0;
    }
    // Whether a NUL-terminated name starts at rva.
    bool name_at(uint32_t rva) const
    {
        size_t off = offset(rva, 1);
        if (!off) return false;
        // The search stops after 512 bytes or at the end of the file, so a longer name counts as
        // missing.
        return memchr(&bytes[off], '\0', std::min<size_t>(bytes.size() - off, 512)) != nullptr;
    }
};

FileProblem damaged(const std::string& what) { return {FILE_DAMAGED, "a damaged PE file: " + what}; }

// The import table as the loader walks it: every entry, every DLL name and
// every function name must be in the file.
std::string import_damage(const File& f, const IMAGE_DATA_DIRECTORY& dir)
{
    if (!dir.VirtualAddress) return "";
    // The directory's size is not consulted: the walk ends at the closing entry or where the table
    // leaves the file.
    for (uint32_t i = 0;; ++i) {
        uint32_t rva = dir.VirtualAddress + i * sizeof(IMAGE_IMPORT_DESCRIPTOR);
        size_t off = f.offset(rva, sizeof(IMAGE_IMPORT_DESCRIPTOR));
        if (!off)
            return format("the import table at RVA 0x%x runs out of the file at entry %u",
                          (unsigned)dir.VirtualAddress, (unsigned)i);
        IMAGE_IMPORT_DESCRIPTOR d;
        // Copied out, as nothing guarantees that the table is aligned in the file.
        memcpy(&d, &f.bytes[off], sizeof d);
        if (d.Name == 0 && d.FirstThunk == 0) return "";
        if (!f.name_at(d.Name))
            return format("import %u names its DLL at RVA 0x%x, outside the file", (unsigned)i,
                          (unsigned)d.Name);
        // Without a separate lookup table, the address table in the file holds the same entries.
        uint32_t thunks = d.OriginalFirstThunk ? d.OriginalFirstThunk : d.FirstThunk;
        for (uint32_t k = 0;; ++k) {
            size_t t = f.offset(thunks + 4 * k, 4);
            if (!t)
                return format("the functions imported from %s run out of the file",
                              &f.bytes[f.offset(d.Name, 1)]);
            uint32_t entry;
            memcpy(&entry, &f.bytes[t], 4);
            if (entry == 0) break;
            // With the top bit set the import is by ordinal and has no name. Otherwise the entry
            // is the RVA of a two-byte hint followed by the name: 0x3000 puts the name at 0x3002.
            if (!(entry & IMAGE_ORDINAL_FLAG32) && !f.name_at(entry + 2))
                return format("function %u imported from %s is named outside the file",
                              (unsigned)k, &f.bytes[f.offset(d.Name, 1)]);
        }
    }
}

}  // namespace

// Reports the first problem found. The order matters: each test makes sure of the bytes or fields
// that later ones read, and the import and export tables come last because finding them needs the
// section table.
FileProblem file_problem(const std::string& path)
{
    File f;
    if (!read_file(path, f.bytes)) return damaged("it cannot be read");
    long long size = (long long)f.bytes.size();
    const IMAGE_DOS_HEADER* dos = f.at<IMAGE_DOS_HEADER>(0);
    if (!dos || dos->e_magic != IMAGE_DOS_SIGNATURE)
        return {FILE_DAMAGED, format("not a PE file: no MZ header in its %lld bytes", size)};
    size_t nt = (size_t)(uint32_t)dos->e_lfanew;
    const DWORD* signature = f.at<DWORD>(nt);
    const IMAGE_FILE_HEADER* header = f.at<IMAGE_FILE_HEADER>(nt + 4);
    if (!signature || !header)
        return damaged(format("truncated: the PE header at byte %u lies past the end of the "
                              "%lld-byte file", (unsigned)nt, size));
    if (*signature != IMAGE_NT_SIGNATURE)
        return {FILE_DAMAGED, format("not a PE file: no PE signature at byte %u", (unsigned)nt)};
    const WORD* magic = f.at<WORD>(nt + 4 + sizeof *header);
    // Tested before the optional header is read as the 32-bit kind, so that a 64-bit DLL is
    // reported as such and not as damaged. magic may be null in a truncated file.
    if (header->Machine == IMAGE_FILE_MACHINE_AMD64 || header->Machine == 0xAA64 ||
        header->Machine == IMAGE_FILE_MACHINE_IA64 ||
        (magic && *magic == IMAGE_NT_OPTIONAL_HDR64_MAGIC))
        return {FILE_NOT_FOR_THIS_HOST, "a 64-bit DLL: the host loads 32-bit plug-ins only"};
    if (header->Machine != IMAGE_FILE_MACHINE_I386)
        return {FILE_NOT_FOR_THIS_HOST,
                format("built for machine 0x%04x: the host loads 32-bit x86 plug-ins only",
                       (unsigned)header->Machine)};
    const IMAGE_OPTIONAL_HEADER32* opt = f.at<IMAGE_OPTIONAL_HEADER32>(nt + 4 + sizeof *header);
    // The directory entries may be cut short by the declared size, but the fields before them must
    // be there.
    if (!opt || header->SizeOfOptionalHeader < offsetof(IMAGE_OPTIONAL_HEADER32, DataDirectory))
        return damaged("truncated: the optional header lies past the end of the file");
    if (opt->Magic != IMAGE_NT_OPTIONAL_HDR32_MAGIC)
        return damaged(format("an optional header of unknown kind 0x%x", (unsigned)opt->Magic));
    if (!(header->Characteristics & IMAGE_FILE_DLL))
        return {FILE_NOT_FOR_THIS_HOST, "a program, not a DLL: the host loads DLLs only"};
    // The section table follows the optional header's declared size, not the size of the
    // structure: with nt at 128 and 224 declared bytes it starts at 128 + 4 + 20 + 224 = 376.
    size_t table = nt + 4 + sizeof *header + header->SizeOfOptionalHeader;
    f.section_count = header->NumberOfSections;
    if (f.section_count == 0) return damaged("it has no sections");
    if (table + f.section_count * sizeof(IMAGE_SECTION_HEADER) > f.bytes.size())
        return damaged(format("truncated: its section table ends past the end of the %lld-byte "
                              "file", size));
    f.sections = (const IMAGE_SECTION_HEADER*)&f.bytes[table];
    f.header_size = opt->SizeOfHeaders;
    if (opt->SizeOfHeaders > f.bytes.size())
        return damaged(format("truncated: its headers take %u bytes, the file has %lld",
                              (unsigned)opt->SizeOfHeaders, size));
    for (int i = 0; i < f.section_count; ++i) {
        const IMAGE_SECTION_HEADER& s = f.sections[i];
        // A name of eight characters has no NUL in the header; the ninth byte supplies it.
        char name[9] = {};
        memcpy(name, s.Name, 8);
        uint32_t in_memory = s.Misc.VirtualSize ? s.Misc.VirtualSize : s.SizeOfRawData;
        // Padding after the used bytes may be missing. With virtual size 0x1234, raw size 0x1400
        // and data at 0x400, the file must reach 0x1634, not 0x1800. A section without raw data
        // needs nothing from the file.
        uint32_t needed = std::min<uint32_t>(s.SizeOfRawData, in_memory);
        if (needed && (long long)s.PointerToRawData + needed > size)
            return damaged(format("truncated: section \"%s\" ends at byte %lld, past the end of "
                                  "the %lld-byte file", name,
                                  (long long)s.PointerToRawData + needed, size));
        if ((long long)s.VirtualAddress + in_memory > opt->SizeOfImage)
            return damaged(format("section \"%s\" lies past the image's %u bytes", name,
                                  (unsigned)opt->SizeOfImage));
    }
    // A directory entry counts only if the header declares more entries than its index.
    if (opt->NumberOfRvaAndSizes > IMAGE_DIRECTORY_ENTRY_IMPORT) {
        std::string imports = import_damage(f, opt->DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT]);
        if (!imports.empty()) return damaged(imports);
    }
    if (opt->NumberOfRvaAndSizes > IMAGE_DIRECTORY_ENTRY_EXPORT) {
        const IMAGE_DATA_DIRECTORY& e = opt->DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
        if (e.VirtualAddress && !f.offset(e.VirtualAddress, sizeof(IMAGE_EXPORT_DIRECTORY)))
            return damaged(format("the export table at RVA 0x%x lies outside the file",
                                  (unsigned)e.VirtualAddress));
    }
    return {};
}

}  // namespace filter_check
