/*
 * Turns selected vectors into a profile toolpath that runs outside, inside or on them, including
 * inlay fits, sharpened corners, tabs and fluting. CalculateProfileToolpath checks the request and
 * runs CalculateOnePass once, or twice for a stepped male inlay, then checks for cutting through
 * the material and projects onto a model. One pass clones the vectors, gets its paths from
 * MakePaths (through ProfileOffsetter unless the side is On), orders them, lays tabs, plans depths
 * and builds the moves. The steps share one request, which is read and not changed, and look at
 * Cancel between them. Tabs come after ordering because they are written into the final paths.
 */
#include "calc/calcProfile.h"
#include "calc/calcProjectToolpath.h"

#include "calc/calcContourOrder.h"
#include "calc/calcCutThrough.h"
#include "calc/calcGravix.h"
#include "calc/calcInlayOffsets.h"
#include "calc/calcTabCrossings.h"
#include "geometry/mcSequencingData.h"
#include "geometry/zdContour.h"
#include "geometry/zdContourGroup.h"
#include "geometry/zdContourGroupList.h"
#include "geometry/zdContourGroupSorter.h"
#include "geometry/zdContourTree.h"
#include "geometry/zdSpan.h"
#include "machining/mcCutter.h"
#include "machining/mcLeadInOutData.h"
#include "machining/mcMaterialBlock.h"
#include "machining/mcPocketGenerator.h"
#include "machining/mcProfileParameterData.h"
#include "machining/mcProfileToolpath.h"
#include "machining/mcRampingData.h"
#include "machining/mcTPO_ToolpathOrderer.h"
#include "machining/mcTabFormData.h"
#include "machining/mcTool.h"
#include "machining/mcToolpathBuild.h"
#include "machining/mcToolpathDepths.h"
#include "offset/ops/zdContourGroupOffsetting.h"
#include "util/utDiagnostics.h"
#include "util/utUiHooks.h"
#include "util/zdProgress.h"

#include <algorithm>
#include <cmath>

namespace {

// %1 is the sharpening limit with three decimals, %2 the unit text.
constexpr const char* kDepthBeyondEdgeText =
    "<h2><font color='maroon'>Depth exceeds maximum tool cutting depth ...</font></h2><br><hr><br>\n"
    "With corner sharpening switched on, the cut depth cannot exceed the tools cutting edge depth\n\n"
    "The maximum depth for this tool is %1 %2";
constexpr const char* kNoTabsText =
    "<h2><font color='maroon'>No tabs defined on selected vectors ...</font></h2><br><hr><br>\n"
    "To add tabs to the selected vectors use the <b>Edit Tabs ...</b> button\n"
    "before calculating the toolpath.\n\nNo tabs will be added to toolpath.";
constexpr const char* kInvalidTabsText =
    "<h2><font color='maroon'>Invalid tab settings ...</font></h2><br><hr><br>\n"
    "Tab length and thickness must be greater than zero.\n\nNo tabs will be added to toolpath.";
constexpr const char* kTabsNotTransferredText =
    "<font size=14 color='maroon'><b>Warning:</b> </font>Unable to transfer tab information from original "
    "vectors.\n\nPlease ensure that the gap between ALL vectors is greater than the tool diameter to create "
    "tabs.\n\nCheck toolpaths carefully to ensure that results are correct.";
constexpr const char* kLeadsClippedText =
    "<h2><font color='maroon'>One or more leads were clipped or removed ...</font></h2><br><hr><br>\n"
    "To avoid gouging one or more leads had to be reduced in length or removed completely.\n\n"
    "Check the toolpath is still suitable for your requirements.";
constexpr const char* kFlutingText =
    "<h2><font color='maroon'>Warning the fianl depth exceeds the stepdown set for tool ...</font></h2>"
    "<br><hr><br>\nA fluting toolpath cuts in one pass from the Start Depth to the Start Depth + Cut Depth\n"
    "The Start Depth + Cut Depth exceeds the tool stepdown.\n\n"
    "Please ensure this is safe before running the toolpath";

// A depth this far (job units) past the sharpening limit is still within it: the limit is printed
// with three decimals.
constexpr double kDepthLimitSlackMM = 0.0005;
constexpr double kDepthLimitSlackInch = 0.00002;
// Share of the tool's radius at which the sharpening depth limit is read off the cutting edge.
constexpr double kSharpenedWidthShare = 0.99;
// A ring is added when the rest of a stepped inlay's width exceeds this share of the step-over.
constexpr double kInlayRingRestShare = 0.2;
// Rounding of the rest against its share (1.1 - 2 x 0.5 is 0.1 plus rounding).
constexpr double kInlayRingRestSlack = 1e-9;
// Corner extensions of squared offsets end at this multiple of the corner radius.
constexpr double kSquareCornerLimit = 5.0;
// The record's tolerance leaves the contours alone within this share of the default 2D tolerance.
constexpr double kToleranceShare = 0.01;
// The inch value is derived where it is used, by dividing by 25.4, which gives about 0.00039.
constexpr double kDefault2dToleranceMM = 0.01;
// The inlay hole's containment tree works at ten times the default geometric tolerance.
constexpr double kInlayTreeToleranceMM = 0.1;
constexpr double kInlayTreeToleranceInch = 0.004;
// Sequence type that keeps the vectors' selection order.
constexpr int kProfileSelectionOrderType = 10;

// Without sequencing data the answer is no, and the contours are then free to be reordered.
// Several steps ask this, since keeping the selection order means carrying each vector's order
// index through the offsetting.
bool InSelectionOrder(const calcProfileRequest& request) {
    return request.sequencing && request.sequencing->HasSequenceType(kProfileSelectionOrderType);
}

// Says nothing when the request is not interactive. Where the outcome matters to such a caller,
// the code that calls this also sets a messageId or adds a note to the result.
void Tell(const calcProfileRequest& request, const char* id, const QString& text) {
    if (!request.interactive)
        return;
    utDiagnostic d;
    d.messageId = id;
    d.text = text;
    d.style = MB_USERICON;
    utSinkOrLog(request.diagnostics).Report(d);
}

// Asked when interactive (OK goes on); refused without asking otherwise.
bool AskToGoOn(const calcProfileRequest& request, const char* id, const QString& text) {
    if (!request.interactive)
        return false;
    utDiagnostic d;
    d.messageId = id;
    d.text = text;
    d.style = MB_OKCANCEL | MB_USERICON;
    return utSinkOrLog(request.diagnostics).Ask(d) == IDOK;
}

QString TypeTextOf(mcProfileSide side) {
    switch (side) {
    case PROFILE_OUTSIDE:
        return QStringLiteral("Profile Outside");
    case PROFILE_INSIDE:
        return QStringLiteral("Profile Inside");
    default:
        return QStringLiteral("Profile On");
    }
}

// What ProfileOffsetter hands to MakePaths. Either `paths` holds at least one contour, or it is
// null and `failure` names the message.
struct OffsetOutcome {
    std::unique_ptr<zdContourGroup> paths;
    double offset = 0.0; // job units, the distance the paths keep from the vectors
    bool ringsIndependent = true;
    const char* failure = "";
};

// Computes the tool centre paths for profiles beside the vectors. It keeps references to the
// request, record, tool and job, so it must not outlive them; MakePaths uses it as a temporary
// within one statement.
class ProfileOffsetter {
public:
    ProfileOffsetter(const calcProfileRequest& request, const mcCutter& cutter, bool vSharpen)
        : m_request(request), m_record(*request.record), m_tool(cutter), m_job(request.job),
          m_vSharpen(vSharpen) {}

    // Picks the strategy by profile mode and evens out the results afterwards: an empty group
    // becomes null, and a null group without a failure of its own gets the general offset failure.
    // The strategies can therefore simply return when an offset yields nothing.
    OffsetOutcome Run(const zdContourGroup& source) {
        OffsetOutcome out;
        // The radius belongs to the full cut depth, so a tapered tool is kept farther off for a
        // deeper cut. The sign of CutDepth does not matter here.
        const double r = m_tool.RadiusAtDepth(std::fabs(m_record.CutDepth), mcDepthWidth::WidestAbove);
        out.offset = r;
        switch (m_record.ProfileMode) {
        case PROFILE_MALE_INLAY:
        case PROFILE_STEPPED_MALE_INLAY:
            MaleInlay(source, r, out);
            break;
        case PROFILE_FEMALE_INLAY:
            FemaleInlay(source, r, out);
            break;
        default:
            Plain(source, r, out);
            break;
        }
        if (out.paths && out.paths->IsEmpty())
            out.paths.reset();
        if (!out.paths && !*out.failure)
            out.failure = kCalcProfileOffsetFailedId;
        return out;
    }

private:
    // The settings shared by the offsets made in this class. A positive distance goes outward and
    // a negative one inward; callers add the identity link, the tool or axis following on their
    // own copy.
    zdGroupOffsetOptions Options(double distance) const {
        zdGroupOffsetOptions o;
        o.distance = distance;
        o.inMM = m_job.InMM();
        o.tolerance = m_job.ByUnits(kZdGroupOffsetToleranceMM, kZdGroupOffsetToleranceInch);
        o.keepArcs = m_record.PreserveArcs;
        o.progress = m_request.progress;
        o.timeLimit = m_request.timeLimit;
        o.diagnostics = m_request.diagnostics;
        return o;
    }

    // A closed-contour offset that notes when it no longer matches its sources.
    std::unique_ptr<zdContourGroup> Closed(const zdContourGroup& group, double distance, bool& merged) const {
        return calcOffsetClosedContours(group, Options(distance), merged);
    }

    // Open vectors one by one (each keeps its direction), closed ones together.
    std::unique_ptr<zdContourGroup> OpenAndClosed(const zdContourGroup& group, double distance) const {
        // A copy is offset, so the caller's vectors stay as they were and can be cloned again for
        // a second try. An empty group gives null, which Run reports as a failed offset.
        std::unique_ptr<zdContourGroup> work = calcCloneKeepingOrder(group);
        if (!work || work->IsEmpty())
            return nullptr;
        bool anyOpen = false;
        for (const zdContour* c : work->Contours())
            anyOpen = anyOpen || c->IsOpen();
        // Tabs are found through each path's source vector, and the selection order through its
        // order index, so the paths then carry its identity.
        const bool link = m_record.UseTabs || InSelectionOrder(m_request);
        if (!anyOpen) {
            zdGroupOffsetOptions o = Options(distance);
            o.linkIdentity = link;
            zdGroupOffsetResult r = zdContourGroupOffsetting(*work).OffsetWithOptions(o);
            // When the paths cannot be tied to their source vectors, the offset is made again
            // without the tie, since a path without identity is still worth having. The second try
            // starts from a new clone because the first one was working on `work` itself.
            if (r.status == zdGroupOffsetStatus::LinkFailed) {
                o.linkIdentity = false;
                work = calcCloneKeepingOrder(group);
                r = zdContourGroupOffsetting(*work).OffsetWithOptions(o);
            }
            return std::move(r.contours);
        }
        zdGroupOffsetOptions o = Options(distance);
        // Once one vector is open, the whole group goes through the mixed offset, which is tried
        // just once and has no second try without identity.
        o.linkIdentity = link;
        return std::move(zdContourGroupOffsetting(*work).OffsetOpenAndClosed(o).contours);
    }

    // Closes both inlay modes. An empty result is dropped and reported as a failure, so code after
    // this call may take non-null paths to hold at least one contour. Merged offsets are only a
    // warning, and the paths are kept.
    void InlayMessages(bool merged, OffsetOutcome& out) const {
        if (!out.paths || out.paths->IsEmpty()) {
            out.paths.reset();
            out.failure = kCalcInlayOffsetFailedId;
            Tell(m_request, kCalcInlayOffsetFailedId, QString::fromUtf8(kCalcInlayOffsetFailedText));
            return;
        }
        if (merged)
            Tell(m_request, kCalcInlayOffsetsMergedId, QString::fromUtf8(kCalcInlayOffsetsMergedText));
    }

    // The insert's wall is reached by going in by r and then out by 2r less the allowance. With r
    // = 3 and an allowance of 0.1 that is 3 in and 5.9 out, so the path ends 2.9 outside the
    // vector and the cutter's edge 0.1 inside it. Going in first removes parts narrower than the
    // cutter, which it could not cut in the matching hole either.
    void MaleInlay(const zdContourGroup& source, double r, OffsetOutcome& out) const {
        const double allowance = std::fabs(m_record.Allowance);
        const bool stepped = m_record.ProfileMode == PROFILE_STEPPED_MALE_INLAY;
        // Only the plain male inlay is widened by the step width. The stepped mode leaves its
        // first path at the insert's wall and covers the step with rings instead; its second pass
        // comes back here as a plain male inlay and cuts at the step's outer edge.
        const double widen = stepped ? 0.0 : m_record.InlayStepWidth;
        bool merged = false;
        std::unique_ptr<zdContourGroup> inward = Closed(source, -r, merged);
        if (!inward || inward->IsEmpty()) {
            InlayMessages(merged, out);
            return;
        }
        out.paths = Closed(*inward, 2.0 * r - allowance + widen, merged);
        if (!stepped)
            out.offset = r - allowance + widen;
        InlayMessages(merged, out);
        // Without a step width there is nothing to clear beside the insert, so the single path
        // stands alone.
        if (!out.paths || !stepped || !(m_record.InlayStepWidth > 0.0))
            return;
        // The rings cover the step width plus the allowance. The outermost one thus lies the
        // allowance beyond the path a plain male inlay of the same radius and step width would
        // take, so the step is cleared past the place where the second pass goes down.
        const calcInlayRings rings =
            calcStepInlayRings(allowance + m_record.InlayStepWidth, m_tool.Stepover());
        // The rings are measured from the insert's own path. It is cloned because `out.paths`
        // grows inside the loop, and offsetting the grown group would offset the earlier rings
        // again.
        std::unique_ptr<zdContourGroup> insert = out.paths->Clone();
        for (int i = 1; i <= rings.count; ++i) {
            // Kept apart from `merged` because the user was already told about the main offsets.
            // Rings that run into each other, or that come out empty, are accepted without a
            // message.
            bool ringMerged = false;
            std::unique_ptr<zdContourGroup> ring = Closed(*insert, i * rings.step, ringMerged);
            if (ring && !ring->IsEmpty())
                out.paths->AppendGroup(std::move(ring));
        }
        // Reading the head needs no check: InlayMessages has dropped an empty group and the null
        // case returned above.
        const double tolerance = 10.0 * out.paths->GetHead()->Tolerance();
        zdContourGroupSorter sorter;
        sorter.JoinNestedContours(out.paths.get(), tolerance, rings.step,
                                  m_record.CutDirection != CLIMB_DIRECTION, nullptr);
        out.ringsIndependent = false;
    }

    // Makes the hole's path part by part when the vectors fall into two or more regions. Growing
    // them together could join neighbours: with r = 3, two shapes 4 apart would overlap once each
    // is grown by 3. Taken one at a time, each part is grown and shrunk without touching the
    // others.
    void FemaleInlay(const zdContourGroup& source, double r, OffsetOutcome& out) const {
        bool merged = false;
        std::unique_ptr<zdContourGroup> work = source.Clone();
        zdContourTree tree(work.get(), false, zdContourTreeOptions{.orient = true},
                           m_job.ByUnits(kInlayTreeToleranceMM, kInlayTreeToleranceInch), nullptr);
        if (tree.Failed()) {
            out.failure = kCalcInlayOffsetFailedId;
            return;
        }
        std::unique_ptr<zdContourGroupList> parts = tree.CreateGroupList();
        auto result = std::make_unique<zdContourGroup>(true);
        if (!parts || parts->GetCount() < 2) {
            result = InlayPair(source, r, merged);
        } else {
            for (zdContourGroup* part : *parts) {
                std::unique_ptr<zdContourGroup> piece = InlayPair(*part, r, merged);
                // One part without a path fails the whole inlay, since a toolpath with a hole left
                // out would look complete.
                if (!piece || piece->IsEmpty()) {
                    result.reset();
                    break;
                }
                result->AppendGroup(std::move(piece));
            }
        }
        out.paths = std::move(result);
        InlayMessages(merged, out);
    }

    // The hole's wall ends r - |allowance| inside the vector: out by r, back in by 2r - |allowance|.
    std::unique_ptr<zdContourGroup> InlayPair(const zdContourGroup& group, double r, bool& merged) const {
        // Example with r = 3 and an allowance of 0.1: out by 3, then in by 5.9, which leaves the
        // path 2.9 inside the vector and the cut edge 0.1 outside it. Gaps narrower than the
        // cutter close on the way out and stay closed, as a cutter of that radius could not clear
        // them around the matching insert.
        std::unique_ptr<zdContourGroup> outward = Closed(group, r, merged);
        if (!outward || outward->IsEmpty())
            return nullptr;
        return Closed(*outward, -(2.0 * r - std::fabs(m_record.Allowance)), merged);
    }

    // Offsets by the tool radius plus the allowance, outward for the outside and inward otherwise.
    // An early return leaves `out.paths` null or empty, which Run turns into the general offset
    // failure.
    void Plain(const zdContourGroup& source, double r, OffsetOutcome& out) const {
        const bool outside = m_record.ProfileSide == PROFILE_OUTSIDE;
        // To keep corners square, a positive allowance outside is offset and squared on its own
        // first, and the tool radius follows as a second offset. Other cases, a negative allowance
        // among them, take both in one distance: r = 3 with an allowance of -0.5 gives 2.5.
        const bool squareAllowance =
            !m_vSharpen && m_record.Allowance > 0.0 && m_record.CreateSquareCorners && outside;
        std::unique_ptr<zdContourGroup> allowed;
        const zdContourGroup* current = &source;
        if (squareAllowance) {
            allowed = OpenAndClosed(source, m_record.Allowance);
            if (!allowed || allowed->IsEmpty())
                return;
            // The corner limit counts the radius still to come. With an allowance of 1 and r = 3
            // extensions here end at 5 x 4 = 20; the second squaring further down works with the
            // radius alone and ends at 15.
            allowed->MakeOffsetsSquare(m_record.Allowance, true,
                                       kSquareCornerLimit * (std::fabs(m_record.Allowance) + r));
            current = allowed.get();
        } else {
            out.offset = r + m_record.Allowance;
        }
        const double distance = outside ? out.offset : -out.offset;
        if (m_vSharpen) {
            // Sharpening lets the tool rise into the corners, so the offset needs the tool itself
            // and gives points with their own heights. As in OpenAndClosed, a failed identity link
            // is answered by a second try on a new clone.
            std::unique_ptr<zdContourGroup> work = calcCloneKeepingOrder(*current);
            zdGroupOffsetOptions o = Options(distance);
            o.followAxis = true;
            o.tool = &m_tool;
            // The offsets come out region by region; the selection order needs their sources.
            o.linkIdentity = InSelectionOrder(m_request);
            zdGroupOffsetResult r = zdContourGroupOffsetting(*work).OffsetWithOptions(o);
            if (r.status == zdGroupOffsetStatus::LinkFailed) {
                o.linkIdentity = false;
                work = calcCloneKeepingOrder(*current);
                r = zdContourGroupOffsetting(*work).OffsetWithOptions(o);
            }
            out.paths = std::move(r.contours);
        } else {
            out.paths = OpenAndClosed(*current, distance);
        }
        if (!out.paths || out.paths->IsEmpty())
            return;
        // Still the distance of the last offset alone. A separately offset allowance is added to
        // `out.offset` only at the end, because adding it earlier would square these corners for
        // the wrong distance.
        if (m_record.CreateSquareCorners && outside)
            out.paths->MakeOffsetsSquare(out.offset, true, kSquareCornerLimit * out.offset);
        if (m_vSharpen) {
            // The tool-aware offset leaves each point at its own depth below the surface, the cut
            // depth along the walls.  The passes add their own level: the contours keep only how
            // far each point stays above the final pass, so the depth is applied once.
            out.paths->OffsetInZ(std::fabs(m_record.CutDepth));
            // The toleranced copy starts every contour unnumbered: put them in order first.
            if (InSelectionOrder(m_request))
                out.paths->SortByOrderIndex();
            if (auto copy = out.paths->CreateTolerancedCopy(m_record.Tolerance))
                out.paths = std::move(copy);
        }
        // The reported offset is the whole distance from the original vectors again, both steps
        // together: 3 for the radius and 1 for the allowance give 4.
        if (squareAllowance)
            out.offset += m_record.Allowance;
    }

    const calcProfileRequest& m_request;
    const mcProfileParameterData& m_record;
    const mcCutter& m_tool;
    const utJobContext& m_job;
    bool m_vSharpen;
};

// The path group: the vectors themselves on the vector, else their offsets.
struct PathOutcome {
    std::unique_ptr<zdContourGroup> paths;
    double offset = 0.0;
    bool ringsIndependent = true;
    // Whether nested contours may be sorted before the moves are built. False only for paths on
    // the vectors with an open one among them; their finished cuts are reordered instead.
    bool sort = true;
    const char* failure = "";
};

// For the side On the paths are a clone of the vectors at offset 0, with curves broken down to the
// record's tolerance where there are Beziers. Otherwise ProfileOffsetter makes them. On failure
// `paths` is null and `failure` says why.
PathOutcome MakePaths(const zdContourGroup& source, const calcProfileRequest& request, const mcCutter& cutter,
                      bool vSharpen) {
    const mcProfileParameterData& record = *request.record;
    PathOutcome out;
    if (record.ProfileSide == PROFILE_ON) {
        out.paths = source.Clone();
        if (out.paths->ContainsBeziers() && !out.paths->Smash(record.Tolerance, true)) {
            out.failure = kCalcProfileOffsetFailedId;
            out.paths.reset();
            return out;
        }
        bool anyOpen = false;
        for (const zdContour* c : out.paths->Contours())
            anyOpen = anyOpen || c->IsOpen();
        // The tree is not read afterwards; it is built because it turns the contours in place.
        // Open contours enclose nothing and cannot be nested, so a single one among the paths
        // rules out both this and the later sorting.
        if (!anyOpen) {
            // Orients every closed contour by its nesting.
            zdContourTree tree(out.paths.get(), false, zdContourTreeOptions{.orient = true},
                               request.job.ByUnits(kDefault2dToleranceMM, kDefault2dToleranceMM / 25.4),
                               nullptr);
        } else {
            // The profile's moves turn the vectors for climb cutting themselves.
            out.sort = false;
        }
        return out;
    }
    OffsetOutcome offset = ProfileOffsetter(request, cutter, vSharpen).Run(source);
    out.paths = std::move(offset.paths);
    out.offset = offset.offset;
    out.ringsIndependent = offset.ringsIndependent;
    out.failure = offset.failure;
    return out;
}

// Tabs as asked for, or the reason they cannot be (the id of the message), "" when fine.
// `cutInto`: the middles of tabs other paths cut into where no crossing could keep them.
const char* LayTabs(zdContourGroup& paths, double offset, const calcProfileRequest& request, double radius,
                    QString& text, std::vector<gePoint2>& cutInto) {
    const mcProfileParameterData& record = *request.record;
    if (!request.tabTransfer || !request.tabTransfer->SourceHasTabs()) {
        text = QString::fromUtf8(kNoTabsText);
        return kCalcNoTabsOnVectorsId;
    }
    if (!(record.TabLength > 0.0) || !(record.TabThickness > 0.0)) {
        text = QString::fromUtf8(kInvalidTabsText);
        return kCalcInvalidTabSettingsId;
    }
    const double distance = offset + (record.CreateSquareCorners ? record.Allowance : 0.0);
    // The tool centre has to stay up for longer than the tab, because the cutter eats its radius
    // into it from both ends. A tab of 8 with a radius of 3 needs 8 + 2 x 3 = 14 along the path.
    const double searchWidth = 2.0 * radius + record.TabLength;
    // Paths crossing another path's tab keep to its top there: the tabs are laid on copies first
    // to find the crossings.  A crossing is longer than a tab, so a 3D one keeps its top between
    // ramps of half a tab; it reaches that beyond where its cutter reaches across the top of the
    // tab it crosses.  Paths whose vectors have no tabs of their own are shaped here.
    std::vector<zdContour*> raiseHere;
    calcTabCrossings crossings;
    {
        // A tab refused on the copies (a path too short for its tabs; the user hears of it below)
        // still leaves the tabs laid for other paths to cross.
        const std::unique_ptr<zdContourGroup> laid = paths.Clone();
        if (laid) {
            // This trial run always asks for flat tabs, even when 3D ones are wanted, and its
            // success is not looked at. It only has to mark where tabs lie, so that
            // calcLayTabCrossings can compare them with the other paths.
            request.tabTransfer->TransferTabs(*laid, distance, searchWidth, record.TabThickness, false,
                                              radius);
            crossings = calcLayTabCrossings(paths, *laid, radius, record.TabThickness,
                                            record.Use3dTabs ? 0.5 * searchWidth : 0.0);
        }
        if (crossings.laid > 0) {
            // Walks the paths and their copies side by side, so the n-th copy must still stand for
            // the n-th path. Only paths whose copy got no tab are gathered: the others are shaped
            // by the transfer that follows.
            auto path = paths.Contours().begin();
            for (const zdContour* copy : laid->Contours()) {
                bool tabbed = false;
                copy->ForEachSpan([&](const zdSpan& span) { tabbed = tabbed || span.IsTabType(); });
                if (!tabbed)
                    raiseHere.push_back(*path);
                ++path;
            }
        }
    }
    const bool transferred = request.tabTransfer->TransferTabs(paths, distance, searchWidth,
                                                               record.TabThickness, record.Use3dTabs, radius);
    // Shaped whatever was refused: the user may go on.
    for (zdContour* path : raiseHere)
        path->AddZMovesToTabs(record.Use3dTabs, searchWidth, radius);
    // A tab that another path cuts through, where no crossing could keep its top, is lost as
    // surely as one refused on its own path.
    cutInto = std::move(crossings.refused);
    // Both losses share one message, and the caller decides whether to go on. `cutInto` has
    // already been filled, so the places are known to the result either way.
    if (!transferred || !cutInto.empty()) {
        text = QString::fromUtf8(kTabsNotTransferredText);
        return kCalcTabsNotTransferredId;
    }
    return "";
}

// Empties the result before handing it over, so that a cancelled run never returns a toolpath or
// preview made before Cancel. The result is moved from, so callers return at once.
calcProfileResult Cancelled(calcProfileResult& result) {
    result.toolpath.reset();
    result.preview.reset();
    result.messageId = kCalcProfileCancelledId;
    return std::move(result);
}

// Calculates one complete toolpath for the record as it stands. The cutter must already be in the
// job's units and the record non-null, which CalculateProfileToolpath sees to. Without a toolpath
// the reason is in messageId.
calcProfileResult CalculateOnePass(const zdContourGroup& contours, const calcProfileRequest& request,
                                   const mcCutter& cutter) {
    calcProfileResult result;
    const mcProfileParameterData& record = *request.record;
    const utJobContext& job = request.job;
    result.typeText = TypeTextOf(record.ProfileSide);

    std::unique_ptr<zdContourGroup> source = contours.Clone();
    // A mix of open and closed vectors is cut outside or inside on the closed ones only.
    if (record.ProfileSide != PROFILE_ON) {
        bool anyClosed = false;
        for (const zdContour* c : source->Contours())
            anyClosed = anyClosed || c->IsClosed();
        // Three closed vectors and one open one cut outside give three profiles. If all are open
        // they stay, and the offset runs along one side of them.
        if (anyClosed)
            source->DeleteOpenVectors();
    }
    source->SetZHeight(0.0);
    // Numbered after open vectors were removed and before any offsetting: these numbers are what
    // SortByOrderIndex uses later to bring the paths back into selection order.
    source->NumberContours();
    if (source->IsEmpty()) {
        result.messageId = kCalcNoProfileInputId;
        return result;
    }

    // Only normal profiles are sharpened. Inlays need walls at a fixed distance from the vector to
    // fit each other.
    const bool vSharpen =
        IsVShapedProfileTool(cutter, record) && record.CornerSharpen && record.ProfileMode == PROFILE_NORMAL;
    const double depth = std::fabs(record.CutDepth);
    // The slack matters at the limit itself: a limit of 9.8996 mm is shown as 9.900, and a user
    // who types 9.9 is 0.0004 over, which is still accepted.
    if (IsVShapedProfileTool(cutter, record) && record.CornerSharpen &&
        depth > calcSharpenedDepthLimit(cutter) + job.ByUnits(kDepthLimitSlackMM, kDepthLimitSlackInch)) {
        const QString limit = QString::asprintf("%4.3f", calcSharpenedDepthLimit(cutter));
        Tell(request, kCalcDepthBeyondCuttingEdgeId,
             QString::fromUtf8(kDepthBeyondEdgeText)
                 .arg(limit, job.InMM() ? QStringLiteral("mm") : QStringLiteral("inch")));
        result.messageId = kCalcDepthBeyondCuttingEdgeId;
        return result;
    }

    // A local copy, because fluting forces a spiral ramp. StoreProfileParameters later gets the
    // request's own ramping, so the user's settings are stored and not the forced ones.
    mcRampingData ramping = request.ramping ? *request.ramping : mcRampingData(request.job);
    const bool fluting =
        record.DoFluting && record.ProfileSide == PROFILE_ON && record.ProfileMode == PROFILE_NORMAL;
    if (fluting) {
        ramping.DoRamping = true;
        ramping.RampType = RAMP_SPIRAL;
    }

    // The bar's shares of the stages, in percent: each stage looks at Cancel as it starts and
    // on its way.
    PathOutcome path;
    {
        zdProgress::Stage offsetting("Offsetting the vectors", 0, 55);
        if (offsetting.Cancelled())
            return Cancelled(result);
        path = MakePaths(*source, request, cutter, vSharpen);
    }
    // Asked before the paths are examined. An offset broken off by Cancel may come back empty and
    // would otherwise be reported as a failed offset.
    if (zdProgress::CancelPressed())
        return Cancelled(result);
    if (!path.paths || path.paths->IsEmpty()) {
        result.messageId = *path.failure ? path.failure : kCalcProfileOffsetFailedId;
        return result;
    }
    zdContourGroup& paths = *path.paths;
    const bool selectionOrder = InSelectionOrder(request);
    // Must come before the toleranced copy below, whose contours no longer carry their numbers.
    if (selectionOrder)
        paths.SortByOrderIndex();
    const double defaultTolerance = job.ByUnits(kDefault2dToleranceMM, kDefault2dToleranceMM / 25.4);
    // With the default of 0.01 mm, a tolerance within 0.0001 mm of it leaves the contours as they
    // are, while 0.02 mm makes a copy. If no copy can be made, the paths go on unchanged.
    if (std::fabs(record.Tolerance - defaultTolerance) > kToleranceShare * defaultTolerance) {
        if (auto copy = paths.CreateTolerancedCopy(record.Tolerance)) {
            path.paths = std::move(copy);
        }
    }
    if (path.sort && !selectionOrder) {
        // Inner contours before the ones round them: a part is cut free only after its holes.
        const gePoint3 home(request.posData.HomeX, request.posData.HomeY, request.posData.HomeZ);
        zdProgress::Stage ordering("Ordering the contours", 55, 60);
        if (ordering.Cancelled())
            return Cancelled(result);
        zdContourGroupSorter sorter;
        const bool ordered = sorter.OrderForMachining(path.paths.get(), defaultTolerance, home,
                                                      request.sequencing, &zdProgress::Reporter());
        // Cancel is looked at before `ordered`, since a sort that was stopped should end the run
        // and not start the simpler ordering below.
        if (zdProgress::CancelPressed())
            return Cancelled(result);
        if (!ordered)
            path.paths->OrderForMachining(request.sequencing, home);
    }

    const double radius = cutter.RadiusAtDepth(depth, mcDepthWidth::WidestAbove);
    // Sharpened paths rise and fall on their own and a flute is one continuous ramp, so neither
    // takes tabs. The first pass of a stepped inlay has none either, but its second pass runs as a
    // plain male inlay and does lay them.
    if (record.UseTabs && !vSharpen && !fluting && record.ProfileMode != PROFILE_STEPPED_MALE_INLAY) {
        zdProgress::Stage tabs("Laying tabs", 60, 62);
        if (tabs.Cancelled())
            return Cancelled(result);
        QString text;
        const char* problem = LayTabs(*path.paths, path.offset, request, radius, text, result.tabsCutInto);
        if (zdProgress::CancelPressed())
            return Cancelled(result);
        // Without anyone to ask, the answer is no: a part that was meant to be held by tabs is not
        // cut loose unnoticed by a recalculation or script.
        if (*problem && !AskToGoOn(request, problem, text)) {
            result.messageId = problem;
            return result;
        }
    }

    mcProfileToolpathArgs args(request.job);
    args.name = record.Name;
    args.tool = calcToolCopy(cutter);
    args.profileData.Side = record.ProfileSide;
    args.profileData.Direction = record.CutDirection;
    mcToolpathDepths depths;
    if (fluting) {
        if (record.StartDepth + record.CutDepth > cutter.Stepdown())
            Tell(request, kCalcFlutingBeyondStepdownId, QString::fromUtf8(kFlutingText));
        depths.SetStartDepth(record.StartDepth);
        // A flute is one depth reached in one go, so the pass planning by stepdown is left out and
        // passing the stepdown only brings a warning.
        depths.AddDepth(record.CutDepth);
    } else {
        // In the first pass of a stepped inlay the passes stop at the step. The second pass sets
        // InlayStepDepth to 0 and so plans for its whole remaining depth.
        const double cut = record.InlayStepDepth > 0.0 ? record.InlayStepDepth : depth;
        if (!FillPocketDepths(depths, record, cut, cutter)) {
            result.messageId = "PassPlanNoStepDown";
            return result;
        }
    }
    args.profileData.SetDepths(depths);
    args.ramping = ramping;
    if (request.leads)
        args.leads = *request.leads;
    args.posData = request.posData;
    args.material = request.block;
    // Only a pointer is handed over, so `path.paths` must stay alive and in place until the moves
    // are built.
    args.group = path.paths.get();
    // Start points move only when nothing depends on them. Leads are attached at the start point
    // and a flute begins there, so either one keeps it, as does the user's own setting.
    args.reorderStartPoints = !record.KeepStartPoints && !fluting &&
                              !(request.leads && (request.leads->DoLeadIn || request.leads->DoLeadOut));
    args.arcTolerance = WallArcTolerance(job, record.Tolerance);
    args.singleRamp = fluting;
    const bool reorderCuts = !path.sort && record.ProfileSide == PROFILE_ON;
    mcProfileBuildResult built;
    {
        zdProgress::Stage building("Building the moves", 62, reorderCuts ? 90 : 100);
        if (building.Cancelled())
            return Cancelled(result);
        built = mcBuildProfileToolpath(args);
    }
    if (zdProgress::CancelPressed())
        return Cancelled(result);
    if (!built.toolpath || built.toolpath->IsEmpty()) {
        result.messageId = kCalcNoProfileInputId;
        return result;
    }
    if (reorderCuts) {
        // Open vectors keep their direction: their cuts are reordered whole, for short rapids.
        zdProgress::Stage ordering("Ordering the cuts", 90, 100);
        if (ordering.Cancelled())
            return Cancelled(result);
        // Declared ahead of the orderer so that the fallback settings live as long as it does.
        const mcSequencingData defaults;
        mcTPO_ToolpathOrderOptions options;
        options.sink = request.diagnostics;
        options.keepGoing = [] { return !zdProgress::CancelPressed(); };
        mcTPO_ToolpathOrderer orderer(built.toolpath.get(),
                                      request.sequencing ? *request.sequencing : defaults, options);
        orderer.ApplyToToolpath(built.toolpath.get());
        if (zdProgress::CancelPressed())
            return Cancelled(result);
    }
    result.leadsClipped = built.leadsChanged;
    if (request.createPreview) {
        // The preview is the group the builder really used, drawn as wide as the tool cuts at full
        // depth: a radius of 3 gives 6.
        result.preview = std::move(built.groupUsed);
        result.previewWidth = 2.0 * radius;
    }
    StoreProfileParameters(result.typeText, *built.toolpath, record, request.tabs, request.ramping,
                           request.leads, request.sequencing);
    result.toolpath = std::move(built.toolpath);
    return result;
}

// Returns whether the toolpath may be kept. Wrapped drawings, drag knives and jobs without a
// material block are not checked.
bool CheckCutThrough(mcToolpath& toolpath, const calcProfileRequest& request, const mcCutter& cutter) {
    const mcProfileParameterData& record = *request.record;
    if (request.wrappedDrawing || cutter.Type() == DIAMOND_DRAG || !request.block)
        return true;
    // The nose cone's depth counts when engraving with it, otherwise the cut depth, each measured
    // from the start depth: 2 + 10 gives 12.
    const double deepest = record.DoEngraving && record.UseNoseCone
                               ? record.NoseConeDepth + record.StartDepth
                               : record.StartDepth + std::fabs(record.CutDepth);
    calcCutThroughCheck check = calcCheckCutThroughDepth(*request.block, deepest);
    // The built moves may go lower than the record says, so their lowest point is checked too and
    // the deeper of both decides. An invalid box has no lowest point and is passed over.
    const geBox3& box = toolpath.GetBounds();
    if (!box.IsInvalid()) {
        const calcCutThroughCheck lowest = calcCheckCutThrough(*request.block, box.min.z);
        if (lowest.depth > check.depth)
            check = lowest;
    }
    if (!check.cutsThrough)
        return true;
    // Without anyone to ask, a cut through the material is never made.
    return request.interactive && calcConfirmCutThrough(check, request.diagnostics);
}

} // namespace

// The tool's shape alone is not enough: on the vector there is no side wall to follow, and a cut
// depth of 0 or less leaves nothing to sharpen, so both give false.
bool IsVShapedProfileTool(const mcCutter& tool, const mcProfileParameterData& record) {
    const int type = tool.Type();
    const bool vShaped =
        type == VBIT || type == ENGRAVING || type == RADIUSED_ENGRAVING || type == RADIUSED_FLAT_ENGRAVING;
    return vShaped && record.ProfileSide != PROFILE_ON && record.CutDepth > 0.0;
}

// Read a little inside the full radius, at 9.9 for a tool of radius 10, so the limit stays on the
// cutting edge and not at its very end.
double calcSharpenedDepthLimit(const mcCutter& tool) {
    return tool.ProfileHeight(kSharpenedWidthShare * tool.Radius());
}

calcInlayRings calcStepInlayRings(double width, double stepover) {
    calcInlayRings rings;
    if (!(width > 0.0) || !(stepover > 0.0))
        return rings;
    int n = int(width / stepover);
    if (width - n * stepover > (kInlayRingRestShare + kInlayRingRestSlack) * stepover)
        ++n;
    rings.count = std::max(n, 1);
    rings.step = width / rings.count;
    return rings;
}

// Stores what is needed to edit or recalculate the toolpath later. Null settings are skipped.
// CalculateProfileToolpath calls it again for a stepped inlay, so that the composite carries the
// user's whole record and not one pass's share of it.
void StoreProfileParameters(const QString& typeText, mcToolpath& toolpath,
                            const mcProfileParameterData& record, const mcTabFormData* tabs,
                            const mcRampingData* ramping, const mcLeadInOutData* leads,
                            const mcSequencingData* sequencing) {
    record.WriteParameters(&toolpath);
    const utJobContext& job = record.Job();
    if (ramping)
        ramping->WriteParameters(&toolpath, job);
    if (leads)
        leads->WriteParameters(&toolpath, job);
    if (sequencing)
        sequencing->WriteParameters(&toolpath, job);
    toolpath.SetString(QStringLiteral("EditingDialog"), QStringLiteral("uiProfileMachineForm"));
    toolpath.SetString(QStringLiteral("ToolpathType"), typeText);
    toolpath.SetDouble(QStringLiteral("_2dToolpathTolerance"), record.Tolerance);
    if (tabs)
        tabs->WriteParameters(&toolpath, job);
}

// Runs the passes first and the checks on the finished toolpath after them. The cut-through check
// comes before projection, as it compares the planned depths and moves with the block, while
// projection makes a new toolpath that follows the model.
calcProfileResult CalculateProfileToolpath(const zdContourGroup& contours,
                                           const calcProfileRequest& request) {
    calcProfileResult result;
    if (contours.IsEmpty() || !request.cutter || !request.record) {
        result.messageId = kCalcNoProfileInputId;
        return result;
    }
    // Refused here, before any distance is taken from the cutter, because offsets, step-over and
    // depths are all worked out in job units.
    if (!calcInJobUnits(request.cutter, request.job)) {
        result.messageId = kCalcCutterUnitsId;
        return result;
    }
    const mcProfileParameterData& record = *request.record;
    const mcCutter& cutter = *request.cutter;
    const bool stepped = record.ProfileMode == PROFILE_STEPPED_MALE_INLAY;
    {
        zdProgress::Stage first("The first pass", 0, stepped ? 50 : 100);
        result = CalculateOnePass(contours, request, cutter);
    }
    if (result.toolpath && stepped) {
        // The second pass: a male inlay from the step down to the cut depth.
        mcProfileParameterData second = record;
        // With a start depth of 0, a cut depth of 6 and a step at 2, the first pass cuts from 0 to
        // 2 and this one starts at 2 and cuts 4 more, ending at 6. Clearing InlayStepDepth keeps
        // the depth planning from stopping at the step again.
        second.ProfileMode = PROFILE_MALE_INLAY;
        second.StartDepth = record.StartDepth + record.InlayStepDepth;
        second.CutDepth = record.CutDepth - record.InlayStepDepth;
        second.InlayStepDepth = 0.0;
        // A copy of the request that points at the local record, which therefore has to outlive
        // the call below.
        calcProfileRequest secondRequest = request;
        secondRequest.record = &second;
        calcProfileResult pass;
        {
            zdProgress::Stage second("The second pass", 50, 100);
            pass = CalculateOnePass(contours, secondRequest, cutter);
        }
        if (pass.messageId == kCalcProfileCancelledId)
            return Cancelled(result);
        if (pass.toolpath) {
            auto composite = std::make_unique<mcCompositeToolpath>(record.Name, calcToolCopy(cutter),
                                                                   request.posData, nullptr);
            // The order is the cutting order: the step is cleared before the tool goes down beside
            // it.
            composite->AddToolpath(std::move(result.toolpath));
            composite->AddToolpath(std::move(pass.toolpath));
            // The composite gets the original record, with the stepped mode and full depth, so a
            // recalculation starts from both passes again.
            StoreProfileParameters(result.typeText, *composite, record, request.tabs, request.ramping,
                                   request.leads, request.sequencing);
            if (result.preview && pass.preview)
                result.preview->AppendGroup(std::move(pass.preview));
            result.tabsCutInto.insert(result.tabsCutInto.end(), pass.tabsCutInto.begin(),
                                      pass.tabsCutInto.end());
            result.leadsClipped = result.leadsClipped || pass.leadsClipped;
            result.toolpath = std::move(composite);
        }
    }
    // The reason is already in messageId, as the failed pass left it.
    if (!result.toolpath)
        return result;
    if (zdProgress::CancelPressed())
        return Cancelled(result);
    if (!CheckCutThrough(*result.toolpath, request, cutter)) {
        result.toolpath.reset();
        result.preview.reset();
        result.messageId = kCalcCutThroughMessageId;
        return result;
    }
    if (result.leadsClipped) {
        // Told once for both passes, and only after the cut-through check, so a refused toolpath
        // brings no remark about its leads. The note reaches callers that are not interactive.
        Tell(request, kCalcLeadsClippedId, QString::fromUtf8(kLeadsClippedText));
        result.notes.emplace_back(kCalcLeadsClippedId);
    }
    if (record.ProjectToolpath && request.model) {
        calcProjection<mcToolpath> projected = ProjectToolpathOntoModel(
            *result.toolpath, request.model, record.Tolerance, *request.block, request.progress);
        if (projected.cancelled) {
            result.toolpath.reset();
            result.preview.reset();
            result.messageId = kCalcProjectionCancelledId;
        } else if (projected.toolpath) {
            result.toolpath = std::move(projected.toolpath);
        }
    } else if (record.ProjectToolpath) {
        // A missing model does not fail the calculation: the toolpath is returned unprojected,
        // with a note that says so.
        Tell(request, kCalcNoModelToProjectId, QString::fromUtf8(kCalcNoModelToProjectText));
        result.notes.emplace_back(kCalcNoModelToProjectId);
    }
    return result;
}
