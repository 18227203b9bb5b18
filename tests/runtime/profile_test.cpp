// The runtime's settings as the user sets them: the profile's eye height and interpupillary
// distance through ovrHmd_GetFloat, and the extended-desktop switch, each with refused values.
#include <gtest/gtest.h>

#include "runtime_fixture.h"

// Creates an HMD anew for each setting and compares what the runtime then reports, its float
// properties or capability bits, with the expected outcome, along with the messages that come back
// from creation. An accepted value shows up in the result, while an unset, empty or refused one
// leaves the default in force, and only a refusal produces a message. Settings have to be given to
// create_hmd, because changing the eye height afterwards has no effect on an existing HMD.
TEST(Profile, ValuesTheUserSets)
{
    struct {
        const char* setting;
        const char* value;  // null: unset
        const char* property;
        // No row sets 9, so getting 9 back proves that the property fell through to the caller's
        // default.
        float expected;     // with the caller's default 9
        // An empty value counts as unset and is not refused. For the eye height 0.5 and 2.5 are
        // still accepted and 0.49 is not; 0x1p0 equals 1 and lies within that range, yet is
        // refused for its notation.
        bool refused;
    } cases[] = {
        {"VIREO_EYE_HEIGHT", nullptr, "EyeHeight", 9, false},
        {"VIREO_EYE_HEIGHT", "", "EyeHeight", 9, false},
        {"VIREO_EYE_HEIGHT", "1.8", "EyeHeight", 1.8f, false},
        {"VIREO_EYE_HEIGHT", "0.5", "EyeHeight", 0.5f, false},
        {"VIREO_EYE_HEIGHT", "2.5", "EyeHeight", 2.5f, false},
        {"VIREO_EYE_HEIGHT", "1.2e0", "EyeHeight", 1.2f, false},
        {"VIREO_EYE_HEIGHT", "tall", "EyeHeight", 9, true},
        {"VIREO_EYE_HEIGHT", "1.7m", "EyeHeight", 9, true},
        {"VIREO_EYE_HEIGHT", "1.7 ", "EyeHeight", 9, true},
        {"VIREO_EYE_HEIGHT", "170", "EyeHeight", 9, true},
        {"VIREO_EYE_HEIGHT", "0.49", "EyeHeight", 9, true},
        {"VIREO_EYE_HEIGHT", "-1.65", "EyeHeight", 9, true},
        {"VIREO_EYE_HEIGHT", "nan", "EyeHeight", 9, true},
        {"VIREO_EYE_HEIGHT", "inf", "EyeHeight", 9, true},
        {"VIREO_EYE_HEIGHT", "0x1p0", "EyeHeight", 9, true},
        {"VIREO_EYE_HEIGHT", "1e999", "EyeHeight", 9, true},
        {"VIREO_IPD", nullptr, "IPD", 9, false},
        {"VIREO_IPD", "0.062", "IPD", 0.062f, false},
        {"VIREO_IPD", "64", "IPD", 9, true},
        {"VIREO_IPD", "0.1", "IPD", 9, true},
        {"VIREO_IPD", "0.06.4", "IPD", 9, true},
        {"VIREO_EYE_HEIGHT", "1.8", "eyeheight", 9, false},
        {"VIREO_EYE_HEIGHT", "1.8", "Height", 9, false},
    };
    for (auto& k : cases) {
        std::string what = std::string(k.setting) + "=" + (k.value ? k.value : "(unset)") + ", " + k.property;
        created_hmd c = k.value ? create_hmd({{k.setting, k.value}}) : create_hmd();
        ASSERT_NE(c.hmd, nullptr) << what;
        EXPECT_FLOAT_EQ(ovrHmd_GetFloat(c.hmd, k.property, 9), k.expected) << what;
        if (k.refused) {
            // Searching backwards from position 0 can match only at the start, so this tests a
            // prefix. Every refused row needs a non-null value, since it is appended to the string
            // here.
            EXPECT_EQ(c.err.rfind(std::string(k.setting) + ": \"" + k.value + "\" is not a plausible", 0), 0u)
                << what << ": " << c.err;
        }
        // Counting newlines catches a second complaint as well as an unexpected one. The rows with
        // an unknown property name expect none: the lookup is case-sensitive and silently returns
        // the default.
        EXPECT_EQ(std::count(c.err.begin(), c.err.end(), '\n'), k.refused ? 1 : 0) << what << ": " << c.err;
        ovrHmd_Destroy(c.hmd);
    }
}

// The profile is read when the HMD is created: a later change of the environment does not reach it.
TEST(Profile, ReadOnceAtCreation)
{
    created_hmd c = create_hmd({{"VIREO_EYE_HEIGHT", "1.5"}, {"VIREO_IPD", "0.06"}});
    ASSERT_NE(c.hmd, nullptr);
    scoped_settings later({{"VIREO_EYE_HEIGHT", "2.0"}});
    // The defaults passed here and below differ from the configured values, so a fallback could
    // not pass for a stored setting.
    EXPECT_FLOAT_EQ(ovrHmd_GetFloat(c.hmd, "EyeHeight", 1.65f), 1.5f);
    EXPECT_FLOAT_EQ(ovrHmd_GetFloat(c.hmd, "IPD", 0), 0.06f);
    EXPECT_FLOAT_EQ(ovrHmd_GetFloat(c.hmd, "", 4), 4);
    ovrHmd_Destroy(c.hmd);
}

TEST(Settings, ExtendedDesktop)
{
    struct {
        const char* value;
        bool extended;
        bool refused;
    } cases[] = {
        {nullptr, false, false}, {"0", false, false}, {"", false, false},
        {"1", true, false},      {"yes", false, true}, {"2", false, true},
    };
    for (auto& k : cases) {
        std::string what = std::string("VIREO_HMD_EXTENDED=") + (k.value ? k.value : "(unset)");
        created_hmd c = k.value ? create_hmd({{"VIREO_HMD_EXTENDED", k.value}}) : create_hmd();
        ASSERT_NE(c.hmd, nullptr) << what;
        EXPECT_EQ((c.hmd->HmdCaps & ovrHmdCap_ExtendDesktop) != 0, k.extended) << what;
        // The whole text is compared, so an accepted value must print nothing at all.
        std::string refusal = k.refused ? std::string("VIREO_HMD_EXTENDED: \"") + k.value +
                                              "\" is not a switch (0 or 1); keeping the default\n"
                                        : "";
        EXPECT_EQ(c.err, refusal) << what;

        // The program's capabilities are its own to enable; the display's kind is not.
        ovrHmd_SetEnabledCaps(c.hmd, ovrHmdCap_LowPersistence | ovrHmdCap_DynamicPrediction | ovrHmdCap_ExtendDesktop);
        // 0x280 is the two capabilities requested besides ExtendDesktop. That third bit follows
        // the setting alone: with "0" it stays clear although the call asks for it.
        EXPECT_EQ(c.hmd->HmdCaps, (k.extended ? (unsigned)ovrHmdCap_ExtendDesktop : 0u) | 0x280u) << what;
        ovrHmd_SetEnabledCaps(c.hmd, 0);
        // Passing 0 clears the two bits set before, so each call replaces the enabled set instead
        // of adding to it; an extended display still keeps its bit.
        EXPECT_EQ(c.hmd->HmdCaps, k.extended ? (unsigned)ovrHmdCap_ExtendDesktop : 0u) << what;
        ovrHmd_Destroy(c.hmd);
    }
}
