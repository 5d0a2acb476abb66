// Nesting a document's selection through the true-shape nester: which objects become parts, where the copies
// land, which sources leave, the sheets made and the one undo step.
#include "DocumentTestSupport.h"

#include "app/document/TolvaneNesting.h"
#include "cad/gxCadLayer.h"
#include "cad/gxCadLayerManager.h"
#include "cad/gxCadObjectGroup.h"
#include "cad/gxSelectionList.h"
#include "calc/nest/nestTrueShape.h"
#include "geometry/zdContourGroup.h"
#include "support/RecordingSink.h"
#include "text/txtAutoLayoutData.h"
#include "text/txtBlock.h"

namespace TolvaneNestingTest {

using namespace doctest;

namespace {
std::unique_ptr<zdContour> Circle(double x, double y, double r) {
    return zdContour::CreateCircle(x, y, r, 0.001, 0);
}

// Answers every question with the given button.
class AnsweringSink : public RecordingSink {
public:
    // Yes by default, so a test that does not care about questions runs straight through them.
    int answer = IDYES;
    QStringList asked;
    // Notes the message id before answering, so a test can tell which question was put as well as
    // what came of it.
    int Ask(const utDiagnostic& diagnostic) override {
        asked << QString::fromLatin1(diagnostic.messageId);
        return answer;
    }
};

class Nesting : public DocumentTest {
protected:
    Nesting() {
        // A centred origin: placements must move onto the material.
        GetAppMaterialBlock().Setup(true, 400, 300, 18, CENTRE, gePoint2(0, 0), Z_TOP);
        // The cutter and the clearance add up to a gap of 8 between parts, which the test with
        // several sheets counts on.
        options.parameters.toolDiameter = 6;
        options.parameters.clearance = 2;
        options.parameters.rotationStepDegrees = 90;
    }

    // Builds a fresh nester for each run, with the options as they stand at the call. Tests that
    // need the nester afterwards, for the number of sheets for instance, make their own.
    TolvaneNestingOutcome Nest() {
        TolvaneNesting nesting(*document, library, sink);
        return nesting.Run(options);
    }

    // Every vector on the sheet lies inside the material.
    void ExpectOnMaterial() {
        // With a centred origin this box runs from -200 to 200 and from -150 to 150, so copies
        // laid out from (0, 0) without being moved could stick out of it.
        const geBox2 material = document->GetMaterialBox2D();
        for (const auto& layer : document->GetLayerManager()->Layers()) {
            for (const gxCadObject* object : layer->Objects()) {
                const geBox2 box = object->GetBoundingBox();
                // Objects without a valid box have no extent to compare, so they are passed over.
                if (box.IsInvalid())
                    continue;
                EXPECT_GE(box.min.x, material.min.x - 1e-6);
                EXPECT_GE(box.min.y, material.min.y - 1e-6);
                EXPECT_LE(box.max.x, material.max.x + 1e-6);
                EXPECT_LE(box.max.y, material.max.y + 1e-6);
            }
        }
    }

    int ObjectCount() const { return document->GetLayerManager()->GetObjectCount(); }

    nestTrueShape library;
    AnsweringSink sink;
    TolvaneNestingOptions options;
};
} // namespace

TEST_F(Nesting, LooseSquaresAreOnePartEachAndASquareHoldingACircleIsOne) {
    TolvaneNesting nesting(*document, library, sink);
    // The group is handed over by the move below, so the second half of the test needs a group of
    // its own.
    auto loose = std::make_unique<zdContourGroup>(true);
    loose->AddTail(cadtest::Square(0, 0, 10));
    loose->AddTail(cadtest::Square(50, 0, 10));
    nestPartList parts;
    ASSERT_TRUE(nesting.MakeLooseContourParts(std::move(loose), parts, options));
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts.front()->Kind(), kNestPartObject);
    EXPECT_EQ(parts.back()->Kind(), kNestPartObject);

    // The small circle lies wholly inside the square. The one added last, at X 10 with radius 2,
    // spans 8 to 12 and so crosses the right side. Both must join the square's part, making three
    // contours in one.
    auto holding = std::make_unique<zdContourGroup>(true);
    holding->AddTail(Circle(5, 5, 2));
    holding->AddTail(cadtest::Square(0, 0, 10));
    // A circle over the square's edge belongs to it too.
    holding->AddTail(Circle(10, 5, 2));
    // The list is used again, so the first two parts have to go before the count of one means
    // anything.
    parts.clear();
    ASSERT_TRUE(nesting.MakeLooseContourParts(std::move(holding), parts, options));
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts.front()->Kind(), kNestPartEachObject);
    EXPECT_EQ(parts.front()->Group()->Count(), 3);
}

TEST_F(Nesting, ASquareAndItsCircleMoveTogetherOntoTheMaterialInOneUndoStep) {
    gxCadContour* square = PutContour(ActiveLayer(), cadtest::Square(-50, -50, 40));
    gxCadContour* circle = PutContour(ActiveLayer(), Circle(-30, -30, 10));
    Select(square);
    Select(circle);
    ASSERT_EQ(Nest(), TolvaneNestingOutcome::Nested) << sink.Texts().join("\n").toStdString();
    ASSERT_EQ(ObjectCount(), 2);
    ExpectOnMaterial();
    // Both copies took the same transform: the circle still sits in the square's middle.
    geBox2 boxes[2];
    // The count of two asserted above keeps this index within the array.
    int i = 0;
    for (const gxCadObject* object : ActiveLayer().Objects())
        boxes[i++] = object->GetBoundingBox();
    const gePoint2 c0 = boxes[0].Centre();
    const gePoint2 c1 = boxes[1].Centre();
    // The sources shared the centre (-30, -30). Equal centres afterwards show that the pair moved
    // as one; had they been nested as separate parts, they would lie apart.
    EXPECT_NEAR(c0.x, c1.x, 1e-6);
    EXPECT_NEAR(c0.y, c1.y, 1e-6);

    // A single undo must bring back everything: the original objects under their own ids, and the
    // selection of both.
    document->OnEditUndo(0);
    EXPECT_EQ(ObjectCount(), 2);
    EXPECT_NE(document->GetLayerManager()->FindObjectById(square->GetId()), nullptr);
    EXPECT_EQ(document->GetSelectionList()->GetCount(), 2);
}

TEST_F(Nesting, CopiesOfAnObjectArePlacedAndSeveralSheetsAreLaidOut) {
    gxCadContour* square = PutContour(ActiveLayer(), cadtest::Square(0, 0, 150));
    // The attribute gives the total wanted, not extras on top of the source: five objects are
    // expected afterwards, and the source itself is gone.
    square->SetInt(kGxNestCopiesAttribute, 5);
    Select(square);
    TolvaneNesting nesting(*document, library, sink);
    ASSERT_EQ(nesting.Run(options), TolvaneNestingOutcome::Nested);
    // Side by side two squares take 150 + 8 + 150 = 308 of 400; stacked they would need the same
    // 308 of only 300. Two fit on a sheet, so five need 2 + 2 + 1. The layout goes on sheets added
    // after the first, which makes four in all.
    EXPECT_EQ(nesting.SheetsUsed(), 3);
    gxCadLayerManager& layers = *document->GetLayerManager();
    // 400 x 300 holds two 150 squares 8 apart side by side, not above each other: three sheets for five.
    EXPECT_EQ(layers.GetNumSheets(), 4);
    EXPECT_EQ(layers.GetActiveSheet(), 1u);
    EXPECT_EQ(ObjectCount(), 5);
    // The added sheets and the copies go in the same step, leaving one sheet and the source
    // square.
    document->OnEditUndo(0);
    EXPECT_EQ(layers.GetNumSheets(), 1);
    EXPECT_EQ(ObjectCount(), 1);
}

TEST_F(Nesting, ObjectsThatBecameNoPartStay) {
    gxCadContour* square = PutContour(ActiveLayer(), cadtest::Square(0, 0, 20));
    // An open line encloses nothing and cannot become a part. It must be left where it is and not
    // removed along with the nested sources.
    gxCadContour* open = PutContour(ActiveLayer(), cadtest::Polyline({{100, 100}, {130, 130}}));
    Select(square);
    Select(open);
    ASSERT_EQ(Nest(), TolvaneNestingOutcome::Nested);
    // The nested square's copy and the untouched open vector.
    EXPECT_EQ(ObjectCount(), 2);
    EXPECT_NE(document->GetLayerManager()->FindObjectById(open->GetId()), nullptr);
}

TEST_F(Nesting, ABoundaryOptionWithoutBoundaryContoursStillLandsOnTheMaterial) {
    auto empty = std::make_unique<gxCadObjectGroup>();
    gxCadObjectGroup* group = Put(ActiveLayer(), std::move(empty));
    gxCadContour* square = PutContour(ActiveLayer(), cadtest::Square(0, 0, 20));
    // The order of selection matters: the first object selected is the one taken as the boundary.
    // Here that is an empty group, so there is no contour to use and the material has to serve as
    // the boundary.
    Select(group);
    Select(square);
    options.firstIsBoundary = true;
    // From the top right: unmoved, the copy would land beyond the centred material's corner.
    options.corner = 2;
    ASSERT_EQ(Nest(), TolvaneNestingOutcome::Nested);
    ExpectOnMaterial();
}

TEST_F(Nesting, APartLargerThanTheBoundaryAsksFirst) {
    gxCadContour* boundary = PutContour(ActiveLayer(), cadtest::Square(0, 0, 50));
    // An 80 square cannot go into a 50 boundary at any angle, so the question is certain to come
    // up.
    gxCadContour* big = PutContour(ActiveLayer(), cadtest::Square(100, 0, 80));
    Select(boundary);
    Select(big);
    options.firstIsBoundary = true;
    sink.answer = IDCANCEL;
    // Cancelling leaves both objects in the document. The check on the message id makes sure that
    // this question, and only this one, was asked.
    EXPECT_EQ(Nest(), TolvaneNestingOutcome::Declined);
    EXPECT_EQ(sink.asked, QStringList{"NestMayNotFit"});
    EXPECT_EQ(ObjectCount(), 2);
}

TEST_F(Nesting, AnIIsNestedAsItsTwoPiecesAndBecomesPlainVectors) {
    txtAutoLayoutData record;
    record.fontName = QStringLiteral("DejaVu Sans");
    record.height = 40;
    record.textAnchor = {0, 0};
    txtCreateResult made = record.CreateTextBlock(QStringLiteral("i"), utJobContext::Millimetres());
    ASSERT_TRUE(made.block) << made.messageId;
    // Moving the block out leaves made.block empty, so the text is reached through the returned
    // pointer from here on.
    txtBlock* text = Put(ActiveLayer(), std::move(made.block));
    Select(text);
    TolvaneNesting nesting(*document, library, sink);
    ASSERT_EQ(nesting.Run(options), TolvaneNestingOutcome::Nested);
    // The text object itself leaves the drawing; its outlines take its place as ordinary contours,
    // counted across all layers below.
    EXPECT_EQ(document->GetLayerManager()->FindObjectById(text->GetId()), nullptr);
    int vectors = 0;
    for (const auto& layer : document->GetLayerManager()->Layers())
        for (const gxCadObject* object : layer->Objects())
            vectors += dynamic_cast<const gxCadContour*>(object) ? 1 : 0;
    EXPECT_EQ(vectors, 2) << "the stem and the dot";
    // The two pieces are placed as parts of their own, so each has to land on the material.
    ExpectOnMaterial();
}

TEST_F(Nesting, NothingSuitableIsSaid) {
    gxCadContour* open = PutContour(ActiveLayer(), cadtest::Polyline({{0, 0}, {30, 30}}));
    Select(open);
    // With only an open vector selected there is no part at all. The run ends with its own
    // outcome, and the message arrives as a plain report in Texts().
    EXPECT_EQ(Nest(), TolvaneNestingOutcome::NothingToNest);
    EXPECT_EQ(sink.Texts(), QStringList{"No suitable vectors to nest are selected"});
}

} // namespace TolvaneNestingTest
