/*
 * Loads a whole file into memory, checks its DOS and 32-bit PE headers, and collects export names
 * with ordinals and imported DLL names. The file is laid out as on disk, so every table address
 * goes through the section headers to become a file offset. A failed header check returns early
 * with ok still false, though fields filled up to then, such as file_size, stay set.
 */
#include "pe_image.h"

#include "files.h"

#include <windows.h>
#include <stdio.h>
#include <string.h>

namespace testhost {

namespace {

struct Image {
    // sections points into this buffer, so it must not be resized once that pointer is set.
    std::vector<unsigned char> bytes;
    const IMAGE_SECTION_HEADER* sections = nullptr;
    int section_count = 0;

    // File offset of an RVA, or 0 when no section holds it.
    size_t offset(uint32_t rva, size_t length = 1) const
    {
        for (int i = 0; i < section_count; ++i) {
            const IMAGE_SECTION_HEADER& s = sections[i];
            uint32_t size = s.Misc.VirtualSize ? s.Misc.VirtualSize : s.SizeOfRawData;
            if (rva >= s.VirtualAddress && rva - s.VirtualAddress < size) {
                // For a section at RVA 0x1000 with raw data at 0x400, RVA 0x1010 gives offset
                // 0x410.
                size_t off = s.PointerToRawData + (rva - s.VirtualAddress);
                // The whole item must fit in the file. 0 can mean failure because the DOS header
                // sits there, never a table.
                return off + length <= bytes.size() ? off : 0;
            }
        }
        return 0;
    }
    template <class T> const T* at(uint32_t rva) const
    {
        size_t off = offset(rva, sizeof(T));
        return off ? (const T*)&bytes[off] : nullptr;
    }
    // Stops at a null byte, the end of the file or 512 bytes, so an unterminated name cannot run
    // on.
    std::string text(uint32_t rva) const
    {
        size_t off = offset(rva);
        if (!off) return "";
        size_t end = off;
        while (end < bytes.size() && bytes[end] && end - off < 512) ++end;
        return std::string((const char*)&bytes[off], end - off);
    }
};

}  // namespace

PeImage read_pe_image(const std::string& path)
{
    PeImage out;
    Image img;
    std::string file;
    if (!read_file(path, file)) return out;
    img.bytes.assign(file.begin(), file.end());
    out.file_size = (long long)img.bytes.size();
    if (img.bytes.size() < sizeof(IMAGE_DOS_HEADER)) return out;
    const IMAGE_DOS_HEADER* dos = (const IMAGE_DOS_HEADER*)img.bytes.data();
    if (dos->e_magic != IMAGE_DOS_SIGNATURE) return out;
    size_t nt_off = (size_t)dos->e_lfanew;
    if (nt_off + sizeof(IMAGE_NT_HEADERS32) > img.bytes.size()) return out;
    const IMAGE_NT_HEADERS32* nt = (const IMAGE_NT_HEADERS32*)&img.bytes[nt_off];
    if (nt->Signature != IMAGE_NT_SIGNATURE ||
        nt->OptionalHeader.Magic != IMAGE_NT_OPTIONAL_HDR32_MAGIC)
        return out;
    out.machine = nt->FileHeader.Machine;
    out.is_dll = (nt->FileHeader.Characteristics & IMAGE_FILE_DLL) != 0;
    // The section table follows the optional header, whose length the file itself states, so
    // sizeof would not do.
    size_t sec_off = nt_off + offsetof(IMAGE_NT_HEADERS32, OptionalHeader) +
                     nt->FileHeader.SizeOfOptionalHeader;
    img.section_count = nt->FileHeader.NumberOfSections;
    if (sec_off + img.section_count * sizeof(IMAGE_SECTION_HEADER) > img.bytes.size()) return out;
    img.sections = (const IMAGE_SECTION_HEADER*)&img.bytes[sec_off];

    const IMAGE_DATA_DIRECTORY& exp = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    if (exp.VirtualAddress) {
        const IMAGE_EXPORT_DIRECTORY* dir = img.at<IMAGE_EXPORT_DIRECTORY>(exp.VirtualAddress);
        if (dir) {
            out.ordinal_base = dir->Base;
            out.function_count = dir->NumberOfFunctions;
            // The count comes from the file; the cap bounds the loop if it is absurd.
            for (uint32_t i = 0; i < dir->NumberOfNames && i < 4096; ++i) {
                const uint32_t* name_rva = img.at<uint32_t>(dir->AddressOfNames + 4 * i);
                const uint16_t* index = img.at<uint16_t>(dir->AddressOfNameOrdinals + 2 * i);
                if (!name_rva || !index) break;
                // The stored index counts from 0 in the address table: with Base 1, index 4 is
                // ordinal 5.
                out.exports.push_back({img.text(*name_rva), dir->Base + *index});
            }
        }
    }
    const IMAGE_DATA_DIRECTORY& imp = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (imp.VirtualAddress) {
        for (uint32_t i = 0; i < 256; ++i) {
            const IMAGE_IMPORT_DESCRIPTOR* d =
                img.at<IMAGE_IMPORT_DESCRIPTOR>(imp.VirtualAddress + i * sizeof(IMAGE_IMPORT_DESCRIPTOR));
            // A descriptor without a name ends the table.
            if (!d || d->Name == 0) break;
            out.imports.push_back(img.text(d->Name));
        }
    }
    // Missing or unreadable export and import tables do not count as failure; their lists just
    // stay empty or short.
    out.ok = true;
    return out;
}

}  // namespace testhost
