// Child processes with captured console streams, for tests that run whole programs.
#include "support/process.h"

#include <elf.h>
#include <fcntl.h>
#include <ftw.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <regex>
#include <utility>
#include <time.h>
#include <unistd.h>

#include "bmp_writer.h"

// Runs programs as children whose output goes to two files in a temporary folder, so a test can
// read it while the child still runs. child_start builds the environment and forks, and exec_child
// prepares the new process. The waiting functions then poll reap, which records the wait status
// once and sets done; from then on the pid is neither signalled nor waited for, since the system
// may give it to another process. child_release ends what still runs and removes the folder, so
// output must be read before it. File, ELF and text helpers for fixtures follow.
extern char** environ;

static double now_s()
{
    // The monotonic clock, so that setting the system's time cannot stretch or cut a timeout.
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec + ts.tv_nsec * 1e-9;
}

static void sleep_ms(int ms)
{
    struct timespec ts = {ms / 1000, (ms % 1000) * 1000000L};
    nanosleep(&ts, nullptr);
}

static bool is_setting(const char* entry) { return strncmp(entry, "VIREO_", 6) == 0; }

std::vector<std::string> child_environment(const std::vector<std::string>& changes)
{
    // Only inherited entries are filtered; a VIREO_ name in changes still gets through. Changes
    // apply in order, so the last one for a name wins.
    std::vector<std::string> env;
    for (char** e = environ; *e; e++)
        if (!is_setting(*e))
            env.push_back(*e);
    for (const std::string& change : changes) {
        // Without '=' find gives npos and substr takes the whole entry as the name. "A=b=c" splits
        // at its first '=', giving the name "A".
        std::string name = change.substr(0, change.find('='));
        for (size_t i = 0; i < env.size();) {
            // The '=' is compared too, so that removing "PATH" leaves "PATH_X=1" alone. After an
            // erase i stays, as the next entry has moved into its place.
            if (env[i].compare(0, name.size() + 1, name + "=") == 0)
                env.erase(env.begin() + i);
            else
                i++;
        }
        if (change.find('=') != std::string::npos)
            env.push_back(change);
    }
    return env;
}

// Between fork and exec only async-signal-safe calls: the test process may run other threads.
[[noreturn]] static void exec_child(const char* cwd, int in, int out, int err, const std::vector<int>& closed,
                                    pid_t ends_with, char* const* argv, char* const* envp)
{
    setpgid(0, 0);
    // The test may have ended before the setting was made.
    if (ends_with > 0 && (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != ends_with))
        _exit(125);
    // 125, 126 and 127 are the exit codes of a failed setup, folder and exec; the test sees them
    // as the child's own exit code.
    if (cwd && chdir(cwd) != 0)
        _exit(126);
    // The copies made by dup2 lack the close-on-exec flag, so they outlive execve while the
    // O_CLOEXEC originals close.
    dup2(out, 1);
    dup2(err, 2);
    if (in < 0)
        in = open("/dev/null", O_RDONLY);
    if (in >= 0)
        dup2(in, 0);
    // After the redirections, which would otherwise open a closed stream again.
    for (int fd : closed)
        close(fd);
    struct sigaction dfl;
    memset(&dfl, 0, sizeof dfl);
    dfl.sa_handler = SIG_DFL;
    // Ignored signals and the signal mask survive execve, so both are reset. The calls for SIGKILL
    // and SIGSTOP fail, without effect.
    for (int sig = 1; sig < NSIG; sig++)
        sigaction(sig, &dfl, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    // No PATH search is made, and a relative argv[0] is resolved after chdir, so from the child's
    // folder.
    execve(argv[0], argv, envp);
    _exit(127);
}

bool child_start(child& c, const child_setup& setup)
{
    // The assignment releases what c held before: a child still running there is killed and its
    // folder removed.
    c = child();
    if (setup.argv.empty())
        return false;
    c.dir = make_temp_dir();
    int out = open((c.dir + "/stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    int err = open((c.dir + "/stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    std::vector<std::string> env = child_environment(setup.env);
    // Built before the fork, since allocating memory is not async-signal-safe. The pointers lead
    // into setup.argv and env, which must stay unchanged until then.
    std::vector<char*> argv, envp;
    for (const std::string& a : setup.argv)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const std::string& e : env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);

    pid_t test = setup.ends_with_test ? getpid() : 0;
    // Without both capture files there is no fork: pid stays -1, so neither branch below runs and
    // the result is false.
    if (out >= 0 && err >= 0)
        c.pid = fork();
    if (c.pid == 0)
        exec_child(setup.cwd.empty() ? nullptr : setup.cwd.c_str(), setup.stdin_fd,
                   setup.stdout_fd >= 0 ? setup.stdout_fd : out, err, setup.closed_fds, test, argv.data(),
                   envp.data());
    if (c.pid > 0)
        setpgid(c.pid, c.pid);  // also here, so that the group exists before any kill of it
    if (out >= 0)
        close(out);
    if (err >= 0)
        close(err);
    return c.pid > 0;
}

// The child leads its own group; killing the group also ends what it started (and what a program
// run through a wrapper such as xdotool or timeout left behind).
static void kill_group(child& c)
{
    // A negative pid addresses the whole group.
    if (c.pid > 0 && !c.done)
        kill(-c.pid, SIGKILL);
}

static bool reap(child& c, int flags)
{
    if (c.done)
        return true;
    if (c.pid <= 0)
        return false;
    int status;
    // With WNOHANG waitpid gives 0 while the child runs; only the child's own pid means that
    // status was filled in.
    if (waitpid(c.pid, &status, flags) == c.pid) {
        c.status = status;
        c.done = true;
    }
    return c.done;
}

bool child_running(child& c) { return c.pid > 0 && !reap(c, WNOHANG); }

bool child_wait(child& c, double timeout_s)
{
    double end = now_s() + timeout_s;
    // Reaping comes before the look at the clock, so a child that has already ended counts as
    // ended even with a timeout of 0.
    while (!reap(c, WNOHANG)) {
        if (now_s() > end) {
            kill_group(c);
            // Blocks until the killed child is collected, so its status is set on return: SIGKILL
            // (9) reads as -1009.
            reap(c, 0);
            c.timed_out = true;
            return false;
        }
        sleep_ms(5);
    }
    return true;
}

bool child_wait_output(child& c, const std::string& text, double timeout_s, bool from_stderr, size_t times)
{
    double end = now_s() + timeout_s;
    for (;;) {
        if (occurrences(from_stderr ? child_stderr(c) : child_stdout(c), text) >= times)
            return true;
        if (reap(c, WNOHANG) || now_s() > end)
            break;
        sleep_ms(5);
    }
    // Read once more, because the child may have written the text between the last read and its
    // end.
    return occurrences(from_stderr ? child_stderr(c) : child_stdout(c), text) >= times;
}

void child_signal(child& c, int sig)
{
    if (c.pid > 0 && !c.done)
        kill(c.pid, sig);
}

std::string child_stdout(const child& c) { return read_file(c.dir + "/stdout"); }
std::string child_stderr(const child& c) { return read_file(c.dir + "/stderr"); }

int child_exit_code(const child& c)
{
    // Exit codes are 0 to 255, so the negative ranges cannot be mistaken for one: exit 3 gives 3,
    // SIGTERM (15) gives -1015.
    if (!c.done)
        return -2000;
    if (WIFEXITED(c.status))
        return WEXITSTATUS(c.status);
    return -1000 - WTERMSIG(c.status);
}

void child_release(child& c)
{
    if (c.pid > 0 && !c.done) {
        kill_group(c);
        reap(c, 0);
    }
    if (!c.dir.empty())
        remove_tree(c.dir);
    // An empty dir makes a second release do nothing. pid, done and status stay, so the exit code
    // can still be asked for.
    c.dir.clear();
}

child::child(child&& other) noexcept
    : pid(other.pid), dir(std::move(other.dir)), done(other.done), timed_out(other.timed_out), status(other.status)
{
    // With no pid and no folder, the destructor of the moved-from child has nothing to kill or
    // remove.
    other.pid = -1;
    other.dir.clear();
}

child& child::operator=(child&& other) noexcept
{
    if (this != &other) {
        child_release(*this);
        pid = other.pid;
        dir = std::move(other.dir);
        done = other.done;
        timed_out = other.timed_out;
        status = other.status;
        other.pid = -1;
        other.dir.clear();
    }
    return *this;
}

child::~child() { child_release(*this); }

run_result run_child(const child_setup& setup, double timeout_s)
{
    child c;
    // This result stands when the child could not be started. A failed exec does count as started
    // and gives 127.
    run_result r = {-2000, false, "", ""};
    if (child_start(c, setup)) {
        child_wait(c, timeout_s);
        r = {child_exit_code(c), c.timed_out, child_stdout(c), child_stderr(c)};
    }
    child_release(c);
    return r;
}

// The program headers of an ELF file's bytes, as far as the file holds them.
static std::vector<Elf64_Phdr> program_headers(const std::string& bytes)
{
    std::vector<Elf64_Phdr> out;
    Elf64_Ehdr eh;
    if (bytes.size() < sizeof eh)
        return out;
    memcpy(&eh, bytes.data(), sizeof eh);
    for (size_t i = 0; i < eh.e_phnum; i++) {
        Elf64_Phdr ph;
        // A table that runs past the end of the bytes yields the headers that are there in full.
        if (eh.e_phoff + (i + 1) * sizeof ph > bytes.size())
            break;
        memcpy(&ph, bytes.data() + eh.e_phoff + i * sizeof ph, sizeof ph);
        out.push_back(ph);
    }
    return out;
}

// The interpreter that a program's file names (PT_INTERP), or empty.
static std::string interpreter_of(const std::string& path)
{
    std::string bytes = read_file(path);
    for (const Elf64_Phdr& ph : program_headers(bytes))
        if (ph.p_type == PT_INTERP && ph.p_offset + ph.p_filesz <= bytes.size())
            return std::string(bytes.data() + ph.p_offset, strnlen(bytes.data() + ph.p_offset, ph.p_filesz));
    return "";
}

std::vector<std::string> through_loader(const std::vector<std::string>& argv)
{
    // argv must not be empty. The program's path stays in the line, as the loader's first
    // argument.
    std::vector<std::string> line = {interpreter_of(argv[0])};
    line.insert(line.end(), argv.begin(), argv.end());
    return line;
}

std::vector<std::string> from_memory(const std::vector<std::string>& argv)
{
    std::vector<std::string> line = {VIREO_TEST_BIN "/memfd_exec"};
    line.insert(line.end(), argv.begin(), argv.end());
    return line;
}

std::string make_temp_dir()
{
    const char* base = getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/vireo-test-XXXXXX";
    // mkdtemp writes the chosen name over the X's, so it needs a writable buffer ending in NUL. On
    // failure the result is empty.
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back(0);
    return mkdtemp(buf.data()) ? std::string(buf.data()) : std::string();
}

static int remove_entry(const char* path, const struct stat*, int, struct FTW*) { return remove(path); }

void remove_tree(const std::string& path)
{
    // FTW_DEPTH visits a folder's contents before the folder, which remove needs to find empty.
    // FTW_PHYS removes symbolic links themselves and does not follow them.
    if (!path.empty())
        nftw(path.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
}

std::string read_file(const std::string& path)
{
    std::string text;
    if (FILE* f = fopen(path.c_str(), "rb")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, f)) > 0)
            text.append(buf, n);
        fclose(f);
    }
    return text;
}

bool put_file(const std::string& path, const std::string& bytes)
{
    return write_file(path, bytes.data(), bytes.size());
}

bool copy_file(const std::string& from, const std::string& to)
{
    struct stat st;
    if (stat(from.c_str(), &st) != 0)
        return false;
    return put_file(to, read_file(from)) && chmod(to.c_str(), st.st_mode & 07777) == 0;
}

bool copy_cut_short(const std::string& from, const std::string& to)
{
    std::string bytes = read_file(from);
    uint64_t end = 0;
    // Measures to the last byte a loadable segment takes from the file: segments ending at 5000
    // and 16000 leave a copy of 8000 bytes. Half the file's size might cut only data after the
    // segments. A file without such segments gives false.
    for (const Elf64_Phdr& ph : program_headers(bytes))
        if (ph.p_type == PT_LOAD)
            end = std::max<uint64_t>(end, ph.p_offset + ph.p_filesz);
    return end > 0 && put_file(to, bytes.substr(0, end / 2));
}

bool make_fifo(const std::string& path) { return mkfifo(path.c_str(), 0600) == 0; }

std::string without_cut_figures(const std::string& text)
{
    static const std::regex figures("byte \\d+ of a file of \\d+ bytes");
    return std::regex_replace(text, figures, "byte N of a file of N bytes");
}

std::vector<std::string> split_lines(const std::string& text)
{
    // Empty lines are kept: "a\n\nb" gives "a", "" and "b", while "a\n" gives just "a".
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t nl = text.find('\n', start);
        if (nl == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, nl - start));
        start = nl + 1;
    }
    return lines;
}

size_t occurrences(const std::string& text, const std::string& part)
{
    size_t n = 0;
    if (part.empty())
        return 0;
    // The search goes on after the whole match, so "aaa" holds "aa" once. An empty part would
    // never move on, hence the return above.
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        n++;
    return n;
}
