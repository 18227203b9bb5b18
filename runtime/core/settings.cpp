// Reading the runtime's settings from the environment, row by row of the one table.
#include "settings.h"

#include <limits.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "printable.h"
#include "say.h"

const setting_row settings_table[setting_count] = {
#define SETTING(id, name, type, what, lo, hi, values, fallback, when) \
    {name, setting_type::type, what, lo, hi, values, fallback, setting_when::when},
#include "settings_table.h"
#undef SETTING
};

// Skips the digits at p; gives how many there were.
static size_t digits(const char*& p)
{
    size_t n = strspn(p, "0123456789");
    p += n;
    return n;
}

// A plain decimal: an optional minus, digits with an optional point among or after them, and an
// optional exponent. No plus in front, blanks, hex, inf or nan, which strtod alone would take.
static bool plain_decimal(const char* p)
{
    if (*p == '-')
        p++;
    size_t whole = digits(p), fraction = 0;
    if (*p == '.') {
        p++;
        fraction = digits(p);
    }
    if (whole + fraction == 0)
        return false;
    if (*p == 'e' || *p == 'E') {
        p++;
        if (*p == '+' || *p == '-')
            p++;
        if (digits(p) == 0)
            return false;
    }
    return *p == 0;
}

bool setting_parse_number(const char* text, double* out)
{
    if (!text || !plain_decimal(text))
        return false;
    // Out of range either way: too large for a double, or so small that it would be read as 0 where
    // its digits say it is more.
    double v = strtod(text, nullptr);
    size_t mantissa = strcspn(text, "eE");
    bool nonzero = strcspn(text, "123456789") < mantissa;
    if (!isfinite(v) || (v == 0 && nonzero))
        return false;
    *out = v;
    return true;
}

void setting_refuse(setting_id id, const char* value, const char* values)
{
    const setting_row& r = settings_table[id];
    char range[96];
    if (values)
        snprintf(range, sizeof range, "%s", values);
    else if (r.type == setting_type::number)
        snprintf(range, sizeof range, "%g to %g %s", r.lo, r.hi, r.values);
    else
        snprintf(range, sizeof range, "%s", r.values);
    // A value of any length may come: the line shows its start.
    say_line("%s: \"%s\" is not %s (%s); keeping the default", r.name,
             say_escaped(cut_value(value)).c_str(), r.what, range);
}

// A longer name is no file's: the system refuses it, and the line that would echo it whole is cut.
static bool fits_path(const char* text) { return strlen(text) < PATH_MAX; }

// Whether the row takes `text`, and as which number.
static bool takes(const setting_row& r, const char* text, double* number)
{
    switch (r.type) {
    case setting_type::flag:
        *number = text[0] == '1';
        return strcmp(text, "0") == 0 || strcmp(text, "1") == 0;
    case setting_type::number:
        return setting_parse_number(text, number) && *number >= r.lo && *number <= r.hi;
    case setting_type::on_off:
        *number = strcmp(text, "on") == 0;
        return strcmp(text, "on") == 0 || strcmp(text, "off") == 0;
    case setting_type::head_source:
        return strcmp(text, "still") == 0 || strcmp(text, "mouse") == 0 || strcmp(text, "scripted") == 0 ||
               (strncmp(text, "replay:", 7) == 0 && fits_path(text + 7));
    case setting_type::device_list:  // its words are checked against the kinds built in (devices.cpp)
    case setting_type::text:
        return true;
    case setting_type::path:  // a relative one would depend on the folder the program runs in
        return text[0] == '/' && fits_path(text);
    }
    return false;
}

hmd_settings settings_read(bool report)
{
    hmd_settings s;
    for (int id = 0; id < setting_count; id++) {
        const setting_row& r = settings_table[id];
        setting_value& v = s.value[id];
        v.set = false;
        v.number = 0;
        const char* text = r.when == setting_when::hmd_creation ? getenv(r.name) : nullptr;
        if (!text || !*text)
            continue;
        if (!takes(r, text, &v.number)) {
            if (report)
                setting_refuse((setting_id)id, text);
            v.number = 0;
            continue;
        }
        v.set = true;
        v.text = text;
    }
    return s;
}

bool setting_on(const hmd_settings& s, setting_id id) { return s.value[id].set && s.value[id].number != 0; }

bool setting_number(const hmd_settings& s, setting_id id, double* out)
{
    if (!s.value[id].set)
        return false;
    *out = s.value[id].number;
    return true;
}

const char* setting_text(const hmd_settings& s, setting_id id)
{
    return s.value[id].set ? s.value[id].text.c_str() : nullptr;
}
