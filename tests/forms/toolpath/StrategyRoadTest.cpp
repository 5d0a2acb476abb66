// The strategy entries of the Toolpaths menu on a text job, one after the other as a user takes
// them: fluting, prism carving, texture, quick engrave and an inlay, each form opened by its
// command, Calculate, its toolpath in the toolpath list, and a double click on that row reopening
// the form on the values it calculated with.
#include "ToolpathFormTestSupport.h"

#include "GougeChecker.h"
#include "calc/CalcMoveSupport.h"

#include "calc/calcText.h"
#include "forms/toolpath/uiBevelCarveForm.h"
#include "forms/toolpath/uiFlutingForm.h"
#include "forms/toolpath/uiInlayForm.h"
#include "forms/toolpath/uiProfileMachineForm.h"
#include "forms/toolpath/uiQuickEngraveDialog.h"
#include "forms/toolpath/uiTextureForm.h"
#include "forms/toolpath/uiToolpathFromSelection.h"
#include "geometry/zdContour.h"
#include "geometry/zdContourGroup.h"
#include "machining/mcVBitTool.h"
#include "text/txtAutoLayoutData.h"
#include "util/gui/CListCtrlEx.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include <cmath>
#include <functional>

namespace StrategyRoadTest {

using namespace toolpathformtest;

std::unique_ptr<mcTool> VBit90() {
    return std::make_unique<mcVBitTool>(90.0, TestCutterData(20.0, "90 deg V-Bit", 10.0));
}

// One menu entry: the form it opens (the inlay launcher hands over to the profile form), what the
// user sets in it, and the value the reopened form must show.
struct Entry {
    const char* name; // the toolpath's name
    int command;
    std::function<bool(utTaskPanelDlg*)> isForm; // the strategy's form, once open
    std::function<void(utTaskPanelDlg*)> useTool;
    std::vector<std::pair<int, const char*>> typed; // edit id and text
    int calculate;
    int shownId; // an edit the reopened form fills from the toolpath
};

template <class F> std::function<bool(utTaskPanelDlg*)> Is() {
    return [](utTaskPanelDlg* form) { return dynamic_cast<F*>(form) != nullptr; };
}
template <class F> std::function<void(utTaskPanelDlg*)> Tool(std::function<std::unique_ptr<mcTool>()> make) {
    return [make](utTaskPanelDlg* form) {
        auto* strategy = dynamic_cast<F*>(form);
        ASSERT_NE(strategy, nullptr);
        strategy->UseTool(make());
        strategy->UpdateControls();
    };
}

// Distance (mm) from p to the nearest letter outline.
double DistanceToLetters(const zdContourGroup& letters, const gePoint2& p) {
    double distance = 1e300;
    for (const zdContour* outline : letters.Contours()) {
        gePoint2 nearest;
        outline->FindClosestPoint(nearest, p, nullptr, nullptr, 0.001);
        distance = std::min(distance, std::hypot(nearest.x - p.x, nearest.y - p.y));
    }
    return distance;
}

// Replays the toolpath into an independent height grid (Z zero on the surface) and counts the
// cells cut deeper than `deepestAllowed` (mm below the surface, by the cell's distance from the
// letters' outlines) and 0.15 mm of cell and chord slack.
int CellsCutTooDeep(const mcToolpath& toolpath, const GougeTool& tool, const zdContourGroup& letters,
                    const std::function<double(double)>& deepestAllowed) {
    const geBox2 box = letters.BoundingBox2D();
    const double margin = tool.radius + 2.0;
    GougeGrid grid(box.min.x - margin, box.min.y - margin, box.max.x + margin, box.max.y + margin, 0.5);
    grid.Replay(ToolpathMotions(toolpath, true), tool, 0.0, 0.0, 20.0);
    int wrong = 0;
    for (int j = 0; j < grid.CellsY(); ++j)
        for (int i = 0; i < grid.CellsX(); ++i) {
            const double x = grid.CellX(i), y = grid.CellY(j);
            const double depth = -grid.HeightAt(x, y);
            if (depth > 0.15 && depth > deepestAllowed(DistanceToLetters(letters, gePoint2(x, y))) + 0.15)
                ++wrong;
        }
    return wrong;
}

class TextJobRoad : public ToolpathFormTest {
protected:
    void SetUp() override {
        ToolpathFormTest::SetUp();
        uiFlutingForm::NameCounter().SetValue(1);
        uiBevelCarveForm::NameCounter().SetValue(1);
        uiTextureForm::NameCounter().SetValue(1);
        uiQuickEngraveDialog::NameCounter().SetValue(1);
        uiProfileMachineForm::NameCounter().SetValue(1);
        harness.Frame().resize(1280, 1000);
        harness.Frame().show();
        txtAutoLayoutData record;
        record.fontName = QStringLiteral("Liberation Sans");
        record.height = 30.0;
        record.textAnchor = gePoint2(20.0, 30.0);
        record.justification = 2;
        calcTextRequest request;
        request.record = &record;
        request.text = QStringLiteral("OAK");
        const calcTextResult placed = calcPlaceText(request, {&document, nullptr});
        ASSERT_EQ(placed.outcome, calcTextOutcome::Created) << placed.messageId;
        document.Select(placed.block);
    }
    void DoubleClickRow(int row) { DoubleClickToolpathRow(harness, row); }
    QString Text(int id) { return harness.Control<QLineEdit>(id)->text(); }
};

TEST_F(TextJobRoad, EachStrategyCalculatesListsAndReopensOnItsValues) {
    const auto endMill = [] { return TestEndMill(3.0, "3 mm End Mill"); };
    const Entry entries[] = {
        {"Fluting 1",
         kFlutingToolpathCommand,
         Is<uiFlutingForm>(),
         Tool<uiFlutingForm>(endMill),
         {{kIdStrategyCutDepth, "1.5"}},
         kIdCalculate,
         kIdStrategyCutDepth},
        {"Prism Carve 1",
         kPrismToolpathCommand,
         Is<uiBevelCarveForm>(),
         Tool<uiBevelCarveForm>(VBit90),
         {},
         kIdCalculate,
         kIdStrategyCutDepth},
        {"Texture 1",
         kTextureToolpathCommand,
         Is<uiTextureForm>(),
         Tool<uiTextureForm>(endMill),
         {{kIdTextureLength, "6"}, {kIdTextureDepth, "0.8"}, {kIdTextureStepover, "2"}},
         kIdCalculate,
         kIdTextureDepth},
        {"Quick Engrave 1",
         kQuickEngraveCommand,
         Is<uiQuickEngraveDialog>(),
         nullptr,
         {{kIdQuickDepth, "0.4"}},
         kIdQuickCalculate,
         kIdQuickDepth},
        {"Male Inlay 1",
         kInlayCommand,
         Is<uiProfileMachineForm>(),
         Tool<uiProfileMachineForm>(endMill),
         {{kIdStrategyCutDepth, "2.5"}},
         kIdCalculate,
         kIdStrategyCutDepth},
    };
    const std::unique_ptr<zdContourGroup> letters = uiSelectedContours(&document, 0.01);
    ASSERT_TRUE(letters && letters->Count() > 0);
    std::vector<QString> shown;
    for (const Entry& entry : entries) {
        SCOPED_TRACE(entry.name);
        ASSERT_TRUE(harness.Run(entry.command));
        harness.ProcessEvents();
        if (entry.command == kInlayCommand) {
            ASSERT_NE(Active<uiInlayForm>(), nullptr);
            QTest::mouseClick(harness.Control<QAbstractButton>(kIdInlayStraight), Qt::LeftButton);
            harness.ProcessEvents();
        }
        utTaskPanelDlg* form = ActiveForm();
        ASSERT_TRUE(entry.isForm(form));
        if (entry.useTool) {
            entry.useTool(form);
        } else if (auto* engrave = dynamic_cast<uiQuickEngraveDialog*>(form)) {
            engrave->UseTool(endMill());
            engrave->UpdateControls();
        }
        if (entry.command == kPrismToolpathCommand)
            Click(kIdPrismFullDepth); // the letters' strokes decide the depth
        for (const auto& [id, text] : entry.typed)
            Type(id, QString::fromLatin1(text));
        shown.push_back(Text(entry.shownId));
        ASSERT_GT(shown.back().toDouble(), 0.0);
        const int before = GetAppToolpathManager().GetCount();
        Click(entry.calculate);
        ASSERT_EQ(GetAppToolpathManager().GetCount(), before + 1) << Boxes();
        const mcToolpath* made = GetAppToolpathManager().GetToolpath(before);
        EXPECT_EQ(made->GetName(), QString::fromLatin1(entry.name));
        // Nothing is cut where the part keeps its surface: the prism's V-bit runs along the
        // outlines at the prism depth, so its faces (inside) and its outer flank (outside) fall one
        // to one from there; the flutes stay within the end mill's radius of the outlines.
        if (entry.command == kPrismToolpathCommand) {
            const double prismDepth = shown.back().toDouble();
            EXPECT_EQ(CellsCutTooDeep(
                          *made, GougeTool::VBit(90.0, 20.0), *letters,
                          [prismDepth](double distance) { return std::max(0.0, prismDepth - distance); }),
                      0);
        }
        if (entry.command == kFlutingToolpathCommand) {
            EXPECT_EQ(CellsCutTooDeep(*made, GougeTool::EndMill(3.0), *letters,
                                      [](double distance) { return distance < 1.5 + 0.5 ? 1e9 : 0.0; }),
                      0);
        }
        CloseForms();
    }
    CListCtrlEx* list = harness.Frame().ToolpathList();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetItemCount(), int(std::size(entries)));
    for (int row = 0; row < int(std::size(entries)); ++row) {
        const Entry& entry = entries[row];
        SCOPED_TRACE(entry.name);
        EXPECT_EQ(list->GetItemText(row, 0), QString::fromLatin1(entry.name));
        DoubleClickRow(row);
        ASSERT_TRUE(entry.isForm(ActiveForm())) << Boxes();
        EXPECT_EQ(Text(entry.shownId).toDouble(), shown[size_t(row)].toDouble());
        CloseForms();
    }
    EXPECT_EQ(GetAppToolpathManager().GetCount(), int(std::size(entries))) << "reopening adds nothing";
}

} // namespace StrategyRoadTest
