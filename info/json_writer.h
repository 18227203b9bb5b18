// A small JSON writer for vireo-info's --json: values written in order into one text, indented two
// spaces a level, with every string escaped so that any bytes make valid JSON.
#ifndef VIREO_INFO_JSON_WRITER_H
#define VIREO_INFO_JSON_WRITER_H

#include <string>
#include <vector>

struct json_writer {
    std::string text;
    // One entry per open object or array: whether it has a member yet, and whether it is written
    // on one line.
    std::vector<bool> has_member, on_one_line;
    bool after_key = false;
};

// Each value goes where the writer stands: the next element of an array, the value of the key just
// written, or the document itself.
void json_begin_object(json_writer& w);
void json_end_object(json_writer& w);
void json_begin_array(json_writer& w);
void json_begin_row(json_writer& w);  // an array of a few numbers or names, on one line
void json_end_array(json_writer& w);
void json_key(json_writer& w, const char* key);  // within an object, before each value
void json_string(json_writer& w, const char* s);  // null writes null
void json_integer(json_writer& w, long long n);
void json_number(json_writer& w, double x);  // a number that is not finite, which JSON has not, writes null
void json_bool(json_writer& w, bool b);
void json_null(json_writer& w);

// The text of a string as JSON writes it, quotes included: a quote, a backslash and every control
// byte escaped, and each byte that is not part of valid UTF-8 written as U+FFFD.
std::string json_quoted(const char* s);

#endif
