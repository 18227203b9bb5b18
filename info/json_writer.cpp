// Writing JSON: the separators and indentation of nested values, and the escaping of strings.
#include "json_writer.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include "printable.h"

// The separator and indentation before a value, or nothing after a key.
static void place_value(json_writer& w)
{
    // A value after its key stays on the key's line. The key has already written the comma and
    // indentation and counted itself as the member, so only the flag is cleared.
    if (w.after_key) {
        w.after_key = false;
        return;
    }
    // With nothing open the value is the document itself, and back() below needs a non-empty
    // vector.
    if (w.has_member.empty())
        return;
    bool first = !w.has_member.back();
    w.has_member.back() = true;
    if (w.on_one_line.back()) {
        w.text += first ? "" : ", ";
        return;
    }
    w.text += first ? "\n" : ",\n";
    // The stack's size is the depth: a member of the outermost object gets 2 spaces, a member of
    // an object inside it 4.
    w.text.append(2 * w.has_member.size(), ' ');
}

static void open_nested(json_writer& w, char bracket, bool one_line)
{
    // Placed before the push, so the bracket counts as a member of the enclosing value and is
    // indented at that level.
    place_value(w);
    w.text += bracket;
    w.has_member.push_back(false);
    w.on_one_line.push_back(one_line);
}

static void close_nested(json_writer& w, char bracket)
{
    // Needs an open value, since both vectors are read and popped. The two grow and shrink
    // together.
    bool had_member = w.has_member.back(), one_line = w.on_one_line.back();
    w.has_member.pop_back();
    w.on_one_line.pop_back();
    // An empty value closes on its own line as {} or []. Otherwise the entry is popped first, so
    // the bracket lines up with the line that opened it.
    if (had_member && !one_line) {
        w.text += '\n';
        w.text.append(2 * w.has_member.size(), ' ');
    }
    w.text += bracket;
    if (w.has_member.empty())
        w.text += '\n';
}

void json_begin_object(json_writer& w) { open_nested(w, '{', false); }
void json_end_object(json_writer& w) { close_nested(w, '}'); }
void json_begin_array(json_writer& w) { open_nested(w, '[', false); }
void json_begin_row(json_writer& w) { open_nested(w, '[', true); }
void json_end_array(json_writer& w) { close_nested(w, ']'); }

void json_key(json_writer& w, const char* key)
{
    // Takes the comma and indentation for the whole member; after_key then makes the value's own
    // call add none.
    place_value(w);
    w.text += json_quoted(key) + ": ";
    w.after_key = true;
}

void json_string(json_writer& w, const char* s)
{
    place_value(w);
    w.text += s ? json_quoted(s) : "null";
}

void json_integer(json_writer& w, long long n)
{
    place_value(w);
    w.text += std::to_string(n);
}

// Nine significant digits give a float back exactly.
void json_number(json_writer& w, double x)
{
    place_value(w);
    char number[32];
    snprintf(number, sizeof number, "%.9g", x);
    w.text += isfinite(x) ? number : "null";
}

void json_bool(json_writer& w, bool b)
{
    place_value(w);
    w.text += b ? "true" : "false";
}

void json_null(json_writer& w)
{
    place_value(w);
    w.text += "null";
}

std::string json_quoted(const char* s)
{
    std::string out = "\"";
    // Read as unsigned, because a plain char may be negative and would then miss the 0x80 test.
    const unsigned char* p = (const unsigned char*)s;
    const unsigned char* end = p + strlen(s);
    while (p < end) {
        unsigned char c = *p;
        if (c >= 0x80) {
            // A length of 0 marks a byte that starts no valid sequence. Only that byte is
            // replaced, and reading resumes at the next one.
            int n = utf8_sequence(p, (size_t)(end - p));
            out += n ? std::string((const char*)p, n) : "\\ufffd";
            p += n ? n : 1;
            continue;
        }
        if (c == '"' || c == '\\') {
            out += '\\';
            out += (char)c;
        } else if (c < 0x20 || c == 0x7f) {
            char escape[8];
            snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
        } else {
            out += (char)c;
        }
        p++;
    }
    return out + "\"";
}
