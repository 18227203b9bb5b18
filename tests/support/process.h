// Child processes for tests: start a program (straight by its path, no shell) with its own
// environment and folder, capture its standard output and error in files, wait with a timeout, and
// read what it wrote so far.
#ifndef VIREO_TEST_PROCESS_H
#define VIREO_TEST_PROCESS_H

#include <sys/types.h>

#include <string>
#include <vector>

struct child_setup {
    std::vector<std::string> argv;  // argv[0] is the program's path
    // "NAME=value" sets, "NAME" alone removes. The rest is inherited, but for the program's and
    // runtime's settings: every variable whose name begins with VIREO_ is left out unless set here,
    // so that a setting in the developer's shell cannot change what a test sees.
    std::vector<std::string> env;
    std::string cwd;                // folder to run in; empty: the test's own
    int stdin_fd = -1;              // the child's standard input instead of /dev/null
    int stdout_fd = -1;             // the child's standard output instead of the capture file
    std::vector<int> closed_fds;    // of 0, 1 and 2: closed when the program starts
    // Killed when the test process ends, however it ends (a crash, a timeout's kill): for a child
    // that would outlive the test's display and run on, as a runtime service does.
    bool ends_with_test = false;
};

// Released when it goes out of scope, so a test that stops at a failed assertion leaves no program
// running behind it (one on SDL's offscreen driver would run on after the test's display is gone).
// It can be moved, not copied.
struct child {
    pid_t pid = -1;
    std::string dir;       // temporary folder holding the two capture files
    bool done = false;     // reaped
    bool timed_out = false;
    int status = 0;        // wait status once done

    child() = default;
    child(const child&) = delete;
    child& operator=(const child&) = delete;
    child(child&& other) noexcept;
    child& operator=(child&& other) noexcept;
    ~child();
};

// Starts the program in a process group of its own, with default signal dispositions and an empty
// signal mask (a shell started in the background would otherwise ignore SIGINT for it). False when
// it could not be started.
bool child_start(child& c, const child_setup& setup);

// True while the child has not ended (reaps it when it has).
bool child_running(child& c);

// Waits up to timeout_s seconds; on timeout kills the child's whole process group (whatever it
// started too), sets timed_out and gives false.
bool child_wait(child& c, double timeout_s);

// Waits until the child's standard output (or error) contains text, `times` times; false on timeout
// or when the child ends first without writing it. A program's standard output into a file is fully
// buffered: its lines show only once it ends or its buffer fills.
bool child_wait_output(child& c, const std::string& text, double timeout_s, bool from_stderr = false,
                       size_t times = 1);

// Sends a signal to the child (not its group) if it still runs.
void child_signal(child& c, int sig);

// What the child wrote so far.
std::string child_stdout(const child& c);
std::string child_stderr(const child& c);

// Exit code of a child that ended normally, else -1000 - signal (or -2000 while it runs).
int child_exit_code(const child& c);

// Kills the child's process group if the child still runs and removes its capture files.
void child_release(child& c);

// Runs a program to its end: exit code as child_exit_code gives it, and both streams.
struct run_result {
    int code;
    bool timed_out;
    std::string out, err;
};
run_result run_child(const child_setup& setup, double timeout_s);

// The environment a child of `changes` gets, as child_start builds it from this process's one.
std::vector<std::string> child_environment(const std::vector<std::string>& changes);

// Command lines that start a program other than by its path, as unusual starters do: through its
// dynamic loader run by hand (the interpreter its file names), or from an in-memory copy of its
// file (memfd_exec). argv[0] is the program's path.
std::vector<std::string> through_loader(const std::vector<std::string>& argv);
std::vector<std::string> from_memory(const std::vector<std::string>& argv);

// Files and folders for fixtures.
std::string make_temp_dir();                  // fresh folder under the system's temporary folder
void remove_tree(const std::string& path);
std::string read_file(const std::string& path);  // empty when missing
bool put_file(const std::string& path, const std::string& bytes);  // the whole file; false if it cannot
bool copy_file(const std::string& from, const std::string& to);  // keeps the permission bits
// A copy of the shared library `from` that stops half way through what its segments take from the
// file, as a copy broken off does: mapped as it is, touching its pages would raise SIGBUS.
bool copy_cut_short(const std::string& from, const std::string& to);
bool make_fifo(const std::string& path);  // false if it cannot be made
// The text with the figures of a line on a library cut short ("byte 4096 of a file of 8192 bytes")
// written as N, since where a copy breaks off depends on the build.
std::string without_cut_figures(const std::string& text);

// Splits text into lines without their newlines (a last line without one is kept).
std::vector<std::string> split_lines(const std::string& text);

// How often `part` is in `text`, not overlapping.
size_t occurrences(const std::string& text, const std::string& part);

#endif
