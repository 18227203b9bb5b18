// The client layer: which runtime library ovr_Initialize loads and which it refuses, with a
// clear line; every operation harmless without a runtime; initialise and shut down repeated or
// out of order; and each operation reaching the runtime with its arguments.
#include <gtest/gtest.h>

#include <elf.h>
#include <grp.h>
#include <pwd.h>
#include <sys/xattr.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "ovr.h"
#include "printable.h"
#include "recorder.h"
#include "runtime_file.h"
#include "support/capture.h"
#include "support/process.h"

namespace {

const std::string recorder_path = VIREO_TEST_BIN "/libvireo_recorder.so";

// Every test starts without a runtime and a clean stand-in, and leaves no runtime behind.
class Client : public testing::Test {
  protected:
    void SetUp() override
    {
        ovr_Shutdown();
        recorder_reset();
        setenv("VIREO_RUNTIME", recorder_path.c_str(), 1);
    }
    void TearDown() override
    {
        ovr_Shutdown();
        unsetenv("VIREO_RUNTIME");
    }

    // ovr_Initialize with VIREO_RUNTIME set to path; gives its standard error.
    std::string initialize_with(const std::string& path, ovrBool expected)
    {
        setenv("VIREO_RUNTIME", path.c_str(), 1);
        stream_capture err;
        capture_begin(err, 2);
        ovrBool ok = ovr_Initialize(nullptr);
        std::string text = capture_end(err);
        EXPECT_EQ(ok, expected) << text;
        return text;
    }
};

// One operation with a neutral answer expected when nothing is forwarded.
struct operation {
    const char* name;
    std::function<bool(ovrHmd)> call;  // true when the answer is the neutral one
};

std::vector<operation> operations()
{
    static const ovrFovPort fov[2] = {{1, 1, 1, 1}, {1, 1, 1, 1}};
    return {
        {"Destroy", [](ovrHmd h) { ovrHmd_Destroy(h); return true; }},
        {"ConfigureTracking", [](ovrHmd h) { return !ovrHmd_ConfigureTracking(h, 0x70, 0); }},
        {"RecenterPose", [](ovrHmd h) { ovrHmd_RecenterPose(h); return true; }},
        {"SetEnabledCaps", [](ovrHmd h) { ovrHmd_SetEnabledCaps(h, 0x280); return true; }},
        {"GetFovTextureSize",
         [](ovrHmd h) {
             ovrSizei s = ovrHmd_GetFovTextureSize(h, ovrEye_Left, fov[0], 1.0f);
             return s.w == 0 && s.h == 0;
         }},
        {"ConfigureRendering",
         [](ovrHmd h) {
             ovrGLConfig cfg = {};
             cfg.OGL.Header.API = ovrRenderAPI_OpenGL;
             ovrEyeRenderDesc desc[2];
             memset(desc, 0x5a, sizeof desc);
             bool ok = ovrHmd_ConfigureRendering(h, &cfg.Config, 0x82, fov, desc);
             return !ok && ((unsigned char*)desc)[0] == 0x5a;
         }},
        {"BeginFrame",
         [](ovrHmd h) {
             ovrFrameTiming t = ovrHmd_BeginFrame(h, 0);
             return t.DeltaSeconds == 0 && t.ThisFrameSeconds == 0;
         }},
        {"GetHmdPosePerEye",
         [](ovrHmd h) {
             ovrPosef p = ovrHmd_GetHmdPosePerEye(h, ovrEye_Right);
             return p.Orientation.w == 1 && p.Orientation.x == 0 && p.Position.x == 0 && p.Position.y == 0;
         }},
        {"EndFrame",
         [](ovrHmd h) {
             ovrPosef pose[2] = {};
             ovrGLTexture tex[2] = {};
             ovrHmd_EndFrame(h, pose, &tex[0].Texture);
             return true;
         }},
        {"GetFloat", [](ovrHmd h) { return ovrHmd_GetFloat(h, "EyeHeight", 1.65f) == 1.65f; }},
        {"GetHSWDisplayState",
         [](ovrHmd h) {
             ovrHSWDisplayState s;
             memset(&s, 0x5a, sizeof s);
             ovrHmd_GetHSWDisplayState(h, &s);
             ovrHmd_GetHSWDisplayState(h, nullptr);
             return s.Displayed == 0;
         }},
        {"DismissHSWDisplay", [](ovrHmd h) { return !ovrHmd_DismissHSWDisplay(h); }},
    };
}

// Without a runtime nothing is forwarded and every answer is neutral, whatever the handle.
void expect_all_harmless()
{
    EXPECT_EQ(ovrHmd_Create(0), nullptr);
    EXPECT_EQ(ovrHmd_CreateDebug(ovrHmd_PositionTracked), nullptr);
    ovrHmdDesc stale = {};
    for (ovrHmd h : {(ovrHmd) nullptr, (ovrHmd)&stale})
        for (const operation& op : operations())
            EXPECT_TRUE(op.call(h)) << op.name << (h ? " with a handle" : " with null");
    ovr_Shutdown();
}

// A runtime file that a test makes in its own folder; gives its path.
using runtime_file = std::string (*)(const std::string& dir);

struct refusal {
    const char* name;
    runtime_file make;
    const char* says;  // part of the one line on standard error
};

template <const char* path>
std::string named(const std::string&)
{
    return path;
}

std::string put(const std::string& path, const std::string& bytes)
{
    EXPECT_TRUE(put_file(path, bytes)) << path;
    return path;
}

const std::string real_runtime = VIREO_BIN_DIR "/libvireo_runtime.so";

// The project's runtime cut in the middle of what its segments take from the file (a copy that
// stopped half way), or with one header byte changed.
std::string truncated(const std::string& dir)
{
    std::string path = dir + "/truncated.so";
    EXPECT_TRUE(copy_cut_short(real_runtime, path));
    return path;
}

std::string without_tail(const std::string& dir)
{
    std::string bytes = read_file(real_runtime);
    return put(dir + "/tail_cut.so", bytes.substr(0, bytes.size() - 64));
}

// The project's runtime with its headers changed by `change`.
template <void (*change)(std::string& elf)>
std::string patched(const std::string& dir)
{
    std::string bytes = read_file(real_runtime);
    change(bytes);
    return put(dir + "/patched.so", bytes);
}

template <typename T>
void set_at(std::string& bytes, size_t offset, T value)
{
    memcpy(&bytes[offset], &value, sizeof value);
}

void other_class(std::string& elf) { elf[EI_CLASS] = ELFCLASS32; }
void other_byte_order(std::string& elf) { elf[EI_DATA] = ELFDATA2MSB; }
void a_program(std::string& elf) { set_at<uint16_t>(elf, offsetof(Elf64_Ehdr, e_type), ET_EXEC); }
void for_aarch64(std::string& elf) { set_at<uint16_t>(elf, offsetof(Elf64_Ehdr, e_machine), EM_AARCH64); }
void for_i386(std::string& elf)
{
    other_class(elf);
    set_at<uint16_t>(elf, offsetof(Elf64_Ehdr, e_machine), EM_386);
}

// Ends past 2^64, which a sum in 64 bits would wrap to a small number.
void segment_past_2_64(std::string& elf)
{
    Elf64_Ehdr eh;
    memcpy(&eh, elf.data(), sizeof eh);
    for (size_t i = 0; i < eh.e_phnum; i++) {
        size_t at = eh.e_phoff + i * sizeof(Elf64_Phdr);
        Elf64_Phdr ph;
        memcpy(&ph, &elf[at], sizeof ph);
        if (ph.p_type == PT_LOAD) {
            set_at<uint64_t>(elf, at + offsetof(Elf64_Phdr, p_offset), UINT64_MAX - 15);
            set_at<uint64_t>(elf, at + offsetof(Elf64_Phdr, p_filesz), 32);
            return;
        }
    }
}
void program_headers_past_2_64(std::string& elf)
{
    set_at<uint64_t>(elf, offsetof(Elf64_Ehdr, e_phoff), UINT64_MAX - 7);
    set_at<uint16_t>(elf, offsetof(Elf64_Ehdr, e_phnum), 1);
}
void section_headers_past_2_64(std::string& elf)
{
    set_at<uint64_t>(elf, offsetof(Elf64_Ehdr, e_shoff), UINT64_MAX - 7);
    set_at<uint16_t>(elf, offsetof(Elf64_Ehdr, e_shnum), 1);
}

std::string text_file(const std::string& dir) { return put(dir + "/libvireo_runtime.so", "not a library\n"); }
std::string empty_file(const std::string& dir) { return put(dir + "/libvireo_runtime.so", ""); }
std::string folder(const std::string& dir) { return dir; }

std::string fifo(const std::string& dir)
{
    std::string path = dir + "/fifo.so";
    EXPECT_TRUE(make_fifo(path));
    return path;
}

const char missing[] = "/nonexistent/libvireo_runtime.so";
// This name would resolve through the test's own library path: it must not be looked up.
const char relative[] = "libvireo_recorder.so";
const char not_runtime[] = VIREO_TEST_BIN "/libfixture_not_runtime.so";
const char other_version[] = VIREO_TEST_BIN "/libfixture_other_version.so";
const char incomplete[] = VIREO_TEST_BIN "/libfixture_incomplete.so";
const char needs_absent[] = VIREO_TEST_BIN "/libfixture_needs_absent.so";
const char control_bytes[] = "/nonexistent/\x1b[31mred\x1b]0;title\x07.so";

class Refused : public Client, public testing::WithParamInterface<refusal> {};

TEST_P(Refused, GivesOneClearLineAndBehavesAsNoRuntime)
{
    const refusal& r = GetParam();
    std::string dir = make_temp_dir();
    std::string err = initialize_with(r.make(dir), ovrFalse);
    remove_tree(dir);
    std::vector<std::string> lines = split_lines(err);
    ASSERT_EQ(lines.size(), 1u) << err;
    EXPECT_EQ(err.back(), '\n');
    EXPECT_EQ(lines[0].rfind("HMD runtime not loaded: ", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find(r.says), std::string::npos) << lines[0];
    EXPECT_TRUE(std::none_of(lines[0].begin(), lines[0].end(), [](char c) { return (unsigned char)c < 0x20; }))
        << "a control byte reached the terminal: " << lines[0];
    expect_all_harmless();
    EXPECT_STREQ(recorder_log(), "") << "the stand-in was reached";
}

INSTANTIATE_TEST_SUITE_P(
    Libraries, Refused,
    testing::Values(
        refusal{"Missing", named<missing>, "/nonexistent/libvireo_runtime.so: No such file or directory"},
        refusal{"RelativePath", named<relative>, "must be an absolute path"},
        refusal{"NotARuntime", named<not_runtime>, "is not an HMD runtime library"},
        refusal{"OtherVersion", named<other_version>, "interface version 99"},
        refusal{"TableWithEmptyEntries", named<incomplete>, "libfixture_incomplete.so has no \"create\" operation"},
        // The loader's own text names only the dependency; the line names the runtime too.
        refusal{"DependencyMissing", named<needs_absent>,
                "libfixture_needs_absent.so cannot be loaded: libfixture_absent_dependency.so: cannot open"},
        // Mapped as they are, these would end the process with SIGBUS inside the loader.
        refusal{"TruncatedInItsSegments", truncated, "truncated.so is cut short: a segment reaches byte"},
        refusal{"SectionHeadersCut", without_tail, "tail_cut.so is cut short: its section header table"},
        refusal{"SegmentPast2To64", patched<segment_past_2_64>,
                "is cut short: a segment reaches byte 18446744073709551632 of a file of"},
        refusal{"ProgramHeadersPast2To64", patched<program_headers_past_2_64>,
                "is cut short: its program header table reaches byte 18446744073709551664 of a file of"},
        refusal{"SectionHeadersPast2To64", patched<section_headers_past_2_64>,
                "is cut short: its section header table reaches byte 18446744073709551672 of a file of"},
        // The dynamic loader itself says "No such file or directory" of these.
        refusal{"ForAarch64", patched<for_aarch64>, "is built for aarch64 (64-bit); this program is for x86-64 (64-bit)"},
        refusal{"ForI386", patched<for_i386>, "is built for i386 (32-bit); this program is for x86-64 (64-bit)"},
        refusal{"OtherClass", patched<other_class>, "is built for x86-64 (32-bit); this program is for x86-64 (64-bit)"},
        refusal{"OtherByteOrder", patched<other_byte_order>, "(64-bit, big-endian); this program is for x86-64"},
        refusal{"NotASharedLibrary", patched<a_program>, "is not a shared library"},
        refusal{"TextFile", text_file, "is not an ELF file"},
        refusal{"EmptyFile", empty_file, "is not an ELF file"},
        refusal{"Folder", folder, "is not a regular file"},
        refusal{"Fifo", fifo, "fifo.so is not a regular file"},
        refusal{"NameWithControlBytes", named<control_bytes>,
                "/nonexistent/\\x1b[31mred\\x1b]0;title\\x07.so: No such file"}),
    [](const testing::TestParamInfo<refusal>& p) { return std::string(p.param.name); });

TEST_F(Client, NothingForwardedBeforeInitialiseOrAfterShutdown)
{
    expect_all_harmless();

    ASSERT_TRUE(ovr_Initialize(nullptr));
    ovrHmd hmd = ovrHmd_CreateDebug(ovrHmd_PositionTracked);
    ASSERT_NE(hmd, nullptr);
    ovr_Shutdown();
    recorder_reset();
    // The handle from before the shutdown is stale: nothing may reach the runtime through it.
    for (const operation& op : operations())
        EXPECT_TRUE(op.call(hmd)) << op.name;
    EXPECT_STREQ(recorder_log(), "");
}

TEST_F(Client, RuntimeThatFailsToInitialiseGivesNoHmd)
{
    recorder_settings_get()->initialize_fails = ovrTrue;
    EXPECT_EQ(initialize_with(recorder_path, ovrFalse),
              "HMD runtime not loaded: " + recorder_path + " would not start (its initialize failed)\n");
    recorder_reset();
    expect_all_harmless();
    EXPECT_STREQ(recorder_log(), "");
}

TEST_F(Client, InitialiseTwiceStartsTheRuntimeOnceAndKeepsItsHmds)
{
    ASSERT_TRUE(ovr_Initialize(nullptr));
    ovrHmd hmd = ovrHmd_CreateDebug(ovrHmd_PositionTracked);
    ASSERT_NE(hmd, nullptr);
    ASSERT_TRUE(ovr_Initialize(nullptr));
    ovrHmd_RecenterPose(hmd);
    ovr_Shutdown();
    ovr_Shutdown();
    EXPECT_STREQ(recorder_log(),
                 "ovr_Initialize null\novrHmd_CreateDebug 6\novrHmd_RecenterPose\novr_Shutdown\n");

    // A later start loads and starts the runtime again.
    recorder_reset();
    ASSERT_TRUE(ovr_Initialize(nullptr));
    EXPECT_NE(ovrHmd_CreateDebug(ovrHmd_PositionTracked), nullptr);
    EXPECT_STREQ(recorder_log(), "ovr_Initialize null\novrHmd_CreateDebug 6\n");
}

// A fresh process, where the layer has never been started.
TEST(ClientFresh, ShutdownWithoutInitialiseIsHarmless)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // re-runs the test program for this test alone
    EXPECT_EXIT(
        {
            ovr_Shutdown();
            ovr_Shutdown();
            bool quiet = ovrHmd_CreateDebug(ovrHmd_PositionTracked) == nullptr && recorder_log()[0] == 0;
            exit(quiet ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

// Each operation reaches the runtime with the arguments it was given.
TEST_F(Client, ForwardsEveryOperationWithItsArguments)
{
    recorder_settings* s = recorder_settings_get();
    s->real_hmd = ovrTrue;
    s->eyeres[1] = {1234, 987};
    s->has_eye_height = ovrTrue;
    s->eye_height = 1.5f;
    s->pose[1].Position = {1, 2, 3};
    ASSERT_TRUE(ovr_Initialize(nullptr));
    ovrHmd hmd = ovrHmd_Create(0);
    ASSERT_NE(hmd, nullptr);
    EXPECT_STREQ(hmd->Manufacturer, "Recorder");

    EXPECT_TRUE(ovrHmd_ConfigureTracking(hmd, 0x70, 0x10));
    ovrHmd_SetEnabledCaps(hmd, 0x280);
    ovrSizei size = ovrHmd_GetFovTextureSize(hmd, ovrEye_Right, ovrFovPort{0.5f, 0.25f, 2, 4}, 1.5f);
    EXPECT_EQ(size.w, 1234);
    EXPECT_EQ(size.h, 987);
    ovrGLConfig cfg = {};
    cfg.OGL.Header = {ovrRenderAPI_OpenGL, {640, 480}, 1};
    ovrFovPort fov[2] = {{1, 1, 0.75f, 1}, {1, 1, 0.5f, 1}};
    ovrEyeRenderDesc desc[2] = {};
    EXPECT_TRUE(ovrHmd_ConfigureRendering(hmd, &cfg.Config, 0x82, fov, desc));
    EXPECT_FLOAT_EQ(desc[0].HmdToEyeViewOffset.x, 0.032f);
    ovrHmd_BeginFrame(hmd, 7);
    ovrPosef pose = ovrHmd_GetHmdPosePerEye(hmd, ovrEye_Right);
    EXPECT_EQ(pose.Position.z, 3);
    EXPECT_EQ(ovrHmd_GetFloat(hmd, "EyeHeight", 1.65f), 1.5f);
    ovrHSWDisplayState hsw;
    ovrHmd_GetHSWDisplayState(hmd, &hsw);
    EXPECT_TRUE(hsw.Displayed);
    EXPECT_TRUE(ovrHmd_DismissHSWDisplay(hmd));
    ovrHmd_RecenterPose(hmd);
    ovrHmd_Destroy(hmd);

    EXPECT_STREQ(recorder_log(), "ovr_Initialize null\n"
                                 "ovrHmd_Create 0\n"
                                 "ovrHmd_ConfigureTracking 0x70 0x10\n"
                                 "ovrHmd_SetEnabledCaps 0x280\n"
                                 "ovrHmd_GetFovTextureSize 1 0.5 0.25 2 4 1.5\n"
                                 "ovrHmd_ConfigureRendering api=1 640x480 ms=1 caps=0x82 fov=0.75,0.5\n"
                                 "ovrHmd_BeginFrame 7\n"
                                 "ovrHmd_GetHmdPosePerEye 1\n"
                                 "ovrHmd_GetFloat EyeHeight 1.65\n"
                                 "ovrHmd_GetHSWDisplayState -> 1\n"
                                 "ovrHmd_DismissHSWDisplay\n"
                                 "ovrHmd_RecenterPose\n"
                                 "ovrHmd_Destroy\n");
}

// Where the runtime is looked for without VIREO_RUNTIME: the probe program is copied into the bin
// folder of a prefix and run from another folder; the program's folder, the prefix's runtime folder
// (as an installed program has it) and the current folder may each hold a library named as the
// runtime.
struct placement {
    const char* name;
    const char* beside_program;  // library copied next to the program, or null
    const char* installed;       // library copied into the prefix's runtime folder, or null
    const char* in_cwd;          // library copied into the current folder, or null
    const char* env;             // VIREO_RUNTIME, or null to leave it unset
    const char* prints;
    const char* says;            // a part of the line on standard error, or null for none
    mode_t runtime_folder_mode;  // of the prefix's runtime folder, when there is one
    // Changes owners and modes in the bin folder once the files are there; false when the test
    // cannot make the case (only root can give a file to another user or group).
    bool (*arrange)(const std::string& bin) = nullptr;
};

class DefaultPath : public testing::TestWithParam<placement> {};

// Hands the file to the user or group of that name, as only root can.
bool give(const std::string& path, const char* user, const char* group)
{
    struct passwd* pw = user ? getpwnam(user) : nullptr;
    struct group* gr = group ? getgrnam(group) : nullptr;
    if (geteuid() != 0 || (user && !pw) || (group && !gr))
        return false;
    return chown(path.c_str(), pw ? pw->pw_uid : (uid_t)-1, gr ? gr->gr_gid : (gid_t)-1) == 0;
}

const std::string beside_runtime = "/libvireo_runtime.so";

// A program copied into a shared sticky folder, such as /tmp, where another user has put a runtime.
bool planted_in_sticky_folder(const std::string& bin)
{
    return give(bin + beside_runtime, "nobody", nullptr) && chmod(bin.c_str(), 01777) == 0;
}
// The program's owner is trusted: whoever runs it runs that user's code already.
bool owned_with_the_program(const std::string& bin)
{
    return give(bin + beside_runtime, "nobody", nullptr) && give(bin + "/ovr_probe", "nobody", nullptr);
}
// A group with a member other than the owner (the user daemon's own), and one with none (staff).
bool writable_by_a_group_with_others(const std::string& bin)
{
    return give(bin + beside_runtime, nullptr, "daemon") && chmod((bin + beside_runtime).c_str(), 0664) == 0;
}
bool folder_writable_by_an_empty_group(const std::string& bin)
{
    std::string folder = bin + "/" VIREO_RUNTIME_FROM_PROGRAM;
    return give(folder, nullptr, "staff") && chmod(folder.c_str(), 0775) == 0;
}
// Root's own group, which no one else is in: a tree built with umask 002.
bool writable_by_the_owners_group(const std::string& bin)
{
    return give(bin + beside_runtime, "root", "root") && chmod((bin + beside_runtime).c_str(), 0664) == 0 &&
           chmod(bin.c_str(), 0775) == 0;
}
bool folder_writable_by_all(const std::string& bin) { return chmod(bin.c_str(), 0777) == 0; }
// An access list that lets the user nobody write, behind mode bits that show only the owner's group.
bool writable_by_an_access_list(const std::string& bin)
{
    struct entry {
        uint16_t tag, perm;
        uint32_t id;
    };
    const uint32_t none = UINT32_MAX;
    const struct {
        uint32_t version;
        entry e[5];
    } acl = {2, {{0x01, 6, none}, {0x02, 6, 65534}, {0x04, 4, none}, {0x10, 6, none}, {0x20, 4, none}}};
    std::string file = bin + beside_runtime;
    return chmod(file.c_str(), 0644) == 0 && setxattr(file.c_str(), "system.posix_acl_access", &acl, sizeof acl, 0) == 0;
}

TEST_P(DefaultPath, IsTheProgramsOwnFolderThenTheInstalledOne)
{
    const placement& p = GetParam();
    std::string prefix = make_temp_dir(), cwd = make_temp_dir();
    std::string prog_dir = prefix + "/bin", runtime_dir = prog_dir + "/" VIREO_RUNTIME_FROM_PROGRAM;
    ASSERT_EQ(mkdir(prog_dir.c_str(), 0755), 0);
    ASSERT_TRUE(copy_file(VIREO_TEST_BIN "/ovr_probe", prog_dir + "/ovr_probe"));
    if (p.beside_program) {
        ASSERT_TRUE(copy_file(p.beside_program, prog_dir + "/libvireo_runtime.so"));
    }
    if (p.installed) {
        ASSERT_TRUE(std::filesystem::create_directories(runtime_dir));
        ASSERT_TRUE(copy_file(p.installed, runtime_dir + "/libvireo_runtime.so"));
        ASSERT_EQ(chmod(runtime_dir.c_str(), p.runtime_folder_mode), 0);
    }
    if (p.in_cwd) {
        ASSERT_TRUE(copy_file(p.in_cwd, cwd + "/libvireo_runtime.so"));
    }
    if (p.arrange && !p.arrange(prog_dir)) {
        remove_tree(prefix);
        remove_tree(cwd);
        GTEST_SKIP() << "cannot make the case here: giving a file to another user or group needs root and the "
                        "system's users nobody and daemon and groups daemon and staff; an access list needs a file "
                        "system that keeps them";
    }
    child_setup setup;
    setup.argv = {prog_dir + "/ovr_probe"};
    setup.cwd = cwd;
    setup.env = {"LD_LIBRARY_PATH"};
    if (p.env)
        setup.env.push_back(std::string("VIREO_RUNTIME=") + p.env);

    run_result r = run_child(setup, 10);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, std::string(p.prints) + "\n") << r.err;
    if (p.says)
        EXPECT_NE(r.err.find(p.says), std::string::npos) << r.err;
    else
        EXPECT_EQ(r.err, "");
    if (!p.env && !p.beside_program && !p.installed) {
        EXPECT_NE(r.err.find(prog_dir + "/libvireo_runtime.so"), std::string::npos)
            << "the line should name where the runtime was looked for:\n" << r.err;
    }
    remove_tree(prefix);
    remove_tree(cwd);
}

const char recorder[] = VIREO_TEST_BIN "/libvireo_recorder.so";

INSTANTIATE_TEST_SUITE_P(
    Folders, DefaultPath,
    testing::Values(
        placement{"BesideTheProgram", recorder, nullptr, not_runtime, nullptr, "initialize=1 debug=Recorder", nullptr, 0},
        placement{"BesideTheProgramBeforeTheInstalledOne", recorder, not_runtime, nullptr, nullptr,
                  "initialize=1 debug=Recorder", nullptr, 0755},
        placement{"InstalledOne", nullptr, recorder, not_runtime, nullptr, "initialize=1 debug=Recorder", nullptr, 0755},
        placement{"InstalledOneInAFolderOthersCanWrite", nullptr, recorder, nullptr, nullptr, "initialize=0 debug=null",
                  "can be changed by other users", 0777},
        // Others may add names to a folder such as /tmp, but not replace this user's.
        placement{"InstalledOneInAStickyFolder", nullptr, recorder, nullptr, nullptr, "initialize=1 debug=Recorder",
                  nullptr, 01777},
        placement{"NotTheCurrentFolder", nullptr, nullptr, recorder, nullptr, "initialize=0 debug=null",
                  "HMD runtime not loaded: neither ", 0},
        placement{"EnvironmentFirst", recorder, recorder, nullptr, not_runtime, "initialize=0 debug=null",
                  "is not an HMD runtime library", 0755},
        // Beside the program too, a runtime others could change is refused, and nothing else is loaded.
        placement{"BesideTheProgramPlantedByAnotherUser", recorder, recorder, nullptr, nullptr, "initialize=0 debug=null",
                  "libvireo_runtime.so can be changed by other users (it belongs to user nobody); ", 0755, planted_in_sticky_folder},
        placement{"BesideTheProgramOfItsOwner", recorder, nullptr, nullptr, nullptr, "initialize=1 debug=Recorder",
                  nullptr, 0, owned_with_the_program},
        placement{"BesideTheProgramWritableByAGroupWithOthers", recorder, nullptr, nullptr, nullptr,
                  "initialize=0 debug=null", "libvireo_runtime.so can be changed by other users (it is writable by group daemon); ", 0,
                  writable_by_a_group_with_others},
        placement{"BesideTheProgramInAFolderOthersCanWrite", recorder, nullptr, nullptr, nullptr,
                  "initialize=0 debug=null", "/bin is writable by all users); ", 0, folder_writable_by_all},
        placement{"BesideTheProgramWritableThroughAnAccessList", recorder, nullptr, nullptr, nullptr,
                  "initialize=0 debug=null", "(it has an access list that may let other users write to it); ", 0,
                  writable_by_an_access_list},
        placement{"BesideTheProgramWritableByTheOwnersOwnGroup", recorder, nullptr, nullptr, nullptr,
                  "initialize=1 debug=Recorder", nullptr, 0, writable_by_the_owners_group},
        placement{"InstalledOneInAFolderOfAGroupWithNoMembers", nullptr, recorder, nullptr, nullptr,
                  "initialize=0 debug=null", "/vireo is writable by group staff); ", 0755,
                  folder_writable_by_an_empty_group}),
    [](const testing::TestParamInfo<placement>& p) { return std::string(p.param.name); });

// An installed program's folders, from its bin folder.
TEST(FolderFrom, TakesOneNameOffForEachParentFolder)
{
    const struct {
        const char* folder;
        const char* relative;
        const char* gives;
    } cases[] = {
        {"/usr/bin", "../lib/vireo", "/usr/lib/vireo"},
        {"/usr/bin", "../share/vireo", "/usr/share/vireo"},
        {"/opt/vireo/bin", "../../lib/x86_64-linux-gnu/vireo", "/opt/lib/x86_64-linux-gnu/vireo"},
        {"/usr/bin", ".", "/usr/bin"},
        {"/usr/bin", "", "/usr/bin"},
        {"/usr/bin", "./lib//vireo/", "/usr/bin/lib/vireo"},
        {"/bin", "../lib/vireo", "/lib/vireo"},
        {"/bin", "../../lib", "/lib"},
        // A program in the root folder: its runtime and bitmap folders as anywhere else.
        {"/", "../lib/vireo", "/lib/vireo"},
        {"/", "../share/vireo", "/share/vireo"},
        {"/", "..", "/"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(folder_from(c.folder, c.relative), c.gives) << c.folder << " + " << c.relative;
}

// The folder of the program's own file, and a file in a folder, the root folder included.
TEST(FolderOf, IsTheRootFolderForAFileThere)
{
    EXPECT_EQ(folder_of("/usr/bin/vireo"), "/usr/bin");
    EXPECT_EQ(folder_of("/bin/vireo"), "/bin");
    EXPECT_EQ(folder_of("/vireo"), "/");
    EXPECT_EQ(file_in("/", "libvireo_runtime.so"), "/libvireo_runtime.so");
    EXPECT_EQ(file_in("/usr/bin", "libvireo_runtime.so"), "/usr/bin/libvireo_runtime.so");
}

// Names echoed in the layer's lines: printable text and valid UTF-8 pass unchanged, anything a
// terminal could take as a control (C0, DEL, C1 in either encoding) or that is no valid UTF-8 is
// written as \xNN, and a backslash doubled so that an escape cannot be forged.
TEST(Printable, EscapesControlsAndInvalidUtf8Only)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"/usr/lib/libvireo_runtime.so", "/usr/lib/libvireo_runtime.so"},
        {"Gr\xc3\xbc\xc3\x9f" "e/\xe6\x97\xa5/\xf0\x9f\x99\x82", "Gr\xc3\xbc\xc3\x9f" "e/\xe6\x97\xa5/\xf0\x9f\x99\x82"},
        {"a\\x41", "a\\\\x41"},
        {"\x1b[31mred\x07\n", "\\x1b[31mred\\x07\\x0a"},
        {"del\x7f", "del\\x7f"},
        {"csi\xc2\x9b" "2J", "csi\\xc2\\x9b2J"},                  // U+009B, the one-byte CSI
        {"\x9b" "2J", "\\x9b2J"},                                 // the same as a raw byte
        {"cut\xc3", "cut\\xc3"},                                  // a sequence cut short
        {"\xe0\x80\xaf", "\\xe0\\x80\\xaf"},                      // an overlong form
        {"\xed\xa0\x80", "\\xed\\xa0\\x80"},                      // a UTF-16 surrogate
        {"\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},             // beyond U+10FFFF
        // Bidirectional controls, which reorder what a terminal shows: RLO, PDF, LRI, PDI, RLM, ALM.
        {"a\xe2\x80\xaetxt.so\xe2\x80\xac", "a\\xe2\\x80\\xaetxt.so\\xe2\\x80\\xac"},
        {"\xe2\x81\xa6x\xe2\x81\xa9", "\\xe2\\x81\\xa6x\\xe2\\x81\\xa9"},
        {"\xe2\x80\x8f\xd8\x9c", "\\xe2\\x80\\x8f\\xd8\\x9c"},
        {"\xe2\x80\x90\xe2\x81\xaa", "\xe2\x80\x90\xe2\x81\xaa"},  // a hyphen and U+206A pass
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(printable(c.in), c.out) << c.out;
    // Text read from a file may hold a NUL: it is shown, with what follows it.
    EXPECT_EQ(printable(std::string("/lib/a\0\x1b.so", 11)), "/lib/a\\x00\\x1b.so");
}

// A value of any length: up to its first value_shown_bytes, never splitting a character.
TEST(CutValue, ShowsTheStartOfALongValue)
{
    const std::string exact(value_shown_bytes, '6'), longer(120 * 1024, '6');
    EXPECT_EQ(cut_value(exact.c_str()), exact);
    EXPECT_EQ(cut_value(longer.c_str()), exact + "...");
    std::string accents;
    while (accents.size() < value_shown_bytes + 10)
        accents += "\xc3\xa9";  // two bytes each, so the cut falls after one of them or inside
    for (size_t lead : {0, 1}) {
        std::string cut = cut_value((std::string(lead, 'x') + accents).c_str());
        ASSERT_EQ(cut.substr(cut.size() - 3), "...");
        EXPECT_EQ(printable(cut).find("\\x"), std::string::npos) << "a character was split: " << printable(cut);
        EXPECT_LE(cut.size(), value_shown_bytes + 3);
    }
    EXPECT_EQ(cut_value(nullptr), "");
}

}  // namespace
