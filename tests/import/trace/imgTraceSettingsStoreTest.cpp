/*
 * Checks that trace settings survive a round trip through the settings store and that loading them
 * does not enforce their ranges. The load and save functions work on a utSettings object, while
 * the tests reach the same values through the profile functions, by section and name. Missing or
 * unreadable values fall back to defaults, and clamping happens only when a loaded value goes
 * through a setter. The tests share the stored settings, so these are cleared before each one.
 */
#include "import/trace/imgTraceSettingsStore.h"

#include "support/utTestFolders.h"
#include "util/utProfile.h"
#include "util/utSettings.h"

#include <gtest/gtest.h>

namespace imgTraceSettingsStoreTest {

namespace {
const QString kSection = QStringLiteral("TraceBitmap");

class TraceSettingsStore : public ::testing::Test {
protected:
    // Without this, values saved by one test would still be there for the next, and the test of
    // absent values would depend on the order of running.
    void SetUp() override { utClearSettings(); }
    utSettings store;
};
} // namespace

TEST_F(TraceSettingsStore, AbsentValuesKeepTheDefaults) {
    const imgTraceSettings loaded = imgLoadTraceSettings(store);
    EXPECT_EQ(loaded.cornerLimit, imgTraceSettings::kDefaultCornerLimit);
    EXPECT_EQ(loaded.pixelTolerance, imgTraceSettings::kDefaultPixelTolerance);
    imgTraceSettings mine;
    // Assigned directly, not through the setter, so no clamping can alter the fallback that the
    // load must hand back.
    mine.cornerLimit = 2.5;
    EXPECT_EQ(imgLoadTraceSettings(store, mine).cornerLimit, 2.5);
}

TEST_F(TraceSettingsStore, SavedValuesLoadBackUnderTheirNames) {
    imgTraceSettings saved;
    // Ten decimals show whether the stored form keeps enough digits; a value written with six
    // would not compare equal below.
    saved.SetCornerLimit(1.3333333333);
    saved.SetPixelTolerance(0.75);
    imgSaveTraceSettings(store, saved);
    // The names the form has always used, in any case.
    EXPECT_DOUBLE_EQ(utGetProfileDouble(QStringLiteral("tracebitmap"), QStringLiteral("CORNERLIMIT"), 0.0),
                     1.3333333333);
    EXPECT_DOUBLE_EQ(utGetProfileDouble(kSection, QStringLiteral("PixelTolerance"), 0.0), 0.75);
    const imgTraceSettings loaded = imgLoadTraceSettings(store);
    EXPECT_DOUBLE_EQ(loaded.cornerLimit, 1.3333333333);
    EXPECT_DOUBLE_EQ(loaded.pixelTolerance, 0.75);
}

TEST_F(TraceSettingsStore, StoredValuesAreUsedAsTheyAreUntilASetterClampsThem) {
    struct Case {
        const char* name;
        const char* cornerLimit; // stored text; null: absent
        const char* pixelTolerance;
        double loadedCornerLimit;
        double loadedPixelTolerance;
        double clampedCornerLimit; // after the setters with the loaded values
        double clampedPixelTolerance;
    };
    const Case cases[] = {
        {"above the ranges", "10", "7.5", 10.0, 7.5, imgTraceSettings::kMaxCornerLimit,
         imgTraceSettings::kMaxPixelTolerance},
        {"below the ranges", "0", "0.001", 0.0, 0.001, imgTraceSettings::kMinCornerLimit,
         imgTraceSettings::kMinPixelTolerance},
        {"not numbers", "sharp", "", imgTraceSettings::kDefaultCornerLimit,
         imgTraceSettings::kDefaultPixelTolerance, imgTraceSettings::kDefaultCornerLimit,
         imgTraceSettings::kDefaultPixelTolerance},
        {"within the ranges", "0.5", "1.25", 0.5, 1.25, 0.5, 1.25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp runs once per test, not once per case, so the loop clears the values of the
        // previous case itself.
        utClearSettings();
        utWriteProfileString(kSection, QStringLiteral("CornerLimit"), QString::fromLatin1(c.cornerLimit));
        utWriteProfileString(kSection, QStringLiteral("PixelTolerance"),
                             QString::fromLatin1(c.pixelTolerance));
        imgTraceSettings loaded = imgLoadTraceSettings(store);
        // The load must return the stored number even when it is out of range: "10" comes back as
        // 10.0, not as kMaxCornerLimit.
        EXPECT_DOUBLE_EQ(loaded.cornerLimit, c.loadedCornerLimit);
        EXPECT_DOUBLE_EQ(loaded.pixelTolerance, c.loadedPixelTolerance);
        // Passing each loaded value back through its setter applies the range: 10.0 becomes the
        // maximum and 0.0 the minimum, while 0.5 stays as it is.
        loaded.SetCornerLimit(loaded.cornerLimit);
        loaded.SetPixelTolerance(loaded.pixelTolerance);
        EXPECT_DOUBLE_EQ(loaded.cornerLimit, c.clampedCornerLimit);
        EXPECT_DOUBLE_EQ(loaded.pixelTolerance, c.clampedPixelTolerance);
    }
}

} // namespace imgTraceSettingsStoreTest
