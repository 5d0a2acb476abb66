// A road through the drawing tools as the user drives them: real mouse and key events through the
// 2D view into the document's registered tools, and the document's own undo command.
#include "DocumentTestSupport.h"

#include "cad/CadViewTestSupport.h"
#include "cad/gxCadLayer.h"
#include "cad/gxFilletTool.h"
#include "cad/gxHandleEditTool.h"
#include "cad/gxShapeFormLinks.h"
#include "support/utRecordingHooks.h"

#include <QObject>
#include <gtest/gtest.h>

namespace TolvaneCadDocDrawingRoadTest {

using namespace doctest;

namespace {

class FilletForm : public QObject, public gxFilletFormLink {
public:
    double GetFilletRadius() const override { return 2; }
    int GetFilletType() const override { return kGxFilletNormal; }
};

class DrawingRoad : public DocumentTest {
protected:
    DrawingRoad() {
        view.SetHost(&window);
        view.SetDocument(document.get());
        cadtest::ShowMaterial(view);
        document->AddView(&view);
    }
    ~DrawingRoad() override { gxCadTool::SetOpenFormProvider({}); }
    QPoint Px(const gePoint2& p) const { return view.WorldToPixel(p); }
    void Drag(const gePoint2& from, const gePoint2& to) {
        const QPoint a = Px(from), b = Px(to);
        view.OnLButtonDown(MK_LBUTTON, a.x(), a.y());
        view.OnMouseMove(MK_LBUTTON, (a.x() + b.x()) / 2, (a.y() + b.y()) / 2);
        view.OnMouseMove(MK_LBUTTON, b.x(), b.y());
        view.OnLButtonUp(0, b.x(), b.y());
    }
    void Click(const gePoint2& at) { Drag(at, at); }
    std::vector<const gxCadContour*> Vectors() {
        std::vector<const gxCadContour*> all;
        for (const gxCadObject* object : ActiveLayer().Objects())
            if (auto* c = dynamic_cast<const gxCadContour*>(object))
                all.push_back(c);
        return all;
    }

    utRecordingHooks hooks;
    cadtest::RecordingHost window;
    gxCadView view;
    FilletForm fillet;
};

} // namespace

TEST_F(DrawingRoad, DrawNodeEditFilletTrimAndUndo) {
    // Draw a rectangle.
    ASSERT_TRUE(document->ActivateTool(QStringLiteral("gxDrawRectangleTool")));
    Drag({5, 5}, {25, 20});
    ASSERT_EQ(Vectors().size(), 1u);
    EXPECT_EQ(Vectors()[0]->GetSpanCount(), 4);

    // Node-edit it: the corner (25, 20) dragged to (27, 20).
    ASSERT_TRUE(view.RunCommand(kGxCmdToggleNodeEditing));
    auto* nodes = dynamic_cast<gxHandleEditTool*>(document->GetActiveTool());
    ASSERT_NE(nodes, nullptr);
    ASSERT_NE(nodes->GetHandleList(), nullptr);
    Drag({25, 20}, {27, 20});
    EXPECT_NEAR(Vectors()[0]->GetBoundingBox().max.x, 27, 1e-9);

    // Fillet the corner at (5, 5).
    gxCadTool::SetOpenFormProvider([this] { return &fillet; });
    ASSERT_TRUE(document->ActivateTool(QStringLiteral("gxFilletTool")));
    const QPoint corner = Px({5, 5});
    view.OnLButtonDown(MK_LBUTTON, corner.x(), corner.y());
    view.OnLButtonUp(0, corner.x(), corner.y());
    EXPECT_EQ(Vectors()[0]->GetSpanCount(), 5);

    // Trim: a line across the rectangle, clicked outside it, loses its overhang.
    PutContour(ActiveLayer(), cadtest::Polyline({{0, 12}, {35, 12}}));
    ASSERT_TRUE(document->ActivateTool(QStringLiteral("gxTrimTool")));
    Click({32, 12});
    bool trimmed = false;
    for (const gxCadContour* c : Vectors())
        trimmed = trimmed || (c->GetSpanCount() == 1 && c->GetBoundingBox().max.x < 30);
    EXPECT_TRUE(trimmed);

    // Undo walks back through trim, fillet and the node edit.
    for (int i = 0; i < 3; ++i)
        document->RunCommand(kDocCmdEditUndo);
    bool original = false;
    for (const gxCadContour* c : Vectors())
        original = original || (c->GetSpanCount() == 4 && std::abs(c->GetBoundingBox().max.x - 25) < 1e-9);
    EXPECT_TRUE(original) << "the rectangle as drawn";
}

} // namespace TolvaneCadDocDrawingRoadTest
