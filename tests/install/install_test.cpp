// The installed programs: `cmake --install` of the build into a temporary prefix puts the program,
// vireo-info, its runtime, tex.bmp, the manual pages, the changelog, the desktop entry and its icons
// in their places and nothing else; the installed copy, started from an empty folder, finds its
// runtime and its bitmap from its own folder and runs as the build's does, while a tex.bmp in the
// current folder still comes first; so does a copy in the root folder. The installed vireo-info
// finds the installed runtime too.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "runtime_file.h"
#include "support/app_run.h"
#include "support/process.h"

namespace {

std::vector<int> icon_sizes()
{
    std::vector<int> sizes;
    std::istringstream words(VIREO_ICON_SIZES);
    for (int size; words >> size;)
        sizes.push_back(size);
    return sizes;
}

std::string icon_path(int size)
{
    std::string side = std::to_string(size);
    return VIREO_INSTALLED_ICONS "/" + side + "x" + side + "/apps/vireo.png";
}

int big_endian32(const std::string& bytes, size_t at)
{
    return (unsigned char)bytes[at] << 24 | (unsigned char)bytes[at + 1] << 16 | (unsigned char)bytes[at + 2] << 8 |
           (unsigned char)bytes[at + 3];
}

class Installed : public testing::Test {
  protected:
    static void SetUpTestSuite()
    {
        prefix = make_temp_dir();
        child_setup install;
        install.argv = {VIREO_CMAKE, "--install", VIREO_BIN_DIR, "--prefix", prefix};
        install_run = run_child(install, 120);
    }
    static void TearDownTestSuite() { remove_tree(prefix); }
    void SetUp() override { ASSERT_EQ(install_run.code, 0) << install_run.out << install_run.err; }

    // The installed program, started in a fresh folder that holds the given files.
    static child_setup installed_program(const std::string& folder)
    {
        child_setup setup = vireo_setup();
        setup.argv[0] = prefix + "/" VIREO_INSTALLED_PROGRAM;
        setup.cwd = folder;
        return setup;
    }

    static std::string prefix;
    static run_result install_run;
};
std::string Installed::prefix;
run_result Installed::install_run;

TEST_F(Installed, TheProgramItsRuntimeItsDataAndDocumentsOnly)
{
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(prefix))
        if (!entry.is_directory())
            files.push_back(std::filesystem::relative(entry.path(), prefix).string());
    std::sort(files.begin(), files.end());
    std::vector<std::string> expected = {VIREO_INSTALLED_PROGRAM,   VIREO_INSTALLED_INFO,
                                         VIREO_INSTALLED_RUNTIME,   VIREO_INSTALLED_BITMAP,
                                         VIREO_INSTALLED_MANUAL,    VIREO_INSTALLED_INFO_MANUAL,
                                         VIREO_INSTALLED_CHANGELOG, VIREO_INSTALLED_DESKTOP_ENTRY};
    for (int size : icon_sizes())
        expected.push_back(icon_path(size));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(files, expected);

    // Nothing installed may still lead into the build folder.
    for (const char* elf : {VIREO_INSTALLED_PROGRAM, VIREO_INSTALLED_INFO, VIREO_INSTALLED_RUNTIME}) {
        child_setup readelf;
        readelf.argv = {"/usr/bin/readelf", "--dynamic", prefix + "/" + elf};
        run_result r = run_child(readelf, 20);
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.out.find(VIREO_BIN_DIR), std::string::npos) << elf << ":\n" << r.out;
    }
}

// Each icon a PNG of the size its hicolor folder names, and the one the desktop entry asks for.
TEST_F(Installed, TheDesktopEntrysIconAtEachSize)
{
    EXPECT_NE(read_file(prefix + "/" VIREO_INSTALLED_DESKTOP_ENTRY).find("\nIcon=vireo\n"), std::string::npos);
    ASSERT_FALSE(icon_sizes().empty());
    for (int size : icon_sizes()) {
        std::string png = read_file(prefix + "/" + icon_path(size));
        ASSERT_GE(png.size(), 24u) << icon_path(size);
        EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n") << icon_path(size);
        EXPECT_EQ(big_endian32(png, 16), size) << icon_path(size) << " width";
        EXPECT_EQ(big_endian32(png, 20), size) << icon_path(size) << " height";
    }
}

TEST_F(Installed, RunsFromAnEmptyFolder)
{
    std::string empty = make_temp_dir();
    run_result r = run_to_escape(installed_program(empty));
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.code, 0) << r.err;
    expect_normal_start(r);
    EXPECT_TRUE(std::filesystem::is_empty(empty)) << "the program wrote into the folder it was started in";
    remove_tree(empty);
}

TEST_F(Installed, ATexBmpInTheCurrentFolderComesFirst)
{
    std::string folder = make_temp_dir();
    ASSERT_TRUE(put_file(folder + "/tex.bmp", "this is not a bitmap\n"));
    run_result r = run_child(installed_program(folder), 20);
    EXPECT_EQ(r.code, 5) << r.err;
    EXPECT_EQ(r.err, std::string(device_error) + "Error loading bitmap.\n");
    remove_tree(folder);
}

// Started from an empty folder with no display, it describes through the runtime installed with it.
TEST_F(Installed, VireoInfoFindsTheInstalledRuntime)
{
    std::string empty = make_temp_dir();
    child_setup setup;
    setup.argv = {prefix + "/" VIREO_INSTALLED_INFO};
    setup.env = {"DISPLAY", "WAYLAND_DISPLAY"};
    setup.cwd = empty;
    run_result r = run_child(setup, 60);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("\nruntime: " + prefix + "/" VIREO_INSTALLED_RUNTIME "\n"), std::string::npos) << r.out;
    EXPECT_TRUE(std::filesystem::is_empty(empty));
    remove_tree(empty);
}

// The folders bound into the root folder below: the system's, and the source and build trees, where
// the sanitizer build's preload and suppressions lie.
std::vector<std::string> bound_folders()
{
    std::vector<std::string> folders = {"/usr", "/etc", "/dev", "/proc", "/sys", VIREO_SOURCE_DIR};
    if (std::string(VIREO_BIN_DIR).rfind(VIREO_SOURCE_DIR "/", 0) != 0)
        folders.push_back(VIREO_BIN_DIR);
    return folders;
}

bool root_is_a_mount_point()
{
    for (const std::string& line : split_lines(read_file("/proc/self/mountinfo"))) {
        std::istringstream fields(line);
        std::string id, parent, device, root, mount_point;
        if (fields >> id >> parent >> device >> root >> mount_point && mount_point == "/")
            return true;
    }
    return false;
}

// The binds below must stay inside the test's mount namespace. unshare sees to that by making every
// mount in it private, from / down, which takes / being a mount point (in a plain chroot, such as a
// fresh debootstrap root, it is not) and the right to mount. Empty when such a namespace can be made,
// else why not.
std::string why_no_private_mount_namespace()
{
    child_setup probe;
    probe.argv = {"/usr/bin/unshare", "--mount", "--propagation", "private", "/bin/true"};
    run_result r = run_child(probe, 20);
    if (r.code == 0)
        return "";
    std::string said = r.err.substr(0, r.err.find('\n'));
    return std::string(root_is_a_mount_point() ? "no mount namespace of its own can be made here"
                                               : "/ is not a mount point here, as in a chroot") +
           ", so the binds could not be kept private (" + said + ")";
}

// A program in the root folder of a file system of its own: a mount namespace whose root holds the
// installed program and its runtime beside it, the bitmap in /share/vireo (../share/vireo from /),
// and the system's folders bound in. Its folder is / and ".." of it is / again.
TEST_F(Installed, RunsFromTheRootFolder)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root: the root folder is made with a mount namespace and chroot";
    const std::string no_namespace = why_no_private_mount_namespace();
    if (!no_namespace.empty())
        GTEST_SKIP() << "needs a mount namespace of its own: " << no_namespace;
    const std::string root = make_temp_dir(), data = root + folder_from("/", VIREO_DATA_FROM_PROGRAM);
    ASSERT_TRUE(copy_file(prefix + "/" VIREO_INSTALLED_PROGRAM, root + "/vireo"));
    ASSERT_TRUE(copy_file(prefix + "/" VIREO_INSTALLED_RUNTIME, root + "/libvireo_runtime.so"));
    ASSERT_TRUE(std::filesystem::create_directories(data));
    ASSERT_TRUE(copy_file(prefix + "/" VIREO_INSTALLED_BITMAP, data + "/tex.bmp"));
    std::string binds;
    for (const std::string& folder : bound_folders()) {
        ASSERT_TRUE(std::filesystem::create_directories(root + folder));
        binds += "mount --rbind " + folder + " " + root + folder + " && ";
    }
    for (const char* merged : {"bin", "lib", "lib64"})
        std::filesystem::create_directory_symlink(std::string("usr/") + merged, root + "/" + merged);
    child_setup setup = vireo_setup();
    setup.argv = {"/usr/bin/unshare", "--mount", "--propagation", "private", "/bin/sh", "-c",
                  binds + "exec /usr/sbin/chroot " + root + " /vireo"};
    run_result r = run_to_escape(setup);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.code, 0) << r.err;
    expect_normal_start(r);
    // The binds end with the namespace; a root still holding the bound folders' files is not removed.
    for (const std::string& folder : bound_folders())
        ASSERT_TRUE(std::filesystem::is_empty(root + folder)) << root + folder << " is still bound";
    remove_tree(root);
}

}  // namespace
