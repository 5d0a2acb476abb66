/*
 * Runs a strategy's calculation on the current selection and hands its toolpaths to the manager;
 * it also turns selections and finished toolpaths into contours for previews. The selection
 * becomes an entity group and contour copies, and both go to the calculation as background work.
 * The manager stays untouched until that work has ended without a cancel and has made at least one
 * toolpath. Ids and group ids are settled before a toolpath is handed over, because the manager
 * owns it from then on.
 */
#include "forms/toolpath/uiToolpathFromSelection.h"

#include "app/document/TolvaneCadDoc.h"
#include "app/document/TolvaneCalcSelection.h"
#include "cad/gxCadDocument.h"
#include "cad/zeEntityGroup.h"
#include "forms/toolpath/uiToolpathTexts.h"
#include "geometry/zdContour.h"
#include "geometry/zdContourGroup.h"
#include "machining/mcToolpath.h"
#include "machining/mcToolpathManager.h"
#include "machining/mcToolpathMove.h"
#include "machining/mcToolpathOutput.h"
#include "util/utBackgroundWork.h"
#include "util/utMessageBox.h"
#include "util/utUuid.h"

namespace {
// Collects the plan-view polylines of a toolpath's feed moves.
class uiCutPolylines : public mcToolpathOutput {
public:
    bool BeginOutput(mcToolpathOutputInfo*, mcToolpathMoveSource*, utParameterList*) override { return true; }
    bool BeginToolpath(mcToolpathOutputInfo*) override { return true; }
    // A feed or arc opens a polyline at m_at, where the previous move ended, and extends it; a
    // move of another kind closes it. Feeds to (10,0) and (10,5) after a rapid to (0,0) give one
    // polyline through three points, and the next rapid ends it.
    bool OutputMove(const mcToolpathMove* move, bool) override {
        const gePoint2 to(move->x, move->y);
        if (move->kind == mcMoveKind::feed || move->IsArc()) {
            if (!m_current) {
                m_current = std::make_unique<zdContour>(kPointTolerance);
                m_current->AppendPoint(m_at);
            }
            // Squared lengths spare a square root. A feed straight down has no length in plan
            // view, so it adds no line.
            if ((to - m_at).LengthSq() > kPointTolerance * kPointTolerance)
                m_current->LineTo(gePoint3(to, 0.0));
        } else {
            Flush();
        }
        // Updated for rapids and skipped moves too, otherwise the next polyline would start at an
        // old position.
        m_at = to;
        return true;
    }
    bool EndOutput() override {
        Flush();
        return true;
    }
    // Gives the group away, leaving m_group null, so call it once and after the last Flush.
    std::unique_ptr<zdContourGroup> Take() { return m_group->IsEmpty() ? nullptr : std::move(m_group); }

private:
    static constexpr double kPointTolerance = 1e-6; // job units
    // The reset makes a second call harmless: with no open polyline there is nothing to add.
    void Flush() {
        if (m_current && m_current->Count() > 0)
            m_group->AddTail(std::move(m_current));
        m_current.reset();
    }
    gePoint2 m_at{0.0, 0.0};
    std::unique_ptr<zdContour> m_current;
    std::unique_ptr<zdContourGroup> m_group = std::make_unique<zdContourGroup>();
};

void Tell(bool interactive, unsigned textId) {
    if (interactive)
        utMessageBox(uiToolpathText(textId), kFormMessageStyle);
}
} // namespace

void uiShowToolpathPreview(gxCadDocument* document, const mcToolpath& toolpath,
                           std::unique_ptr<zdContourGroup> outline, double width) {
    // The cast also gives null for a null document, so one test covers both cases.
    auto* job = dynamic_cast<TolvaneCadDoc*>(document);
    if (!job || !outline || outline->IsEmpty())
        return;
    TolvaneCalcSelection(*job).ShowToolpathPreview(toolpath.GetId(), std::move(outline), width);
}

std::unique_ptr<zdContourGroup> uiToolpathCutOutline(mcToolpath& toolpath, const mcMaterialBlock& block) {
    uiCutPolylines cuts;
    if (!toolpath.OutputMoves(&cuts, block))
        return nullptr;
    // Closes a polyline still open when the moves end on a feed; without it that last cut would be
    // missing from the outline.
    cuts.EndOutput();
    return cuts.Take();
}

std::unique_ptr<zdContourGroup> uiSelectedContours(gxCadDocument* document, double tolerance) {
    if (!document)
        return nullptr;
    zeEntityGroup vectors(document, true);
    auto contours = std::make_unique<zdContourGroup>();
    bool allComplete = true;
    if (vectors.GetCount() > 0)
        vectors.AddContourCopies(document, contours.get(), tolerance, &allComplete);
    return contours->IsEmpty() ? nullptr : std::move(contours);
}

mcToolpath* uiCreateToolpathFromSelection(gxCadDocument* document, mcToolpathManager& toolpaths,
                                          const uiSelectionCalculationOptions& options,
                                          const uiCalculateToolpaths& calculate) {
    if (!document || !calculate)
        return nullptr;
    zeEntityGroup vectors(document, true);
    zdContourGroup contours;
    bool allComplete = true;
    if (vectors.GetCount() > 0)
        vectors.AddContourCopies(document, &contours, options.contourTolerance, &allComplete);
    if (contours.IsEmpty() && !options.selectionOptional) {
        Tell(options.interactive, kTextNoVectorsSelected);
        return nullptr;
    }

    // The calculation runs off the GUI thread and only reads the job; its toolpaths join the
    // manager here, after it, unless it was cancelled (the job stays as it was).
    std::vector<std::unique_ptr<mcToolpath>> made;
    // The lambda fills made by reference and made is read right after Run, so the calculation has
    // to be finished when Run returns.
    const utBackgroundOutcome outcome =
        utBackgroundWork::Run(options.progressTitle, [&] { made = calculate(contours, vectors); });
    if (outcome == utBackgroundOutcome::Cancelled)
        return nullptr;
    // Dropping null entries first makes the emptiness tests below reliable and lets made.front()
    // be used without a check.
    std::erase(made, nullptr);
    // The flag is read after the run because the calculation sets it while running.
    if (made.empty() && options.userDeclined && *options.userDeclined)
        return nullptr;
    if (made.empty()) {
        // Open vectors are the likelier reason than the tool's size: say so, and how many.
        const int open = contours.OpenCount();
        if (open > 0 && options.interactive && !options.acceptsOpenVectors)
            utMessageBox(
                QStringLiteral("<h2><font color='maroon'>ERROR</font></h2>\nNo toolpath generated: %1 of "
                               "the %2 selected vectors are open.\nJoin them into closed shapes, or "
                               "machine them on the line.")
                    .arg(open)
                    .arg(contours.Count()),
                kFormMessageStyle);
        else
            Tell(options.interactive, kTextNoToolpathGenerated);
        return nullptr;
    }

    // Each toolpath remembers the vectors it was made from, so that editing it selects them again.
    for (auto& toolpath : made)
        if (!toolpath->GetEntityGroup())
            toolpath->SetEntityGroup(std::make_unique<zeEntityGroup>(document, true));

    const bool replacing = !utUuidIsNil(&options.toolpathId);
    // The group id is copied out here, before the stored toolpath is replaced below. A stored
    // toolpath without a group, or an id the manager does not know, gets a new group id.
    const mcToolpath* stored = replacing ? toolpaths.FindToolpath(options.toolpathId) : nullptr;
    GUID groupId{};
    if (stored && stored->HasGroupId())
        groupId = stored->GetGroupId();
    else
        utUuidCreate(&groupId);
    for (auto& toolpath : made)
        toolpath->SetGroupId(groupId);

    // The raw pointer is taken before the move empties made.front(); it stays usable because the
    // manager then owns the toolpath.
    mcToolpath* first = made.front().get();
    if (replacing) {
        first->SetId(options.toolpathId);
        // In the stored toolpath's place; the rest of its old group goes.
        if (!toolpaths.AddOrReplaceToolpath(std::move(made.front()), true))
            return nullptr;
    } else if (!toolpaths.AddToolpath(std::move(made.front()))) {
        return nullptr;
    }
    // Holds the index of the member placed last, so the others go in relative to it in the
    // calculation's order. A refused insert leaves it unchanged, and the next member uses the same
    // place.
    int after = toolpaths.GetToolpathIndex(first);
    for (size_t i = 1; i < made.size(); ++i) {
        mcToolpath* member = made[i].get();
        // A calculation may hand every member the record's id; only the main toolpath keeps it.
        if (toolpaths.FindToolpath(member->GetId())) {
            GUID fresh{};
            utUuidCreate(&fresh);
            member->SetId(fresh);
        }
        if (toolpaths.InsertToolpath(made[i], after))
            after = toolpaths.GetToolpathIndex(member);
    }
    toolpaths.SetCurrentToolpath(first);
    return first;
}
