// The nesting engine against a recording library: the calls it makes and their arguments, the
// outlines it streams, progress, and the placed copies it collects from sheet layouts.
#include "calc/nestEngine.h"
#include "geometry/zdContour.h"
#include "nestRecordingLibrary.h"
#include "util/utProgressBar.h"

#include <gtest/gtest.h>

namespace nestEngineTest {

using nesttest::Layout;
using nesttest::RecordingLibrary;

namespace {
// Draws the square from its lower left corner and ends with a line back to the start, because a
// contour left open does not make a valid part. That makes five points but four sides, the count
// the outline check in the first test relies on.
std::unique_ptr<zdContour> Square(double x, double y, double size) {
    auto contour = std::make_unique<zdContour>(-1, 0.001);
    contour->AppendPoint(x, y);
    contour->LineTo(x + size, y);
    contour->LineTo(x + size, y + size);
    contour->LineTo(x, y + size);
    contour->LineTo(x, y);
    return contour;
}

// The part numbers come from a counter that outlives a test, so it is reset first to keep recorded
// calls the same whatever ran before. The same figure goes in as both counts, since a part whose
// first count exceeds its second, such as 2 and 1, is not valid.
nestPartList OneSquarePart(int copies) {
    nestPartData::ResetPartNumber();
    nestPartList parts;
    parts.push_back(std::make_unique<nestPartData>(Square(0, 0, 10), copies, copies));
    return parts;
}

// Stores what the engine reports so that a test can compare the whole sequence afterwards. It
// reports success from each call and is never cancelled, so a run cannot end early because of it.
class CountingProgress : public utProgressBar {
public:
    std::vector<int> percents;
    QStringList texts;
    bool SetPercent(int percent) override {
        percents.push_back(percent);
        return true;
    }
    bool Step() override { return true; }
    bool IsCancelled() override { return false; }
    bool SetText(const QString& text, bool) override {
        texts << text;
        return true;
    }
};

// Each test builds its engine as a local, so the engine is destroyed before the library, sink and
// progress bar it was given.
class NestEngine : public ::testing::Test {
protected:
    RecordingLibrary library;
    nesttest::MessageSink sink;
    CountingProgress progress;
    const utJobContext job = utJobContext::Millimetres();
};
} // namespace

TEST_F(NestEngine, MakesTheCallsInOrderWithTheirArguments) {
    nestEngine engine(library, job, "Nesting:", &progress, sink);
    ASSERT_TRUE(engine.SetParts(OneSquarePart(2)));
    auto sheet = nestSheetData::Rectangle(100, 50);
    sheet->borderGap = 2;
    sheet->startCorner = 3;
    sheet->direction = 'Y';
    ASSERT_TRUE(engine.AddSheet(std::move(sheet)));
    // Queued before Nest, as the results are collected from it during that call. The first figure
    // is how many sheets the layout is cut on, the list holds its two copies.
    library.layouts.push_back(Layout{1, {{0, 5, 5, 0, 0}, {0, 20, 5, 0, 0}}});
    nestParameters parameters = nestParameters::ForJob(job);
    // The diameter reaches the library halved, the clearance unchanged: 6 and 1 here become
    // "NSetCutterDiameter 3" and "NSetClearance 1" below.
    parameters.toolDiameter = 6;
    parameters.clearance = 1;
    ASSERT_NE(engine.Nest(&parameters), nullptr);
    // Closed by hand so that "NCloseNestLib" is already recorded when the lists are compared; the
    // engine's destructor would come too late for that.
    engine.Close();
    // Compared as a whole, so an extra, missing or reordered call fails as well as a wrong
    // argument. The corner 3, direction Y and gap 2 set on the sheet reappear in the
    // "NAddSheetInfo" entry.
    const QStringList expected = {"NOpenNestLib 1",
                                  "NStartSettingCallBacks",
                                  "NSetProgressFunctionCB",
                                  "NSetNewPartGeomHandleCB",
                                  "NSetNewSheetGeomHandleCB",
                                  "NSetNestedSheetResultCB",
                                  "NSetNestedOrderResultCB",
                                  "NEndSettingCallBacks",
                                  "NStartNewPartList",
                                  "NAddPartInfo 2 2 0 10 10 90 N 1 2 0 0",
                                  "NEndNewPartList",
                                  "NStartSetParams",
                                  "NSetResolution 0.5",
                                  "NSetPartDistType 0",
                                  "NSetCutterDiameter 3",
                                  "NSetClearance 1",
                                  "NSetFitPartInPart 1 1",
                                  "NEndSetParam",
                                  "NStartNestOrder",
                                  "NAddSheetInfo Sheet 999 1 1 100x50 3 Y N 2",
                                  "NNestOrder",
                                  "NDwgGeomStart",
                                  "NDwgProfsStart 0",
                                  "NDwgClosedProfStart -1",
                                  "NDwgClosedProfEnd",
                                  "NDwgProfsEnd",
                                  "NDwgGeomEnd",
                                  "NCloseNestLib"};
    EXPECT_EQ(library.calls, expected);
    // The square goes as its four sides; the start point closes it, so no closing line.
    ASSERT_EQ(library.outlines.size(), 1u);
    EXPECT_EQ(library.outlines[0].size(), 4u);
    // One progress step per copy, the title shown once.
    EXPECT_EQ(progress.percents, (std::vector<int>{50, 100}));
    EXPECT_EQ(progress.texts, QStringList{"Nesting:"});
}

TEST_F(NestEngine, ARepeatedLayoutGivesCopiesOnConsecutiveSheets) {
    // Runs without a progress bar: the null pointer is a valid argument.
    nestEngine engine(library, job, "", nullptr, sink);
    ASSERT_TRUE(engine.SetParts(OneSquarePart(1)));
    ASSERT_TRUE(engine.AddSheet(nestSheetData::Rectangle(100, 100)));
    library.layouts.push_back(Layout{3, {{0, 5, 5, 0, 0}}});
    library.layouts.push_back(Layout{1, {{0, 7, 7, 0, 0}}});
    const nestParameters parameters;
    const auto* results = engine.Nest(&parameters);
    ASSERT_NE(results, nullptr);
    ASSERT_EQ(results->size(), 4u);
    // The first layout counts for three sheets and so yields one copy each on sheets 1, 2 and 3;
    // the second layout continues at 4. SheetCount therefore gives 4, not the two layouts.
    EXPECT_EQ((*results)[0]->sheet, 1);
    EXPECT_EQ((*results)[1]->sheet, 2);
    EXPECT_EQ((*results)[2]->sheet, 3);
    EXPECT_EQ((*results)[3]->sheet, 4);
    EXPECT_EQ(engine.SheetCount(), 4);
}

TEST_F(NestEngine, AMirroredCopyIsMirroredThenTurnedThenMoved) {
    nestNestedPart placed;
    placed.x = 10;
    placed.y = 0;
    placed.angleDegrees = 90;
    placed.mirrored = 1;
    placed.ComputeTransform();
    // Mirroring negates x, so (1, 0) becomes (-1, 0); the quarter turn takes it to (0, -1) and the
    // move to (10, -1). Turning before mirroring would end at (10, 1), so the sign of y shows the
    // order.
    const gePoint2 p = placed.transform * gePoint2(1, 0);
    EXPECT_NEAR(p.x, 10, 1e-12);
    EXPECT_NEAR(p.y, -1, 1e-12);
}

TEST_F(NestEngine, RefusesWhatCannotBeNested) {
    nestPartData::ResetPartNumber();
    auto open = std::make_unique<zdContour>(-1, 0.001);
    open->AppendPoint(0, 0);
    open->LineTo(5, 0);
    EXPECT_FALSE(nestPartData(std::move(open), 1, 1).IsValid());
    EXPECT_FALSE(nestPartData(Square(0, 0, 1), 0, 1).IsValid());
    // The first count may not exceed the second, and the case above shows that it may not be zero
    // either.
    EXPECT_FALSE(nestPartData(Square(0, 0, 1), 2, 1).IsValid());
    const nestPartData valid(Square(0, 0, 1), 1, 1);
    EXPECT_TRUE(valid.IsValid());
    // Searching backwards from position 0 can match only at the very start, so this tests a
    // prefix. The number is still 1 although three refused parts were built after the reset.
    EXPECT_EQ(valid.Identifier().rfind("1 ", 0), 0u);
    EXPECT_LE(valid.Identifier().size(), 27u);

    nestEngine engine(library, job, "", nullptr, sink);
    EXPECT_FALSE(engine.SetParts({}));
    // A second engine is born failed while the first lives.
    RecordingLibrary other;
    nestEngine second(other, job, "", nullptr, sink);
    EXPECT_TRUE(second.IsFailed());
    // The refusal comes before the library is touched: not even the opening call is recorded.
    EXPECT_TRUE(other.calls.isEmpty());
}

TEST_F(NestEngine, AFailingCallOrAFatalMessageFailsTheRun) {
    {
        library.failAt = 0;
        // The inner scope destroys this engine before the next one is built, which would otherwise
        // be born failed.
        nestEngine engine(library, job, "", nullptr, sink);
        EXPECT_TRUE(engine.IsFailed());
    }
    // A failed engine still closes its library when it is destroyed.
    EXPECT_EQ(library.calls.back(), "NCloseNestLib");
    // A fresh recorder, because the fixture's one is still set to fail.
    RecordingLibrary messaging;
    messaging.sendMessage = true;
    nestEngine engine(messaging, job, "", nullptr, sink);
    ASSERT_TRUE(engine.SetParts(OneSquarePart(1)));
    ASSERT_TRUE(engine.AddSheet(nestSheetData::Rectangle(100, 100)));
    messaging.layouts.push_back(Layout{1, {{0, 5, 5, 0, 0}}});
    const nestParameters parameters;
    // A layout is waiting, yet the message alone makes Nest return null, and its text still
    // reaches the sink.
    EXPECT_EQ(engine.Nest(&parameters), nullptr);
    EXPECT_EQ(sink.Texts(), QStringList{"Out of sheets"});
}

TEST_F(NestEngine, PartsLargerThanTheSheetDoNotFit) {
    const nestPartList parts = OneSquarePart(1);
    // Needs no engine, only the part list. The 10 x 10 square fits 20 x 20 but not 8 x 8, and a
    // sheet with a zero side holds nothing.
    EXPECT_TRUE(nestEngine::PartsFitSheet(20, 20, parts));
    EXPECT_FALSE(nestEngine::PartsFitSheet(8, 8, parts));
    EXPECT_FALSE(nestEngine::PartsFitSheet(0, 8, parts));
}

} // namespace nestEngineTest
