// Text from outside (file names, environment values) made safe to echo on a terminal.
#ifndef VIREO_PRINTABLE_H
#define VIREO_PRINTABLE_H

#include <stddef.h>

#include <string>

// The text with every control byte, every byte that is not part of valid UTF-8, every UTF-8
// control character (U+0080 to U+009F) and every bidirectional control (U+061C, U+200E, U+200F,
// U+202A to U+202E, U+2066 to U+2069) written as \xNN per byte, and a backslash as \\, so that a
// hostile name cannot move the cursor, recolour the terminal, reorder what it shows or pass for
// another name. No text reads as an empty one. The NN is in lower case, for the client layer's
// lines and the runtime's alike.
std::string printable(const char* text);

// The same for every byte of `text`, a NUL among them (shown as \x00), as a path read from a
// file may hold one.
std::string printable(const std::string& text);

// Length of the valid UTF-8 sequence of two to four bytes at `s`, within the `left` bytes there; 0
// for a byte that starts none (ASCII, a lone or cut-off byte, an overlong form, a UTF-16
// surrogate, a code beyond U+10FFFF).
int utf8_sequence(const unsigned char* s, size_t left);

// How much of a setting's value a line that refuses it shows, as a value may be of any length.
const size_t value_shown_bytes = 200;

// The value itself when it has at most value_shown_bytes, else its first value_shown_bytes (cut
// before a character that would be split) and "...". Raw, to be escaped with the rest of the line.
std::string cut_value(const char* text);

#endif
