/*
 * Checks where a diagnostic goes and who answers a question: the default sink shows boxes on the
 * GUI thread, the logging fallback shows none, and a caller's own sink takes over from both.
 * utRecordingHooks stands in for the message boxes, handing out prepared answers and keeping what
 * was shown. The last two tests cover utJobContext, which fixes the units when it is made.
 */
#include "util/utDiagnostics.h"

#include "support/utRecordingHooks.h"
#include "util/utAppServices.h"
#include "util/utJobContext.h"
#include "util/utToolpathTolerances.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <thread>

namespace utDiagnosticsTest {

namespace {
// No is the default button here, so an answer of IDNO can be told from the IDYES that the tests
// prepare for a shown box.
const utDiagnostic kQuestion{"Question", {}, QStringLiteral("Go on?"), MB_YESNO | MB_DEFBUTTON2};
const utDiagnostic kNotice{"Notice", {QStringLiteral("7")}, QStringLiteral("7 things"), MB_OK | MB_USERICON};
} // namespace

TEST(utDiagnostics, DefaultSinkShowsTheTextOnTheGuiThread) {
    utRecordingHooks hooks;
    // One answer per box, in order: IDOK for the notice, IDYES for the question. IDYES is not the
    // default, so getting it back proves that the box was really asked.
    hooks.answers = {IDOK, IDYES};
    ASSERT_TRUE(utIsGuiThread());
    utSinkOrDefault(nullptr).Report(kNotice);
    EXPECT_EQ(utSinkOrDefault(nullptr).Ask(kQuestion), IDYES);
    ASSERT_EQ(hooks.boxes.size(), 2u);
    EXPECT_EQ(hooks.boxes[0].text, QStringLiteral("7 things"));
    EXPECT_EQ(hooks.boxes[0].style, unsigned(MB_OK | MB_USERICON));
    EXPECT_EQ(hooks.boxes[1].text, QStringLiteral("Go on?"));
}

TEST(utDiagnostics, WithoutACallersSinkCoreCodeOnlyLogsAndShowsNothing) {
    utRecordingHooks hooks;
    // The answers stand ready although no box may use them; a box shown by mistake would turn the
    // result into IDYES.
    hooks.answers = {IDOK, IDYES};
    ASSERT_TRUE(utIsGuiThread());
    utSinkOrLog(nullptr).Report(kNotice);
    EXPECT_EQ(utSinkOrLog(nullptr).Ask(kQuestion), IDNO) << "the default button of the question";
    EXPECT_TRUE(hooks.boxes.empty());
}

TEST(utDiagnostics, ACallersSinkGetsTheReport) {
    // Overrides Report alone; Ask comes from the base class.
    struct Keeping : utDiagnosticSink {
        void Report(const utDiagnostic& d) override { ids << QString::fromLatin1(d.messageId); }
        QStringList ids;
    } sink;
    utRecordingHooks hooks;
    utSinkOrLog(&sink).Report(kNotice);
    EXPECT_EQ(sink.ids, QStringList{QStringLiteral("Notice")});
    EXPECT_TRUE(hooks.boxes.empty());
}

TEST(utDiagnostics, AWorkerShowsNothingAndGetsTheDefaultAnswer) {
    utRecordingHooks hooks;
    int answer = 0;
    // Both variables start with values the test does not expect, so a worker that never ran would
    // fail the checks.
    bool onGuiThread = true;
    std::thread worker([&] {
        onGuiThread = utIsGuiThread();
        utDefaultDiagnosticSink().Report(kNotice);
        answer = utDefaultDiagnosticSink().Ask(kQuestion);
    });
    // The join must come before the checks: it makes the worker's writes visible here and ensures
    // that its calls are over.
    worker.join();
    EXPECT_FALSE(onGuiThread);
    EXPECT_EQ(answer, IDNO) << "the default button of the question";
    EXPECT_TRUE(hooks.boxes.empty());
}

TEST(utDiagnostics, AWorkersReportIsShownLaterOnTheGuiThread) {
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name, nullptr};
    // The worker's report waits in the event queue, which needs an application object. `argc` and
    // `argv` are declared first because Qt keeps referring to them as long as `app` lives.
    QCoreApplication app(argc, argv);
    utRecordingHooks hooks;
    std::thread worker([] { utDefaultDiagnosticSink().Report(kNotice); });
    worker.join();
    EXPECT_TRUE(hooks.boxes.empty()) << "nothing is shown from the worker";
    // The box appears during this call, on the thread that runs the events.
    QCoreApplication::processEvents();
    ASSERT_EQ(hooks.boxes.size(), 1u);
    EXPECT_EQ(hooks.boxes[0].text, QStringLiteral("7 things"));
}

TEST(utDiagnostics, OwnSinkAsksWithTheDefaultButton) {
    struct Silent : utDiagnosticSink {
        void Report(const utDiagnostic&) override {}
    } silent;
    EXPECT_EQ(silent.Ask(kQuestion), IDNO);
    // With MB_OK there is one button, so the default answer is IDOK.
    EXPECT_EQ(silent.Ask(kNotice), IDOK);
}

TEST(utJobContext, UnitsPickTheValues) {
    const utJobContext inches = utJobContext::Inches();
    const utJobContext mm = utJobContext::Millimetres();
    EXPECT_FALSE(inches.InMM());
    EXPECT_TRUE(mm.InMM());
    EXPECT_DOUBLE_EQ(inches.FromMM(25.4), 1.0);
    EXPECT_DOUBLE_EQ(mm.FromMM(25.4), 25.4);
    // The millimetre value comes first and the inch value second.
    EXPECT_EQ(inches.ByUnits(1.0, 2.0), 2.0);
    EXPECT_EQ(mm.ByUnits(1.0, 2.0), 1.0);
    EXPECT_EQ(utJobContext::InUnits(false), inches);
    // The inch tolerance is scaled by 25.4 before comparing, so both units must stand for the same
    // physical length.
    EXPECT_NEAR(inches.DefaultToolpathTolerance(kTolerance2d) * 25.4,
                mm.DefaultToolpathTolerance(kTolerance2d), 1e-12);
}

TEST(utJobContext, FromAppFollowsTheFlagOnlyWhenMade) {
    // The flag is shared by the whole program, so it is put back at the end for the tests that
    // follow.
    const bool saved = InMM();
    SetAppInMM(false);
    const utJobContext job = utJobContext::FromApp();
    SetAppInMM(true);
    EXPECT_FALSE(job.InMM()) << "a context keeps its units";
    EXPECT_TRUE(utJobContext::FromApp().InMM());
    SetAppInMM(saved);
}

} // namespace utDiagnosticsTest
