// export: GetFilterTable is exported by name and hands out one record.
#include "check.h"

#include "pe_image.h"

namespace filter_check {

// Works in stages: a bad file or an earlier load failure returns at once, then the export table is
// read from the file, then the DLL is loaded and called. Findings of the last two add up, and none
// means a pass.
static CheckResult check_export(CheckContext& c)
{
    const std::string& path = c.path;
    CheckResult r;
    FileProblem file = file_problem(path);
    if (file.fault == FILE_NOT_FOR_THIS_HOST) return {VERDICT_FAIL, file.text};
    if (file.fault == FILE_DAMAGED) return {VERDICT_NOT_APPLICABLE, "skipped: " + file.text};
    // After such a failure raw_load loads nothing, so its text is reported here instead of a
    // LoadLibrary error.
    if (!load_failure().empty()) return {VERDICT_FAIL, load_failure()};
    PeImage image = read_pe_image(path);
    if (!image.ok || !image.is_dll) {
        r.verdict = VERDICT_FAIL;
        r.detail = "not a DLL";
        return r;
    }
    std::string findings;
    const PeExport* e = nullptr;
    for (const PeExport& x : image.exports)
        if (x.name == "GetFilterTable") e = &x;
    if (!e) add_finding(findings, "GetFilterTable is not exported by name");
    RawLoad raw = raw_load(path);
    const int calls = 3;
    FilterTable* first = nullptr;
    if (!raw.module) add_finding(findings, format("LoadLibrary failed (error %lu)", raw.error));
    else if (!raw.exported) add_finding(findings, "GetProcAddress finds no GetFilterTable");
    else {
        first = raw.table;
        if (!first) add_finding(findings, "GetFilterTable returned null");
        // raw_load made the first call, so i runs over 1 and 2, reported as calls 2 and 3.
        for (int i = 1; i < calls && first; ++i)
            if (get_filter_table(raw.module) != first)
                add_finding(findings, format("call %d returned another record", i + 1));
    }
    if (raw.module) FreeLibrary(raw.module);
    r.verdict = findings.empty() ? VERDICT_PASS : VERDICT_FAIL;
    // e cannot be null in the passing branch, since a missing export adds a finding.
    r.detail = findings.empty()
                   ? format("GetFilterTable by name (ordinal %u), one record on %d calls",
                            (unsigned)e->ordinal, calls)
                   : findings;
    return r;
}

// Order 10 lies below HOST_CHECKS_FROM, so this runs before the checks that need the host.
static const RegisterCheck registered(10, "export", check_export);

}  // namespace filter_check
