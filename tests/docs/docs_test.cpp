// The documents against what they describe: every setting of the runtime's table, with its values,
// range and default, in docs/settings.md and in the manual page, and every link between the README
// and docs/ leading to a file and heading that are there.
#include <gtest/gtest.h>
#include <stdio.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "docs/markdown.h"
#include "support/process.h"

namespace {

// Two checkers each take the whole text of a document and return a list of fault strings, empty
// when the text agrees with the settings table. Both walk the rows that settings_table() holds and
// look for the range text that range() makes. Each is run on its real file and then on a copy
// changed in memory, to show that faults are found. The link tests follow the same plan with
// broken_links, on the source tree and on a small temporary one. Lists are compared in order, so
// the order of reporting is part of what is tested.
struct setting_row {
    std::string name, type;
    double lo, hi;
    std::string values, fallback;
};

const std::vector<setting_row>& settings_table()
{
    // Each SETTING entry of the included table becomes one row, with its type turned into text,
    // which is why the checkers compare it with "number". The rows are built once, so begin() and
    // end() from separate calls belong to the same vector.
    static const std::vector<setting_row> rows = {
#define SETTING(id, name, type, what, lo, hi, values, fallback, when) {name, #type, lo, hi, values, fallback},
#include "core/settings_table.h"
#undef SETTING
    };
    return rows;
}

std::string range(const setting_row& s)
{
    char text[64];
    // %g drops trailing zeros, so 0.5 and 2.5 give "0.5 to 2.5" and 90.0 gives 90. The documents
    // must write the bounds in exactly this form.
    snprintf(text, sizeof text, "%g to %g", s.lo, s.hi);
    return text;
}

std::string without_backticks(std::string text)
{
    text.erase(std::remove(text.begin(), text.end(), '`'), text.end());
    return text;
}

// Gives the text between neighbouring bars, spaces kept: "| `A` | b |" gives " A " and " b ". What
// stands before the first bar or after the last is dropped, and a line without two bars gives no
// cells.
std::vector<std::string> cells(const std::string& row)
{
    std::vector<std::string> out;
    size_t at = row.find('|');
    while (at != std::string::npos) {
        size_t end = row.find('|', at + 1);
        if (end == std::string::npos)
            break;
        out.push_back(without_backticks(row.substr(at + 1, end - at - 1)));
        at = end;
    }
    return out;
}

std::string trimmed(const std::string& text)
{
    size_t from = text.find_first_not_of(' '), to = text.find_last_not_of(' ');
    // Text of spaces alone has no first character to start from, and substr would throw on npos.
    return from == std::string::npos ? "" : text.substr(from, to - from + 1);
}

// What the settings document's table (Setting, Values, Default, Effect) gets wrong against the
// runtime's table: a setting missing, twice or no longer there, values, a range or a default not
// said.
std::vector<std::string> settings_document_faults(const std::string& document)
{
    std::vector<std::string> faults;
    std::set<std::string> documented;
    for (const std::string& line : split_lines(document)) {
        std::vector<std::string> row = cells(line);
        // The size test comes first because the lines below read cells 0 to 2. Heading rows,
        // separator rows and other tables drop out here, as their first cell does not begin with
        // VIREO_.
        if (row.size() < 4 || trimmed(row[0]).compare(0, 6, "VIREO_") != 0)
            continue;
        std::string name = trimmed(row[0]);
        // A repeated row is reported but still checked, so its own values and default can add more
        // faults.
        if (!documented.insert(name).second)
            faults.push_back(name + ": documented twice");
        auto s = std::find_if(settings_table().begin(), settings_table().end(),
                              [&](const setting_row& r) { return r.name == name; });
        if (s == settings_table().end()) {
            faults.push_back(name + ": documented, but the runtime has no such setting");
            continue;
        }
        // The cell may say more than the table's text, but must contain it word for word.
        if (row[1].find(s->values) == std::string::npos)
            faults.push_back(name + ": its values do not say \"" + s->values + "\"");
        if (s->type == "number" && row[1].find(range(*s)) == std::string::npos)
            faults.push_back(name + ": its values do not say \"" + range(*s) + "\"");
        if (row[2].find(s->fallback) == std::string::npos)
            faults.push_back(name + ": its default does not say \"" + s->fallback + "\"");
    }
    // Missing settings come after the faults of the rows, in the table's order.
    for (const setting_row& s : settings_table())
        if (!documented.count(s.name))
            faults.push_back(s.name + ": not documented");
    return faults;
}

// What the manual page's ENVIRONMENT section gets wrong: each setting is an entry of its own whose
// tag names it, and a number's entry says its range.
std::vector<std::string> manual_page_faults(const std::string& page)
{
    static const std::regex name("VIREO_[A-Z_]+");
    std::vector<std::string> faults;
    std::set<std::string> listed;
    std::map<std::string, std::string> entry_of;
    // A .TP line sets tag_next, and the line after it is taken as the tag. Later lines belong to
    // the entry until the next .TP or .SH.
    bool in_environment = false, tag_next = false;
    std::string entry;
    for (const std::string& line : split_lines(page)) {
        if (line.compare(0, 4, ".SH ") == 0) {
            in_environment = line == ".SH ENVIRONMENT";
            entry.clear();
            continue;
        }
        if (!in_environment)
            continue;
        if (line == ".TP") {
            tag_next = true;
            entry.clear();
        } else if (tag_next) {
            tag_next = false;
            std::smatch m;
            // A tag that names no setting leaves entry empty, so the text under it is skipped.
            if (std::regex_search(line, m, name)) {
                entry = m.str();
                if (!listed.insert(entry).second)
                    faults.push_back(entry + ": listed twice");
            }
        } else if (!entry.empty()) {
            // Line ends are kept, so a range is found only when it stands on one line of the page.
            entry_of[entry] += line + "\n";
        }
    }
    // The set is sorted, so unknown names are reported alphabetically, ahead of the faults found
    // in table order below.
    for (const std::string& n : listed)
        if (std::none_of(settings_table().begin(), settings_table().end(),
                         [&](const setting_row& r) { return r.name == n; }))
            faults.push_back(n + ": listed, but the runtime has no such setting");
    // A listed number with no text under its tag gets an empty entry here and so is reported for
    // its range.
    for (const setting_row& s : settings_table()) {
        if (!listed.count(s.name))
            faults.push_back(s.name + ": not listed");
        else if (s.type == "number" && entry_of[s.name].find(range(s)) == std::string::npos)
            faults.push_back(s.name + ": its entry does not say \"" + range(s) + "\"");
    }
    return faults;
}

std::string source(const std::string& path)
{
    return read_file(std::string(VIREO_SOURCE_DIR) + "/" + path);
}

std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    // Only the first occurrence is changed. When there is none the test fails but goes on with the
    // text as it was, since replace would throw on npos.
    size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

using faults = std::vector<std::string>;

// Both lists of the settings a reader has: the settings document, and the manual page.
TEST(Settings, EveryListOfThemHasEverySettingOfTheTableAsTheTableHasIt)
{
    const struct {
        const char* path;
        std::vector<std::string> (*faults_of)(const std::string&);
    } lists[] = {{"docs/settings.md", settings_document_faults}, {"packaging/vireo.6.in", manual_page_faults}};
    for (const auto& list : lists) {
        std::string text = source(list.path);
        // Stops with the path when nothing was read, rather than reporting each setting as
        // missing.
        ASSERT_FALSE(text.empty()) << list.path;
        EXPECT_EQ(list.faults_of(text), faults()) << list.path;
    }
}

// The check itself, on the document with a row taken out, one stale, a range and a default gone.
TEST(SettingsDocument, ACheckThatFindsAMissingAStaleAndAWrongRow)
{
    std::string document = source("docs/settings.md");
    // Cuts out the whole row with its line end, so the replacement brings its own "\n" and the
    // next row stays on a line of its own.
    std::string ipd_row = document.substr(document.find("| `VIREO_IPD`"));
    ipd_row = ipd_row.substr(0, ipd_row.find('\n') + 1);
    document = replaced(document, ipd_row, "| `VIREO_FOV` | degrees | 90 | gone |\n");
    document = replaced(document, "0.5 to 2.5", "0.5 to 3");
    // The raw document has backticks here, but the checker removes them, so the expected fault
    // shows the default without them.
    document = replaced(document, "`libopenhmd.so.0` from", "`libopenhmd.so` from");
    EXPECT_EQ(settings_document_faults(document),
              faults({"VIREO_EYE_HEIGHT: its values do not say \"0.5 to 2.5\"",
                      "VIREO_FOV: documented, but the runtime has no such setting",
                      "VIREO_OPENHMD_LIBRARY: its default does not say \"libopenhmd.so.0 from the system's libraries\"",
                      "VIREO_IPD: not documented"}));
}

TEST(ManualPage, ACheckThatFindsAMissingAStaleAndAWrongEntry)
{
    std::string page = source("packaging/vireo.6.in");
    // One renamed tag gives two faults: the new name is unknown to the table and the old one is no
    // longer listed. The old one's range is not looked at then.
    page = replaced(page, ".B VIREO_HSW_SECONDS", ".B VIREO_WARNING_SECONDS");
    page = replaced(page, "0.04 to 0.09", "40 to 90");
    EXPECT_EQ(manual_page_faults(page),
              faults({"VIREO_WARNING_SECONDS: listed, but the runtime has no such setting",
                      "VIREO_IPD: its entry does not say \"0.04 to 0.09\"", "VIREO_HSW_SECONDS: not listed"}));
}

TEST(Links, EveryLinkOfTheReadmeAndTheDocsLeadsToAFileAndHeadingThatAreThere)
{
    std::vector<std::string> files = {"README.md"};
    for (const auto& entry : std::filesystem::recursive_directory_iterator(std::string(VIREO_SOURCE_DIR) + "/docs"))
        if (entry.path().extension() == ".md")
            files.push_back(std::filesystem::relative(entry.path(), VIREO_SOURCE_DIR).string());
    // With no document found under docs/, the link check would have little to read and could pass
    // for that reason. The count of the README's links guards likewise against a link pattern that
    // matches nothing.
    ASSERT_GT(files.size(), 1u);
    EXPECT_GT(markdown_links(source("README.md")).size(), 5u);
    EXPECT_EQ(broken_links(VIREO_SOURCE_DIR, files), faults());
}

// One fixture with a link of each kind that leads nowhere, beside ones that lead somewhere or are
// not links at all (code, a fenced block, another site).
TEST(Links, ACheckThatFindsEachKindOfLinkThatLeadsNowhere)
{
    std::string root = make_temp_dir();
    std::filesystem::create_directory(root + "/docs");
    ASSERT_TRUE(put_file(root + "/docs/pic.png", "png"));
    ASSERT_TRUE(put_file(root + "/docs/b.md", "# Here\n\n### There\n"));
    // The link to #two-words-and-more-1 holds only because the heading stands twice. The
    // missing.md links in the code span and the fenced block must stay unread, so that file is
    // reported once, for [g].
    ASSERT_TRUE(put_file(root + "/docs/a.md",
                         "# A\n\n## Two words, and more\n\n## Two words, and more\n\n"
                         "See [b](b.md#there), [c](b.md#missing), [d](#two-words-and-more-1), [e](#nope),\n"
                         "[f](../../outside.md), [g](missing.md), `[h](missing.md)`, [i](https://example.org/x),\n"
                         "![j](pic.png), [k](../README.md#top \"title\") and [l](./b.md).\n\n"
                         "```\n[m](missing.md)\n```\n"));
    ASSERT_TRUE(put_file(root + "/README.md", "# Top\n\n[docs](docs/a.md#a)\n"));
    EXPECT_EQ(broken_links(root, {"README.md", "docs/a.md"}),
              faults({"docs/a.md: b.md#missing: no heading of docs/b.md makes this anchor",
                      "docs/a.md: #nope: no heading of docs/a.md makes this anchor",
                      "docs/a.md: ../../outside.md: outside the repository", "docs/a.md: missing.md: no such file"}));
    remove_tree(root);
}

TEST(Links, HeadingsMakeTheAnchorsOfTheUsualHosts)
{
    // Backticks and brackets vanish while the underscore stays, closing # marks are not part of
    // the heading, and the second "Exit status" gets -1. Four leading spaces make a line code, not
    // a heading.
    EXPECT_EQ(markdown_anchors("# Vireo\n\n## Exit status\n\n### `VIREO_ASYNC` and the frame end\n\n"
                               "#### When the runtime goes away ##\n\n## Two commands (and what they do)!\n\n"
                               "    # a comment in an indented block\n\n"
                               "```\n# a comment in a fenced block\n```\n\n## Exit status\n"),
              faults({"vireo", "exit-status", "vireo_async-and-the-frame-end", "when-the-runtime-goes-away",
                      "two-commands-and-what-they-do", "exit-status-1"}));
}

}  // namespace
