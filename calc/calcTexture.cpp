/*
 * Calculates texture toolpaths, made of many short cuts that dip into the material and rise again.
 * Either the selected vectors are themselves the cuts, or straight strokes are laid over the whole
 * block, clipped to a boundary and given their dip one by one. The cuts then become one toolpath,
 * which has its settings stored in it and may be projected onto the model. Those stored settings
 * let the recalculation driver run the same calculation again later. Progress runs to 50 percent
 * for clipping, to 85 for shaping and to 100 for the moves. The settings can also be saved to a
 * small text file and loaded for a tool of another size.
 */
#include "calc/calcTexture.h"

#include "calc/calcProjectToolpath.h"
#include "calc/calcRecalculation.h"
#include "calc/calcRequestBuilder.h"
#include "calc/calcStrokeClipper.h"
#include "geometry/zdContour.h"
#include "geometry/zdContourCarriage.h"
#include "geometry/zdContourGroup.h"
#include "geometry/zdSpan.h"
#include "geometry/zrRasterTexture.h"
#include "machining/mcMaterialBlock.h"
#include "machining/mcRampingData.h"
#include "machining/mcTextureParameterData.h"
#include "machining/mcToolpathDepths.h"
#include "offset/ops/zdContourGroupOffsetting.h"
#include "util/utDiagnostics.h"
#include "util/utToolpathTolerances.h"
#include "util/utUiHooks.h"
#include "util/zdProgress.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr int kTextureTag = -1;
// The file's lines are short; anything much longer is not a texture definition.
constexpr qint64 kMaxTextureFileBytes = 64 * 1024;

// The two values are about the same length, as 0.00004 inch is 0.001016 mm. The limits below are
// multiples of it, so they too hold in either unit.
double TextureTolerance(const utJobContext& job) {
    return job.InMM() ? 0.001 : 0.00004;
}

// The return value is false in every case; the callers here ignore it and set the result's message
// id themselves.
bool Report(utDiagnosticSink* sink, const char* id, const QString& text) {
    utDiagnostic d;
    d.messageId = id;
    d.text = text;
    d.style = MB_USERICON;
    utSinkOrLog(sink).Report(d);
    return false;
}

// The vertices of a polygonised curve in the (along, depth) plane.
std::vector<gePoint2> CurvePoints(zdContour& curve, double tol) {
    std::vector<gePoint2> points;
    std::unique_ptr<zdContour> flat = curve.CreatePolygonizedCopy(tol, 0.0);
    // A curve that cannot be polygonised gives no points, which BuildTextureStroke takes as no
    // stroke.
    if (!flat || flat->IsEmpty())
        return points;
    points.push_back(flat->StartPoint2D());
    for (zdSpanPosition p = flat->GetHeadPosition(); p;) {
        const zdSpan* span = flat->GetNext(p);
        // A point-type span has no length and would only repeat the vertex before it.
        if (!span->IsPointType())
            points.push_back(span->EndPoint3D().XY());
    }
    return points;
}

// A dip over `length` down to `depth` and up again, as two Bezier halves whose controls lie at
// the given fractions of the length and depth.
std::unique_ptr<zdContour> DipCurve(double length, double depth, double entryAlong, double entryDown,
                                    double flatAlong) {
    // Both controls next to the middle lie at full depth, so the two halves meet level at the
    // bottom. Length 100, depth 4 and fractions 0.125, 0.125 and 0.25 go from (0, 0) by (12.5,
    // -0.5) and (25, -4) to (50, -4), then up in mirror image to (100, 0).
    auto curve = std::make_unique<zdContour>(kTextureTag, 0.001);
    curve->AppendPoint(0.0, 0.0);
    curve->BezierTo(gePoint2(length / 2, -depth), gePoint2(entryAlong * length, -entryDown * depth),
                    gePoint2(flatAlong * length, -depth));
    curve->BezierTo(gePoint2(length, 0.0), gePoint2((1.0 - flatAlong) * length, -depth),
                    gePoint2((1.0 - entryAlong) * length, -entryDown * depth));
    return curve;
}

std::unique_ptr<zdContourGroup> MaterialRectangle(const mcMaterialBlock& block) {
    const geBox3& box = block.GetBox();
    auto rectangle = std::make_unique<zdContour>(kTextureTag, 0.001);
    rectangle->AppendPoint(box.min.x, box.min.y);
    rectangle->LineTo(box.max.x, box.min.y);
    rectangle->LineTo(box.max.x, box.max.y);
    rectangle->LineTo(box.min.x, box.max.y);
    // The last line returns to the first corner, which closes the outline so that it can serve as
    // a boundary.
    rectangle->LineTo(box.min.x, box.min.y);
    auto group = std::make_unique<zdContourGroup>();
    group->AddTail(std::move(rectangle));
    return group;
}

// The selection's closed contours, or the material's outline without any.
std::unique_ptr<zdContourGroup> TextureBoundary(const calcTextureRequest& request) {
    // Open contours are passed over, as they enclose nothing. The closed ones are cloned, so the
    // later inset and clipping leave the caller's selection alone.
    auto closed = std::make_unique<zdContourGroup>();
    if (request.selection)
        for (const zdContour* contour : request.selection->Contours())
            if (contour->IsClosed())
                if (std::unique_ptr<zdContour> copy = contour->Clone())
                    closed->AddTail(std::move(copy));
    return closed->IsEmpty() ? MaterialRectangle(*request.block) : std::move(closed);
}

// About how many strokes the settings lay over the box: rows a stepover apart, strokes a length
// less their overlap along each.
double EstimatedStrokes(const geBox2& box, const mcTextureParameterData& record) {
    // The cap of 0.99 keeps the advance above zero. At a full overlap it would otherwise be 0, the
    // estimate would come out as 0 and the stroke budget would let the job through.
    const double advance = record.Length.GetValue() *
                           (1.0 - std::min(record.Overlap.GetValue() * record.Overlap.MaxRatio(), 0.99));
    const double spacing = record.Stepover.GetValue();
    if (!(advance > 0.0) || !(spacing > 0.0))
        return 0.0;
    // The diagonal bounds the box at any stroke angle. For a 300 by 400 box it is 500, so a
    // stepover of 5 and an advance of 10 give 101 rows of 51 strokes, 5151 in all.
    const double diagonal = std::hypot(box.XLength(), box.YLength());
    return (diagonal / spacing + 1.0) * (diagonal / advance + 1.0);
}

} // namespace

std::unique_ptr<zdContour> BuildTextureStroke(const gePoint2& start, const gePoint2& end,
                                              const mcTextureParameterData& record, double tol) {
    const double length = std::hypot(end.x - start.x, end.y - start.y);
    // A piece under ten tolerances, 0.01 mm in a metric job, is dropped. The length test also
    // keeps the division for the depth below from dividing by zero.
    if (length < 10.0 * tol || !(record.Length.GetValue() > 0.0))
        return nullptr;
    const double dx = (end.x - start.x) / length, dy = (end.y - start.y) / length;
    // A stroke cut short by the boundary is also shallower, in proportion: with a Length of 10 and
    // a random depth of 2, a piece of 5 goes down 1. The minimum keeps a piece longer than Length
    // from going below the set depth.
    const double depth =
        std::min(record.Depth.GetRandomValue() * length / record.Length.GetValue(), record.Depth.GetValue());
    std::unique_ptr<zdContour> curve = DipCurve(length, depth, 1.0 / 8.0, 1.0 / 8.0, 1.0 / 4.0);
    const std::vector<gePoint2> profile = CurvePoints(*curve, 100.0 * tol);
    // Two points or fewer make a straight line along the surface, which would cut nothing.
    if (profile.size() <= 2)
        return nullptr;
    auto stroke = std::make_unique<zdContour>(kTextureTag, tol);
    stroke->AppendPoint(start.x, start.y, 0.0);
    // The profile's first value is the distance along the stroke and its second the height. From
    // (10, 10) in the direction (0, 1), the profile point (12.5, -0.5) lands at (10, 22.5, -0.5).
    // The loop starts at 1 because the start point is already in.
    for (size_t j = 1; j < profile.size(); ++j)
        stroke->LineTo(start.x + dx * profile[j].x, start.y + dy * profile[j].x, profile[j].y);
    return stroke;
}

std::unique_ptr<zdContour> BuildPatternStroke(const zdContour& vector, const mcTextureParameterData& record,
                                              double tol) {
    if (vector.IsEmpty())
        return nullptr;
    // The depth is drawn once for each vector, so a vector keeps one depth over its whole run
    // while its neighbours may differ.
    const double depth = record.Depth.GetRandomValue();
    // A vector under 50 tolerances, 0.05 mm in a metric job, is too short for a dip and becomes a
    // single point at full depth.
    if (vector.IsSinglePoint() || vector.Length() < 50.0 * tol) {
        auto point = std::make_unique<zdContour>(kTextureTag, tol);
        point->AppendPoint(gePoint3(vector.StartPoint2D(), -depth));
        return point;
    }
    // A closed vector has no ends to ramp from, so it is cut at one level all round.
    if (vector.IsClosed()) {
        std::unique_ptr<zdContour> ring = vector.Clone();
        ring->SetZHeight(-depth);
        return ring;
    }
    // The dip's length of 100 is only nominal. The loop below walks the dip and the vector in
    // equal shares of their own lengths, so the dip stretches or shrinks to fit a vector of any
    // length.
    std::unique_ptr<zdContour> profile =
        DipCurve(100.0, depth, 0.125, 0.125, 0.25)->CreatePolygonizedCopy(tol, 0.0);
    std::unique_ptr<zdContour> line = vector.CreatePolygonizedCopy(tol, 0.0);
    if (!profile || !line || line->IsEmpty())
        return nullptr;
    const double length = line->Length();
    // One sample for every ten tolerances, within limits: at a tolerance of 0.001 a 5 mm vector
    // gets 500, a vector of 10 mm or more 1000, and one of 0.1 mm or less 10.
    const int samples = std::clamp(int(length / (10.0 * tol)), 10, 1000);
    zdContourCarriage along(0, 0.0), down(0, 0.0);
    auto path = std::make_unique<zdContour>(kTextureTag, tol);
    path->AppendPoint(gePoint3(line->StartPoint2D(), 0.0));
    for (int i = 1; i < samples - 1; ++i) {
        along.MoveForward(line.get(), length / samples);
        down.MoveForward(profile.get(), profile->Length() / samples);
        const gePoint2 p = along.Position(line.get());
        path->LineTo(p.x, p.y, down.Position(profile.get()).y);
    }
    // The loop stops short of the end, and the vector's own end point is added at height 0, so
    // rounding in the steps cannot leave the stroke short or still down in the material.
    path->LineTo(gePoint3(line->EndPoint3D().XY(), 0.0));
    return path->CreateTolerancedCopy(50.0 * tol);
}

namespace {
// Reports `percent` to the caller's progress, or else to the background run's; true to stop.
bool CancelledAt(zdProgress* progress, int percent) {
    if (!progress)
        return !zdProgress::ReportPercent(percent);
    progress->SetPercent(percent);
    return progress->IsCancelled();
}
} // namespace

// Gives null for an empty clipper and for a cancelled run. An empty group is another matter: the
// clipping worked, but no stroke reaches inside the boundary.
std::unique_ptr<zdContourGroup> ClipTextureStrokes(const zdContourGroup& strokes,
                                                   const zdContourGroup& boundary, double tol,
                                                   zdProgress* progress) {
    calcStrokeClipper clipper(boundary, 10.0 * tol);
    if (clipper.IsEmpty())
        return nullptr;
    auto pieces = std::make_unique<zdContourGroup>();
    const int count = strokes.Count();
    int done = 0;
    std::vector<std::pair<gePoint2, gePoint2>> inside;
    for (const zdContour* stroke : strokes.Contours()) {
        inside.clear();
        // The stroke counts as the straight line between its two ends. It can give no piece, one
        // or several, and the list is emptied for each stroke so that pieces are not added twice.
        clipper.Clip(stroke->StartPoint2D(), stroke->EndPoint3D().XY(), inside);
        for (const auto& [from, to] : inside) {
            auto piece = std::make_unique<zdContour>(kTextureTag, tol);
            piece->AppendPoint(from.x, from.y);
            piece->LineTo(to.x, to.y);
            pieces->AddTail(std::move(piece));
        }
        // Clipping is the first half of the work, the strokes' shapes the second.
        if (CancelledAt(progress, int(50.0 * ++done / count)))
            return nullptr;
    }
    return pieces;
}

void StoreTextureParameters(mcToolpath& toolpath, const mcTextureParameterData& record) {
    record.WriteParameters(&toolpath);
    // RecalculateTexture is registered under this same constant, so the stored name is what leads
    // a saved texture back to its driver. Change both or neither.
    toolpath.SetString(QStringLiteral("EditingDialog"), QString::fromLatin1(kCalcTextureEditingDialog));
}

// Each early return leaves the toolpath null and sets a message id, so a caller can tell success
// by the toolpath alone.
calcTextureResult CalculateTextureToolpath(const calcTextureRequest& request) {
    calcTextureResult result;
    if (!request.cutter || !request.record || !request.block || request.block->GetBox().IsInvalid()) {
        result.messageId = "NoTextureInput";
        return result;
    }
    // Lengths of the cutter and the record are used together without conversion, so a cutter in
    // other units is refused.
    if (!calcInJobUnits(request.cutter, request.job)) {
        result.messageId = kCalcCutterUnitsId;
        return result;
    }
    const mcTextureParameterData& record = *request.record;
    const double tol = TextureTolerance(request.job);
    zdContourGroup cuts;
    if (record.SelectionIsPattern) {
        if (!request.selection || request.selection->IsEmpty()) {
            result.messageId = "NoTexturePattern";
            return result;
        }
        // In pattern mode the vectors are the cuts, so there is no boundary, clipping or stroke
        // budget. A vector that gives no stroke is passed over.
        for (const zdContour* vector : request.selection->Contours())
            if (std::unique_ptr<zdContour> stroke = BuildPatternStroke(*vector, record, tol))
                cuts.AddTail(std::move(stroke));
    } else {
        std::unique_ptr<zdContourGroup> boundary = TextureBoundary(request);
        if (record.BoundaryOffsetDist != 0.0) {
            zdGroupOffsetOptions options;
            // The sign of the stored distance does not matter: 2 and -2 both give -2, so the
            // boundary only ever moves inwards.
            options.distance = -std::fabs(record.BoundaryOffsetDist);
            options.inMM = request.job.InMM();
            options.tolerance = request.job.InMM() ? kZdGroupOffsetToleranceMM : kZdGroupOffsetToleranceInch;
            zdGroupOffsetResult inset = zdContourGroupOffsetting(*boundary).OffsetWithOptions(options);
            // An inset can use up the whole boundary, as 6 from each side does to a strip 10 wide.
            // The user is told, since no texture could be laid.
            if (!inset.contours || inset.contours->IsEmpty()) {
                Report(request.diagnostics, kCalcTextureNoBoundaryId,
                       QString::fromUtf8(kCalcTextureNoBoundaryText));
                result.messageId = kCalcTextureNoBoundaryId;
                return result;
            }
            boundary = std::move(inset.contours);
        }
        const geBox3& block = request.block->GetBox();
        // The strokes are laid over the whole block, not just the boundary, and the estimate
        // counts them that way too. A small selection on a large sheet can therefore still exceed
        // the budget.
        const geBox2 area(gePoint2(block.min.x, block.min.y), gePoint2(block.max.x, block.max.y));
        // Tiny strokes over a large sheet would ask for billions of cuts: refuse before laying any.
        const double estimate = EstimatedStrokes(area, record);
        if (estimate > kCalcTextureStrokeBudget) {
            Report(request.diagnostics, kCalcTextureTooManyStrokesId,
                   QString::fromUtf8(kCalcTextureTooManyStrokesText)
                       .arg(QString::number(estimate, 'g', 3),
                            QString::number(kCalcTextureStrokeBudget, 'g', 3)));
            result.messageId = kCalcTextureTooManyStrokesId;
            return result;
        }
        zrRasterTexture texture(request.job, area, record.Length, record.Stepover, record.Overlap,
                                record.Angle);
        std::unique_ptr<zdContourGroup> strokes = texture.DetachContourGroup();
        if (!strokes || strokes->IsEmpty()) {
            result.messageId = "NoTextureStrokes";
            return result;
        }
        std::unique_ptr<zdContourGroup> pieces =
            ClipTextureStrokes(*strokes, *boundary, tol, request.progress);
        if (!pieces) {
            result.messageId = "TextureClipFailed";
            return result;
        }
        const double count = pieces->Count();
        int done = 0;
        // The percentage is worked out before the piece is counted, so it starts at 50 and stays
        // below 85, where the stage for the moves takes over. Piece 21 of 40 reports 67.
        for (const zdContour* piece : pieces->Contours()) {
            if (CancelledAt(request.progress, int(50.0 + 35.0 * done++ / count))) {
                result.messageId = "TextureCancelled";
                return result;
            }
            if (std::unique_ptr<zdContour> stroke =
                    BuildTextureStroke(piece->StartPoint2D(), piece->EndPoint3D().XY(), record, tol))
                cuts.AddTail(std::move(stroke));
        }
    }
    if (cuts.IsEmpty()) {
        result.messageId = "NoToolpathGenerated";
        return result;
    }
    mcToolpathDepths depths;
    // The strokes carry their depths in their own heights, so the single pass is added at 0. The
    // sign of the start depth is dropped.
    depths.SetStartDepth(std::fabs(record.StartDepth));
    depths.AddDepth(0.0);
    // The moves are the last share of the work: they look at Cancel at every cut.
    std::unique_ptr<mcContourGroupToolpath> toolpath;
    {
        // The inner block ends the stage as soon as the moves are built. If Cancel was pressed
        // before, the toolpath stays null and the test after the block reports it.
        const zdProgress::Stage building("Building the moves", 85, 100);
        if (!building.Cancelled())
            toolpath = std::make_unique<mcContourGroupToolpath>(
                record.Name, calcToolCopy(*request.cutter), depths, false, true, request.posData,
                mcRampingData(request.job), &cuts, nullptr, *request.block);
    }
    // The null test must come before IsEmpty() below. Cancel is asked again because it may have
    // been pressed during the building, in which case the toolpath is not handed out.
    if (!toolpath || (request.progress ? request.progress->IsCancelled() : zdProgress::CancelPressed())) {
        result.messageId = "TextureCancelled";
        return result;
    }
    if (toolpath->IsEmpty()) {
        result.messageId = "NoToolpathGenerated";
        return result;
    }
    StoreTextureParameters(*toolpath, record);
    // A recalculated texture takes over the id of the one it replaces; with a nil id the new
    // toolpath keeps its own.
    if (record.ToolpathId != GUID{})
        toolpath->SetId(record.ToolpathId);
    // Projection works on the finished toolpath, so it comes last. It returns true when cancelled,
    // and the toolpath is then dropped rather than returned partly projected.
    if (record.ProjectToolpath &&
        ProjectContourToolpathOntoModel(toolpath, request.model,
                                        request.job.DefaultToolpathTolerance(kTolerance3d), *request.block,
                                        request.progress)) {
        result.messageId = kCalcProjectionCancelledId;
        return result;
    }
    result.toolpath = std::move(toolpath);
    return result;
}

namespace {

calcRecalcResult RecalculateTexture(mcToolpath& stored, const calcRecalcRequest& request) {
    calcRecalcResult result;
    mcTextureParameterData record(request.job);
    if (!record.ReadParameters(&stored) || !stored.GetTool()) {
        result.messageId = "RecalcNoTextureRecord";
        return result;
    }
    // Set after the parameters are read, so the stored toolpath's own name and id win over
    // whatever the record held.
    record.Name = stored.GetName();
    record.ToolpathId = stored.GetId();
    // The vectors bound the texture (or are its pattern); a texture of the whole job has none.
    std::unique_ptr<zdContourGroup> vectors = calcRecalcVectors(stored, request);
    if (record.SelectionIsPattern && !vectors) {
        result.messageId = kCalcNoVectorsId;
        return result;
    }
    calcTextureRequest texture = calcRequestFromRecalc<calcTextureRequest>(request);
    // The request only points at the local record and vectors, so both must outlive the call
    // below.
    texture.cutter = calcResolveCutter(stored.GetTool(), request.job);
    texture.record = &record;
    texture.selection = vectors.get();
    calcTextureResult made = CalculateTextureToolpath(texture);
    calcPlaceRecalcToolpath(std::move(made.toolpath), made.messageId, stored.GetId(), stored.GetGroupId(),
                            result);
    return result;
}

// The next line that is not blank, split at white space after its "Key:"; empty when the line
// does not start with the key.
QList<QByteArray> KeyedValues(const QList<QByteArray>& lines, qsizetype& at, const char* key) {
    while (at < lines.size() && lines[at].trimmed().isEmpty())
        ++at;
    if (at >= lines.size())
        return {};
    // The line is used up even when its key does not match, so callers must ask for the keys in
    // the file's order. "Length: 12.50000 40" gives "12.50000" and "40"; a key with nothing after
    // it gives one empty value, which then fails to convert.
    const QByteArray line = lines[at++].trimmed();
    const QByteArray prefix = QByteArray(key) + ':';
    if (!line.startsWith(prefix))
        return {};
    return line.mid(prefix.size()).simplified().split(' ');
}

} // namespace

void calcRegisterTextureDriver(calcRecalcDriverRegistry& registry) {
    registry.Register(QString::fromLatin1(kCalcTextureEditingDialog), RecalculateTexture);
}

bool calcSaveTextureDefinition(const QString& path, const mcTextureParameterData& record, double toolRadius,
                               bool inMM, QString* error) {
    const auto fail = [error](const char* text) {
        if (error)
            *error = QString::fromLatin1(text);
        return false;
    };
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // save leaves an earlier definition as it was.
    QSaveFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::WriteOnly))
        return fail("Failed to open file");
    // Numbers in the C locale whatever the user's, lines ended CR LF as the format has them.
    QByteArray text;
    const auto line = [&text](const QString& content) { text += content.toLatin1() + "\r\n"; };
    line(QString::fromLatin1(kCalcTextureFileSignature));
    line(QStringLiteral("Version: 1"));
    line(QStringLiteral("Type: 1"));
    line(QStringLiteral("Units: %1").arg(inMM ? 1 : 2));
    line(QString::asprintf("ToolRadius: %4.5f", toolRadius));
    line(QString::asprintf("Length: %4.5f %d", record.Length.GetValue(), record.LengthSlider));
    line(QString::asprintf("Depth: %4.5f %d", record.Depth.GetValue(), record.DepthSlider));
    line(QString::asprintf("Stepover: %4.5f %d", record.Stepover.GetValue(), record.StepoverSlider));
    line(QString::asprintf("Overlap: %4.5f %d", record.Overlap.GetValue(), record.OverlapSlider));
    // The angle has no slider. The 0 keeps the line in the two-value form that the loader demands
    // of all five settings.
    line(QString::asprintf("Angle: %4.5f %d", record.Angle.GetValue(), 0));
    if (file.write(text) != text.size() || !file.commit())
        return fail("Error occured while writing data to file");
    return true;
}

// The record is written only after the whole file has been read and checked, so a failed load
// leaves the caller's settings unchanged.
bool calcLoadTextureDefinition(const QString& path, mcTextureParameterData& record, double toolRadius,
                               QString* error) {
    const auto fail = [error](const char* text) {
        if (error)
            *error = QString::fromLatin1(text);
        return false;
    };
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return fail("Failed to open file");
    // One byte more than the limit is asked for, so that a file that is too long shows itself
    // without being read in full.
    const QByteArray bytes = file.read(kMaxTextureFileBytes + 1);
    const QList<QByteArray> lines = bytes.split('\n');
    const QByteArray signature(kCalcTextureFileSignature);
    if (bytes.size() > kMaxTextureFileBytes || lines.isEmpty() || !lines[0].startsWith(signature))
        return fail("Not a Tolvane texture file!");
    qsizetype at = 1;
    // Each call moves on through the lines, so the order of the calls below is the order of the
    // file. A missing key and text that is not a number both clear ok.
    const auto integer = [&](const char* key, bool* ok) {
        const QList<QByteArray> values = KeyedValues(lines, at, key);
        *ok = !values.isEmpty();
        return *ok ? values[0].toInt(ok) : 0;
    };
    bool ok = false;
    // The flag also picks the message: a number other than 1 is an unsupported version, anything
    // unreadable a reading error.
    if (integer("Version", &ok) != 1 || !ok)
        return fail(ok ? "unsupported Tolvane texture file version!"
                       : "Error occured while reading data from file");
    integer("Type", &ok);
    if (!ok)
        return fail("Error occured while reading data from file");
    const int units = integer("Units", &ok);
    if (!ok)
        return fail("Error occured while reading data from file");
    if (units != 1 && units != 2)
        return fail("Invalid units specified in file");
    const QList<QByteArray> radiusLine = KeyedValues(lines, at, "ToolRadius");
    const double fileRadius = radiusLine.isEmpty() ? 0.0 : radiusLine[0].toDouble(&ok);
    // The missing line needs its own test, because ok would then still be true from the units.
    if (radiusLine.isEmpty() || !ok)
        return fail("Error occured while reading data from file");
    // The radius is the divisor of the scale below, so zero is refused. The negated comparison
    // catches NaN as well.
    if (!(fileRadius > 0.0) || !std::isfinite(fileRadius))
        return fail("Invalid radius in file");
    struct Pair {
        double value = 0.0;
        int slider = 0;
    };
    Pair pairs[5];
    const char* keys[5] = {"Length", "Depth", "Stepover", "Overlap", "Angle"};
    for (int i = 0; i < 5; ++i) {
        const QList<QByteArray> values = KeyedValues(lines, at, keys[i]);
        bool valueOk = false, sliderOk = false;
        if (values.size() >= 2) {
            pairs[i].value = values[0].toDouble(&valueOk);
            pairs[i].slider = values[1].toInt(&sliderOk);
        }
        if (!valueOk || !sliderOk || !std::isfinite(pairs[i].value))
            return fail("Error occured while reading data from file");
    }
    // The lengths keep their proportion to the tool.
    const double scale = toolRadius / fileRadius;
    record.Length.SetValue(pairs[0].value * scale);
    record.Depth.SetValue(pairs[1].value * scale);
    record.Stepover.SetValue(pairs[2].value * scale);
    record.Overlap.SetValue(pairs[3].value);
    record.Angle.SetValue(pairs[4].value);
    // A slider position outside 0 to 100 is pulled to the nearer end, as 140 to 100. The angle's
    // second value is read but not kept.
    record.LengthSlider = std::clamp(pairs[0].slider, 0, 100);
    record.DepthSlider = std::clamp(pairs[1].slider, 0, 100);
    record.StepoverSlider = std::clamp(pairs[2].slider, 0, 100);
    record.OverlapSlider = std::clamp(pairs[3].slider, 0, 100);
    return true;
}
