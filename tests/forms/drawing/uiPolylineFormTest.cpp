// The polyline form beside the polyline tool: points typed as X and Y, then by angle and length
// from the last point (270 degrees, 5 long after (10, 20) gives (10, 15); 400 degrees is
// refused), Undo takes the last point away, Finish adds the polyline as one undo step, and the
// cursor is shown relative to the last point.
#include "forms/drawing/uiPolylineForm.h"
#include "forms/drawing/uiDrawingForms.h"

#include "app/MainFrame.h"
#include "app/TolvaneApp.h"
#include "app/TolvaneAppToolbox.h"
#include "app/document/TolvaneCadDoc.h"
#include "app/document/job/AppJob.h"
#include "cad/gxCadLayer.h"
#include "cad/gxCadPolyline.h"
#include "cad/gxDrawPolylineTool.h"
#include "machining/mcMaterialBlock.h"
#include "support/AppTestHarness.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace uiPolylineFormTest {

namespace {
// Run in SetUp before the document is fetched.
constexpr int kFileNew = 57600;

// The fixture opens the form by its command and holds both the form and the drawing tool. Tests
// type into the form and check the outcome on the tool's polyline, so they cover the link between
// the two.
class PolylineForm : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(harness.Start());
        ASSERT_TRUE(harness.Run(kFileNew));
        document = harness.App().GetTolvaneCadDoc();
        ASSERT_NE(document, nullptr);
        ASSERT_TRUE(GetAppMaterialBlock().Setup(true, 100, 100, 18, BLC, gePoint2(0, 0), Z_TOP));
        // The forms are registered with the host before the command that opens one of them is run.
        uiRegisterDrawingForms(TolvaneApp::FormHost());
        ASSERT_TRUE(harness.Run(kPolylineCommand));
        harness.ProcessEvents();
        // The cast gives null both when no form is active and when it is another form, so the
        // ASSERT covers the two cases.
        form = dynamic_cast<uiPolylineForm*>(harness.Frame().DrawingToolbox()->GetActiveForm());
        ASSERT_NE(form, nullptr);
        tool = dynamic_cast<gxDrawPolylineTool*>(document->GetActiveTool());
        ASSERT_NE(tool, nullptr) << "the form draws with the polyline tool";
    }
    template <class T> T* Control(int id) { return form->Item<T>(id); }
    void Click(int id) { QTest::mouseClick(Control<QAbstractButton>(id), Qt::LeftButton); }
    // Focus to the first box of a pair, then both typed.
    void Type(int first, const QString& a, int second, const QString& b) {
        auto* edit = Control<QLineEdit>(first);
        edit->setFocus(Qt::MouseFocusReason);
        QApplication::sendEvent(edit, new QFocusEvent(QEvent::FocusIn, Qt::MouseFocusReason));
        // Old text is selected first, so typing replaces it. The focus given above to the first
        // box is what picks the pair; the keys for the second box are sent straight to it.
        for (const auto& [id, text] : {std::pair{first, a}, std::pair{second, b}}) {
            Control<QLineEdit>(id)->selectAll();
            QTest::keyClicks(Control<QLineEdit>(id), text);
        }
    }
    // Needs a polyline that already has a point; the test checks GetPolyline for null after the
    // first Add, before it calls this.
    gePoint2 End() const { return tool->GetPolyline()->GetEndPoint().XY(); }

    AppTestHarness harness;
    TolvaneCadDoc* document = nullptr;
    uiPolylineForm* form = nullptr;
    gxDrawPolylineTool* tool = nullptr;
};
} // namespace

// Walks one polyline from its first point to Finish; each step starts from the last point left by
// the step before, so the order matters.
TEST_F(PolylineForm, PointsByCoordinatesAndByAngleAndLength) {
    EXPECT_FALSE(Control<QLineEdit>(kIdPolylineAngle)->isEnabled()) << "no last point yet";
    EXPECT_FALSE(Control<QPushButton>(kIdPolylineAdd)->isEnabled()) << "no pair chosen";
    Type(kIdPolylineX, QStringLiteral("10"), kIdPolylineY, QStringLiteral("20"));
    EXPECT_EQ(form->Entry(), uiPolylineEntry::Absolute);
    ASSERT_TRUE(Control<QPushButton>(kIdPolylineAdd)->isEnabled());
    Click(kIdPolylineAdd);
    ASSERT_NE(tool->GetPolyline(), nullptr);
    EXPECT_NEAR(End().x, 10, 1e-9);
    EXPECT_NEAR(End().y, 20, 1e-9);
    // The boxes still hold 10 and 20, which is now the last point, so adding them would give a
    // segment of no length.
    EXPECT_FALSE(Control<QPushButton>(kIdPolylineAdd)->isEnabled()) << "the same point again";

    // An angle above the full circle is refused and not reduced to 40 degrees.
    Type(kIdPolylineAngle, QStringLiteral("400"), kIdPolylineLength, QStringLiteral("5"));
    EXPECT_FALSE(Control<QPushButton>(kIdPolylineAdd)->isEnabled()) << "400 degrees is refused";
    EXPECT_TRUE(Control<QLineEdit>(kIdPolylineX)->text().isEmpty()) << "the other pairs are emptied";
    // At 270 degrees the direction is (0, -1), so 5 long from (10, 20) ends at (10, 15).
    Type(kIdPolylineAngle, QStringLiteral("270"), kIdPolylineLength, QStringLiteral("5"));
    Click(kIdPolylineAdd);
    EXPECT_NEAR(End().x, 10, 1e-9);
    EXPECT_NEAR(End().y, 15, 1e-9);

    // From (10, 15) to (13, 19) is 3 across and 4 up: length 5, and the angle whose tangent is
    // 4/3, which is 53.13 degrees and shown as 53.1.
    form->OnCursorMoved(gePoint2(13, 19));
    EXPECT_EQ(Control<QLabel>(kIdPolylineCursorDx)->text(), QStringLiteral("3.0"));
    EXPECT_EQ(Control<QLabel>(kIdPolylineCursorLength)->text(), QStringLiteral("5.0"));
    EXPECT_EQ(Control<QLabel>(kIdPolylineCursorAngle)->text(), QStringLiteral("53.1"));

    // The offset counts from the last point: (10, 15) plus (5, 0) is (15, 15).
    Type(kIdPolylineDx, QStringLiteral("5"), kIdPolylineDy, QStringLiteral("0"));
    Click(kIdPolylineAdd);
    Click(kIdPolylineUndo);
    EXPECT_NEAR(End().y, 15, 1e-9) << "Undo took the offset point away";

    // Taken after the points were entered, so the difference of one belongs to Finish alone.
    const int before = document->GetUndoManager().GetUndoCount();
    Click(kIdPolylineFinish);
    EXPECT_EQ(document->GetUndoManager().GetUndoCount(), before + 1);
    EXPECT_EQ(document->GetLayerManager()->GetActiveLayer()->GetCount(), 1);
    EXPECT_FALSE(Control<QPushButton>(kIdPolylineFinish)->isEnabled()) << "a new, empty polyline";
}

} // namespace uiPolylineFormTest
