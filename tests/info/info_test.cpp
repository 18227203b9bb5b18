// vireo-info, the built program, run with no display: its options and statuses, a runtime it cannot
// use, the OpenXR stand-in's headset and the virtual HMD as text and as JSON with the same content,
// OpenHMD through Debian's library and the stand-ins, hostile settings and OpenXR files, and, with
// the test's display, Monado in-process and the desktop's displays.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <json/json.h>
#include <unistd.h>

#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "support/openhmd_standin.h"
#include "support/openxr_files.h"
#include "support/process.h"
#include "support/setting_cases.h"

namespace {

const std::string usage = "usage: vireo-info [--json] [--help] [--version]";

// vireo-info with no display unless `env` names one, and no OpenXR runtime unless it names one.
child_setup info_setup(const std::vector<std::string>& env, const std::vector<std::string>& args = {})
{
    child_setup s;
    s.argv = {VIREO_BIN_DIR "/vireo-info"};
    s.argv.insert(s.argv.end(), args.begin(), args.end());
    s.env = {"DISPLAY", "WAYLAND_DISPLAY", "XR_RUNTIME_JSON=/nonexistent/openxr/active_runtime.json"};
    s.env.insert(s.env.end(), env.begin(), env.end());
    return s;
}

run_result run_info(const std::vector<std::string>& env, const std::vector<std::string>& args = {})
{
    return run_child(info_setup(env, args), 60);
}

// What --json printed, read back with jsoncpp in strict mode: a fault of the writer fails the test.
Json::Value parsed(const run_result& r)
{
    Json::CharReaderBuilder builder;
    Json::CharReaderBuilder::strictMode(&builder.settings_);
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value root;
    std::string errors;
    EXPECT_TRUE(reader->parse(r.out.data(), r.out.data() + r.out.size(), &root, &errors)) << errors << r.out;
    return root;
}

Json::Value described(const std::vector<std::string>& env)
{
    run_result r = run_info(env, {"--json"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_FALSE(r.timed_out);
    return parsed(r);
}

const Json::Value& kind_named(const Json::Value& d, const std::string& name)
{
    for (const Json::Value& k : d["kinds"])
        if (k["name"].asString() == name)
            return k;
    static const Json::Value none;
    ADD_FAILURE() << "no kind " << name;
    return none;
}

// The `field` of each entry of `list` whose `key` is `value`, in order.
std::vector<std::string> picked(const Json::Value& list, const char* key, const std::string& value, const char* field)
{
    std::vector<std::string> out;
    for (const Json::Value& entry : list)
        if (entry[key].asString() == value)
            out.push_back(entry[field].asString());
    return out;
}

// The values of a kind's facts of that name, and its lines of that stream ("error", "output", "why").
std::vector<std::string> facts(const Json::Value& kind, const std::string& name)
{
    return picked(kind["facts"], "name", name, "value");
}

std::vector<std::string> said(const Json::Value& kind, const std::string& stream)
{
    return picked(kind["said"], "stream", stream, "text");
}

const Json::Value* hmd_of_kind(const Json::Value& d, const std::string& kind)
{
    for (const Json::Value& h : d["hmds"])
        if (h["kind"].asString() == kind)
            return &h;
    return nullptr;
}

// A size the JSON gives as [w, h], as "WxH".
std::string size_of(const Json::Value& size) { return size[0].asString() + "x" + size[1].asString(); }

bool has(const std::vector<std::string>& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

}  // namespace

// Every option, and every argument that is none: a usage line on standard error and status 2.
TEST(InfoOptions, EachOptionAndEachMistake)
{
    const struct {
        std::vector<std::string> args;
        int code;
        std::string out;  // a regular expression
        std::string err;
    } cases[] = {
        {{"--help"}, 0, "usage: vireo-info \\[--json\\] \\[--help\\] \\[--version\\]\n[^]*Exit status: 0 when it ran[^]*", ""},
        {{"--version"}, 0, "vireo-info " VIREO_VERSION "\n", ""},
        {{"--json", "--help"}, 0, "usage: [^]*", ""},
        {{"--bogus"}, 2, "", "vireo-info: unknown option \"--bogus\"; " + usage + "\n"},
        {{"--json", "extra"}, 2, "", "vireo-info: unknown option \"extra\"; " + usage + "\n"},
        {{"--json=yes"}, 2, "", "vireo-info: unknown option \"--json=yes\"; " + usage + "\n"},
        {{"-h"}, 2, "", "vireo-info: unknown option \"-h\"; " + usage + "\n"},
        {{"\x1b]0;x\x07"}, 2, "", "vireo-info: unknown option \"\\x1b]0;x\\x07\"; " + usage + "\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0]);
        run_result r = run_info({}, c.args);
        EXPECT_EQ(r.code, c.code);
        EXPECT_TRUE(std::regex_match(r.out, std::regex(c.out))) << r.out;
        EXPECT_EQ(r.err, c.err);
    }
}

// Without a runtime it can ask, one line says why, with status 4 and nothing on standard output.
TEST(InfoRuntime, NoRuntimeItCanAskIsOneLineAndStatus4)
{
    const std::string recorder = VIREO_TEST_BIN "/libvireo_recorder.so";
    const struct {
        const char* name;
        std::string runtime;
        std::string err;  // a regular expression
    } cases[] = {
        {"none there", "/nonexistent/libvireo_runtime.so",
         "HMD runtime not loaded: /nonexistent/libvireo_runtime.so: [^\n]+\n"},
        {"a relative path", "libvireo_runtime.so",
         "HMD runtime not loaded: VIREO_RUNTIME must be an absolute path, not \"libvireo_runtime.so\"\n"},
        {"no runtime library", VIREO_TEST_BIN "/libfixture_not_runtime.so",
         "HMD runtime not loaded: [^\n]+libfixture_not_runtime.so is not an HMD runtime library\n"},
        {"a runtime that cannot describe", recorder,
         "vireo-info: the HMD runtime " + recorder + " cannot describe what it finds: it has no vireo_runtime_describe\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const std::vector<std::string>& args : {std::vector<std::string>{}, std::vector<std::string>{"--json"}}) {
            run_result r = run_info({"VIREO_RUNTIME=" + c.runtime}, args);
            EXPECT_EQ(r.code, 4);
            EXPECT_EQ(r.out, "");
            EXPECT_TRUE(std::regex_match(r.err, std::regex(c.err))) << r.err;
        }
    }
}

// A full disk, or a closed pipe's like, must not pass for a description: status 3 and one line.
TEST(InfoRuntime, OutputThatCannotBeWrittenIsStatus3)
{
    for (const char* option : {"--json", "--version"}) {
        child_setup s = info_setup({}, {option});
        s.stdout_fd = open("/dev/full", O_WRONLY | O_CLOEXEC);
        ASSERT_GE(s.stdout_fd, 0);
        run_result r = run_child(s, 60);
        close(s.stdout_fd);
        EXPECT_EQ(r.code, 3) << option;
        EXPECT_EQ(r.err, "vireo-info: standard output could not be written: No space left on device\n") << option;
    }
}

// The OpenXR stand-in's headset, found with only its instance and system (no session, the core
// validation layer silent), then the virtual HMD; the settings with their refusals; and the same
// content in the text as in the JSON.
TEST(Info, TheStandInHeadsetThenTheVirtualHmd)
{
    const std::string dir = make_temp_dir();
    const std::string manifest = VIREO_TEST_BIN "/openxr/standin_runtime.json";
    const std::vector<std::string> env = {
        "XR_RUNTIME_JSON=" + manifest,
        "XR_ENABLE_API_LAYERS=XR_APILAYER_LUNARG_core_validation",
        "XR_CORE_VALIDATION_FILE_NAME=" + dir + "/validation.txt",
        "STANDIN_XR_LOG=" + dir + "/log.txt",
        "VIREO_IPD=64",
        "VIREO_HUD=1",
        "VIREO_VIRTUAL_HMD=2880x1600-90hz",
    };
    Json::Value d = described(env);
    EXPECT_EQ(read_file(dir + "/validation.txt"), "");
    std::vector<std::string> calls = split_lines(read_file(dir + "/log.txt"));
    EXPECT_EQ(calls, (std::vector<std::string>{"instance Vireo", "instance destroyed"}));

    std::vector<std::string> kinds;
    for (const Json::Value& k : d["kinds"])
        kinds.push_back(k["name"].asString() + " " + std::to_string(k["hmd_count"].asInt()));
    EXPECT_EQ(kinds, (std::vector<std::string>{"openxr 1", "openhmd 0", "virtual 1"}));
    const Json::Value& openxr = kind_named(d, "openxr");
    EXPECT_EQ(facts(openxr, "manifest"), (std::vector<std::string>{manifest + ", from XR_RUNTIME_JSON"}));
    EXPECT_EQ(facts(openxr, "runtime library"), (std::vector<std::string>{OPENXR_STANDIN}));
    EXPECT_EQ(said(openxr, "error"), (std::vector<std::string>{
                                         "OpenXR: VIREO_HUD shows nothing on an OpenXR headset, whose compositor "
                                         "presents the frames"}));
    EXPECT_EQ(facts(kind_named(d, "virtual"), "model"),
              (std::vector<std::string>{"1920x1080-75hz", "1280x720-60hz", "2880x1600-90hz"}));
    EXPECT_EQ(facts(kind_named(d, "virtual"), "model used"), (std::vector<std::string>{"2880x1600-90hz"}));

    ASSERT_EQ(d["hmds"].size(), 2u);
    const Json::Value &headset = d["hmds"][0], &virtual_hmd = d["hmds"][1];
    EXPECT_EQ(headset["product_name"].asString(), "Stand-in Headset");
    EXPECT_EQ(headset["manufacturer"].asString(), "OpenXR vendor 0x1209");
    EXPECT_EQ(headset["create_index"].asInt(), 0);
    EXPECT_TRUE(headset["used"].asBool());
    EXPECT_EQ(size_of(headset["resolution"]), "800x440");
    EXPECT_EQ(headset["refresh_hz"].asDouble(), 90);
    for (const Json::Value& eye : headset["recommended_eye_texture"])
        EXPECT_EQ(size_of(eye), "400x440");
    EXPECT_EQ(headset["distortion_caps"]["names"][0].asString(), "time warp");
    EXPECT_EQ(virtual_hmd["product_name"].asString(), "Vireo Virtual HMD 2880x1600 90 Hz");
    EXPECT_TRUE(virtual_hmd["create_index"].isNull());
    EXPECT_FALSE(virtual_hmd["used"].asBool());
    EXPECT_EQ(size_of(virtual_hmd["resolution"]), "2880x1600");
    EXPECT_EQ(virtual_hmd["refresh_hz"].asDouble(), 90);

    ASSERT_EQ(d["settings"].size(), 3u);
    EXPECT_EQ(d["settings"][0]["name"].asString(), "VIREO_VIRTUAL_HMD");
    EXPECT_TRUE(d["settings"][0]["refusal"].isNull());
    EXPECT_EQ(d["settings"][1]["refusal"].asString(),
              "VIREO_IPD: \"64\" is not a plausible interpupillary distance (0.04 to 0.09 metres); keeping the default");

    // Every text of the JSON is in the text report too.
    run_result text = run_info(env);
    EXPECT_EQ(text.code, 0);
    std::vector<std::string> texts = {d["runtime"].asString()};
    for (const Json::Value& k : d["kinds"]) {
        for (const Json::Value& f : k["facts"])
            texts.push_back(f["name"].asString() + ": " + f["value"].asString());
        for (const Json::Value& s : k["said"])
            texts.push_back(s["text"].asString());
    }
    for (const Json::Value& h : d["hmds"])
        texts.push_back(h["manufacturer"].asString() + " - " + h["product_name"].asString());
    for (const Json::Value& s : d["settings"])
        texts.push_back(s["name"].asString() + "=" + s["value"].asString() +
                        (s["refusal"].isNull() ? "" : ": refused: " + s["refusal"].asString()));
    texts.push_back("recommended eye texture: 400x440 left, 400x440 right");
    texts.push_back("panel: 2880x1600 at 90 Hz, direct-hmd mode");
    for (const std::string& t : texts)
        EXPECT_NE(text.out.find(t), std::string::npos) << t << "\n" << text.out;
    remove_tree(dir);
}

// OpenHMD as Debian ships it lists its own devices and no headset; the stand-ins give a headset,
// one that is there but will not open (with a hostile error text), and a library without
// OpenHMD's functions.
TEST(Info, OpenHmdItsDevicesAndItsHeadsets)
{
    const struct {
        const char* name;
        std::vector<std::string> env;
        int hmds;
        std::string device;  // one of the devices listed
        std::string error;   // the start of the kind's line on standard error; empty: none
        std::string why;     // one of its lines of why it found none; empty: none
    } cases[] = {
        {"Debian's OpenHMD", {}, 0, "OpenHMD - HMD Null Device, path (none): OpenHMD's own, not a headset", "",
         "OpenHMD: none of the 4 devices it lists is a headset"},
        {"a headset", {"VIREO_OPENHMD_LIBRARY=" OPENHMD_STANDIN}, 1,
         "Vireo Test Optics - Stand-in Headset, path 0003:0004:00: a headset", "", ""},
        {"a headset that will not open",
         {"VIREO_OPENHMD_LIBRARY=" OPENHMD_REFUSING, "VIREO_STANDIN_OPENHMD_ERROR=denied\x1b[2J\"\\"}, 0,
         "Vireo Test Optics - Stand-in Headset, path 0003:0004:00: a headset",
         "OpenHMD: cannot open the headset Vireo Test Optics - Stand-in Headset (0003:0004:00): denied\\x1b[2J\"\\\\; ",
         ""},
        {"no OpenHMD functions", {"VIREO_OPENHMD_LIBRARY=" VIREO_TEST_BIN "/libopenhmd_no_functions.so"}, 0,
         "none listed",
         "OpenHMD: " VIREO_TEST_BIN "/libopenhmd_no_functions.so has no function ohmd_ctx_destroy; no headset is "
         "offered through it",
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> env = c.env;
        env.push_back("VIREO_DEVICES=openhmd");
        Json::Value d = described(env);
        const Json::Value& openhmd = kind_named(d, "openhmd");
        EXPECT_EQ(openhmd["hmd_count"].asInt(), c.hmds);
        EXPECT_TRUE(has(facts(openhmd, "device"), c.device)) << openhmd;
        EXPECT_EQ(facts(openhmd, "displays"),
                  (std::vector<std::string>{"none: no display to find the headset's monitor on"}));
        std::vector<std::string> errors = said(openhmd, "error");
        if (c.error.empty()) {
            EXPECT_EQ(errors, std::vector<std::string>{});
        } else {
            EXPECT_TRUE(errors.size() == 1 && errors[0].rfind(c.error, 0) == 0) << openhmd;
        }
        if (!c.why.empty()) {
            EXPECT_TRUE(has(said(openhmd, "why"), c.why)) << openhmd;
        }
        const Json::Value* headset = hmd_of_kind(d, "openhmd");
        ASSERT_EQ(headset != nullptr, c.hmds == 1);
        if (headset) {
            EXPECT_EQ((*headset)["product_name"].asString(), "Stand-in Headset");
            EXPECT_EQ(size_of((*headset)["resolution"]), "2160x1200");
            EXPECT_TRUE((*headset)["used"].asBool());
        }
    }
}

// Each value the settings' own tests try, as the description shows it: the value as set (escaped,
// cut) and the very line that refuses it, in JSON that reads back whatever bytes the value holds.
TEST(Info, EachSettingAsSetWithTheLineThatRefusesIt)
{
    for (const setting_case& k : setting_cases()) {
        SCOPED_TRACE(k.setting + "=" + k.value.substr(0, 40));
        Json::Value d = described({"VIREO_DEVICES=openhmd", k.setting + "=" + k.value});
        const Json::Value* entry = nullptr;
        for (const Json::Value& s : d["settings"])
            if (s["name"].asString() == k.setting)
                entry = &s;
        if (k.value.empty()) {
            EXPECT_EQ(entry, nullptr) << "an empty value is unset";
            continue;
        }
        ASSERT_NE(entry, nullptr);
        const std::string refusal = (*entry)["refusal"].asString();
        if (k.line.empty()) {
            EXPECT_TRUE((*entry)["refusal"].isNull()) << refusal;
            EXPECT_EQ((*entry)["value"].asString(), k.value);
        } else {
            EXPECT_EQ(refusal.rfind(k.line, 0), 0u) << refusal;
            EXPECT_EQ(refusal.rfind(k.setting + ": \"" + (*entry)["value"].asString() + "\" is not ", 0), 0u) << refusal;
        }
    }
}

// Each manifest the loader's judgement is checked against: one it takes leads to the stand-in's
// headset, one it takes no runtime of gets the program's refusal and no headset; and each file the
// loader must never be handed is refused at once, without a wait on a FIFO or a read of /dev/zero.
TEST(Info, HostileManifestsAndFiles)
{
    const std::string dir = make_temp_dir();
    int n = 0;
    for (const manifest_case& c : manifest_cases()) {
        SCOPED_TRACE(c.name);
        const std::string path = dir + "/manifest" + std::to_string(n++) + ".json";
        ASSERT_TRUE(put_file(path, with_standin(c.text)));
        Json::Value d = described({"VIREO_DEVICES=openxr", "XR_RUNTIME_JSON=" + path});
        const Json::Value& openxr = kind_named(d, "openxr");
        EXPECT_EQ(openxr["hmd_count"].asInt(), c.taken ? 1 : 0) << openxr;
        std::vector<std::string> library = facts(openxr, "runtime library"), errors = said(openxr, "error");
        ASSERT_EQ(library.size(), 1u);
        if (c.taken) {
            EXPECT_EQ(errors, std::vector<std::string>{});
        } else {
            EXPECT_EQ(library[0].rfind("none: the manifest ", 0), 0u) << library[0];
            ASSERT_EQ(errors.size(), 1u) << openxr;
            EXPECT_EQ(errors[0].rfind("OpenXR: the runtime manifest " + path + " ", 0), 0u) << errors[0];
        }
    }
    remove_tree(dir);

    hostile_files files;
    ASSERT_TRUE(files.made);
    for (const hostile_file_case& c : files.cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> env = c.env;
        env.push_back("VIREO_DEVICES=openxr");
        Json::Value d = described(env);
        const Json::Value& openxr = kind_named(d, "openxr");
        EXPECT_EQ(openxr["hmd_count"].asInt(), 0);
        std::vector<std::string> errors = said(openxr, "error");
        ASSERT_EQ(errors.size(), 1u) << openxr;
        EXPECT_EQ(without_cut_figures(errors[0]), "OpenXR: " + c.line + "; the headset is not used");
    }
}

// With the test's display: the displays an OpenHMD headset's monitor is looked for among are the
// desktop's, found by starting SDL's video for the description alone.
TEST(InfoOnADisplay, TheDesktopsDisplaysAreListed)
{
    const char* display = getenv("DISPLAY");
    ASSERT_NE(display, nullptr);
    Json::Value d = described({"DISPLAY=" + std::string(display), "VIREO_DEVICES=openhmd"});
    std::vector<std::string> displays = facts(kind_named(d, "openhmd"), "displays");
    ASSERT_EQ(displays.size(), 1u);
    EXPECT_TRUE(std::regex_match(displays[0], std::regex("0 [^ ]+ 1920x1080"))) << displays[0];
}

#ifdef VIREO_MONADO_MANIFEST
// Monado in-process, a real OpenXR runtime: on the test's display its simulated headset, found and
// closed again; without a display its compositor cannot start, and the entry says so, status 0.
TEST(InfoOnADisplay, MonadoInProcess)
{
    const std::vector<std::string> monado = {
        "XR_RUNTIME_JSON=" VIREO_MONADO_MANIFEST,
        "VK_ICD_FILENAMES=/usr/share/vulkan/icd.d/lvp_icd.x86_64.json",
        "XRT_COMPOSITOR_FORCE_XCB=1",
        "XRT_LOG=error",
        "VIREO_DEVICES=openxr",
    };
    std::vector<std::string> on_display = monado;
    on_display.push_back("DISPLAY=" + std::string(getenv("DISPLAY")));
    Json::Value d = described(on_display);
    const Json::Value& openxr = kind_named(d, "openxr");
    EXPECT_EQ(openxr["hmd_count"].asInt(), 1) << openxr;
    EXPECT_EQ(said(openxr, "error"), std::vector<std::string>{});
    const Json::Value* headset = hmd_of_kind(d, "openxr");
    ASSERT_NE(headset, nullptr);
    EXPECT_NE((*headset)["product_name"].asString().find("Monado"), std::string::npos) << *headset;
    EXPECT_GT((*headset)["recommended_eye_texture"][0][0].asInt(), 0);
    EXPECT_TRUE((*headset)["used"].asBool());

    Json::Value d_without = described(monado);
    const Json::Value& without = kind_named(d_without, "openxr");
    EXPECT_EQ(without["hmd_count"].asInt(), 0);
    std::vector<std::string> why = said(without, "why");
    EXPECT_TRUE(has(why, "OpenXR: neither DISPLAY nor WAYLAND_DISPLAY is set, and a runtime that runs in the "
                         "program's process (as Monado can) may need a display for its compositor"))
        << without;
}
#endif
