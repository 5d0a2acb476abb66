// File > New opens the document in a child window holding the 2D view; the document's
// commands are routed to it; closing asks about changes and takes the window away.
#include "app/AppDocumentFrame.h"
#include "app/MainFrame.h"
#include "app/TolvaneApp.h"
#include "app/document/TolvaneCadDoc.h"
#include "cad/gui/gxCadViewWidget.h"
#include "support/AppTestHarness.h"
#include "util/utAppServices.h"

#include <gtest/gtest.h>

#include <QMdiArea>
#include <QMdiSubWindow>

namespace AppDocumentFrameTest {

namespace {
constexpr int kFileNew = 57600;

// Google Test builds a new fixture for each test, so every test starts its own harness and must
// run File > New itself before it can use a document. A failed start in SetUp is fatal and keeps
// the test body from running.
class FileNew : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(harness.Start()); }
    TolvaneCadDoc* Document() { return harness.App().GetTolvaneCadDoc(); }
    // The child windows of the document's 2D view (the 3D window is the other kind).
    QList<QMdiSubWindow*> Children() {
        QList<QMdiSubWindow*> children = harness.Frame().MdiArea()->subWindowList();
        // Filters the returned list only; the windows themselves stay in the area. A child without
        // a widget drops out too, since dynamic_cast of null gives null.
        children.removeIf(
            [](QMdiSubWindow* child) { return !dynamic_cast<gxCadViewWidget*>(child->widget()); });
        return children;
    }

    AppTestHarness harness;
};
} // namespace

TEST_F(FileNew, OpensTheDocumentInAChildWindowWithItsView) {
    ASSERT_FALSE(harness.App().HasCadDoc());
    ASSERT_TRUE(harness.IsEnabled(kFileNew));
    ASSERT_TRUE(harness.Run(kFileNew));
    TolvaneCadDoc* document = Document();
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(harness.App().GetCadDoc(), document);
    EXPECT_EQ(document->Layers().GetUserLayer(0)->GetName(), QStringLiteral("Layer 1"));
    ASSERT_EQ(Children().size(), 1);
    auto* view = qobject_cast<QAbstractScrollArea*>(Children().front()->widget());
    auto* widget = dynamic_cast<gxCadViewWidget*>(view);
    // Covers both casts above: a widget that is no scroll area gives null, and the dynamic_cast
    // passes that null on.
    ASSERT_NE(widget, nullptr);
    // The link is checked from both ends, view to document here and document to view in the next
    // line.
    EXPECT_EQ(widget->View().GetDocument(), document);
    EXPECT_EQ(document->GetDrawingView(), &widget->View());
    EXPECT_TRUE(document->IsSelectToolActive());
    EXPECT_FALSE(harness.IsEnabled(kDocCmdEditUndo)) << "routed to the new document: nothing to undo";
}

TEST_F(FileNew, CancelledSaveQuestionKeepsTheOpenDocument) {
    ASSERT_TRUE(harness.Run(kFileNew));
    TolvaneCadDoc* first = Document();
    first->SetModifiedFlag(true);
    // The answer must be in place before the command runs, because the changed document makes the
    // command ask at once.
    harness.Hooks().answers = {IDCANCEL};
    harness.Run(kFileNew);
    EXPECT_EQ(Document(), first);
    EXPECT_EQ(harness.Hooks().boxes.size(), 1u);
    EXPECT_EQ(Children().size(), 1);
}

TEST_F(FileNew, CloseAnsweredNoTakesTheDocumentAway) {
    ASSERT_TRUE(harness.Run(kFileNew));
    Document()->SetModifiedFlag(true);
    harness.Hooks().answers = {IDNO};
    ASSERT_TRUE(harness.Run(kDocCmdFileClose));
    // The document is deleted later than the command that closes it, so events must run before the
    // checks below.
    AppTestHarness::ProcessEvents();
    EXPECT_FALSE(harness.App().HasCadDoc());
    EXPECT_EQ(Document(), nullptr);
    EXPECT_TRUE(Children().isEmpty());
    EXPECT_EQ(harness.Hooks().boxes.size(), 1u);
}

TEST_F(FileNew, ANewJobRightAfterClosingIsKept) {
    ASSERT_TRUE(harness.Run(kFileNew));
    ASSERT_TRUE(harness.Run(kDocCmdFileClose));
    // No events are processed between the close and this command, so the closed document's
    // deletion is still pending when the second document opens. The unchanged first document needs
    // no prepared answer.
    ASSERT_TRUE(harness.Run(kFileNew));
    TolvaneCadDoc* second = Document();
    ASSERT_NE(second, nullptr);
    AppTestHarness::ProcessEvents();
    EXPECT_EQ(Document(), second) << "the deferred deletion takes only the closed document";
    EXPECT_EQ(Children().size(), 1);
}

TEST_F(FileNew, TheCloseBoxGoesThroughTheDocument) {
    ASSERT_TRUE(harness.Run(kFileNew));
    Document()->SetModifiedFlag(true);
    harness.Hooks().answers = {IDCANCEL};
    Children().front()->close();
    AppTestHarness::ProcessEvents();
    EXPECT_NE(Document(), nullptr) << "cancelled: the window stays";
    ASSERT_EQ(Children().size(), 1);
    // The cancelled close left the document marked as changed, so closing again asks again: one
    // box for the cancel and one for the no make the two counted at the end.
    harness.Hooks().answers = {IDNO};
    Children().front()->close();
    AppTestHarness::ProcessEvents(); // the posted File > Close
    AppTestHarness::ProcessEvents(); // the document goes after the command returned
    EXPECT_EQ(Document(), nullptr) << "closed through File > Close";
    EXPECT_TRUE(Children().isEmpty());
    EXPECT_EQ(harness.Hooks().boxes.size(), 2u);
}

TEST_F(FileNew, RefusedWhileWorking) {
    SetAppWorking(true);
    // An EXPECT, not an ASSERT: the test must go on after a failure to reset the working state,
    // which is set through a free function and not through the harness.
    EXPECT_FALSE(harness.IsEnabled(kFileNew));
    SetAppWorking(false);
    EXPECT_FALSE(harness.App().HasCadDoc());
}

} // namespace AppDocumentFrameTest
