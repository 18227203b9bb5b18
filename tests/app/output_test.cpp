// Standard output that cannot take the program's lines (a full disk, a reader that has gone):
// a normal quit then says so on standard error and ends with status 3, never by SIGPIPE and
// never with the 0 of a run whose lines were lost.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include "support/app_run.h"
#include "support/process.h"

namespace {

struct output_case {
    const char* name;
    int (*open_output)(int& reader);  // the child's standard output; reader: what the test reads, or -1
    int code;
    const char* says;                 // the last line of standard error, or null for none
};

int full_disk(int& reader)
{
    reader = -1;
    return open("/dev/full", O_WRONLY | O_CLOEXEC);
}

int pipe_without_reader(int& reader)
{
    int p[2];
    if (pipe2(p, O_CLOEXEC) != 0)
        return -1;
    close(p[0]);
    reader = -1;
    return p[1];
}

int pipe_with_reader(int& reader)
{
    int p[2];
    if (pipe2(p, O_CLOEXEC) != 0)
        return -1;
    reader = p[0];
    return p[1];
}

std::string read_all(int fd)
{
    std::string text;
    char buf[4096];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0)
        text.append(buf, n);
    return text;
}

class Output : public testing::TestWithParam<output_case> {};

TEST_P(Output, NormalQuitReportsLostLines)
{
    const output_case& o = GetParam();
    int reader = -1;
    child_setup setup = vireo_setup();
    setup.stdout_fd = o.open_output(reader);
    ASSERT_GE(setup.stdout_fd, 0);
    run_result r = run_to_escape(setup);
    close(setup.stdout_fd);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.code, o.code) << r.err;
    std::vector<std::string> err = split_lines(r.err);
    ASSERT_FALSE(err.empty());
    EXPECT_EQ(err[0] + "\n", device_error);
    if (o.says) {
        ASSERT_EQ(err.size(), 2u) << r.err;
        EXPECT_EQ(err[1], o.says);
    } else {
        EXPECT_EQ(err.size(), 1u) << r.err;
    }
    if (reader >= 0) {
        expect_normal_output(read_all(reader));
        close(reader);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Streams, Output,
    testing::Values(
        output_case{"FullDisk", full_disk, 3, "vireo: could not write standard output: No space left on device"},
        output_case{"ReaderGone", pipe_without_reader, 3, "vireo: could not write standard output: Broken pipe"},
        output_case{"PipeWithReader", pipe_with_reader, 0, nullptr}),
    [](const testing::TestParamInfo<output_case>& p) { return std::string(p.param.name); });

}  // namespace
