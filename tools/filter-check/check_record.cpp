// record: everything that can be said about a record straight from
// GetFilterTable, before the host writes its fields.
#include "check.h"

#include <string.h>

#include <vector>

namespace filter_check {

namespace {

// --- Reading a record that may be broken -----------------------------------------

bool readable(const void* address, size_t bytes)
{
    // Walks region by region, so a range that spans several allocations or protections is judged
    // piece by piece. A null address or a range that wraps past the top of the address space is
    // refused before any query.
    const BYTE* p = (const BYTE*)address;
    const BYTE* end = p + bytes;
    if (!p || end < p) return false;
    while (p < end) {
        MEMORY_BASIC_INFORMATION info;
        if (VirtualQuery(p, &info, sizeof info) != sizeof info) return false;
        // Reading a guard page would raise an exception and clear its guard, so such a page counts
        // as unreadable just like one without access.
        if (info.State != MEM_COMMIT || (info.Protect & (PAGE_NOACCESS | PAGE_GUARD)) ||
            info.Protect == 0)
            return false;
        // Jumps to the end of the region rather than by bytes; the first region may begin before
        // p, hence BaseAddress and not p.
        p = (const BYTE*)info.BaseAddress + info.RegionSize;
    }
    return true;
}

bool writable(const void* address)
{
    // Looks up just the page region holding this one address, so a caller with a larger object has
    // to ask for more than one address. Copy-on-write pages count as writable.
    MEMORY_BASIC_INFORMATION info;
    if (VirtualQuery(address, &info, sizeof info) != sizeof info) return false;
    return info.State == MEM_COMMIT &&
           (info.Protect & (PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READWRITE |
                            PAGE_EXECUTE_WRITECOPY));
}

// Length of a text that must end within max bytes; -1 when it does not or
// cannot be read.
int text_length(const char* text, int max)
{
    // The NUL must fall within max, so with max 512 the longest accepted text has 511 bytes.
    for (int n = 0; n < max; ++n) {
        // Tested byte by byte, because a text may end just before an unreadable page, and asking
        // for max bytes at once would refuse it.
        if (!readable(text + n, 1)) return -1;
        if (text[n] == '\0') return n;
    }
    return -1;
}

// Non-ASCII bytes that read as UTF-8 were almost certainly saved in the
// wrong encoding: the host shows them as CP932.
bool looks_utf8(const char* text)
{
    // Pure ASCII is the same in both encodings, so at least one high byte is required before the
    // UTF-8 test means anything.
    bool wide = false;
    for (const char* c = text; *c; ++c) wide |= (unsigned char)*c >= 0x80;
    return wide && MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, -1, nullptr, 0) > 0;
}

bool valid_cp932(const char* text)
{
    if (!*text) return true;
    // With no output buffer the call returns the length needed, at least 1 for the NUL, and 0 when
    // a byte sequence is invalid.
    return MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, text, -1, nullptr, 0) > 0;
}

// The default value, null and size 0, contains no address, so a failed lookup makes every pointer
// count as outside the module.
struct ModuleRange {
    const BYTE* base = nullptr;
    size_t size = 0;
    bool contains(const void* p) const
    {
        // Half-open: base itself is inside, base + size is not.
        return (const BYTE*)p >= base && (const BYTE*)p < base + size;
    }
};

ModuleRange module_range(HMODULE module)
{
    ModuleRange r;
    const BYTE* base = (const BYTE*)module;
    const IMAGE_DOS_HEADER* dos = (const IMAGE_DOS_HEADER*)base;
    if (!module || dos->e_magic != IMAGE_DOS_SIGNATURE) return r;
    const IMAGE_NT_HEADERS* nt = (const IMAGE_NT_HEADERS*)(base + dos->e_lfanew);
    r.base = base;
    // SizeOfImage covers the whole mapped image, headers and all sections, so code and static data
    // both fall in the range.
    r.size = nt->OptionalHeader.SizeOfImage;
    return r;
}

// Counts the NUL as well, since it goes to text_length as max.
const int INFO_TEXT_MAX = 512;
// The largest count accepted. It also bounds the array reads: 1024 entries of 4 bytes are 4096
// bytes.
const int COUNT_MAX = 1024;

// Checks one text field; returns false when it cannot be used at all.
}  // namespace

// The result says whether the text can be read, not whether it is good: an empty or wrongly
// encoded text adds a finding and still returns true, so a caller that passes the result to fatal
// does not give up the record for it.
bool check_text(const char* what, const char* text, int max, bool may_be_empty,
                std::string& findings, std::vector<TextSpan>& spans)
{
    if (!text) {
        add_finding(findings, format("%s is null", what));
        return false;
    }
    int n = text_length(text, max);
    if (n < 0) {
        add_finding(findings, format("%s is unreadable or not NUL-terminated within %d bytes",
                                     what, max));
        return false;
    }
    // Recorded before the content checks, so that add_texts_running_on also compares texts that
    // have findings of their own.
    spans.push_back({what, text, n});
    if (n == 0 && !may_be_empty) add_finding(findings, format("%s is empty", what));
    // UTF-8 is tried only on text that passes as CP932, because some passes as both: two hiragana
    // "a" are E3 81 82 E3 81 82 in UTF-8, which also pair up as E381, 82E3, 8182.
    if (!valid_cp932(text)) add_finding(findings, format("%s is not valid CP932", what));
    else if (looks_utf8(text))
        add_finding(findings, format("%s \"%s\" is UTF-8, not CP932", what, text));
    return true;
}

// A text whose bytes run on into the next text lacks its NUL: the host
// would show the two as one.
void add_texts_running_on(const std::vector<TextSpan>& spans, std::string& findings)
{
    // Each text is compared with all the others. For a text at 100 with length 12, one starting at
    // 108 lies inside it and is reported; one starting at 113, just after the NUL at 112, is not.
    // Two fields sharing one pointer are not reported either.
    for (const TextSpan& a : spans)
        for (const TextSpan& b : spans)
            if (b.text > a.text && b.text < a.text + a.length) {
                add_finding(findings, format("%s runs into %s (a missing NUL)", a.what.c_str(),
                                             b.what.c_str()));
                break;
            }
}

namespace {

// Checks an array of count words; returns false when it cannot be used.
bool check_array(const char* what, const void* array, int count, std::string& findings)
{
    // A leftover pointer with no entries is worth a finding, but nothing will be read through it,
    // so the array still counts as usable.
    if (count <= 0) {
        if (array) add_finding(findings, format("%s is not null with a count of 0", what));
        return true;
    }
    if (!array) {
        add_finding(findings, format("%s is null with a count of %d", what, count));
        return false;
    }
    // Entries are 4 bytes wide, names included, as pointers are in a 32-bit process.
    if (!readable(array, (size_t)count * 4)) {
        add_finding(findings, format("%s cannot be read for %d entries", what, count));
        return false;
    }
    return true;
}

bool check_count(const char* what, int count, std::string& findings)
{
    // Zero is a valid count; the upper limit keeps a garbage value from driving the later loops.
    if (count < 0 || count > COUNT_MAX) {
        add_finding(findings, format("%s is %d", what, count));
        return false;
    }
    return true;
}

}  // namespace

// Everything that can be said about a record straight from GetFilterTable,
// before the host writes its fields.
RecordVerdict inspect_record(const FilterTable* t, HMODULE module)
{
    RecordVerdict v;
    std::string& f = v.findings;
    // A finding that leaves the host nothing it can build on: the first
    // such is why the later checks skip.
    auto fatal = [&](bool ok) {
        // Must be called after the finding was added, because it takes the last one in f as the
        // reason: from "A; B" it keeps "B". Later failures leave the first reason in place.
        if (!ok && v.usable) {
            v.usable = false;
            size_t last = f.rfind("; ");
            v.why = last == std::string::npos ? f : f.substr(last + 2);
        }
        return ok;
    };
    ModuleRange range = module_range(module);
    // Has to come before any access through t, and is the one failure that returns at once; after
    // the others the inspection goes on to gather more findings.
    if (!readable(t, sizeof *t)) {
        add_finding(f, "the record cannot be read");
        fatal(false);
        return v;
    }
    if (!range.contains(t) || !range.contains((const BYTE*)t + sizeof *t - 1))
        add_finding(f, "the record lies outside the module's static data");
    // The host writes its fields into the record before anything else.
    if (!writable(t) || !writable((const BYTE*)t + sizeof *t - 1)) {
        // Just the first and last byte were tested, which covers a record lying across a page
        // boundary.
        add_finding(f, "the record lies in read-only memory, where the host cannot write its "
                       "fields");
        fatal(false);
    }

    bool sliders_ok = fatal(check_count("slider_count", t->slider_count, f));
    bool checks_ok = fatal(check_count("checkbox_count", t->checkbox_count, f));
    // A bad count becomes 0, so no loop or array check below uses it.
    int sliders = sliders_ok ? t->slider_count : 0;
    int checkboxes = checks_ok ? t->checkbox_count : 0;
    // The &= does not short-circuit, so each array is checked and reported even after an earlier
    // one failed.
    sliders_ok &= fatal(check_array("slider_names", t->slider_names, sliders, f));
    sliders_ok &= fatal(check_array("slider_defaults", t->slider_defaults, sliders, f));
    sliders_ok &= fatal(check_array("slider_minimums", t->slider_minimums, sliders, f));
    sliders_ok &= fatal(check_array("slider_maximums", t->slider_maximums, sliders, f));
    checks_ok &= fatal(check_array("checkbox_names", t->checkbox_names, checkboxes, f));
    checks_ok &= fatal(check_array("checkbox_defaults", t->checkbox_defaults, checkboxes, f));

    std::vector<TextSpan> spans;
    bool title_ok = fatal(check_text("title", t->title, TEXT_MAX, false, f, spans));
    // Not passed to fatal: an unusable info_text is a finding, but the record stays usable.
    bool info_ok = check_text("info_text", t->info_text, INFO_TEXT_MAX, false, f, spans);
    v.texts += title_ok + info_ok;
    if (sliders_ok) {
        for (int n = 0; n < sliders; ++n) {
            // A bad name makes the record unusable but leaves sliders_ok set, so the remaining
            // sliders are still examined. Names may be empty here, unlike the title.
            fatal(check_text(format("slider %d name", n).c_str(), t->slider_names[n], TEXT_MAX,
                             true, f, spans));
            ++v.texts;
            // With minimum and maximum swapped any default would seem out of range, so the default
            // is judged only when the range itself is in order.
            int lo = t->slider_minimums[n], hi = t->slider_maximums[n];
            int def = t->slider_defaults[n];
            if (lo > hi)
                add_finding(f, format("slider %d minimum %d is above its maximum %d", n, lo, hi));
            else if (def < lo || def > hi)
                add_finding(f, format("slider %d default %d is outside %d to %d", n, def, lo, hi));
        }
    }
    if (checks_ok) {
        for (int n = 0; n < checkboxes; ++n) {
            fatal(check_text(format("checkbox %d name", n).c_str(), t->checkbox_names[n],
                             TEXT_MAX, true, f, spans));
            ++v.texts;
            // Entries of -1 are the ones check_resources passes over when it ticks and unticks the
            // checkboxes.
            int def = t->checkbox_defaults[n];
            if (def != -1 && def != 0 && def != 1)
                add_finding(f, format("checkbox %d default is %d, not -1, 0 or 1", n, def));
        }
    }
    add_texts_running_on(spans, f);
    // An array shorter than its count runs into whatever follows it: the
    // host reads the next array's words as its last entries.
    struct ArraySpan { const char* what; const void* start; int count; };
    // Arrays that failed their checks get a count of 0, which keeps them out of the comparison on
    // both sides.
    const ArraySpan arrays[] = {
        {"slider_names", t->slider_names, sliders_ok ? sliders : 0},
        {"slider_defaults", t->slider_defaults, sliders_ok ? sliders : 0},
        {"slider_minimums", t->slider_minimums, sliders_ok ? sliders : 0},
        {"slider_maximums", t->slider_maximums, sliders_ok ? sliders : 0},
        {"checkbox_names", t->checkbox_names, checks_ok ? checkboxes : 0},
        {"checkbox_defaults", t->checkbox_defaults, checks_ok ? checkboxes : 0},
    };
    for (const ArraySpan& a : arrays) {
        const BYTE* begin = (const BYTE*)a.start;
        const BYTE* end = begin + (size_t)a.count * 4;
        std::string into;
        for (const ArraySpan& b : arrays)
            if (b.count && (const BYTE*)b.start > begin && (const BYTE*)b.start < end) {
                // Entries are numbered from 0. If slider_names starts at 0x1000 with count 5, it
                // ends at 0x1014; slider_defaults starting at 0x1010 gives (0x1010 - 0x1000) / 4,
                // entry 4.
                into = format("%s (its entry %d is %s's first)", b.what,
                              (int)(((const BYTE*)b.start - begin) / 4), b.what);
                break;
            }
        // Texts are considered only if no array was found inside, so an array is named in
        // preference to a text.
        for (const TextSpan& x : spans)
            if (into.empty() && (const BYTE*)x.text > begin && (const BYTE*)x.text < end)
                into = x.what;
        if (a.count && !into.empty())
            add_finding(f, format("%s holds fewer than its %d entries: it runs into %s", a.what,
                                  a.count, into.c_str()));
    }
    // The information text: title, "ver", version, "by", author, single
    // blanks. The host only shows it, so another form is a note.
    if (title_ok && info_ok) {
        std::string info = t->info_text, title = t->title;
        // The 5 is the length of " ver ". For title "Blur" and "Blur ver 1.2 by X", the first 9
        // characters match and rest is "1.2 by X"; " by " is found at 3, giving version "1.2" and
        // author "X". If the start differs, rest stays empty and the note follows.
        std::string rest = info.compare(0, title.size() + 5, title + " ver ") == 0
                               ? info.substr(title.size() + 5) : std::string();
        size_t by = rest.find(" by ");
        std::string version = by == std::string::npos ? "" : rest.substr(0, by);
        std::string author = by == std::string::npos ? "" : rest.substr(by + 4);
        if (version.empty() || author.empty() || version.find(' ') != std::string::npos ||
            author.find("  ") != std::string::npos || author[0] == ' ' ||
            author[author.size() - 1] == ' ')
            add_finding(v.notes, "info_text is not \"<title> ver <version> by <author>\"");
    }
    // The window's size is in pixels, 0 for the host's choice.
    if (t->window_width < 0 || t->window_height < 0)
        add_finding(f, format("window size %d x %d: each is a size in pixels, or 0 to leave it "
                              "to the host", (int)t->window_width, (int)t->window_height));
    // Reserved words hold 0, and the host's fields are 0 until it fills them.
    const uint32_t* words = (const uint32_t*)t;
    // Offsets are in bytes and the record is read as 32-bit words, so offset 0x10 is words[4].
    for (int offset : RESERVED_OFFSETS)
        if (words[offset / 4])
            add_finding(f, format("reserved word 0x%02x is 0x%x", offset, (unsigned)words[offset / 4]));
    for (int offset : HOST_FIELD_OFFSETS)
        if (words[offset / 4])
            add_finding(f, format("host field 0x%02x is 0x%x before the host fills it", offset,
                                  (unsigned)words[offset / 4]));
    // Callbacks lie in the module, and the flags match them.
    RecordCallback callbacks[RECORD_CALLBACK_COUNT];
    record_callbacks(t, callbacks);
    for (const RecordCallback& c : callbacks)
        if (c.function && !range.contains(c.function)) {
            // A null callback is simply absent. One outside the module is fatal, since the host
            // would jump to it.
            add_finding(f, format("%s points outside the module", c.name));
            fatal(false);
        }
    bool has_messages = t->on_window_message != nullptr;
    // This flag states that the callback is present, so a difference between the two is a finding.
    if (has_messages != ((t->flags & FILTER_FLAG_WINDOW_MESSAGES) != 0))
        add_finding(f, has_messages ? "flags lack 0x4 though on_window_message is present"
                                    : "flags have 0x4 without on_window_message");
    bool processes = t->on_process != nullptr;
    // This flag has the opposite sense, stating that there is no on_process, so here equality is
    // the finding.
    if (processes == ((t->flags & FILTER_FLAG_NO_PROCESS) != 0))
        add_finding(f, processes ? "flags have 0x8000 though on_process is present"
                                 : "flags lack 0x8000 without on_process");
    return v;
}

static CheckResult check_record(CheckContext& c)
{
    const std::string& path = c.path;
    CheckResult r;
    std::string file = file_problem(path).text;
    // A file or load problem gives "not applicable" rather than a failure; the file's own problem
    // is named first when there are both.
    if (!file.empty() || !load_failure().empty())
        return {VERDICT_NOT_APPLICABLE, "skipped: " + (file.empty() ? load_failure() : file)};
    RawLoad raw = raw_load(path);
    FilterTable* t = raw.table;
    if (!raw.module || !raw.exported) {
        r = {VERDICT_NOT_APPLICABLE, "skipped: no record without a library that loads and "
                                     "exports GetFilterTable"};
    } else if (!t) {
        r.verdict = VERDICT_FAIL;
        r.detail = "no record to inspect: GetFilterTable returned null";
    } else {
        RecordVerdict v = inspect_record(t, raw.module);
        // Notes do not count towards the verdict, so a record can pass and still have something
        // noted.
        r.verdict = v.findings.empty() ? VERDICT_PASS : VERDICT_FAIL;
        // The counts are read straight from the record, which must therefore still be mapped at
        // this point.
        r.detail = v.findings.empty()
                       ? format("%d sliders, %d checkboxes, %d texts, flags 0x%08X",
                                (int)t->slider_count, (int)t->checkbox_count, v.texts,
                                (unsigned)t->flags)
                       : v.findings;
        if (!v.usable) r.detail += " (the host cannot use it; later checks skip)";
        if (!v.notes.empty()) r.detail += "; noted: " + v.notes;
    }
    // Comes after the last use of t, as the record normally lies in the module's static data and
    // goes with it.
    if (raw.module) FreeLibrary(raw.module);
    return r;
}

static const RegisterCheck registered(20, "record", check_record);

}  // namespace filter_check
