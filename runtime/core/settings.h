// The runtime's settings: the rows of settings_table.h, read once into each HMD's record when it
// is created. A value a setting cannot take is refused with one line on standard error naming the
// setting and the value (control bytes escaped), and the default is kept.
#ifndef VIREO_RUNTIME_SETTINGS_H
#define VIREO_RUNTIME_SETTINGS_H

#include <string>

enum setting_id {
#define SETTING(id, ...) setting_##id,
#include "settings_table.h"
#undef SETTING
    setting_count
};

enum class setting_type { flag, number, on_off, head_source, device_list, path, text };
enum class setting_when { hmd_creation, client };

struct setting_row {
    const char* name;
    setting_type type;
    const char* what;
    double lo, hi;
    const char* values;
    const char* fallback;
    setting_when when;
};

extern const setting_row settings_table[setting_count];

struct setting_value {
    bool set;          // holds a value the setting takes; false when unset, empty or refused
    double number;     // a number's value; 1 or 0 for a flag or on_off
    std::string text;  // the value as given
};

// Every runtime setting as it stood when an HMD was created.
struct hmd_settings {
    setting_value value[setting_count];
};

// Reads every setting that the runtime reads (all but the client's); what it cannot take is
// unset, with one line each when `report`.
hmd_settings settings_read(bool report = true);

// A flag or on_off that is set and on; false when it is off, unset or refused.
bool setting_on(const hmd_settings& s, setting_id id);

// A number that is set: true and `out` set; false (and `out` untouched) when unset or refused.
bool setting_number(const hmd_settings& s, setting_id id, double* out);

// The text of a setting that is set, or null.
const char* setting_text(const hmd_settings& s, setting_id id);

// The one line that refuses `value` for a setting; `values` replaces the row's list of values
// when that is known only at run time (the device kinds or the virtual HMD models built in).
void setting_refuse(setting_id id, const char* value, const char* values = nullptr);

// True when `text` is a whole plain decimal number (an optional minus, digits, point, exponent; no
// plus in front, no hex, no infinity or not-a-number) within the range of a double, neither too
// large nor so small that it would be read as 0; the number is stored in `out`.
bool setting_parse_number(const char* text, double* out);


#endif
