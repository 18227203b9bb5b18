// Starting the program on the stand-in OpenXR runtime and parsing the stand-in's log.
#include "standin_run.h"

#include <stdio.h>

#include <algorithm>
#include <sstream>
#include <thread>

#include "support/app_run.h"

// Starts a program whose log, control file and validation messages all live in one temporary
// folder, and turns the log's text lines into numbers. standin_start makes the folder that the
// other calls on the same run build their paths from, so it comes first and standin_release last.
// Between them, the waits poll by parsing the whole log again on each pass. Each line's first word
// picks its parser, and lines of other kinds are kept only as text.
static bool read_view(std::istringstream& in, xr_view& v)
{
    for (double& x : v.pose.q)
        in >> x;
    for (double& x : v.pose.p)
        in >> x;
    for (double& x : v.fov)
        in >> x;
    return !in.fail();
}

// "end T layers N projection space S | view 0 <pose> <fov> rect .. | view 1 ... | quad space ..."
static xr_frame read_frame(std::istringstream& in)
{
    xr_frame f = {};
    std::string word;
    // Stays -1 unless a projection is read, so it can't be confused with space 0.
    f.space = -1;
    in >> f.time >> word >> f.layers;
    // Words with no branch, such as "rect" and its numbers, are read and skipped. A number that
    // fails to parse fails the stream, which ends the loop with what was read so far.
    while (in >> word) {
        if (word == "projection")
            in >> word >> f.space;
        else if (word == "view") {
            int i = -1;
            in >> i;
            // The index is checked before it is used on the two-element array; the numbers of a
            // view outside it are skipped as unknown words.
            if (i == 0 || i == 1)
                read_view(in, f.views[i]);
        } else if (word == "quad")
            f.quad = true;
    }
    return f;
}

standin_log read_standin_log(const std::string& path)
{
    standin_log log;
    log.lines = split_lines(read_file(path));
    for (const std::string& line : log.lines) {
        std::istringstream in(line);
        std::string kind, word;
        in >> kind;
        if (kind == "wait") {
            long long t = 0;
            in >> t;
            log.waits.push_back(t);
        } else if (kind == "locate") {
            xr_located l = {};
            in >> l.time >> word >> l.space >> word >> l.view;
            // A failed read earlier in the line also fails here, so a cut-off "locate" line is
            // dropped whole.
            if (read_view(in, l.v))
                log.located.push_back(l);
        } else if (kind == "end") {
            log.frames.push_back(read_frame(in));
        }
    }
    return log;
}

bool standin_start(standin_run& r, const std::vector<std::string>& env)
{
    // Set before the list below, whose paths contain it, and kept in r so that standin_release can
    // remove it even when the start fails.
    r.dir = make_temp_dir();
    std::vector<std::string> all = {
        "XR_RUNTIME_JSON=" VIREO_TEST_BIN "/openxr/standin_runtime.json",
        "XR_ENABLE_API_LAYERS=XR_APILAYER_LUNARG_core_validation",
        "XR_CORE_VALIDATION_FILE_NAME=" + r.dir + "/validation.txt",
        "XR_API_LAYER_PATH",
        "XR_LOADER_DEBUG",
        "STANDIN_XR_LOG=" + r.dir + "/log.txt",
        "STANDIN_XR_DUMP=" + r.dir,
        "STANDIN_XR_CONTROL=" + r.dir + "/control",
        "STANDIN_XR_VARIANT",
        "STANDIN_XR_HEAD",
        "STANDIN_XR_GL_MIN",
        "STANDIN_XR_FRAMES",
        "STANDIN_XR_RESULT_TEXT",
    };
    all.insert(all.end(), env.begin(), env.end());
    return child_start(r.c, vireo_setup(all));
}

// Renamed into place, so that the stand-in never reads half of it.
bool standin_control(const standin_run& r, const std::string& fate)
{
    const std::string path = r.dir + "/control";
    // Both names are in one folder, so the rename stays within a file system; a failed write
    // leaves the previous control file in place.
    return put_file(path + ".new", fate) && rename((path + ".new").c_str(), path.c_str()) == 0;
}

standin_log standin_read(const standin_run& r) { return read_standin_log(r.dir + "/log.txt"); }

bool standin_wait_lines(standin_run& r, const std::string& prefix, size_t n, double timeout_s)
{
    // Only the sleeps are counted, not the time spent reading: 20 s means about 400 passes. A
    // timeout of 0 returns false without looking at the log.
    for (double waited = 0; waited < timeout_s; waited += 0.05) {
        const std::vector<std::string> lines = standin_read(r).lines;
        if ((size_t)std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
                return line.rfind(prefix, 0) == 0;
            }) >= n)
            return true;
        // Checked after the count, so a program that ended having logged enough still gives true.
        if (!child_running(r.c))
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

bool standin_wait_frames(standin_run& r, size_t n, double timeout_s)
{
    // The trailing space keeps out longer words that begin with "end".
    return standin_wait_lines(r, "end ", n, timeout_s);
}

std::string standin_validation(const standin_run& r) { return read_file(r.dir + "/validation.txt"); }

std::string without_layer_lines(const std::string& err)
{
    std::string out;
    for (const std::string& line : split_lines(err))
        if (line.rfind("Core Validation output type:", 0) != 0 &&
            line != "INTERNAL VALIDATION LAYER ERROR: Null handle passed to HandleInfoBase::insert()")
            out += line + "\n";
    return out;
}

void standin_release(standin_run& r)
{
    // The program goes first, while its folder still exists; clearing dir afterwards makes a
    // second release skip the removal.
    child_release(r.c);
    if (!r.dir.empty())
        remove_tree(r.dir);
    r.dir.clear();
}
