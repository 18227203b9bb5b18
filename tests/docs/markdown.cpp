// Headings, links and anchors of Markdown files, read as the usual Markdown hosts render them.
#include "markdown.h"

#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <regex>

#include "support/process.h"

namespace {

// Reads Markdown with line tests and regular expressions, one paragraph at a time. Fenced blocks
// are dropped first; headings are taken from what remains, and links from the same text with code
// spans removed as well. broken_links brings both together: it resolves each link against the
// folder of the file that holds it, then looks for the part after # among the anchors of the
// target file. Calls share nothing but constant patterns, so their order does not matter.
bool fence(const std::string& line)
{
    size_t at = line.find_first_not_of(' ');
    return at != std::string::npos && at < 4 && (line.compare(at, 3, "```") == 0 || line.compare(at, 3, "~~~") == 0);
}

// The file's paragraphs outside fenced blocks.
std::vector<std::string> paragraphs_outside_fences(const std::string& text)
{
    // Starts with one empty paragraph so that back() is valid for the first line.
    std::vector<std::string> paragraphs(1);
    bool in_fence = false;
    for (const std::string& line : split_lines(text)) {
        if (fence(line)) {
            // A fence that is never closed hides the rest of the file.
            in_fence = !in_fence;
            continue;
        }
        if (in_fence)
            continue;
        if (line.find_first_not_of(" \t") == std::string::npos)
            paragraphs.emplace_back();
        else
            paragraphs.back() += line + "\n";
    }
    return paragraphs;
}

// The same with code spans taken out: a link written as code is an example, not a link, and a code
// span may run over a line end.
std::vector<std::string> prose_paragraphs(const std::string& text)
{
    // The closing run must repeat the opening one, so a span opened with two backticks can hold a
    // single one. Matching within a paragraph keeps a stray backtick from swallowing later
    // paragraphs.
    static const std::regex code_span("(`+)[^`][\\s\\S]*?\\1");
    std::vector<std::string> paragraphs = paragraphs_outside_fences(text);
    for (std::string& p : paragraphs)
        p = std::regex_replace(p, code_span, "");
    return paragraphs;
}

std::string slug(const std::string& heading)
{
    std::string out;
    // Bytes from 0x80 up pass unchanged, which keeps UTF-8 letters whole; as signed char they
    // would be negative and fail that test. Each space gives its own hyphen, so "a & b" becomes
    // "a--b".
    for (unsigned char c : heading) {
        if (c >= 'A' && c <= 'Z')
            out += (char)(c - 'A' + 'a');
        else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c >= 0x80)
            out += (char)c;
        else if (c == ' ')
            out += '-';
    }
    return out;
}

bool exists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// The folder part of a path relative to root, with "." and ".." worked out; false when it climbs
// out of root.
bool normalise(const std::string& path, std::string& out)
{
    std::vector<std::string> parts;
    size_t at = 0;
    // The <= lets an empty last part, as after a closing slash, end the loop normally.
    while (at <= path.size()) {
        size_t end = path.find('/', at);
        if (end == std::string::npos)
            end = path.size();
        std::string part = path.substr(at, end - at);
        if (part == "..") {
            // "docs/../../outside.md" takes docs off and then has nothing left to take, so it
            // fails at once, with out untouched.
            if (parts.empty())
                return false;
            parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        at = end + 1;
    }
    out.clear();
    for (const std::string& p : parts)
        out += (out.empty() ? "" : "/") + p;
    return true;
}

}  // namespace

std::vector<std::string> markdown_anchors(const std::string& text)
{
    static const std::regex heading("^ {0,3}#{1,6}[ \\t]+(.*?)[ \\t#]*$");
    std::vector<std::string> anchors;
    std::map<std::string, int> seen;
    for (const std::string& paragraph : paragraphs_outside_fences(text))
        for (const std::string& line : split_lines(paragraph)) {
            std::smatch m;
            if (!std::regex_match(line, m, heading))
                continue;
            std::string anchor = slug(m[1]);
            // n is the number of equal anchors before this one: 0 leaves the name plain, 1 adds
            // "-1".
            int n = seen[anchor]++;
            anchors.push_back(n == 0 ? anchor : anchor + "-" + std::to_string(n));
        }
    return anchors;
}

std::vector<std::string> markdown_links(const std::string& text)
{
    // Matching starts at "](", so images count as links too. The group stops at a space, ">" or
    // ")", which leaves a quoted title out of the target.
    static const std::regex link("\\]\\(\\s*<?([^)\\s>]*)>?(?:\\s+\"[^\"]*\")?\\s*\\)");
    std::vector<std::string> targets;
    for (const std::string& paragraph : prose_paragraphs(text))
        for (std::sregex_iterator it(paragraph.begin(), paragraph.end(), link), end; it != end; ++it)
            targets.push_back((*it)[1]);
    return targets;
}

std::vector<std::string> broken_links(const std::string& root, const std::vector<std::string>& files)
{
    static const std::regex scheme("^[A-Za-z][A-Za-z0-9+.-]*:");
    std::vector<std::string> broken;
    for (const std::string& file : files) {
        std::string folder = file.find('/') == std::string::npos ? "" : file.substr(0, file.rfind('/') + 1);
        for (const std::string& target : markdown_links(read_file(root + "/" + file))) {
            if (std::regex_search(target, scheme))
                continue;
            auto say = [&](const std::string& why) { broken.push_back(file + ": " + target + ": " + why); };
            size_t hash = target.find('#');
            std::string path = target.substr(0, hash);
            // A target such as "#nope" has no path and so keeps the file itself as the place to
            // look.
            std::string resolved = file;
            if (!path.empty() && !normalise(folder + path, resolved)) {
                say("outside the repository");
                continue;
            }
            if (!exists(root + "/" + resolved)) {
                say("no such file");
                continue;
            }
            if (hash == std::string::npos)
                continue;
            std::vector<std::string> anchors = markdown_anchors(read_file(root + "/" + resolved));
            // The anchor is compared as written, so a capital letter in the link is enough to
            // miss.
            if (std::find(anchors.begin(), anchors.end(), target.substr(hash + 1)) == anchors.end())
                say("no heading of " + resolved + " makes this anchor");
        }
    }
    return broken;
}
