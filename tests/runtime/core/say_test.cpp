// The runtime's one voice: a sink set in-process collects its lines instead of the console, whole,
// escaped and each with its stream, from any thread; without one they reach the console again, but
// for the lines of why nothing was found, which only a sink gets.
#include <gtest/gtest.h>
#include <stdio.h>

#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/say.h"
#include "core/settings.h"
#include "support/capture.h"

namespace {

struct collected {
    std::vector<std::pair<say_stream, std::string>> lines;
};

void collect(void* user, say_stream stream, const char* line)
{
    static_cast<collected*>(user)->lines.emplace_back(stream, line);
}

}  // namespace

TEST(Say, ASinkCollectsTheLinesAndTheConsoleGetsThemBackWithoutOne)
{
    stream_capture out, err;
    capture_begin(out, 1);
    capture_begin(err, 2);
    collected c;
    say_set_sink(collect, &c);
    setting_refuse(setting_head, "\x1b[2Jspin");  // a line of the runtime's own, with outside text in it
    say_progress("  panel %dx%d pixels", 1280, 800);
    say_why("OpenHMD: none of the %d devices it lists is a headset", 4);
    say_set_sink(nullptr, nullptr);
    say_line("back on the console: %s", say_escaped("tab\there").c_str());
    say_progress("and %s", "progress");
    say_why("kept %s", "quiet");
    EXPECT_EQ(capture_end(out), "and progress\n");
    EXPECT_EQ(capture_end(err), "back on the console: tab\\x09here\n");

    std::vector<std::pair<say_stream, std::string>> expected = {
        {say_stream::line,
         "VIREO_HEAD: \"\\x1b[2Jspin\" is not a head source (still, mouse, scripted or replay:FILE); keeping the default"},
        {say_stream::progress, "  panel 1280x800 pixels"},
        {say_stream::why, "OpenHMD: none of the 4 devices it lists is a headset"},
    };
    EXPECT_EQ(c.lines, expected);
}

// The frame end's thread and the program's may write at once: the sink sees every line whole.
TEST(Say, LinesFromManyThreadsReachTheSinkWhole)
{
    collected c;
    say_set_sink(collect, &c);
    const int threads = 4, lines = 500;
    const std::string long_text(300, 'x');
    std::vector<std::thread> writers;
    for (int t = 0; t < threads; t++)
        writers.emplace_back([&, t] {
            for (int i = 0; i < lines; i++)
                say_line("thread %d line %d %s", t, i, long_text.c_str());
        });
    for (std::thread& w : writers)
        w.join();
    say_set_sink(nullptr, nullptr);

    ASSERT_EQ(c.lines.size(), (size_t)(threads * lines));
    std::vector<int> next(threads, 0);
    for (const auto& l : c.lines) {
        int t = -1, i = -1;
        ASSERT_EQ(sscanf(l.second.c_str(), "thread %d line %d", &t, &i), 2) << l.second;
        ASSERT_TRUE(t >= 0 && t < threads) << l.second;
        EXPECT_EQ(i, next[t]++) << "thread " << t << "'s lines out of order";
        EXPECT_EQ(l.second, "thread " + std::to_string(t) + " line " + std::to_string(i) + " " + long_text);
    }
}
