/*
 * Turns the selection into parts, has the engine arrange them and swaps the originals for placed
 * copies. Run first checks the sheet and the selection, then sorts the objects: single contours
 * are pooled and grouped by containment, text goes character by character, groups go whole or in
 * pieces. Each outline carries the id of its source object; through it copies are counted, objects
 * are cloned and m_placedSources is filled, which decides what is deleted. Drawing objects change
 * only when an earlier nesting is undone and, once there are results, in one undo batch.
 */
#include "app/document/TolvaneNesting.h"

#include "app/document/TolvaneCadDoc.h"
#include "app/document/TolvaneDocStrings.h"
#include "cad/gxCadContour.h"
#include "cad/gxCadLayer.h"
#include "cad/gxCadLayerManager.h"
#include "cad/gxCadObjectGroup.h"
#include "cad/gxSelectionList.h"
#include "cad/umSelectionState.h"
#include "cad/umSheetCreateState.h"
#include "cad/umUndoRedoManager.h"
#include "cad/umVectorUndoRedoState.h"
#include "geometry/zdContourGroupList.h"
#include "geometry/zdContourTree.h"
#include "geometry/zdSampledPolygon.h"
#include "text/txtBlock.h"
#include "util/utDiagnostics.h"
#include "util/utUiHooks.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr unsigned kNestMessageStyle = 0x80;
// Contours are copied for nesting at this many default tolerances.
constexpr double kNestCopyToleranceFactor = 5.0;
// The containment tree of a group works at this many times its first contour's tolerance.
constexpr double kNestTreeToleranceFactor = 10.0;
// Loose contours are sampled at this many times their tolerance, points at least 1 % of the
// material's smaller side apart.
constexpr double kNestSampleToleranceFactor = 10.0;
constexpr double kNestLooseSpacingFraction = 0.01;
constexpr double kNestSmallestMaterialSide = 0.00001;

QString NestHeading(const char* text) {
    return QStringLiteral("<h2><font color='maroon'>%1</font></h2><br><hr><br>")
        .arg(QString::fromLatin1(text));
}

// Text from TolvaneDocString wins; the wording below serves only when that is empty. An id without
// a case gives an empty string.
QString NestText(unsigned id) {
    const QString loaded = TolvaneDocString(id);
    if (!loaded.isEmpty())
        return loaded;
    switch (id) {
    case kNestInvalidSheetId:
        return NestHeading("Invalid Sheet For Nesting ...") +
               QStringLiteral("\nOnly vectors on the default sheet can be nested\n\nNesting will delete any "
                              "vectors on other sheets");
    case kNestDataWillBeLostId:
        return NestHeading("Existing Data on Sheets Will Be Lost ...") +
               QStringLiteral("\nIf you nest new data, any existing nested data on sheets will be lost\n\nDo "
                              "you want to continue?");
    case kNestNothingToNestId:
        return QStringLiteral("No suitable vectors to nest are selected");
    case kNestNothingNestedId:
        return QStringLiteral("No parts were nested!");
    case kNestMayNotFitId:
        return QStringLiteral(
            "Warning - Parts may not fit in selected boundary\r\n\r\nDo you wish to continue "
            "nesting?");
    case kNestProgressTitleId:
        return QStringLiteral("Nesting:");
    default:
        return QString();
    }
}

double NestDefaultTolerance(const TolvaneCadDoc& document) {
    return document.IsJobInMM() ? kZdContourMinToleranceMM : kZdContourMinToleranceInch;
}

// The closed contour of largest area (the first of equals), or the first contour when none is
// closed; taken out of the group.
std::unique_ptr<zdContour> TakeLargestClosedContour(zdContourGroup& group) {
    zdContourPosition best;
    double bestArea = -1.0;
    for (zdContourPosition pos = group.GetHeadPosition(); pos;) {
        const zdContourPosition at = pos;
        const zdContour* contour = group.GetNext(pos);
        // The sign of the area depends on the direction of the contour, so sizes are compared
        // without it.
        if (contour->IsClosed() && std::abs(contour->GetSignedArea()) > bestArea) {
            bestArea = std::abs(contour->GetSignedArea());
            best = at;
        }
    }
    if (!best)
        best = group.GetHeadPosition();
    return std::unique_ptr<zdContour>(group.TakeAt(best));
}
} // namespace

TolvaneNesting::TolvaneNesting(TolvaneCadDoc& document, nestLibrary& library, utDiagnosticSink& sink)
    : m_document(document), m_library(library), m_sink(sink) {}

void TolvaneNesting::Report(const char* messageId, unsigned stringId, const QString& fallback) {
    m_sink.Report({messageId, {}, fallback.isEmpty() ? NestText(stringId) : fallback, kNestMessageStyle});
}

// Decides by sampled points, cheapest test first. Boxes that do not meet mean apart; then the
// start point of each span is tested against the outer polygon. Four spans with four starts inside
// give 1, three of four give 2. With no start inside, the test is turned round and asks whether
// the contour encloses part of the outer outline.
int TolvaneNesting::ContourRelation(const zdContour& contour, const zdSampledPolygon& outer, double spacing) {
    const geBox2 box = contour.BoundingBox2D();
    if (box.IsInvalid() || !box.Intersects(outer.Box(), true, 0.0))
        return 0;
    int inside = 0;
    int total = 0;
    contour.ForEachSpan([&](const zdSpan& span) {
        ++total;
        if (outer.IsPointInside(span.StartPoint2D()))
            ++inside;
    });
    if (inside > 0)
        return inside == total ? 1 : 2;
    // A long bar laid across the outline has all its corners outside, yet some of the outline's
    // points lie within the bar. Finding outline points both inside and outside the bar shows the
    // crossing; a contour that surrounds the outline entirely gives 0.
    zdSampledPolygon own;
    if (!own.Build(&contour, contour.Tolerance() * kNestSampleToleranceFactor, spacing))
        return 0;
    bool anyIn = false;
    bool anyOut = false;
    for (const gePoint2& p : outer.Points()) {
        (own.IsPointInside(p) ? anyIn : anyOut) = true;
        if (anyIn && anyOut)
            return 2;
    }
    return 0;
}

void TolvaneNesting::SetPartOptions(nestPartData& part, const TolvaneNestingOptions& options) const {
    const nestParameters& p = options.parameters;
    // A step of 360 degrees brings the part back to where it started, so it stands for no
    // rotation; a step of zero or less is treated the same way.
    part.SetRotationStep(p.allowRotation && p.rotationStepDegrees > 0.0 ? p.rotationStepDegrees : 360.0);
    part.SetAllowMirroring(p.allowMirroring);
}

namespace {
// An object without the integer attribute counts once, and a stored 0 or negative number is raised
// to 1.
int NestCopiesOf(const gxCadObject* source) {
    if (!source || !source->ParameterExists(kGxNestCopiesAttribute, UTP_INT))
        return 1;
    return std::max(1, source->GetInt(kGxNestCopiesAttribute, 1));
}
} // namespace

// Makes one part of the group or, with split set, one for each separate outline in it. Splitting
// calls the method again with split off, so the recursion is one level deep. The group is consumed
// in every case, and new parts are appended to those already in the list.
bool TolvaneNesting::MakeGroupParts(std::unique_ptr<zdContourGroup> group, int kind,
                                    const gxCadObject* source, bool split, bool fromSplit,
                                    nestPartList& parts, const TolvaneNestingOptions& options) const {
    if (!group || group->IsEmpty() || group->ClosedCount() == 0)
        return false;
    if (split && group->Count() != 1) {
        zdContourTreeOptions treeOptions;
        treeOptions.orient = true;
        treeOptions.nestOpenContours = true;
        treeOptions.absorbCrossingOuterContours = true;
        const double tolerance = group->GetHead()->Tolerance() * kNestTreeToleranceFactor;
        zdContourTree tree(group.get(), false, treeOptions, tolerance, nullptr);
        tree.BoxOverlappingOutlines();
        if (tree.GetOuterCount() < 2) {
            // A character's inner contours must stay, because its contours are what gets placed. A
            // kNestPartObject group is placed as a clone of its object, so the outline used for
            // arranging can do without them.
            if (!fromSplit)
                tree.DeleteInnerContours();
            return MakeGroupParts(std::move(group), kind, source, false, false, parts, options);
        }
        std::unique_ptr<zdContourGroupList> pieces = tree.CreateGroupList();
        bool ok = true;
        for (const zdContourGroup* listed : pieces ? pieces->Groups() : std::list<zdContourGroup*>()) {
            std::unique_ptr<zdContourGroup> piece = listed->Clone();
            // A piece of a group becomes kNestPartPiece, which places just its contours; left as
            // kNestPartObject, a group of two outlines would be cloned whole for both. The call
            // stands before the old value of ok so that one failure does not skip the remaining
            // pieces.
            ok = MakeGroupParts(std::move(piece), kind == kNestPartObject ? kNestPartPiece : kind, source,
                                false, true, parts, options) &&
                 ok;
        }
        return ok;
    }
    const gxCadObject* counted = source;
    if (!counted) {
        // Without a source the object is found by the group's id or, if that is nil, by the id of
        // its first contour.
        UUID id = group->GetUuid();
        if (id == UUID{} && group->GetHead())
            id = group->GetHead()->GetUuid();
        counted = m_document.GetLayerManager() ? m_document.GetLayerManager()->FindObjectById(id) : nullptr;
    }
    const int copies = NestCopiesOf(counted);
    auto part = std::make_unique<nestPartData>(std::move(group), kind, copies, copies);
    if (!part->IsValid())
        return false;
    SetPartOptions(*part, options);
    parts.push_back(std::move(part));
    return true;
}

// Groups loose contours by containment: the largest closed one becomes an outline, everything
// inside or crossing it joins it, and the rest go round again. Three rings within each other make
// one part, because the innermost also lies inside the largest.
bool TolvaneNesting::MakeLooseContourParts(std::unique_ptr<zdContourGroup> loose, nestPartList& parts,
                                           const TolvaneNestingOptions& options) const {
    const geBox2 material = m_document.GetMaterialBox2D();
    const double smaller = material.IsInvalid()
                               ? 0.0
                               : std::min(material.max.x - material.min.x, material.max.y - material.min.y);
    if (!loose || !(smaller > kNestSmallestMaterialSide))
        return false;
    const double spacing = smaller * kNestLooseSpacingFraction;
    const gxCadLayerManager* layers = m_document.GetLayerManager();
    while (!loose->IsEmpty()) {
        std::unique_ptr<zdContour> outer = TakeLargestClosedContour(*loose);
        // An open contour comes out only when no closed one is left. It is dropped here, makes no
        // part and so stays in the drawing; since each turn removes a contour, the loop ends.
        if (!outer || !outer->IsClosed())
            continue;
        zdSampledPolygon polygon;
        polygon.Build(outer.get(), outer->Tolerance() * kNestSampleToleranceFactor, spacing);
        std::vector<std::unique_ptr<zdContour>> holes;
        for (zdContourPosition pos = loose->GetHeadPosition(); pos;) {
            const zdContourPosition at = pos;
            const zdContour* contour = loose->GetNext(pos);
            if (!polygon.IsEmpty() && ContourRelation(*contour, polygon, spacing) != 0)
                holes.push_back(std::unique_ptr<zdContour>(loose->TakeAt(at)));
        }
        // The outline's object alone sets the number of copies; a count stored on a hole has no
        // effect.
        const gxCadObject* source = layers ? layers->FindObjectById(outer->GetUuid()) : nullptr;
        const int copies = NestCopiesOf(source);
        std::unique_ptr<nestPartData> part;
        if (holes.empty()) {
            part = std::make_unique<nestPartData>(std::move(outer), copies, copies);
        } else {
            auto group = std::make_unique<zdContourGroup>(true);
            group->AddTail(std::move(outer));
            for (auto& hole : holes)
                group->AddTail(std::move(hole));
            // Each contour of this part belongs to an object of its own, so AddNestedPart clones
            // them one by one by their ids.
            part = std::make_unique<nestPartData>(std::move(group), kNestPartEachObject, copies, copies);
        }
        if (!part->IsValid())
            return false;
        SetPartOptions(*part, options);
        parts.push_back(std::move(part));
    }
    return true;
}

// Clones the original for every copy placed, so originals must remain in the document until all
// parts are in.
bool TolvaneNesting::AddObjectCopy(const UUID& id, const nestNestedPart& placed, bool severalSheets,
                                   const geMatrix3& offset) {
    gxCadLayerManager* layers = m_document.GetLayerManager();
    gxCadObject* original = layers ? layers->FindObjectById(id) : nullptr;
    if (!original) {
        Report("NestObjectNotFound", 0,
               QStringLiteral("AddNestedObjectCopyToDocument - failed to find object"));
        return false;
    }
    std::unique_ptr<gxCadObject> copy = original->Clone();
    if (!copy) {
        Report("NestObjectNotCopied", 0,
               QStringLiteral("AddNestedObjectCopyToDocument - failed to copy original object"));
        return false;
    }
    copy->CreateNewId();
    copy->SetSheetIndex(severalSheets ? placed.sheet : 0);
    // First the placement, then the shift to the material's corner: the other way round, a
    // rotation would also turn the shift.
    copy->Transform(placed.transform);
    copy->Transform(offset);
    gxCadLayer* layer = layers->GetLayerWithId(original->GetLayerId());
    if (!layer)
        layer = layers->GetActiveLayer();
    if (!layer)
        return false;
    // The layer owns the copy only once AddObject succeeds; until then it has to be deleted here.
    gxCadObject* raw = copy.release();
    if (!layer->AddObject(raw, false)) {
        delete raw;
        return false;
    }
    m_document.AddUndoState(std::make_unique<umVectorCreateState>(kUmNestingId, raw));
    // Five copies of one object enter its id once, and only after a copy is really in the layer.
    if (std::find(m_placedSources.begin(), m_placedSources.end(), id) == m_placedSources.end())
        m_placedSources.push_back(id);
    return true;
}

bool TolvaneNesting::AddNestedPart(const nestNestedPart& placed, bool severalSheets,
                                   const geMatrix3& offset) {
    const nestPartData* part = placed.part;
    if (!part || !part->Group() || part->Group()->IsEmpty())
        return false;
    const zdContourGroup& group = *part->Group();
    // Characters and pieces are placed as the contours they hold, the object kinds as clones of
    // whole document objects.
    switch (part->Kind()) {
    case kNestPartVectors:
    case kNestPartPiece: {
        std::unique_ptr<zdContourGroup> copy = group.Clone();
        if (!copy)
            return false;
        copy->Transform(placed.transform);
        copy->Transform(offset);
        TolvaneAddContourOptions add;
        add.undoDescriptionId = kUmNestingId;
        add.sheetIndex = severalSheets ? placed.sheet : 0;
        // The source object (a text block or group) is the group's identity.
        const UUID source =
            group.GetUuid() == UUID{} && group.GetHead() ? group.GetHead()->GetUuid() : group.GetUuid();
        // A group that is refused does not put its source on the list for deletion.
        if (!m_document.AddContourGroup(std::move(copy), add))
            return false;
        if (std::find(m_placedSources.begin(), m_placedSources.end(), source) == m_placedSources.end())
            m_placedSources.push_back(source);
        return true;
    }
    case kNestPartObject:
        return group.GetHead() && AddObjectCopy(group.GetHead()->GetUuid(), placed, severalSheets, offset);
    case kNestPartEachObject: {
        bool ok = true;
        for (const zdContour* contour : group.Contours())
            ok = AddObjectCopy(contour->GetUuid(), placed, severalSheets, offset) && ok;
        return ok;
    }
    default:
        return false;
    }
}

TolvaneNestingOutcome TolvaneNesting::Run(const TolvaneNestingOptions& options, utProgressBar* progress) {
    gxCadLayerManager* layers = m_document.GetLayerManager();
    gxSelectionList* selection = m_document.GetSelectionList();
    if (!layers || !selection)
        return TolvaneNestingOutcome::Failed;
    if (layers->GetActiveSheet() != 0) {
        Report("NestInvalidSheet", kNestInvalidSheetId, {});
        return TolvaneNestingOutcome::WrongSheet;
    }
    if (layers->GetNumSheets() > 1 && layers->HasObjectsOnOtherSheets() &&
        m_sink.Ask({"NestDataWillBeLost", {}, NestText(kNestDataWillBeLostId), MB_YESNO | MB_ICONQUESTION}) !=
            IDYES)
        return TolvaneNestingOutcome::Declined;
    if (selection->IsEmpty()) {
        Report("NestNothingToNest", kNestNothingToNestId, {});
        return TolvaneNestingOutcome::NothingToNest;
    }
    // Pressing Nest again right after a nesting nests the same objects afresh.
    UUID newest{};
    // The ids agree only if nothing undoable has happened since, so later work is left alone. This
    // comes before the sources are gathered because undoing takes objects out of the drawing.
    if (!(m_lastNesting == UUID{}) && m_document.GetLastUndoStateId(newest) && newest == m_lastNesting)
        m_document.OnEditUndo(0);
    // Cleared at once, so that a run that ends early leaves no id behind for the next one to undo.
    m_lastNesting = UUID{};
    m_placedSources.clear();

    const double copyTolerance = NestDefaultTolerance(m_document) * kNestCopyToleranceFactor;
    auto selectionState = std::make_unique<umSelectionState>(kUmNestingId, &m_document);
    std::unique_ptr<zdContourGroup> boundary;
    if (options.firstIsBoundary) {
        gxCadObject* first = selection->GetHead();
        // The boundary leaves the selection so that it does not become a part as well. If it
        // yields no contour, boundary stays null and the material rectangle is the sheet.
        selection->Remove(first, false);
        auto group = std::make_unique<zdContourGroup>(true);
        if (first)
            first->AddContourCopy(*group, copyTolerance, nullptr);
        if (!group->IsEmpty())
            boundary = std::move(group);
    }
    nestPartData::ResetPartNumber();
    auto loose = std::make_unique<zdContourGroup>(true);
    nestPartList parts;
    std::vector<gxCadObject*> sources(selection->Objects().begin(), selection->Objects().end());
    for (gxCadObject* object : sources) {
        if (auto* vector = dynamic_cast<gxCadContour*>(object)) {
            const zdContour* contour = vector->GetContour();
            if (!contour || contour->IsEmpty() || contour->IsSinglePoint())
                continue;
            std::unique_ptr<zdContour> copy = contour->Clone();
            if (!copy)
                continue;
            // The object's id ties the outline to its source for the copy count, the clone and the
            // later deletion.
            copy->SetUuid(object->GetId());
            loose->AddTail(std::move(copy));
        } else if (auto* text = dynamic_cast<txtBlock*>(object)) {
            txtCharGroupList characters;
            text->GetCharacterOutlines(characters);
            for (auto& character : characters) {
                if (!character)
                    continue;
                // Every outline of a text carries the block's id, so all its characters lead back
                // to one source and one copy count.
                for (zdContourPosition pos = character->GetHeadPosition(); pos;)
                    character->GetNext(pos)->SetUuid(object->GetId());
                character->SetUuid(object->GetId());
                MakeGroupParts(std::move(character), kNestPartVectors, object, true, true, parts, options);
            }
        } else if (dynamic_cast<gxCadObjectGroup*>(object)) {
            auto group = std::make_unique<zdContourGroup>(true);
            object->AddContourCopy(*group, copyTolerance, nullptr);
            for (zdContourPosition pos = group->GetHeadPosition(); pos;)
                group->GetNext(pos)->SetUuid(object->GetId());
            group->SetUuid(object->GetId());
            MakeGroupParts(std::move(group), kNestPartObject, object, true, false, parts, options);
        }
    }
    // Grouped only now, because a hole may come before its outline in the selection.
    if (!loose->IsEmpty())
        MakeLooseContourParts(std::move(loose), parts, options);
    if (parts.empty()) {
        Report("NestNothingToNest", kNestNothingToNestId, {});
        return TolvaneNestingOutcome::NothingToNest;
    }

    const geBox2 material = m_document.GetMaterialBox2D();
    const bool boundarySheet = boundary != nullptr;
    std::unique_ptr<nestSheetData> sheet =
        boundarySheet
            ? nestSheetData::Bounded(std::move(boundary))
            : nestSheetData::Rectangle(material.IsInvalid() ? 0.0 : material.max.x - material.min.x,
                                       material.IsInvalid() ? 0.0 : material.max.y - material.min.y);
    sheet->borderGap = options.borderGap;
    // Corners 0 to 3 become 1 to 4: option 2, top right, is passed on as 3.
    sheet->startCorner = std::clamp(options.corner, 0, 3) + 1;
    sheet->direction = options.direction == 1 ? 'Y' : 'X';
    // Read now, because the sheet is handed to the engine below and the fit check still needs its
    // size.
    const double sheetWidth = sheet->width;
    const double sheetHeight = sheet->height;

    nestEngine engine(m_library, utJobContext::InUnits(m_document.IsJobInMM()),
                      NestText(kNestProgressTitleId), progress, m_sink);
    if (!engine.SetParts(std::move(parts)) || !engine.AddSheet(std::move(sheet))) {
        Report("NestNothingNested", kNestNothingNestedId, {});
        return TolvaneNestingOutcome::Failed;
    }
    if (options.firstIsBoundary && !nestEngine::PartsFitSheet(sheetWidth, sheetHeight, engine.Parts()) &&
        m_sink.Ask({"NestMayNotFit", {}, NestText(kNestMayNotFitId), MB_OKCANCEL}) == IDCANCEL)
        return TolvaneNestingOutcome::Declined;
    const auto* results = engine.Nest(&options.parameters);
    if (!results || results->empty()) {
        Report("NestNothingNested", kNestNothingNestedId, {});
        return TolvaneNestingOutcome::Failed;
    }
    const int used = engine.SheetCount();
    const bool several = used > 1;
    {
        // Everything up to the closing brace is one undo step. The block has to end before the
        // newest undo id is read further down, as that id is what the next run compares.
        umUndoBatch batch(m_document.GetUndoManager(), kUmNestingId);
        m_document.AddUndoState(std::move(selectionState));
        // Three used sheets make four, of which sheet 1 is shown at the end; a single one makes do
        // with the default sheet 0.
        const int sheetCount = several ? used + 1 : 1;
        layers->SetupSheets(sheetCount, material, true);
        m_document.AddUndoState(std::make_unique<umSheetCreateState>(kUmNestingId, sheetCount, material));
        // Placements are in the sheet's own frame unless a boundary vector was the sheet.
        const geMatrix3 offset = boundarySheet || material.IsInvalid()
                                     ? IdentityMatrix2D()
                                     : TranslationMatrix2D(geVector2(material.min.x, material.min.y));
        for (const auto& placed : *results)
            AddNestedPart(*placed, several, offset);
        // Only the objects that became parts leave: open vectors, pictures and the like stay.
        gxCadObjectList placedSources(false);
        for (gxCadObject* object : sources) {
            if (std::find(m_placedSources.begin(), m_placedSources.end(), object->GetId()) !=
                m_placedSources.end())
                placedSources.AddTail(object);
        }
        // Deleting comes last, as AddObjectCopy needs the originals to clone from.
        if (!placedSources.IsEmpty())
            m_document.AddUndoState(
                std::make_unique<umVectorDeleteState>(kUmNestingId, &m_document, placedSources));
    }
    if (several)
        layers->SetActiveSheet(1);
    m_sheetsUsed = used;
    m_document.RedrawDrawingView(true);
    m_document.GetLastUndoStateId(m_lastNesting);
    return TolvaneNestingOutcome::Nested;
}
