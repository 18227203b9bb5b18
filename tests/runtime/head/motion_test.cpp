// Recentring, prediction to the time a frame is shown, and the time-warp rotation, on the stepped
// clock with the scripted motion and with replayed recordings of known motion.
#include <math.h>

#include <string>

#include <gtest/gtest.h>

#include "core/clock.h"
#include "head/tracker.h"
#include "tracker_fixture.h"

namespace {

std::string sample_line(double t, ovrQuatf q, ovrVector3f p)
{
    char line[200];
    snprintf(line, sizeof line, "%.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g\n", t, q.x, q.y, q.z, q.w, p.x, p.y, p.z);
    return line;
}

// A recording that turns left about the vertical at `rate` radians per second for `seconds`.
std::string steady_turn(double rate, double seconds)
{
    std::string text;
    for (double t = 0; t <= seconds + 1e-9; t += 0.25)
        text += sample_line(t, from_angles(rate * t * 180 / M_PI, 0, 0), {0, 0, 0});
    return text;
}

void start_replay(const std::string& name, const std::string& text)
{
    start_head(("replay:" + write_file(name, text)).c_str());
}

// Directions of the head seen through `b` then `a`, against `c` alone: equal when a * b = c.
void expect_composes(ovrQuatf a, ovrQuatf b, ovrQuatf c, double tolerance)
{
    for (ovrVector3f d : {ovrVector3f{0, 0, -1}, ovrVector3f{1, 0, 0}, ovrVector3f{0, 1, 0}}) {
        ovrVector3f got = rotated(a, rotated(b, d)), want = rotated(c, d);
        EXPECT_NEAR(got.x, want.x, tolerance);
        EXPECT_NEAR(got.y, want.y, tolerance);
        EXPECT_NEAR(got.z, want.z, tolerance);
    }
}

TEST(Recentre, ScriptedHeadFacesAheadKeepingPitchAndRollAndMovesOnFromThere)
{
    start_head("scripted");
    clock_step(3.7);
    double now = runtime_clock();
    ovrPosef before = tracker_pose(head(), now), later_before = tracker_pose(head(), now + 2);
    angles b = angles_of(before.Orientation);
    ASSERT_GT(fabs(b.yaw), 10);
    ASSERT_GT(fabs(b.pitch), 1);
    ASSERT_GT(fabs(b.roll), 0.5);
    ASSERT_GT(fabs(before.Position.x) + fabs(before.Position.z), 0.01);

    tracker_recenter(head());
    ovrPosef after = tracker_pose(head(), now);
    angles a = angles_of(after.Orientation);
    EXPECT_NEAR(a.yaw, 0, 1e-3);
    EXPECT_NEAR(a.pitch, b.pitch, 1e-3);
    EXPECT_NEAR(a.roll, b.roll, 1e-3);
    EXPECT_NEAR(after.Position.x, 0, 1e-6);
    EXPECT_NEAR(after.Position.y, 0, 1e-6);
    EXPECT_NEAR(after.Position.z, 0, 1e-6);

    // Two seconds on, the same motion seen from the recentred frame: turned back by the captured
    // yaw about the vertical, its position measured from the captured one.
    ovrPosef later = tracker_pose(head(), now + 2);
    ovrQuatf unturn = from_angles(-b.yaw, 0, 0);
    expect_composes(unturn, later_before.Orientation, later.Orientation, 1e-5);
    ovrVector3f moved = rotated(unturn, {later_before.Position.x - before.Position.x,
                                         later_before.Position.y - before.Position.y,
                                         later_before.Position.z - before.Position.z});
    EXPECT_NEAR(later.Position.x, moved.x, 1e-6);
    EXPECT_NEAR(later.Position.y, moved.y, 1e-6);
    EXPECT_NEAR(later.Position.z, moved.z, 1e-6);

    // Recentring again starts from the head as it is, not from the last recentred view.
    clock_step(2);
    tracker_recenter(head());
    ovrPosef again = tracker_pose(head(), runtime_clock());
    EXPECT_NEAR(angles_of(again.Orientation).yaw, 0, 1e-3);
    EXPECT_NEAR(again.Position.x, 0, 1e-6);
}

struct held_pose {
    double yaw, pitch, roll;
};

class RecentreHeld : public testing::TestWithParam<held_pose> {};

// A head held still in one pose (a one-sample recording), looking anywhere, even straight up or
// down where the view has no heading of its own.
TEST_P(RecentreHeld, LeavesOnlyPitchAndRoll)
{
    const held_pose& h = GetParam();
    start_replay("held.txt", sample_line(0, from_angles(h.yaw, h.pitch, h.roll), {1, 2, 3}));
    clock_step(0.5);
    tracker_recenter(head());
    ovrPosef p = tracker_pose(head(), runtime_clock());
    EXPECT_LT(degrees_between(p.Orientation, from_angles(0, h.pitch, h.roll)), 0.01);
    EXPECT_NEAR(p.Position.x, 0, 1e-6);
    EXPECT_NEAR(p.Position.y, 0, 1e-6);
    EXPECT_NEAR(p.Position.z, 0, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Tracker, RecentreHeld,
                         testing::Values(held_pose{40, 20, 10}, held_pose{-120, -30, 5}, held_pose{179.9, 0, 0},
                                         held_pose{-100, 60, -20}, held_pose{30, 90, 0}, held_pose{30, -90, 0},
                                         held_pose{0, 0, 0}));

TEST(Predict, ScriptedMotionIsEvaluatedAtTheTimeAskedFor)
{
    start_head("scripted");
    clock_step(2);
    ovrPosef ahead = tracker_pose(head(), runtime_clock() + 0.05);
    clock_step(0.05);
    ovrPosef there = tracker_pose(head(), runtime_clock());
    EXPECT_LT(degrees_between(ahead.Orientation, there.Orientation), 1e-4);
    EXPECT_NEAR(ahead.Position.x, there.Position.x, 1e-7);
}

// Frames every 1/75 s, each asking for the pose 30 ms ahead, over a recording turning at 1 rad/s.
TEST(Predict, MeasuredHeadTurnsOnAtItsRecentRate)
{
    start_replay("steady.txt", steady_turn(1.0, 4));
    double start = runtime_clock();
    for (int i = 0; i < 60; i++) {
        clock_step(frame_dt);
        tracker_pose(head(), runtime_clock() + 0.03);
    }
    double now = runtime_clock();
    double elapsed = now - start;
    ovrQuatf truth = from_angles((elapsed + 0.03) * 180 / M_PI, 0, 0);
    ovrQuatf predicted = tracker_pose(head(), now + 0.03).Orientation;
    EXPECT_LT(degrees_between(predicted, truth), 0.05);
    EXPECT_NEAR(degrees_between(tracker_pose(head(), now).Orientation, truth), 0.03 * 180 / M_PI, 0.05);

    // Far ahead, the prediction stops at a tenth of a second; behind, it is the reading now.
    EXPECT_LT(degrees_between(tracker_pose(head(), now + 1).Orientation, from_angles((elapsed + 0.1) * 180 / M_PI, 0, 0)),
              0.05);
    EXPECT_LT(degrees_between(tracker_pose(head(), now - 1).Orientation, from_angles(elapsed * 180 / M_PI, 0, 0)), 0.05);
}

// A one-second recording that loops jumps back by a radian; right after the jump the prediction
// must not carry that on, and a frame later it follows the turn again.
TEST(Predict, JumpAtTheLoopIsNotMotion)
{
    start_replay("loop.txt", steady_turn(1.0, 1));
    double start = runtime_clock();
    double worst = 0;
    for (int i = 0; i < 150; i++) {
        clock_step(frame_dt);
        double now = runtime_clock(), played = fmod(now - start, 1.0);
        ovrQuatf predicted = tracker_pose(head(), now + 0.03).Orientation;
        ovrQuatf reading = from_angles(played * 180 / M_PI, 0, 0);
        worst = fmax(worst, degrees_between(predicted, reading));
    }
    EXPECT_LT(worst, 0.03 * 180 / M_PI + 0.05);
}

TEST(TimeWarp, TurnsEachEyeFromItsRenderedOrientationToTheLatest)
{
    start_head("scripted");
    clock_step(1.3);
    double shown = runtime_clock() + 0.02;
    ovrPosef rendered[2] = {tracker_pose(head(), shown), tracker_pose(head(), shown)};
    rendered[1].Orientation = from_angles(angles_of(rendered[1].Orientation).yaw + 2, 0, 0);

    // Shown a refresh late: the head has moved on.
    double late = shown + 1.0 / 75;
    ovrQuatf warp[2];
    ASSERT_TRUE(tracker_timewarp_at(head(), rendered, late, warp));
    ovrQuatf latest = tracker_pose(head(), late).Orientation;
    for (int eye = 0; eye < 2; eye++) {
        SCOPED_TRACE(eye);
        const ovrQuatf& w = warp[eye];
        EXPECT_NEAR(w.x * w.x + w.y * w.y + w.z * w.z + w.w * w.w, 1, 1e-6);
        EXPECT_GE(w.w, 0);
        expect_composes(rendered[eye].Orientation, w, latest, 1e-5);
    }
    EXPECT_GT(degrees_between(warp[0], {0, 0, 0, 1}), 0.01);
    EXPECT_GT(degrees_between(warp[1], warp[0]), 1);
}

// The program passes its orientations as drawn: an unnormalised one turns the view the same as its
// unit quaternion, and an all-zero one drew no rotation at all.
TEST(TimeWarp, TakesRenderedOrientationsAsTheProgramDrewThem)
{
    start_head("scripted");
    clock_step(4.1);
    double t = runtime_clock();
    ovrQuatf q = tracker_pose(head(), t - 0.02).Orientation;
    ovrPosef rendered[2] = {{{3 * q.x, 3 * q.y, 3 * q.z, 3 * q.w}, {0, 0, 0}}, {{0, 0, 0, 0}, {0, 0, 0}}};
    ovrQuatf warp[2];
    ASSERT_TRUE(tracker_timewarp_at(head(), rendered, t, warp));
    ovrQuatf latest = tracker_pose(head(), t).Orientation;
    expect_composes(q, warp[0], latest, 1e-5);
    EXPECT_LT(degrees_between(warp[1], latest), 1e-4);
}

TEST(TimeWarp, NothingToTurnWhenTheFrameIsShownAsPredicted)
{
    start_head("still");
    clock_step(1);
    ovrPosef rendered[2] = {tracker_pose(head(), runtime_clock()), tracker_pose(head(), runtime_clock())};
    ovrQuatf warp[2];
    EXPECT_FALSE(tracker_timewarp(head(), rendered, warp));
    EXPECT_EQ(degrees_between(warp[0], {0, 0, 0, 1}), 0);

    // Without a time, the re-read is for the time the frame was drawn for, while that is ahead...
    start_head("scripted");
    clock_step(2);
    double shown = runtime_clock() + 0.02;
    rendered[0] = rendered[1] = tracker_pose(head(), shown);
    EXPECT_FALSE(tracker_timewarp(head(), rendered, warp));
    // ...and for now once the frame end comes after it.
    clock_step(0.05);
    ASSERT_TRUE(tracker_timewarp(head(), rendered, warp));
    expect_composes(rendered[0].Orientation, warp[0], tracker_pose(head(), runtime_clock()).Orientation, 1e-5);
}

}  // namespace
