// Plate production's layout run on a document: plates in rows on sheet layers, text variables
// filled from records and counters, the old sheet layers cleared, and one undo step.
#include "DocumentTestSupport.h"

#include "app/document/TolvanePlateLayout.h"
#include "app/document/job/AppJob.h"
#include "cad/gxCadLayer.h"
#include "cad/gxCadLayerManager.h"
#include "cad/zeEntityGroup.h"
#include "machining/mcToolpath.h"
#include "machining/mcToolpathManager.h"
#include "support/RecordingSink.h"
#include "text/txtAutoLayoutData.h"
#include "text/txtBlock.h"
#include "text/txtVariable.h"

namespace TolvanePlateLayoutTest {

using namespace doctest;

namespace {
// Runs the plate layout on a document and reads the result back from its sheet layers. A test puts
// template contours or text blocks into a layer, fills the records from lines of text and hands
// both to the run with the plate counts. Sheets are then looked up by layer name and their objects
// read in layer order, which is the order of the records. Text templates also need the variable
// list, which the text helper fills as it places each block.
class PlateLayout : public DocumentTest {
protected:
    // A 20 wide square with this gap repeats every 25, the pitch behind the expected corners.
    PlateLayout() { layout.margins.xSpacing = layout.margins.ySpacing = 5; }

    // Looks the layer up afresh on each call, so a sheet removed by a run or an undo comes back as
    // null, not as a stale pointer.
    gxCadLayer* Sheet(int k) {
        return document->GetLayerManager()->FindLayerByName(TolvanePlateLayout::SheetLayerName(k));
    }

    // A missing sheet gives an empty list, so a size check fails before anything is dereferenced.
    std::vector<const gxCadObject*> ObjectsOn(int k) {
        std::vector<const gxCadObject*> objects;
        if (gxCadLayer* layer = Sheet(k)) {
            for (const gxCadObject* object : layer->Objects())
                objects.push_back(object);
        }
        return objects;
    }

    // A text block laid out at an anchor, carrying its layout record.
    txtBlock* PutText(const QString& text) {
        txtAutoLayoutData record;
        record.fontName = QStringLiteral("DejaVu Sans");
        record.height = 10;
        record.textAnchor = {0, 0};
        txtCreateResult made = record.CreateTextBlock(text, utJobContext::Millimetres());
        EXPECT_TRUE(made.block) << made.messageId;
        if (!made.block)
            return nullptr;
        record.WriteToObject(*made.block, text, utJobContext::Millimetres());
        txtBlock* block = Put(ActiveLayer(), std::move(made.block));
        // Adds this block's variables to the shared list, so the blocks must be placed before the
        // list is set up and passed to the run.
        CollectVariables(*block, variables);
        return block;
    }

    // An object that is no text block, or has no readable layout record, gives an empty string, so
    // it still takes its place in the compared list.
    static QString TextOf(const gxCadObject* object) {
        auto* block = const_cast<txtBlock*>(dynamic_cast<const txtBlock*>(object));
        QString text;
        txtAutoLayoutData record;
        if (!block || !record.ReadFromObject(*block, text, utJobContext::Millimetres()))
            return QString();
        return text;
    }

    RecordingSink sink;
    plPlateLayout layout;
    plTextData data;
    txtVariableList variables;
};
} // namespace

TEST_F(PlateLayout, FivePlatesTwoByTwoFillTheFirstSheetInTwoRowsAndStartTheSecond) {
    gxCadContour* square = PutContour(ActiveLayer(), cadtest::Square(0, 0, 20));
    data.SetFromText("1\n2\n3\n4\n5\n");
    TolvanePlateLayout run(*document, sink);
    // Two by two makes four plates a sheet, so five records fill the first and leave one for the
    // second.
    ASSERT_EQ(run.Run({square}, layout, 2, 2, data, nullptr), TolvanePlateOutcome::Laid);
    ASSERT_EQ(ObjectsOn(1).size(), 4u);
    ASSERT_EQ(ObjectsOn(2).size(), 1u);
    std::vector<gePoint2> corners;
    for (const gxCadObject* object : ObjectsOn(1))
        corners.push_back(object->GetBoundingBox().min);
    EXPECT_EQ(corners, (std::vector<gePoint2>{{0, 0}, {25, 0}, {0, 25}, {25, 25}}));
    EXPECT_EQ(ObjectsOn(2)[0]->GetBoundingBox().min, gePoint2(0, 0));
    EXPECT_EQ(ObjectsOn(1)[0]->GetUUID(kPlTemplateUuidKey, UUID{}), square->GetId());
    EXPECT_TRUE(Sheet(1)->IsVisible());
    EXPECT_FALSE(Sheet(2)->IsVisible());
    EXPECT_EQ(ActiveLayer().GetName(), TolvanePlateLayout::SheetLayerName(1));

    // One undo takes the whole run back.
    document->OnEditUndo(0);
    EXPECT_EQ(Sheet(1), nullptr);
    EXPECT_EQ(Sheet(2), nullptr);
}

TEST_F(PlateLayout, CalculatingTwiceLeavesTheSecondRun) {
    gxCadContour* square = PutContour(ActiveLayer(), cadtest::Square(0, 0, 20));
    data.SetFromText("1\n2\n3\n");
    TolvanePlateLayout run(*document, sink);
    ASSERT_EQ(run.Run({square}, layout, 5, 5, data, nullptr), TolvanePlateOutcome::Laid);
    data.SetFromText("1\n2\n");
    // Three old plates and two new ones would make five if the second run did not clear the sheet
    // first.
    ASSERT_EQ(run.Run({square}, layout, 5, 5, data, nullptr), TolvanePlateOutcome::Laid);
    EXPECT_EQ(ObjectsOn(1).size(), 2u);
}

TEST_F(PlateLayout, AnOldSheetLayerIsEmptiedButATemplateObjectOnItStays) {
    auto layer = std::make_unique<gxCadLayer>(TolvanePlateLayout::SheetLayerName(kPlSheetLayerCount));
    gxCadLayer* last = layer.get();
    ASSERT_TRUE(document->GetLayerManager()->AddLayer(std::move(layer), -1));
    gxCadContour* square = PutContour(*last, cadtest::Square(0, 0, 20));
    PutContour(*last, cadtest::Square(50, 50, 5));
    auto three = std::make_unique<gxCadLayer>(TolvanePlateLayout::SheetLayerName(3));
    gxCadLayer* third = three.get();
    ASSERT_TRUE(document->GetLayerManager()->AddLayer(std::move(three), -1));
    // Kept as an id because the run removes the object, which a pointer would outlive.
    const UUID stray = PutContour(*third, cadtest::Square(80, 80, 5))->GetId();
    data.SetFromText("1\n");
    TolvanePlateLayout run(*document, sink);
    ASSERT_EQ(run.Run({square}, layout, 1, 1, data, nullptr), TolvanePlateOutcome::Laid);
    EXPECT_NE(document->GetLayerManager()->FindObjectById(square->GetId()), nullptr);
    EXPECT_EQ(document->GetLayerManager()->FindObjectById(stray), nullptr);
    // One record needs just the first sheet, so the third is cleared and its layer goes too.
    EXPECT_EQ(Sheet(3), nullptr);
    // Undo brings the emptied layer and its object back.
    document->OnEditUndo(0);
    EXPECT_NE(document->GetLayerManager()->FindObjectById(stray), nullptr);
}

TEST_F(PlateLayout, CountsBelowOneAreRefusedWithAMessage) {
    gxCadContour* square = PutContour(ActiveLayer(), cadtest::Square(0, 0, 20));
    data.SetFromText("1\n2\n");
    TolvanePlateLayout run(*document, sink);
    EXPECT_EQ(run.Run({square}, layout, 0, 2, data, nullptr), TolvanePlateOutcome::NoPlatesFit);
    // The refusal reports one message and leaves no sheet layer behind.
    EXPECT_EQ(sink.Ids(), QStringList{"PlateNoPlatesFit"});
    EXPECT_EQ(Sheet(1), nullptr);
    EXPECT_EQ(run.Run({square}, layout, 1, 1, plTextData(), nullptr), TolvanePlateOutcome::NoData);
}

TEST_F(PlateLayout, VariablesTakeRecordsAndCounters) {
    txtBlock* counter = PutText(QStringLiteral("No. !!Num!!"));
    txtBlock* name = PutText(QStringLiteral("!!Name!!"));
    ASSERT_TRUE(counter && name);
    ASSERT_EQ(variables.Count(), 2);
    txtVariable* num = variables.FindByName("Num");
    // Counting from 1 with at least three digits prints 001, then 002 for the next plate.
    num->type = kTxtVariableCounter;
    num->SetMinimumDigits(3);
    num->SetCounter(1, 1);
    variables.FindByName("Name")->SetAssignedField(0);
    data.SetFirstLineIsHeadings(true);
    // The first line names the columns, so two records remain, and field 0 of the second is empty.
    data.SetFromText("Name,Town\nAnn,Leeds\n,York\n");
    TolvanePlateLayout run(*document, sink);
    ASSERT_EQ(run.Run({counter, name}, layout, 5, 1, data, &variables), TolvanePlateOutcome::Laid);
    QStringList texts;
    for (const gxCadObject* object : ObjectsOn(1))
        texts << TextOf(object);
    // The second plate's name field is empty: its block is left out.
    EXPECT_EQ(texts, (QStringList{"No. 001", "Ann", "No. 002"}));
}

TEST_F(PlateLayout, EachSheetGetsItsCopyOfTheTemplatesToolpathRecalculated) {
    gxCadContour* square = PutContour(ActiveLayer(), cadtest::Square(0, 0, 20));
    mcToolpathManager& manager = GetAppToolpathManager();
    // The manager is shared by the whole program, so it is emptied before the test and again at
    // its end.
    manager.DeleteAllToolpaths();
    auto toolpath = std::make_unique<mcToolpath>();
    toolpath->SetName(QStringLiteral("Profile 1"));
    auto vectors = std::make_unique<zeEntityGroup>();
    // Ties the toolpath to the square by id; the copies' groups name the laid plates instead.
    vectors->AddUuid(square->GetId());
    toolpath->SetEntityGroup(std::move(vectors));
    ASSERT_TRUE(manager.AddToolpath(std::move(toolpath)));
    QStringList recalculated;
    TolvanePlateToolpaths toolpaths;
    toolpaths.manager = &manager;
    toolpaths.recalculate = [&recalculated](mcToolpath& copy) {
        recalculated << copy.GetName();
        return true;
    };
    data.SetFromText("1\n2\n3\n");
    TolvanePlateLayout run(*document, sink);
    ASSERT_EQ(run.Run({square}, layout, 2, 1, data, nullptr, &toolpaths), TolvanePlateOutcome::Laid);
    EXPECT_EQ(recalculated, (QStringList{"S1 - Profile 1", "S2 - Profile 1"}));
    // The original stays at index 0 and the two copies follow, so a sheet's number is also its
    // copy's index.
    ASSERT_EQ(manager.GetCount(), 3);
    // Each copy cuts its own sheet's plates.
    for (int s = 1; s <= 2; ++s) {
        const mcToolpath* copy = manager.GetToolpath(s);
        const zeEntityGroup* group = copy->GetEntityGroup();
        ASSERT_NE(group, nullptr);
        // Three records at two a sheet put two plates on the first and one on the second.
        EXPECT_EQ(group->GetCount(), s == 1 ? 2 : 1);
        for (int i = 0; i < group->GetCount(); ++i)
            EXPECT_TRUE(Sheet(s)->Find(group->GetUuid(i))) << s;
    }
    document->OnEditUndo(0);
    EXPECT_EQ(manager.GetCount(), 1);
    manager.DeleteAllToolpaths();
}

} // namespace TolvanePlateLayoutTest
