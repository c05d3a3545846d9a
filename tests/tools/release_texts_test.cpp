// The release archive's texts as a user of the host opens them on Windows:
// README-ja.txt, README-en.txt and CHANGES.txt, read where release_archive
// unpacked the archive. Notepad of older Windows needs the byte order mark to
// take them for UTF-8 and CRLF to see lines at all; a plain-text reader sees
// every Markdown mark as noise.
#include <gtest/gtest.h>

#include "files.h"
#include "testhost.h"

#include <ctype.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace testhost;

namespace {

struct ReleaseText {
    const char* name;
    bool japanese;  // every non-ASCII character two columns wide, as in a Japanese fixed font
    bool readme;
};

const ReleaseText TEXTS[] = {
    {"README-ja.txt", true, true},
    {"README-en.txt", false, true},
    {"CHANGES.txt", true, false},
};

const int MAX_COLUMNS = 80;

std::string environment(const char* name)
{
    char buf[1024] = "";
    DWORD n = GetEnvironmentVariableA(name, buf, sizeof buf);
    return n < sizeof buf ? std::string(buf, n) : std::string();
}

std::string text_of(const char* name)
{
    std::string bytes;
    std::string dir = environment("RELEASE_DIR");
    EXPECT_NE("", dir) << "RELEASE_DIR is not set";
    EXPECT_TRUE(read_file(dir + "\\" + name, bytes)) << dir << "\\" << name;
    return bytes;
}

std::wstring wide(const std::string& utf8)
{
    if (utf8.empty()) return std::wstring();
    int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), (int)utf8.size(), nullptr, 0);
    if (n <= 0) return std::wstring();
    std::wstring out(n, L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), (int)utf8.size(), &out[0], n);
    return out;
}

bool wide_character(wchar_t c, bool japanese)
{
    if (c < 0x80) return false;
    if (c >= 0xFF61 && c <= 0xFF9F) return false;  // half-width katakana
    if (japanese) return true;
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
           (c >= 0xFFE0 && c <= 0xFFE6);
}

int columns(const std::string& utf8_line, bool japanese)
{
    int n = 0;
    for (wchar_t c : wide(utf8_line)) n += wide_character(c, japanese) ? 2 : 1;
    return n;
}

// The lines of a text after its byte order mark, split at CRLF.
std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    size_t at = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    while (at < text.size()) {
        size_t end = text.find("\r\n", at);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

bool rule_of(const std::string& line, char mark)
{
    return !line.empty() && line.find_first_not_of(mark) == std::string::npos;
}

// A heading is a line with a rule of its own width under it: "=" for the
// sections, "-" for the parts within them.
bool has_heading(const std::vector<std::string>& lines, const std::string& title, char mark, bool japanese)
{
    for (size_t n = 0; n + 1 < lines.size(); ++n)
        if (lines[n].find(title) != std::string::npos && rule_of(lines[n + 1], mark) &&
            (int)lines[n + 1].size() == columns(lines[n], japanese))
            return true;
    return false;
}

// The display column at which each character of a line starts.
std::vector<int> starts_of(const std::wstring& line, bool japanese, std::vector<wchar_t>& characters)
{
    std::vector<int> starts;
    int column = 0;
    for (wchar_t c : line) {
        starts.push_back(column);
        characters.push_back(c);
        column += wide_character(c, japanese) ? 2 : 1;
    }
    return starts;
}

}  // namespace

TEST(ReleaseTexts, StartWithTheByteOrderMarkAndEndEveryLineWithCrLf)
{
    for (const ReleaseText& t : TEXTS) {
        SCOPED_TRACE(t.name);
        std::string text = text_of(t.name);
        ASSERT_GT(text.size(), 3u);
        EXPECT_EQ("\xEF\xBB\xBF", text.substr(0, 3));
        EXPECT_EQ("\r\n", text.substr(text.size() - 2));
        size_t bare = 0;
        for (size_t n = 0; n < text.size(); ++n) {
            if (text[n] == '\n' && (n == 0 || text[n - 1] != '\r')) ++bare;
            if (text[n] == '\r' && (n + 1 == text.size() || text[n + 1] != '\n')) ++bare;
        }
        EXPECT_EQ(0u, bare) << "line ends other than CRLF";
    }
}

TEST(ReleaseTexts, DecodeAsUtf8AndFitTheColumns)
{
    for (const ReleaseText& t : TEXTS) {
        SCOPED_TRACE(t.name);
        std::string text = text_of(t.name);
        int decoded = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), (int)text.size(), nullptr, 0);
        EXPECT_GT(decoded, 0) << "not UTF-8 (error " << GetLastError() << ")";
        EXPECT_EQ(std::wstring::npos, wide(text).find(L'\xFFFD'));
        std::vector<std::string> lines = lines_of(text);
        EXPECT_GT(lines.size(), 20u);
        for (size_t n = 0; n < lines.size(); ++n)
            EXPECT_LE(columns(lines[n], t.japanese), MAX_COLUMNS) << "line " << n + 1 << ": " << lines[n];
    }
}

// Plain text throughout: no heading marks, tables, pictures, comments,
// emphasis or code marks left for a reader to stumble over.
TEST(ReleaseTexts, CarryNoMarkdown)
{
    const char* const NOISE[] = {"![", "](", "<!--", "-->", "**", "`", "|---", "| ", "\\|"};
    for (const ReleaseText& t : TEXTS) {
        SCOPED_TRACE(t.name);
        std::vector<std::string> lines = lines_of(text_of(t.name));
        for (size_t n = 0; n < lines.size(); ++n) {
            EXPECT_NE('#', lines[n].empty() ? ' ' : lines[n][0]) << "line " << n + 1 << ": " << lines[n];
            for (const char* noise : NOISE)
                EXPECT_EQ(std::string::npos, lines[n].find(noise))
                    << "\"" << noise << "\" in line " << n + 1 << ": " << lines[n];
        }
    }
}

TEST(ReleaseTexts, ReadmesHaveTheirSectionsAndAPartPerPlugin)
{
    struct Readme {
        const char* name;
        std::vector<const char*> sections;
        std::vector<const char*> needs;  // the 32-bit host, the timeline for four tools, a sound device
    };
    const Readme READMES[] = {
        {"README-ja.txt",
         {"概要", "動作環境", "導入方法", "使い方", "既知の制限", "更新履歴", "不具合の報告"},
         {"32 ビット", "拡張編集", "音声の出力デバイス"}},
        {"README-en.txt",
         {"Overview", "Requirements", "Installing", "Use", "Known limits", "Changes", "Reporting a fault"},
         {"32-bit", "拡張編集", "sound device"}},
    };
    std::vector<std::string> plugins = built_plugins();
    ASSERT_FALSE(plugins.empty()) << "BUILT_PLUGINS is not set";
    for (const Readme& r : READMES) {
        SCOPED_TRACE(r.name);
        bool japanese = r.name == std::string("README-ja.txt");
        std::string text = text_of(r.name);
        std::vector<std::string> lines = lines_of(text);
        for (const char* section : r.sections) {
            std::string title = to_utf8(section);
            bool found = false;
            for (size_t n = 0; n + 1 < lines.size() && !found; ++n)
                found = lines[n] == title && rule_of(lines[n + 1], '=') &&
                        (int)lines[n + 1].size() == columns(title, japanese);
            EXPECT_TRUE(found) << "no section " << title;
        }
        for (const std::string& stem : plugins) {
            EXPECT_TRUE(has_heading(lines, "(" + stem + ")", '-', japanese)) << "no part for " << stem;
            EXPECT_NE(std::string::npos, text.find(stem + ".dll")) << stem;
        }
        for (const char* need : r.needs) EXPECT_NE(std::string::npos, text.find(to_utf8(need))) << to_utf8(need);
    }
}

// The history's newest heading names the version the build packs, and
// CHANGES.txt tells what each plug-in does, in both languages.
TEST(ReleaseTexts, HistoryNamesTheBuiltVersionAndEveryPlugin)
{
    std::string version = environment("RELEASE_VERSION");
    ASSERT_NE("", version) << "RELEASE_VERSION is not set";
    std::string history;
    ASSERT_TRUE(read_file(environment("CHANGES_FILE"), history)) << environment("CHANGES_FILE");
    size_t heading = history.find("\n## ");
    ASSERT_NE(std::string::npos, heading) << "CHANGES.md has no release heading";
    size_t end = history.find_first_of(" \r\n", heading + 4);
    EXPECT_EQ(version, history.substr(heading + 4, end - heading - 4))
        << "the newest heading of CHANGES.md and the version in CMakeLists.txt differ";

    std::vector<std::string> lines = lines_of(text_of("CHANGES.txt"));
    std::string newest;
    for (size_t n = 0; n + 1 < lines.size() && newest.empty(); ++n)
        if (rule_of(lines[n + 1], '=') && !lines[n].empty() && isdigit((unsigned char)lines[n][0]))
            newest = lines[n].substr(0, lines[n].find(' '));
    EXPECT_EQ(version, newest) << "CHANGES.txt's newest heading";
    std::string text = text_of("CHANGES.txt");
    for (const std::string& stem : built_plugins()) {
        size_t first = text.find("(" + stem + ")");
        EXPECT_NE(std::string::npos, first) << stem;
        if (first == std::string::npos) continue;
        EXPECT_NE(std::string::npos, text.find("(" + stem + ")", first + 1)) << stem << " in one language only";
    }
    EXPECT_NE(std::string::npos, text_of("README-ja.txt").find(version));
}

// A table is a header, a line of rules and rows; every cell starts at the
// column of its rule, after a blank, counting a Japanese character as two
// columns as a fixed font shows it.
TEST(ReleaseTexts, TablesAlignTheirCellsUnderTheirRules)
{
    for (const ReleaseText& t : TEXTS) {
        SCOPED_TRACE(t.name);
        std::vector<std::string> lines = lines_of(text_of(t.name));
        int tables = 0;
        for (size_t n = 1; n < lines.size(); ++n) {
            const std::string& rule = lines[n];
            if (rule.compare(0, 3, "  -") != 0 || rule.find_first_not_of("- ") != std::string::npos) continue;
            ++tables;
            std::vector<int> columns;  // where each rule starts
            for (size_t c = 2; c < rule.size(); ++c)
                if (rule[c] == '-' && rule[c - 1] == ' ') columns.push_back((int)c);
            std::vector<size_t> rows = {n - 1};  // the header, then the rows up to a blank line
            for (size_t row = n + 1; row < lines.size() && !lines[row].empty(); ++row) rows.push_back(row);
            for (size_t row : rows) {
                std::vector<wchar_t> characters;
                std::vector<int> starts = starts_of(wide(lines[row]), t.japanese, characters);
                for (int column : columns) {
                    size_t at = std::find(starts.begin(), starts.end(), column) - starts.begin();
                    bool ends_before = starts.empty() || starts.back() < column;  // an empty last cell
                    EXPECT_TRUE(ends_before || (at < starts.size() && characters[at] != L' ' && at > 0 &&
                                                characters[at - 1] == L' '))
                        << "line " << row + 1 << ", column " << column << ": " << lines[row];
                }
            }
        }
        if (t.readme) {
            EXPECT_GT(tables, 10);
        }
    }
}

// Japanese lines break between any two characters, but no line starts with
// closing punctuation or ends with opening punctuation.
TEST(ReleaseTexts, JapaneseLinesKeepPunctuationWithItsWords)
{
    const std::wstring CLOSING = L"\x3001\x3002\xFF0C\xFF0E\xFF09\x300D\x300F\x3011\x3015\xFF01\xFF1F\x30FC\x30FB";
    const std::wstring OPENING = L"\xFF08\x300C\x300E\x3010\x3014";
    for (const ReleaseText& t : TEXTS) {
        if (!t.japanese) continue;
        SCOPED_TRACE(t.name);
        std::vector<std::string> lines = lines_of(text_of(t.name));
        int checked = 0;
        for (size_t n = 0; n < lines.size(); ++n) {
            std::wstring line = wide(lines[n]);
            size_t first = line.find_first_not_of(L' ');
            if (first == std::wstring::npos) continue;
            ++checked;
            EXPECT_EQ(std::wstring::npos, CLOSING.find(line[first])) << "line " << n + 1 << ": " << lines[n];
            EXPECT_EQ(std::wstring::npos, OPENING.find(line.back())) << "line " << n + 1 << ": " << lines[n];
        }
        EXPECT_GT(checked, 100);
    }
}
