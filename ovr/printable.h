// Text from outside (file names, environment values) made safe to echo on a terminal.
#ifndef VIREO_PRINTABLE_H
#define VIREO_PRINTABLE_H

#include <string>

// The text with every control byte, every byte that is not part of valid UTF-8, and every
// UTF-8 control character (U+0080 to U+009F) written as \xNN, and a backslash as \\, so that a
// hostile name cannot move the cursor, recolour the terminal or pass for another name.
std::string printable(const char* text);

#endif
