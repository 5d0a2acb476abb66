/*
 * Runs the font warm-up through different call orders, including repeated calls, a missing Finish
 * and no calls at all. Each order gets its own warm-up object on top of one shared test
 * application, and the fonts are queried after that object is gone.
 */
#include "app/AppFontWarmUp.h"

#include "support/utGuiTestApp.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <fontconfig/fontconfig.h>

namespace AppFontWarmUpTest {

// Every order main may call it in ends its thread, and leaves fontconfig and Qt's font database
// answering on the main thread.
TEST(AppFontWarmUp, EveryOrderOfCallsEndsWithTheFontsReady) {
    enum class Call { ApplicationMade, WaitForConfiguration, Finish };
    struct Case {
        const char* name;
        std::vector<Call> calls;
    };
    // Each row is one warm-up's whole life; calls left out of a row are left to the destructor, as
    // in the last two rows.
    const Case cases[] = {
        {"as the program starts", {Call::ApplicationMade, Call::WaitForConfiguration, Call::Finish}},
        {"configuration first", {Call::WaitForConfiguration, Call::ApplicationMade, Call::Finish}},
        {"application told twice", {Call::ApplicationMade, Call::ApplicationMade, Call::Finish}},
        {"finished twice", {Call::ApplicationMade, Call::Finish, Call::Finish}},
        {"no application", {Call::WaitForConfiguration, Call::Finish}},
        {"left to the destructor", {Call::ApplicationMade}},
        {"nothing called", {}},
    };
    ASSERT_NE(utEnsureTestApp(), nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            // The inner block ends the warm-up before the font checks below, so they also cover
            // what its destructor does.
            AppFontWarmUp warmUp;
            for (Call call : c.calls) {
                switch (call) {
                case Call::ApplicationMade:
                    warmUp.ApplicationMade();
                    break;
                case Call::WaitForConfiguration:
                    warmUp.WaitForConfiguration();
                    // Asked right after the wait and before any Finish: the system font set must
                    // already be there at this point.
                    EXPECT_NE(FcConfigGetFonts(FcConfigGetCurrent(), FcSetSystem), nullptr);
                    break;
                case Call::Finish:
                    warmUp.Finish();
                    break;
                }
            }
        }
        EXPECT_FALSE(QFontDatabase::families().isEmpty());
        EXPECT_GT(QFontMetrics(QApplication::font()).height(), 0);
    }
}

} // namespace AppFontWarmUpTest
