/*
 * Checks tool-radius offsets of 2D contours with GoogleTest: distance and side of the result, unit
 * handling, and failure reporting from a worker thread. Small builders make tools and contours,
 * and a shared request is adjusted per case. One helper resolves the tool into the request's job
 * units before offsetting, and results are judged by their facetted points. The failure tests swap
 * process-wide UI hooks and run the offset on a second thread, reading what it recorded only after
 * the join.
 */
#include "calc/calcToolOffset.h"

#include "geometry/zdContour.h"
#include "geometry/zdContourGroup.h"
#include "machining/mcCutter.h"
#include "machining/mcEndMillTool.h"
#include "machining/mcToolData.h"
#include "offset/zdVoronoiDiagram.h"
#include "util/utAppServices.h"
#include "util/utDiagnostics.h"
#include "util/utProgressView.h"
#include "util/utUiHooks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace calcToolOffsetTest {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kContourTolerance = 0.00001; // fine enough that the units' caps decide

// Puts the process-wide unit flag back after a test.
class UnitFlagGuard {
public:
    // The initializer reads the current flag before the body overwrites it, so the destructor has
    // the old value to restore.
    explicit UnitFlagGuard(bool inMM) : m_saved(InMM()) { SetAppInMM(inMM); }
    ~UnitFlagGuard() { SetAppInMM(m_saved); }

private:
    bool m_saved;
};

// The diameter is in the tool's own units, chosen by inMM, which need not be the units of the job
// that later uses the tool.
std::unique_ptr<mcEndMillTool> EndMill(double diameter, bool inMM) {
    mcToolData data;
    data.InMM = inMM;
    data.ToolDia = diameter;
    return std::make_unique<mcEndMillTool>(data);
}

// A closed polygon through the points.
std::unique_ptr<zdContourGroup> Polygon(const std::vector<gePoint2>& points) {
    auto contour = std::make_unique<zdContour>(kContourTolerance);
    // The first point starts the contour, so the list must not be empty.
    contour->AppendPoint(points[0]);
    for (size_t i = 1; i < points.size(); ++i)
        contour->LineTo(points[i]);
    // Returning to the first point closes the outline: four points give four sides, not three.
    contour->LineTo(points[0]);
    auto group = std::make_unique<zdContourGroup>(true);
    // release() ends the unique_ptr's ownership, so nothing in this function deletes the contour
    // once the group has it.
    group->AddTail(contour.release());
    return group;
}

// A circle as one closed contour of two half arcs.
std::unique_ptr<zdContourGroup> Circle(double radius) {
    auto contour = std::make_unique<zdContour>(kContourTolerance);
    contour->AppendPoint(gePoint2(radius, 0));
    contour->ArcTo(gePoint2(-radius, 0), 1.0);
    contour->ArcTo(gePoint2(radius, 0), 1.0);
    auto group = std::make_unique<zdContourGroup>(true);
    group->AddTail(contour.release());
    return group;
}

// Every point the contours pass through, facetted finely.
std::vector<gePoint3> Points(const zdContourGroup& group) {
    std::vector<gePoint3> points;
    for (const zdContour* c : group.Contours())
        c->PolygonizeWith(
            [&](const gePoint3& p, zdPointPosition, const zdSpan*, zdSpanType) {
                points.push_back(p);
                return true;
            },
            false, 1e-4);
    return points;
}

// Distance from a point to the outline of an origin-centred square with sides at ±half. With half
// 10, (13.5, 0) gives dx 3.5 and dy -10, so 3.5; (6.5, 0) gives dx -3.5 and dy -10, so again 3.5.
// Inside, the larger of the two negative values belongs to the nearest side.
double DistanceToSquareOutline(const gePoint3& p, double half) {
    const double dx = std::fabs(p.x) - half, dy = std::fabs(p.y) - half;
    if (dx > 0.0 && dy > 0.0)
        return std::hypot(dx, dy); // round a corner
    return std::fabs(std::max(dx, dy));
}

// Spans and points of an offset, exactly.
void ExpectSameOffsets(const zdContourGroup& a, const zdContourGroup& b) {
    // A failed ASSERT leaves only this helper, not the calling test. The size checks come first
    // because the loop indexes both lists together.
    ASSERT_EQ(a.Count(), b.Count());
    const std::vector<gePoint3> pa = Points(a), pb = Points(b);
    ASSERT_EQ(pa.size(), pb.size());
    for (size_t i = 0; i < pa.size(); ++i) {
        // Compared without tolerance: the same request must give identical coordinates, so even a
        // rounding difference fails.
        EXPECT_EQ(pa[i].x, pb[i].x);
        EXPECT_EQ(pa[i].y, pb[i].y);
    }
}

// Fields not named here keep their defaults; tests set side, allowance, time limit or sink on the
// returned copy.
calcToolOffsetRequest Request(bool inMM) {
    return {.job = utJobContext::InUnits(inMM), .keepArcs = false};
}

// The offset by the tool resolved into the request's job units, as a calculation's caller does.
calcToolOffsetResult OffsetByRadius(const mcTool& tool, const zdContourGroup& contours,
                                    const calcToolOffsetRequest& request) {
    return calcOffsetByToolRadius(mcCutter::ForJob(tool, request.job), contours, request);
}

} // namespace

TEST(calcToolOffset, SquareOffsetLiesAtRadiusPlusAllowanceOnEitherSide) {
    const auto tool = EndMill(6.0, true);
    const auto square = Polygon({{-10, -10}, {10, -10}, {10, 10}, {-10, 10}});
    struct Case {
        const char* name;
        calcOffsetSide side;
        double allowance;
    };
    for (const Case& c :
         {Case{"outside", calcOffsetSide::Outside, 0.5}, Case{"inside", calcOffsetSide::Inside, 0.5},
          Case{"outside, no allowance", calcOffsetSide::Outside, 0.0}}) {
        SCOPED_TRACE(c.name);
        calcToolOffsetRequest request = Request(true);
        request.side = c.side;
        request.allowance = c.allowance;
        const calcToolOffsetResult result = OffsetByRadius(*tool, *square, request);
        ASSERT_TRUE(result.offsets);
        // A 6 mm cutter has radius 3, so an allowance of 0.5 gives a reach of 3.5. The allowance
        // widens the gap on both sides, and only the sign of the reported distance tells inside
        // from outside.
        const double reach = 3.0 + c.allowance;
        EXPECT_DOUBLE_EQ(result.distance, c.side == calcOffsetSide::Outside ? reach : -reach);
        EXPECT_EQ(result.offsets->Count(), 1);
        for (const gePoint3& p : Points(*result.offsets)) {
            // Outer corners have to be rounded to pass: a sharp corner at (13.5, 13.5) would lie
            // about 4.95 from the square, not 3.5.
            EXPECT_NEAR(DistanceToSquareOutline(p, 10.0), reach, 0.06);
            const bool outside = std::fabs(p.x) > 10.0 || std::fabs(p.y) > 10.0;
            EXPECT_EQ(outside, c.side == calcOffsetSide::Outside);
            EXPECT_EQ(p.z, 0.0);
        }
    }
}

TEST(calcToolOffset, CutterRadiusIsReadInTheJobsUnits) {
    // A quarter-inch cutter kept in millimetres, in an inch job: 0.125 inch reach.
    const auto tool = EndMill(6.35, true);
    const auto circle = Circle(1.0);
    const calcToolOffsetResult result = OffsetByRadius(*tool, *circle, Request(false));
    ASSERT_TRUE(result.offsets);
    // 6.35 mm is 0.25 inch across, so the radius is 0.125 inch. Reading the number as inches would
    // give 3.175.
    EXPECT_NEAR(result.distance, 0.125, 1e-6);
    // The side is left at its default, and the expected 1 + 0.125 holds only for an outward
    // offset.
    for (const gePoint3& p : Points(*result.offsets))
        EXPECT_NEAR(std::hypot(p.x, p.y), 1.125, 0.002);
}

// The job's units pick the offset's tolerances, whatever the process-wide flag says.
TEST(calcToolOffset, JobUnitsWinOverTheProcessFlag) {
    const auto tool = EndMill(0.25, false);
    const auto circle = Circle(2.0);
    struct Case {
        const char* name;
        bool jobInMM;
    };
    for (const Case& c : {Case{"inch job, flag says mm", false}, Case{"mm job, flag says inches", true}}) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<zdContourGroup> expected, other, got;
        {
            // The reference result is made while flag and job agree. The second offset changes
            // only the job's units, to show that they affect the outcome.
            UnitFlagGuard flag(c.jobInMM);
            expected = OffsetByRadius(*tool, *circle, Request(c.jobInMM)).offsets;
            other = OffsetByRadius(*tool, *circle, Request(!c.jobInMM)).offsets;
        }
        {
            // Now the flag contradicts the job. The earlier guard has already gone out of scope,
            // so the two settings don't overlap.
            UnitFlagGuard flag(!c.jobInMM);
            got = OffsetByRadius(*tool, *circle, Request(c.jobInMM)).offsets;
        }
        ASSERT_TRUE(expected && other && got);
        // The units make a difference here (the facetting of the circle), so the case can tell.
        ASSERT_NE(Points(*expected).size(), Points(*other).size());
        ExpectSameOffsets(*got, *expected);
    }
}

namespace {

// Records every message box and progress window with the thread it was made on.
class ThreadRecordingHooks : public utUiHooks {
public:
    // Installs itself on construction and keeps the previous hooks for the destructor to put back.
    // The mutex and thread list are declared before m_previous, so they already exist when this
    // object is registered.
    ThreadRecordingHooks() : m_previous(utSetUiHooks(this)) {
        m_previousViews = utSetProgressViewFactory([this](bool) -> std::unique_ptr<utProgressView> {
            Record();
            // The attempt is recorded but no view is created.
            return nullptr;
        });
    }
    ~ThreadRecordingHooks() override {
        utSetUiHooks(m_previous);
        utSetProgressViewFactory(std::move(m_previousViews));
    }
    int MessageBox(const QString&, unsigned style, const QString&) override {
        Record();
        // Answers with the default button, so a stray message box is recorded without waiting for
        // a user.
        return utDefaultButton(style);
    }
    std::vector<std::thread::id> Threads() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_threads;
    }

private:
    // Locked because a call may come from the worker as well as the test's thread.
    void Record() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_threads.push_back(std::this_thread::get_id());
    }
    std::mutex m_mutex;
    std::vector<std::thread::id> m_threads;
    utUiHooks* m_previous;
    utProgressViewFactory m_previousViews;
};

// Keeps each report and its thread at the same index. It has no lock, so the lists are to be read
// only once the reporting thread has been joined.
class RecordingSink : public utDiagnosticSink {
public:
    void Report(const utDiagnostic& d) override {
        reports.push_back(d);
        threads.push_back(std::this_thread::get_id());
    }
    std::vector<utDiagnostic> reports;
    std::vector<std::thread::id> threads;
};

// 160 lines through nearly one point keep the kernel repairing; with a clock past the limit the
// diagram fails.
std::unique_ptr<zdContourGroup> RepairingStar() {
    auto group = std::make_unique<zdContourGroup>(true);
    const int n = 160;
    for (int i = 0; i < n; ++i) {
        const double a = kPi * i / n;
        // Shifts each line by at most 1e-7 per axis, so the crossings near (50, 50) almost
        // coincide without being exactly equal. The shifts are computed from i, which makes every
        // run use the same geometry.
        const double ox = 1e-7 * std::sin(i * 7.3), oy = 1e-7 * std::cos(i * 3.1);
        auto c = std::make_unique<zdContour>(0.001);
        // Each line is 100 long, centred near (50, 50). Angles stop short of pi, where the first
        // line's direction would repeat.
        c->AppendPoint(50 + ox - 50 * std::cos(a), 50 + oy - 50 * std::sin(a));
        c->LineTo(50 + ox + 50 * std::cos(a), 50 + oy + 50 * std::sin(a));
        group->AddTail(c.release());
    }
    return group;
}

} // namespace

TEST(calcToolOffset, VoronoiFailureOnAWorkerReachesTheSinkAndOpensNoWindow) {
    ASSERT_TRUE(utIsGuiThread());
    ThreadRecordingHooks hooks;
    RecordingSink sink;
    const auto tool = EndMill(6.0, true);
    const auto star = RepairingStar();
    calcToolOffsetResult result;
    std::thread::id worker;
    // Starts as true so that the check below passes only if the worker really stored false.
    bool workerIsGuiThread = true;
    std::thread thread([&] {
        worker = std::this_thread::get_id();
        workerIsGuiThread = utIsGuiThread();
        calcToolOffsetRequest request = Request(true);
        // The clock always returns 2.0 against a limit of 1.0, so the timeout doesn't depend on
        // machine speed or real waiting.
        request.timeLimit = {1.0, [] { return 2.0; }};
        request.side = calcOffsetSide::Inside;
        request.diagnostics = &sink;
        result = OffsetByRadius(*tool, *star, request);
    });
    // The join must precede the checks: the worker writes result, worker and the sink's lists
    // without locks.
    thread.join();
    EXPECT_FALSE(workerIsGuiThread);
    EXPECT_TRUE(result.diagramFailed);
    EXPECT_FALSE(result.offsets);
    // Stops the test on a wrong count, since the lines below index both reports. Their order
    // matters too: the timeout comes first, then the general processing error.
    ASSERT_EQ(sink.reports.size(), 2u);
    EXPECT_STREQ(sink.reports[0].messageId, "ZdGeometryFixingTimeoutText");
    ASSERT_EQ(sink.reports[0].arguments.size(), 1);
    QString timeout = QString::fromUtf8(kZdGeometryFixingTimeoutText);
    // Builds the expected text by putting the report's own argument in place of %d, which ties the
    // argument to the finished message.
    timeout.replace(QStringLiteral("%d"), sink.reports[0].arguments[0]);
    EXPECT_EQ(sink.reports[0].text, timeout);
    EXPECT_STREQ(sink.reports[1].messageId, "ZdProcessingDataErrorText");
    EXPECT_EQ(sink.reports[1].text, QString::fromUtf8(kZdProcessingDataErrorText));
    for (const auto& id : sink.threads)
        EXPECT_EQ(id, worker);
    // No message box and no progress window at all, least of all on the worker.
    EXPECT_TRUE(hooks.Threads().empty());
}

// Same failing setup, but request.diagnostics is left unset. The failure must still show in the
// result and must not fall back to a message box or progress window.
TEST(calcToolOffset, WithoutASinkAWorkerStillOpensNoWindow) {
    ThreadRecordingHooks hooks;
    const auto tool = EndMill(6.0, true);
    const auto star = RepairingStar();
    calcToolOffsetResult result;
    std::thread thread([&] {
        calcToolOffsetRequest request = Request(true);
        request.timeLimit = {1.0, [] { return 2.0; }};
        request.side = calcOffsetSide::Inside;
        result = OffsetByRadius(*tool, *star, request);
    });
    thread.join();
    EXPECT_TRUE(result.diagramFailed);
    EXPECT_TRUE(hooks.Threads().empty());
}

} // namespace calcToolOffsetTest
