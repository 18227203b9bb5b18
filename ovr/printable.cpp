// Escaping of text from outside before it is echoed on the console.
#include "printable.h"

#include <stdio.h>

// Length of the valid UTF-8 sequence of two to four bytes at s that encodes a printable
// character, or 0.
static int printable_sequence(const unsigned char* s)
{
    unsigned char c = s[0];
    int n = c >= 0xc2 && c <= 0xdf ? 2 : c >= 0xe0 && c <= 0xef ? 3 : c >= 0xf0 && c <= 0xf4 ? 4 : 0;
    for (int i = 1; i < n; i++)
        if ((s[i] & 0xc0) != 0x80)
            return 0;
    if (n == 2 && c == 0xc2 && s[1] < 0xa0)
        return 0;  // U+0080 to U+009F: the C1 controls, which some terminals obey
    if (n == 3 && ((c == 0xe0 && s[1] < 0xa0) || (c == 0xed && s[1] >= 0xa0)))
        return 0;  // overlong form, or a UTF-16 surrogate
    if (n == 4 && ((c == 0xf0 && s[1] < 0x90) || (c == 0xf4 && s[1] >= 0x90)))
        return 0;  // overlong form, or beyond U+10FFFF
    return n;
}

std::string printable(const char* text, hex_digits digits)
{
    std::string out;
    const unsigned char* s = (const unsigned char*)(text ? text : "");
    while (*s) {
        int n = *s >= 0x80 ? printable_sequence(s) : 0;
        if (n) {
            out.append((const char*)s, n);
            s += n;
        } else if (*s < 0x20 || *s >= 0x7f) {
            char hex[5];
            snprintf(hex, sizeof hex, digits == hex_digits::upper ? "\\x%02X" : "\\x%02x", *s++);
            out += hex;
        } else {
            if (*s == '\\')
                out += '\\';
            out += (char)*s++;
        }
    }
    return out;
}
