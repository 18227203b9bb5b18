// The runtime's one voice: every line it writes goes through say_line or say_progress, and every
// piece of text from outside in a line (a file name, a library's message, a device's name) through
// say_escaped first, so that no line shows a hostile text raw. The lines go to the console unless a
// tool or a test has set a sink to collect them.
#ifndef VIREO_RUNTIME_SAY_H
#define VIREO_RUNTIME_SAY_H

#include <string>

#define VIREO_SAY_FORMAT __attribute__((format(printf, 1, 2)))

// One line to standard error, where the runtime's refusals, failures and changes of state go; the
// format has no newline, the line gets one.
void say_line(const char* format, ...) VIREO_SAY_FORMAT;

// One line to standard output, where what the user asked to see goes (VIREO_OPENHMD_PRINT).
void say_progress(const char* format, ...) VIREO_SAY_FORMAT;

// One line of why a kind found no HMD, which the program keeps to itself, so that a start
// without a headset stays quiet; a sink (vireo-info's) collects it.
void say_why(const char* format, ...) VIREO_SAY_FORMAT;

// Text from outside as a line may show it: every control byte, invalid UTF-8 and bidirectional
// control written as \xNN, a backslash as \\ (printable.h).
std::string say_escaped(const char* text);
std::string say_escaped(const std::string& text);

enum class say_stream { progress, line, why };

// Where the lines go instead of the console: each line, without its newline, with the stream it
// would have gone to. Called with the sink's own lock held, from whichever thread writes the line,
// so it must not write a line itself. A null sink gives the lines back to the console.
typedef void (*say_sink)(void* user, say_stream stream, const char* line);
void say_set_sink(say_sink sink, void* user);

#endif
