// Reading the runtime's settings from the environment.
#include "settings.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

bool parse_number(const char* text, double* out)
{
    // strtod alone would take "inf", "nan", hex and leading blanks; a setting is plain decimal.
    if (!text || !*text || strspn(text, "0123456789+-.eE") != strlen(text))
        return false;
    char* end = nullptr;
    double v = strtod(text, &end);
    // The character check lets "1e" and "1-2" through, but strtod stops early on them and leaves
    // `end` short of the terminator; "1e999" is read whole but overflows to infinity.
    if (end == text || *end != 0 || !isfinite(v))
        return false;
    *out = v;
    return true;
}

bool setting_flag(const char* name)
{
    const char* v = getenv(name);
    if (!v || !*v || strcmp(v, "0") == 0)
        return false;
    // Compared as text, not by value, so "01" or "1.0" is refused.
    if (strcmp(v, "1") == 0)
        return true;
    fprintf(stderr, "%s: \"%s\" is not 0 or 1; the setting stays off\n", name, v);
    return false;
}

bool setting_number(const char* name, const char* what, const char* unit, double lo, double hi, double* out)
{
    const char* v = getenv(name);
    if (!v || !*v)
        return false;
    // Parsed into a local so that a refusal leaves the caller's default in `out`: a mouse speed of
    // "12", above its limit of 10, keeps 0.25.
    double x;
    if (!parse_number(v, &x) || x < lo || x > hi) {
        fprintf(stderr, "%s: \"%s\" is not a plausible %s (%g to %g %s); keeping the default\n", name, v,
                what, lo, hi, unit);
        return false;
    }
    *out = x;
    return true;
}
