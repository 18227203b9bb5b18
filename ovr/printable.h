// Text from outside (file names, environment values) made safe to echo on a terminal.
#ifndef VIREO_PRINTABLE_H
#define VIREO_PRINTABLE_H

#include <string>

// The text with every control byte, every byte that is not part of valid UTF-8, and every
// UTF-8 control character (U+0080 to U+009F) written as \xNN, and a backslash as \\, so that a
// hostile name cannot move the cursor, recolour the terminal or pass for another name. No text
// reads as an empty one. The client layer's lines write the NN in lower case, the runtime's in
// upper case.
enum class hex_digits { lower, upper };
std::string printable(const char* text, hex_digits digits = hex_digits::lower);

#endif
