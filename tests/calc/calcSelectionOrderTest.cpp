// With the ordering set to the selection order alone, every calculation that offers it cuts the
// selected shapes exactly in the order they were selected: never left to right, never a rotation
// of the selection.
#include "CalcJobSupport.h"
#include "CalcMoveSupport.h"
#include "app/document/job/AppJob.h"

#include "calc/calcDrilling.h"
#include "calc/calcFromSelection.h"
#include "calc/calcPocket.h"
#include "calc/calcProfile.h"
#include "geometry/mcSequencingData.h"
#include "machining/mcDrillParameterData.h"
#include "machining/mcDrillingToolpath.h"
#include "machining/mcGravixParameterData.h"
#include "machining/mcPocketParameterData.h"
#include "machining/mcProfileParameterData.h"
#include "machining/mcToolpathManager.h"
#include "machining/mcVBitTool.h"

#include <gtest/gtest.h>

#include <functional>

namespace calcSelectionOrderTest {

// Three rectangles along x (mm): left, middle and right, selected right, left, middle.
enum Shape { kLeft = 0, kMiddle = 1, kRight = 2 };
const std::vector<std::array<double, 4>> kSelectedBoxes{
    {120, 20, 160, 40}, {20, 20, 60, 40}, {70, 20, 100, 40}};
const std::vector<int> kSelectionOrder{kRight, kLeft, kMiddle};

// Which rectangle a cut x lies in; the gaps between them are wider than any tool radius here.
int ShapeAt(double x) {
    constexpr double kLeftEnd = 65.0, kMiddleEnd = 110.0; // mm, between the rectangles
    return x < kLeftEnd ? kLeft : x < kMiddleEnd ? kMiddle : kRight;
}

// The rectangles in the order the tool first cuts into each (below the surface).
std::vector<int> CutOrder(const mcToolpath& toolpath) {
    std::vector<int> order;
    for (const gePoint3& p : CutPoints(toolpath)) {
        const int at = ShapeAt(p.x);
        if (p.z < 0.0 && std::find(order.begin(), order.end(), at) == order.end())
            order.push_back(at);
    }
    return order;
}

class SelectionDocument : public calcSelectionDocument {
public:
    std::unique_ptr<zdContourGroup> SelectedContours() override { return Rectangles(kSelectedBoxes); }
    std::vector<std::unique_ptr<zdContourGroup>> SelectedCharacters() override { return {}; }
    void ShowToolpathPreview(const GUID&, std::unique_ptr<zdContourGroup>, double) override {}
};

// One calculation run on the selection; returns the cut order, or fails the test.
using Calculation = std::function<std::vector<int>(const mcSequencingData&, RecordingSink&)>;

std::vector<int> VCarve(const mcSequencingData& sequencing, RecordingSink& sink) {
    mcToolData data;
    data.InMM = true;
    data.ToolDia = 30.0;
    data.Stepdown = 50.0;
    data.Stepover = 3.0;
    const mcVBitTool vbit(90.0, data);
    mcGravixParameterData record(utJobContext::Millimetres());
    record.Name = QStringLiteral("V-Carve 1");
    record.Tolerance = 0.01;
    record.UseSelectionOrder = true;
    mcPocketParameterData flatArea(utJobContext::Millimetres());
    calcGravixRequest request;
    request.job = utJobContext::Millimetres();
    request.block = &GetAppMaterialBlock();
    request.posData = CalcJob::Position();
    request.carveCutter = calcResolveCutter(&vbit, request.job);
    request.record = &record;
    request.flatArea = &flatArea;
    request.sequencing = &sequencing;
    request.diagnostics = &sink;
    SelectionDocument document;
    mcToolpathManager manager;
    const mcToolpath* made = CreateGravixToolpathFromSelection(document, manager, request);
    return made ? CutOrder(*made) : std::vector<int>{};
}

// The calculation's request for the selection: tool, record, ordering and sink; the job's block
// and position.
template <class Request, class Record>
Request RequestFor(const mcTool& tool, const Record& record, const mcSequencingData& sequencing,
                   RecordingSink& sink) {
    Request request;
    request.block = &GetAppMaterialBlock();
    request.posData = CalcJob::Position();
    request.cutter = calcResolveCutter(&tool, request.job);
    request.record = &record;
    request.sequencing = &sequencing;
    request.diagnostics = &sink;
    return request;
}

std::vector<int> ProfileWith(const mcTool& tool, bool sharpenCorners, const mcSequencingData& sequencing,
                             RecordingSink& sink) {
    mcProfileParameterData record(utJobContext::Millimetres());
    record.Name = QStringLiteral("Profile 1");
    record.CutDepth = 3.0;
    record.Tolerance = 0.01;
    record.CornerSharpen = sharpenCorners;
    const auto request = RequestFor<calcProfileRequest>(tool, record, sequencing, sink);
    const calcProfileResult made = CalculateProfileToolpath(*Rectangles(kSelectedBoxes), request);
    return made.toolpath ? CutOrder(*made.toolpath) : std::vector<int>{};
}

std::vector<int> Profile(const mcSequencingData& sequencing, RecordingSink& sink) {
    const auto mill = CalcEndMill(6.0, 3.0);
    return ProfileWith(*mill, false, sequencing, sink);
}

// A V-bit profile with sharpened corners: its offsets follow the medial axis into the corners.
std::vector<int> SharpenedProfile(const mcSequencingData& sequencing, RecordingSink& sink) {
    mcToolData data;
    data.InMM = true;
    data.ToolDia = 12.0;
    data.Stepdown = 10.0;
    data.Stepover = 1.0;
    const mcVBitTool vbit(90.0, data);
    return ProfileWith(vbit, true, sequencing, sink);
}

std::vector<int> Pocket(const mcSequencingData& sequencing, RecordingSink& sink) {
    const auto mill = CalcEndMill(6.0, 3.0);
    mcPocketParameterData record(utJobContext::Millimetres());
    record.Name = QStringLiteral("Pocket 1");
    record.CutDepth = 3.0;
    record.Tolerance = 0.01;
    const auto request = RequestFor<calcPocketRequest>(*mill, record, sequencing, sink);
    const calcPocketResult made = CalculatePocketToolpath(*Rectangles(kSelectedBoxes), request);
    return made.toolpath ? CutOrder(*made.toolpath) : std::vector<int>{};
}

std::vector<int> Drilling(const mcSequencingData& sequencing, RecordingSink& sink) {
    const auto mill = CalcEndMill(6.0, 3.0);
    mcDrillParameterData record(utJobContext::Millimetres());
    record.Name = QStringLiteral("Drill 1");
    record.CutDepth = 3.0;
    const auto request = RequestFor<calcDrillingRequest>(*mill, record, sequencing, sink);
    const calcDrillingResult made = CalculateDrillingToolpath(*Rectangles(kSelectedBoxes), request);
    return made.toolpath ? CutOrder(*made.toolpath) : std::vector<int>{};
}

TEST(SelectionOrder, EveryCalculationCutsTheShapesInTheOrderTheyWereSelected) {
    const struct {
        const char* name;
        Calculation calculate;
    } cases[] = {
        {"V-carve", VCarve},
        {"profile", Profile},
        {"V-bit profile with sharpened corners", SharpenedProfile},
        {"pocket", Pocket},
        {"drilling", Drilling},
    };
    mcSequencingData selectionOnly;
    selectionOnly.Clear();
    selectionOnly.AddSequenceType(kSequenceSelectionOrder);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CalcJob job;
        RecordingSink sink(IDOK);
        EXPECT_EQ(c.calculate(selectionOnly, sink), kSelectionOrder);
    }
}

} // namespace calcSelectionOrderTest
