// The runtime's settings: environment variables read when an HMD is created, each refused with one
// line on standard error (naming the setting and its value) when it is not a value it can take.
#ifndef VIREO_RUNTIME_SETTINGS_H
#define VIREO_RUNTIME_SETTINGS_H

// True when `text` is a whole decimal number (optional sign, digits, point, exponent; no hex, no
// infinity or not-a-number) that is finite; the number is stored in `out`.
bool parse_number(const char* text, double* out);

// A switch: "1" is on; unset, empty or "0" is off; anything else is refused and off.
bool setting_flag(const char* name);

// A number between lo and hi (inclusive), described to the user as `what` in `unit` when refused.
// True and `out` set when the setting holds such a number; false when it is unset, empty or refused.
bool setting_number(const char* name, const char* what, const char* unit, double lo, double hi, double* out);

#endif
