// Values set for the runtime's settings as a user, or someone hostile, may set them, each with the
// start of the one line that refuses it: for the runtime's own tests and for vireo-info's.
#ifndef VIREO_TESTS_SUPPORT_SETTING_CASES_H
#define VIREO_TESTS_SUPPORT_SETTING_CASES_H

#include <string>
#include <vector>

struct setting_case {
    std::string setting, value;
    std::string line;  // the start of the refusing line; empty when the value is taken without a word
};

const std::vector<setting_case>& setting_cases();

#endif
