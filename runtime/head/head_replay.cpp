// The replayed head: poses read from a recording, one sample per line, played back from its first
// sample, interpolated between samples and looping at its end.
#include <errno.h>
#include <float.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/say.h"
#include "core/settings.h"
#include "head.h"
#include "regular_file.h"

// The file's name and what is wrong (which may quote the file) are echoed with control bytes escaped.
static void refuse(const char* path, int line, const char* what)
{
    std::string p = say_escaped(path), w = say_escaped(what);
    if (line > 0)
        say_line("virtual HMD: head replay %s line %d: %s; the head stays still", p.c_str(), line, w.c_str());
    else
        say_line("virtual HMD: head replay %s: %s; the head stays still", p.c_str(), w.c_str());
}

// The unit quaternion of q, scaled by its largest component first so that no finite component
// overflows the sum of squares or underflows it; false when all four are zero.
static bool unit_quaternion(const double q[4], ovrQuatf* out)
{
    double big = 0;
    for (int i = 0; i < 4; i++)
        big = std::max(big, fabs(q[i]));
    if (big == 0)
        return false;
    double u[4], sum = 0;
    for (int i = 0; i < 4; i++) {
        u[i] = q[i] / big;
        sum += u[i] * u[i];
    }
    double len = sqrt(sum);
    *out = ovrQuatf{(float)(u[0] / len), (float)(u[1] / len), (float)(u[2] / len), (float)(u[3] / len)};
    return true;
}

// Fields 5 to 7 (the position) are kept in single precision and must fit one; the time stays a
// double and the quaternion is normalised before it is narrowed.
static bool fits_field(int field, double v)
{
    return field < 5 || isfinite((float)v);
}

// One sample line, comments already cut off: eight numbers, or nothing. Gives the error, or null.
static const char* parse_sample(char* text, bool* blank, replay_sample* s, const replay_sample* prev,
                                char* why, size_t why_size)
{
    double v[8];
    int n = 0;
    char* save = nullptr;
    for (char* tok = strtok_r(text, " \t\r\n", &save); tok; tok = strtok_r(nullptr, " \t\r\n", &save)) {
        if (n == 8) {
            n++;
            break;
        }
        if (!setting_parse_number(tok, &v[n])) {
            snprintf(why, why_size, "\"%.40s\" is not a finite decimal number", tok);
            return why;
        }
        if (!fits_field(n, v[n])) {
            snprintf(why, why_size, "\"%.40s\" is beyond the range of a position (%g)", tok, (double)FLT_MAX);
            return why;
        }
        n++;
    }
    *blank = n == 0;
    if (n == 0)
        return nullptr;
    if (n != 8) {
        snprintf(why, why_size, "expected 8 numbers (time, quaternion x y z w, position x y z), found %s%d",
                 n > 8 ? "more than " : "", n > 8 ? 8 : n);
        return why;
    }
    if (prev && !(v[0] > prev->t)) {
        snprintf(why, why_size, "time %g is not after the previous sample's %g", v[0], prev->t);
        return why;
    }
    if (!unit_quaternion(v + 1, &s->pose.Orientation))
        return "the orientation quaternion has no length";
    s->t = v[0];
    s->pose.Position = ovrVector3f{(float)v[5], (float)v[6], (float)v[7]};
    return nullptr;
}

// Reads one line into buf, its newline included, but no more than cap characters: the rest of a
// longer line stays unread. Gives the number of characters read, 0 at the end of the file. The
// stream is this reader's alone, so it is read without stdio's per-character lock.
static size_t read_line(FILE* f, char* buf, size_t cap)
{
    size_t n = 0;
    for (int c; n < cap && (c = getc_unlocked(f)) != EOF;) {
        buf[n++] = (char)c;
        if (c == '\n')
            break;
    }
    return n;
}

// The characters of a line without its line end ("\n" or "\r\n").
static size_t without_line_end(const char* line, size_t n)
{
    if (n > 0 && line[n - 1] == '\n')
        n--;
    if (n > 0 && line[n - 1] == '\r')
        n--;
    return n;
}

// The size limit is counted here too, as the file is read: a file that grows after its size was
// looked at is not read far past it.
static bool read_samples(FILE* f, const char* path, std::vector<replay_sample>& out)
{
    // The longest line allowed with a "\r\n" end, and room for the zero that ends it.
    constexpr size_t cap = HEAD_REPLAY_MAX_LINE + 2;
    char buf[cap + 1];
    char why[160];
    const char* err = nullptr;
    size_t total = 0;
    int line = 1;
    for (size_t len; !err && (len = read_line(f, buf, cap)) > 0; line++) {
        bool blank = true;
        replay_sample s;
        buf[len] = 0;
        total += len;
        if (total > HEAD_REPLAY_MAX_BYTES) {
            snprintf(why, sizeof why, "is larger than %d bytes", HEAD_REPLAY_MAX_BYTES);
            refuse(path, 0, why);
            return false;
        }
        if (without_line_end(buf, len) > HEAD_REPLAY_MAX_LINE) {
            snprintf(why, sizeof why, "longer than %d characters", HEAD_REPLAY_MAX_LINE);
            err = why;
        } else if (memchr(buf, 0, len)) {
            err = "holds a zero byte; is this a text file?";
        } else {
            if (char* hash = strchr(buf, '#'))
                *hash = 0;
            err = parse_sample(buf, &blank, &s, out.empty() ? nullptr : &out.back(), why, sizeof why);
        }
        if (!err && !blank && out.size() == HEAD_REPLAY_MAX_SAMPLES) {
            snprintf(why, sizeof why, "more than %d samples", HEAD_REPLAY_MAX_SAMPLES);
            err = why;
        }
        if (err)
            refuse(path, line, err);
        else if (!blank)
            out.push_back(s);
    }
    if (err)
        return false;
    if (ferror(f)) {
        snprintf(why, sizeof why, "cannot be read (%s)", strerror(errno));
        refuse(path, 0, why);
        return false;
    }
    if (out.empty()) {
        refuse(path, 0, "holds no samples");
        return false;
    }
    return true;
}

bool head_replay_load(head_recording& r, const char* path)
{
    char why[160];
    head_replay_clear(r);
    int open_error;
    FILE* f = open_regular_stream(path, open_error);
    if (!f) {
        if (open_error)
            snprintf(why, sizeof why, "cannot be opened (%s)", strerror(open_error));
        refuse(path, 0, open_error ? why : "is not a regular file");
        return false;
    }
    struct stat st;
    if (fstat(fileno(f), &st) == 0 && st.st_size > HEAD_REPLAY_MAX_BYTES) {
        snprintf(why, sizeof why, "is larger than %d bytes", HEAD_REPLAY_MAX_BYTES);
        fclose(f);
        refuse(path, 0, why);
        return false;
    }
    std::vector<replay_sample> samples;
    bool ok = read_samples(f, path, samples);
    fclose(f);
    if (ok)
        r.samples.swap(samples);
    return ok;
}

void head_replay_clear(head_recording& r) { std::vector<replay_sample>().swap(r.samples); }

static bool before(double t, const replay_sample& s) { return t < s.t; }

ovrPosef head_replay_pose(const head_recording& r, double t)
{
    const std::vector<replay_sample>& replay = r.samples;
    if (replay.empty())
        return ovrPosef{{0, 0, 0, 1}, {0, 0, 0}};
    const replay_sample& first = replay.front();
    double length = replay.back().t - first.t;
    if (replay.size() == 1 || !(t > 0))
        return first.pose;
    double at = first.t + fmod(t, length);
    size_t next = std::upper_bound(replay.begin(), replay.end(), at, before) - replay.begin();
    if (next >= replay.size())
        return replay.back().pose;
    const replay_sample& a = replay[next - 1];
    const replay_sample& b = replay[next];
    double u = (at - a.t) / (b.t - a.t);
    ovrPosef p;
    p.Orientation = quat_slerp(a.pose.Orientation, b.pose.Orientation, u);
    p.Position = ovrVector3f{(float)(a.pose.Position.x + u * (b.pose.Position.x - a.pose.Position.x)),
                             (float)(a.pose.Position.y + u * (b.pose.Position.y - a.pose.Position.y)),
                             (float)(a.pose.Position.z + u * (b.pose.Position.z - a.pose.Position.z))};
    return p;
}
