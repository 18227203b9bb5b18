// Escaping of text from outside before it is echoed on the console.
#include "printable.h"

#include <stdio.h>
#include <string.h>

// Characters a terminal lays out by direction: the marks and embeddings, overrides and isolates
// that can make text show in another order than it is read.
static bool bidirectional_control(const unsigned char* s, int n)
{
    if (n == 2)
        return s[0] == 0xd8 && s[1] == 0x9c;  // U+061C
    if (n != 3 || s[0] != 0xe2)
        return false;
    bool marks = s[1] == 0x80 && (s[2] == 0x8e || s[2] == 0x8f);          // U+200E, U+200F
    bool embeddings = s[1] == 0x80 && s[2] >= 0xaa && s[2] <= 0xae;      // U+202A to U+202E
    bool isolates = s[1] == 0x81 && s[2] >= 0xa6 && s[2] <= 0xa9;        // U+2066 to U+2069
    return marks || embeddings || isolates;
}

int utf8_sequence(const unsigned char* s, size_t left)
{
    unsigned char c = s[0];
    int n = c >= 0xc2 && c <= 0xdf ? 2 : c >= 0xe0 && c <= 0xef ? 3 : c >= 0xf0 && c <= 0xf4 ? 4 : 0;
    if ((size_t)n > left)
        return 0;
    for (int i = 1; i < n; i++)
        if ((s[i] & 0xc0) != 0x80)
            return 0;
    if (n == 3 && ((c == 0xe0 && s[1] < 0xa0) || (c == 0xed && s[1] >= 0xa0)))
        return 0;  // overlong form, or a UTF-16 surrogate
    if (n == 4 && ((c == 0xf0 && s[1] < 0x90) || (c == 0xf4 && s[1] >= 0x90)))
        return 0;  // overlong form, or beyond U+10FFFF
    return n;
}

// Length of the valid UTF-8 sequence at s, within the `left` bytes there, that encodes a printable
// character, or 0.
static int printable_sequence(const unsigned char* s, size_t left)
{
    int n = utf8_sequence(s, left);
    if (n == 2 && s[0] == 0xc2 && s[1] < 0xa0)
        return 0;  // U+0080 to U+009F: the C1 controls, which some terminals obey
    return n && !bidirectional_control(s, n) ? n : 0;
}

static std::string escaped(const unsigned char* s, size_t size)
{
    std::string out;
    const unsigned char* end = s + size;
    while (s < end) {
        int n = *s >= 0x80 ? printable_sequence(s, (size_t)(end - s)) : 0;
        if (n) {
            out.append((const char*)s, n);
            s += n;
        } else if (*s < 0x20 || *s >= 0x7f) {
            char hex[5];
            snprintf(hex, sizeof hex, "\\x%02x", *s++);
            out += hex;
        } else {
            if (*s == '\\')
                out += '\\';
            out += (char)*s++;
        }
    }
    return out;
}

std::string printable(const char* text)
{
    return text ? escaped((const unsigned char*)text, strlen(text)) : "";
}

std::string printable(const std::string& text)
{
    return escaped((const unsigned char*)text.data(), text.size());
}

std::string cut_value(const char* text)
{
    size_t size = text ? strlen(text) : 0;
    if (size <= value_shown_bytes)
        return text ? text : "";
    size_t cut = value_shown_bytes;
    while (cut > value_shown_bytes - 3 && ((unsigned char)text[cut] & 0xc0) == 0x80)
        cut--;
    return std::string(text, cut) + "...";
}
