// What the document draws into the 2D view and in which order: the layers (selected objects on
// top of every layer), the sheet outlines of a multi-sheet job, and the draw callbacks around
// them, newest first.
#include "DocumentTestSupport.h"
#include "app/document/job/AppJob.h"

#include "app/document/gxdDrawDocEventCB.h"
#include "cad/gxCadView.h"
#include "cad/umVectorUndoRedoState.h"

#include <gtest/gtest.h>

#include <string>

namespace TolvaneCadDocDrawTest {

using namespace doctest;

namespace {
using DrawLog = std::vector<std::string>;

// A drawing object that writes its name into the log when drawn.
class LoggedObject : public gxCadObject {
public:
    LoggedObject(DrawLog* log, std::string name) : m_log(log), m_name(std::move(name)) {}
    void Draw(gxViewCanvas&, const gxCadLayer*, const gxCadObject*) const override {
        m_log->push_back(m_name);
    }

private:
    DrawLog* m_log;
    std::string m_name;
};

// A callback that logs "<name> before" / "<name> after" and answers as told.
class LoggedCallback : public gxdDrawDocEventCB {
public:
    LoggedCallback(DrawLog* log, std::string name) : m_log(log), m_name(std::move(name)) {}
    bool OnDrawDocument(TolvaneCadDoc*, gxViewCanvas*, bool before) override {
        m_log->push_back(m_name + (before ? " before" : " after"));
        return before ? stopBefore : false;
    }
    bool stopBefore = false;

private:
    DrawLog* m_log;
    std::string m_name;
};

class DocumentDrawing : public DocumentTest {
protected:
    DocumentDrawing() {
        view.SetCanvas(&canvas);
        view.SetMapping(gePoint2(0, 0), 1.0, 300);
        first = &ActiveLayer();
        second = document->GetLayerManager()->GetLayerWithName(QStringLiteral("Second"));
    }
    LoggedObject* Add(gxCadLayer* layer, const char* name) {
        return Put(*layer, std::make_unique<LoggedObject>(&log, name));
    }
    DrawLog Draw() {
        log.clear();
        document->DrawCadData(view);
        return log;
    }

    cadtest::RecordingCanvas canvas;
    gxCadView view;
    DrawLog log;
    gxCadLayer* first = nullptr;
    gxCadLayer* second = nullptr;
};
} // namespace

TEST_F(DocumentDrawing, EmptySelectionDrawsEachLayerOnceInListOrder) {
    Add(first, "a1");
    Add(second, "b1");
    Add(first, "a2");
    EXPECT_EQ(Draw(), (DrawLog{"a1", "a2", "b1"}));
}

TEST_F(DocumentDrawing, SelectedObjectsLieOnTopOfEveryLayer) {
    LoggedObject* a1 = Add(first, "a1");
    Add(first, "a2");
    Add(second, "b1");
    Select(a1);
    EXPECT_EQ(Draw(), (DrawLog{"a2", "b1", "a1"}));
}

TEST_F(DocumentDrawing, HiddenLayersAndOtherSheetsAreNotDrawn) {
    Add(first, "a1");
    LoggedObject* onOtherSheet = Add(first, "a2");
    onOtherSheet->SetSheetIndex(1);
    Add(second, "b1");
    second->SetVisible(false);
    EXPECT_EQ(Draw(), (DrawLog{"a1"}));
}

TEST_F(DocumentDrawing, SheetOutlinesOnlyWithMoreThanOneSheet) {
    Draw();
    EXPECT_EQ(canvas.Count("text"), 0);
    ASSERT_TRUE(document->GetLayerManager()->SetupSheets(2, document->GetMaterialBox2D(), false));
    canvas.calls.clear();
    Draw();
    EXPECT_GT(canvas.Count("text"), 0) << "the sheet labels";
}

TEST_F(DocumentDrawing, CallbacksRunNewestFirstAroundTheObjects) {
    Add(first, "a1");
    LoggedCallback older(&log, "A");
    LoggedCallback newer(&log, "B");
    EXPECT_TRUE(older.IsRegistered());
    EXPECT_EQ(Draw(), (DrawLog{"B before", "A before", "a1", "B after", "A after"}));
}

TEST_F(DocumentDrawing, StoppingTheBeforeSweepLeavesTheAfterSweepWhole) {
    LoggedCallback older(&log, "A");
    LoggedCallback newer(&log, "B");
    newer.stopBefore = true;
    EXPECT_EQ(Draw(), (DrawLog{"B before", "B after", "A after"}));
}

TEST_F(DocumentDrawing, ADestroyedCallbackIsNoLongerCalled) {
    {
        LoggedCallback gone(&log, "A");
        EXPECT_EQ(document->GetDrawCallbackCount(), 1);
    }
    EXPECT_EQ(document->GetDrawCallbackCount(), 0);
    EXPECT_TRUE(Draw().empty());
}

TEST_F(DocumentDrawing, RegisteringTwiceIsRefused) {
    LoggedCallback callback(&log, "A");
    EXPECT_FALSE(document->AddDrawCallback(&callback));
    EXPECT_FALSE(document->AddDrawCallback(nullptr));
    EXPECT_TRUE(document->RemoveDrawCallback(&callback));
    EXPECT_FALSE(document->RemoveDrawCallback(&callback));
}

// What may change how the unselected objects look counts as a drawing change (the 2D view then
// draws its kept picture of them afresh): a modification, a redraw request, an undo step and its
// redo.
TEST_F(DocumentDrawing, ChangesRedrawsAndUndoStepsCountAsDrawingChanges) {
    gxCadContour* square = PutContour(*first, cadtest::Square(0, 0, 10));
    uint64_t seen = document->GetDrawingRevision();
    const auto changed = [&] {
        const uint64_t now = document->GetDrawingRevision();
        const bool moved = now != seen;
        seen = now;
        return moved;
    };
    EXPECT_FALSE(changed());
    Draw();
    EXPECT_FALSE(changed()) << "drawing is no change";
    document->RedrawDrawingView(true);
    EXPECT_TRUE(changed()) << "a redraw request";
    ASSERT_TRUE(document->AddUndoState(std::make_unique<umVectorModifyState>(kDocCmdEditUndo, square)));
    EXPECT_TRUE(changed()) << "a modification";
    EXPECT_TRUE(RunCommand(kDocCmdEditUndo));
    EXPECT_TRUE(changed()) << "undo";
    EXPECT_TRUE(RunCommand(kDocCmdEditRedo));
    EXPECT_TRUE(changed()) << "redo";
}

TEST(DrawCallbackWithoutDocument, StaysUnregisteredUntilReattached) {
    ASSERT_EQ(GetAppCadDocument(), nullptr);
    DrawLog log;
    LoggedCallback early(&log, "A");
    EXPECT_FALSE(early.IsRegistered());
    RecordingHost host;
    {
        TolvaneCadDoc document(&host);
        early.Reattach();
        EXPECT_TRUE(early.IsRegistered());
        gxCadView view;
        document.DrawCadData(view);
        EXPECT_EQ(log, (DrawLog{"A before", "A after"}));
    }
    // The document let go of the callback when it was destroyed.
    EXPECT_FALSE(early.IsRegistered());
}

} // namespace TolvaneCadDocDrawTest
