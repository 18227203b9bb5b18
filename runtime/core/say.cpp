// The runtime's one voice: lines formatted whole, then written to the console or handed to the sink.
#include "say.h"

#include <stdarg.h>
#include <stdio.h>

#include <mutex>

#include "printable.h"

// Process-wide, as the console is: lines come before any HMD exists (a setting refused while the
// first is looked for) and from every HMD's threads.
static std::mutex sink_lock;
static say_sink sink;
static void* sink_user;

static std::string formatted(const char* format, va_list ap)
{
    va_list again;
    va_copy(again, ap);
    int size = vsnprintf(nullptr, 0, format, again);
    va_end(again);
    if (size < 0)
        return std::string(format) + "\n";
    std::string text((size_t)size + 1, '\0');
    vsnprintf(&text[0], text.size(), format, ap);
    text[(size_t)size] = '\n';
    return text;
}

// The line with its newline in one write, so that lines from two threads do not mix.
static void write_line(say_stream stream, const std::string& text)
{
    std::lock_guard<std::mutex> hold(sink_lock);
    if (sink) {
        sink(sink_user, stream, text.substr(0, text.size() - 1).c_str());
        return;
    }
    if (stream != say_stream::why)
        fputs(text.c_str(), stream == say_stream::progress ? stdout : stderr);
}

void say_line(const char* format, ...)
{
    va_list ap;
    va_start(ap, format);
    write_line(say_stream::line, formatted(format, ap));
    va_end(ap);
}

void say_progress(const char* format, ...)
{
    va_list ap;
    va_start(ap, format);
    write_line(say_stream::progress, formatted(format, ap));
    va_end(ap);
}

void say_why(const char* format, ...)
{
    va_list ap;
    va_start(ap, format);
    write_line(say_stream::why, formatted(format, ap));
    va_end(ap);
}

std::string say_escaped(const char* text) { return printable(text); }

std::string say_escaped(const std::string& text) { return printable(text); }

void say_set_sink(say_sink new_sink, void* user)
{
    std::lock_guard<std::mutex> hold(sink_lock);
    sink = new_sink;
    sink_user = user;
}
