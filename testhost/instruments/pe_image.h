// Reads the export and import tables of a PE file on disk.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

namespace testhost {

struct PeExport {
    std::string name;
    uint32_t ordinal;
};

struct PeImage {
    bool ok = false;
    uint16_t machine = 0;
    bool is_dll = false;
    uint32_t ordinal_base = 0;
    uint32_t function_count = 0;     // entries of the export address table
    std::vector<PeExport> exports;   // by name
    std::vector<std::string> imports;  // imported DLL names, as written
    long long file_size = 0;
};

PeImage read_pe_image(const std::string& path);

}  // namespace testhost
