/*
 * Intersects a region with alternate sets of bands and joins the resulting cut edges into zig-zag
 * contours. CreateRasterContours checks the input and lays the lines; Clip then cuts the pieces,
 * gives each to a band, links matching edges of neighbouring bands and collects chains until no
 * unvisited edge is left. The lines own the blocks whose spans carry the partner links and visited
 * marks, so that state lasts as long as m_lines. The order is fixed: linking needs the pieces in
 * place, and chaining needs the links.
 */
#include "geometry/zrRasterFill.h"

#include "geometry/gePointFunctions.h"
#include "geometry/gpcHeap.h"
#include "geometry/zdContour.h"
#include "geometry/zdContourBoolean.h"
#include "geometry/zdContourGroup.h"
#include "geometry/zrRasterSpan.h"
#include "util/utDiagnostics.h"
#include "util/utUiHooks.h"

#include <cmath>
#include <new>

namespace {
// Cut edges of neighbouring bands whose ends agree within this (3D) are the same edge.
constexpr double kPartnerTolerance = 0.001;
} // namespace

// A null region is accepted and leaves m_box as constructed; CreateRasterContours then answers
// NoLines.
zrRasterFill::zrRasterFill(const zdContourGroup* region, double tol) : m_region(region), m_tolerance(tol) {
    if (m_region)
        m_box = m_region->BoundingBox2D();
}

zrRasterFill::zrRasterFill(std::unique_ptr<zdContourGroup> region, double tol)
    : zrRasterFill(region.get(), tol) {
    // The delegated constructor has already stored the raw pointer and read the box. Moving the
    // unique_ptr does not move the group, so m_region stays valid.
    m_ownedRegion = std::move(region);
}

zrRasterFill::~zrRasterFill() = default;

const char* zrRasterFillReason(zrRasterFillStatus status) {
    switch (status) {
    case zrRasterFillStatus::Done:
    case zrRasterFillStatus::NoLines:
        return "";
    case zrRasterFillStatus::BadInput:
        return "its raster's step-over, angle or tolerance is not a usable number";
    case zrRasterFillStatus::TooManyLines:
        return "its raster would need more lines than can be clipped to its area";
    case zrRasterFillStatus::TooDetailed:
        return "its area has more points than can be clipped to raster lines";
    case zrRasterFillStatus::ClipFailed:
        return "its raster lines could not be clipped to its area";
    }
    // Reached just for a value outside the enumerators; the switch has no default, so a compiler
    // can warn of a status left out.
    return "";
}

zrRasterFillResult zrRasterFill::CreateRasterContours(double spacing, double angleDegrees,
                                                      utDiagnosticSink* diagnostics) {
    // The previous call's lines go first, so pointers taken from Lines() do not survive another
    // call, even one that fails on its input.
    m_lines.clear();
    m_lineArray.clear();
    if (!m_region || m_region->IsEmpty() || m_box.IsInvalid())
        return {nullptr, zrRasterFillStatus::NoLines};
    // The comparisons are negated so that NaN, for which every ordering test is false, is rejected
    // as well.
    if (!(spacing > 0.0) || !std::isfinite(spacing) || !std::isfinite(angleDegrees) || !(m_tolerance > 0.0) ||
        !std::isfinite(m_tolerance))
        return {nullptr, zrRasterFillStatus::BadInput};
    // Every band has four corners and every other band goes into one operand of the clipping:
    // more lines than this cannot be clipped, and laying them first could take gigabytes.
    if (!(zrRasterLineCount(m_box, spacing) <= 2.0 * double(kZdContourGroupMaxWalkPoints / 4)))
        return {nullptr, zrRasterFillStatus::TooManyLines};
    m_lines = zrLayRasterLines(m_box, spacing, angleDegrees);
    for (const auto& line : m_lines)
        m_lineArray.push_back(line.get());
    // zrLayRasterLines has its own limit and returns an empty list beyond it.
    if (m_lines.empty())
        return {nullptr, zrRasterFillStatus::TooManyLines};
    try {
        // The arena is declared before Clip runs, so the polygons local to Clip are destroyed
        // before it, also when an exception unwinds the stack.
        gpcHeap arena(1000000, 0, 40, 1000);
        return Clip(spacing);
    } catch (const std::exception&) {
        utSinkOrLog(diagnostics)
            .Report({"RasterPathsInternalError",
                     {},
                     QStringLiteral("Internal Error occured while creating raster paths"),
                     MB_OK | MB_USERICON});
        // After an exception the bands may hold part of their pieces, so none are left for Lines()
        // to show.
        m_lines.clear();
        m_lineArray.clear();
        return {nullptr, zrRasterFillStatus::ClipFailed};
    }
}

zrRasterFillResult zrRasterFill::Clip(double spacing) {
    // The region is converted once for both operations; with its tolerance checked and not empty,
    // only too many points give no polygon.
    const gpcPolygonPtr region = ContourGroupToGpcPolygon(m_region, m_tolerance);
    if (!region)
        return {nullptr, zrRasterFillStatus::TooDetailed};
    // Neighbouring bands go into different operands. In one operand their shared boundary would
    // lie inside the united area and leave no cut edge; bands of the same operand are a whole
    // spacing apart.
    std::unique_ptr<zdContourGroup> bands[] = {std::make_unique<zdContourGroup>(true),
                                               std::make_unique<zdContourGroup>(true)};
    for (const auto& line : m_lines) {
        std::unique_ptr<zdContour> band = line->CreateBandContour(m_tolerance);
        if (!band)
            return {nullptr, zrRasterFillStatus::ClipFailed};
        bands[line->Flag() ? 0 : 1]->AddTail(std::move(band));
    }
    std::unique_ptr<zdContourGroup> pieces[2];
    for (int k = 0; k < 2; ++k) {
        if (bands[k]->IsEmpty())
            continue; // a single line
        const gpcPolygonPtr clip = ContourGroupToGpcPolygon(bands[k].get(), m_tolerance);
        if (!clip)
            return {nullptr, zrRasterFillStatus::TooManyLines};
        bands[k].reset();
        pieces[k] = PolygonBooleanOp(*region, *clip, kZdBooleanIntersection, m_tolerance);
    }
    if (!pieces[0] && !pieces[1])
        return {nullptr, zrRasterFillStatus::NoLines};

    // A cut point lies on its boundary within the clipping grid's rounding.
    geBox2 extent = m_box;
    // Lower start and upper end are opposite corners of a band. The bands reach beyond the
    // region's box, and the grid scale depends on the largest coordinate.
    for (const auto& line : m_lines) {
        extent.Merge(line->LowerStart());
        extent.Merge(line->UpperBoundary().EndPoint2D());
    }
    const double maxAbs = std::max(
        {std::fabs(extent.min.x), std::fabs(extent.min.y), std::fabs(extent.max.x), std::fabs(extent.max.y)});
    const double quantum = 2.0 / gpcGridScale(maxAbs, m_tolerance);
    // Both values are squared distances. A quantum of 0.0001 gives 1e-8 and replaces the 1e-10
    // floor; one of 0.000001 gives 1e-12 and the floor stays.
    const double boundaryDistSq = std::max(kZrOnBoundaryDistSq, quantum * quantum);

    // A piece of the region lies in the band it was cut from; one that no band takes would be
    // left uncut.  A sliver of no measurable area has no centre to place it by and holds nothing.
    bool lost = false;
    for (auto& group : pieces) {
        if (!group)
            continue;
        while (!group->IsEmpty()) {
            std::unique_ptr<zdContour> piece(group->RemoveHead());
            // Measured before the piece is moved away. With a tolerance of 0.001, an area up to
            // 0.000001 counts as a sliver, and the negated test puts a NaN area there too.
            const bool sliver = !(std::fabs(piece->GetSignedArea()) > m_tolerance * m_tolerance);
            if (!GiveToLine(std::move(piece), boundaryDistSq, spacing) && !sliver)
                lost = true;
        }
    }
    if (lost)
        return {nullptr, zrRasterFillStatus::ClipFailed};
    LinkNeighbours();
    auto result = std::make_unique<zdContourGroup>(true);
    // Each chain marks at least one more edge visited and marks are not taken back, so the loop
    // ends.
    while (std::unique_ptr<zdContour> chain = NextChain())
        result->AddTail(std::move(chain));
    if (result->IsEmpty())
        return {nullptr, zrRasterFillStatus::NoLines};
    return {std::move(result), zrRasterFillStatus::Done};
}

// Takes the piece by value: when no band accepts it, it is destroyed on return.
bool zrRasterFill::GiveToLine(std::unique_ptr<zdContour> piece, double boundaryDistSq, double spacing) {
    const gePoint2 centre = piece->CentreOfGravity();
    if (centre.IsInvalid() || m_lineArray.empty())
        return false;
    // Only the bands round the centre's band can hold it; the first of them in line order that
    // does takes it.
    const zrRasterLineData& first = *m_lineArray.front();
    // The offset along the left normal, measured from the first band's lower boundary and divided
    // by the spacing, is the band number. At spacing 2, a centre 5 above that boundary gives
    // floor(2.5) = 2, the band from 4 to 6, and bands 1 to 3 are tried. The neighbours cover a
    // centre that rounding puts across a boundary.
    const geVector2 offset = centre - first.LowerStart();
    const long band = std::lround(
        std::floor((offset.x * first.LeftNormal().x + offset.y * first.LeftNormal().y) / spacing));
    for (long i = std::max(0L, band - 1); i <= band + 1 && i < long(m_lineArray.size()); ++i) {
        if (m_lineArray[size_t(i)]->ContainsPiece(*piece)) {
            m_lineArray[size_t(i)]->AddPiece(std::move(piece), boundaryDistSq);
            return true;
        }
    }
    return false;
}

// Compares the cut edges of each line with those of the line before it, so each neighbouring pair
// is handled once. Start is compared with start and end with end, which works because neighbouring
// pieces run round in opposite senses and so pass their shared boundary in the same direction.
void zrRasterFill::LinkNeighbours() {
    for (size_t i = 1; i < m_lineArray.size(); ++i) {
        for (const auto& blockA : m_lineArray[i]->Blocks())
            for (zrRasterSpan* a : blockA->RasterSpans())
                for (const auto& blockB : m_lineArray[i - 1]->Blocks())
                    for (zrRasterSpan* b : blockB->RasterSpans())
                        if (a->StartPoint3D().IsCoincident(b->StartPoint3D(), kPartnerTolerance) &&
                            a->EndPoint3D().IsCoincident(b->EndPoint3D(), kPartnerTolerance)) {
                            a->SetPartner(b);
                            b->SetPartner(a);
                        }
    }
}

namespace {
// Appends a clone of the span, its start put on the chain's end (the two agree within the
// partner tolerance; the chain must stay continuous).
void AppendClone(zdContour& chain, const zdSpan& span) {
    // The piece keeps its own span; the chain gets a copy whose start can be moved without
    // disturbing the piece.
    std::unique_ptr<zdSpan> copy = span.Clone();
    if (!chain.IsEmpty())
        copy->SetStartPoint3D(chain.EndPoint3D());
    chain.AppendSpan(std::move(copy));
}
} // namespace

// Starts at the first unvisited cut edge in line order and follows partners from piece to piece.
// Ends when a piece has no further unvisited edge or the edge reached has no partner. Returns null
// once no line has an unvisited edge.
std::unique_ptr<zdContour> zrRasterFill::NextChain() {
    const zrRasterBlock* block = nullptr;
    for (zrRasterLineData* line : m_lineArray) {
        if (line->IsDone())
            continue;
        for (const auto& candidate : line->Blocks())
            if (candidate->NextUnvisited(nullptr)) {
                block = candidate.get();
                break;
            }
        if (block)
            break;
        // Visited marks are not cleared, so a line without unvisited edges stays finished and
        // later calls skip it.
        line->SetDone();
    }
    if (!block)
        return nullptr;

    auto chain = std::make_unique<zdContour>(-1, m_tolerance);
    const zrRasterSpan* previous = nullptr;
    // In each round previous is the edge the chain has just run along, seen from the current
    // block. Switching to the partner and its owner together keeps previous a span of block's
    // piece, as Find needs.
    for (;;) {
        zrRasterSpan* q = block->NextUnvisited(previous);
        if (!q)
            break;
        // The first edge has no predecessor and is appended by itself; later edges are appended by
        // the walk below.
        if (!previous) {
            q->MarkVisited();
            AppendClone(*chain, *q);
            zrRasterSpan* r = block->NextUnvisited(nullptr);
            // A piece with one unvisited edge offers nothing to walk to, so the chain crosses to
            // the neighbour at once, or ends there.
            if (!r) {
                if (!q->Partner())
                    break;
                previous = q->Partner();
                block = previous->Owner();
                continue;
            }
            previous = q;
            q = r;
        }
        if (q == previous)
            break;
        const zdContour& piece = block->Contour();
        zdSpanPosition pos = piece.Find(previous);
        // Copies the spans after previous up to and including q, wrapping from tail to head. These
        // are the outline between the two edges, with any visited cut edge on the way. The guard
        // limits the walk to one round of the piece.
        for (int guard = piece.Count(); guard > 0; --guard) {
            pos = piece.NextPosition(pos);
            if (!pos)
                pos = piece.GetHeadPosition();
            const zdSpan* span = piece.GetAt(pos);
            AppendClone(*chain, *span);
            if (span == q)
                break;
        }
        // Marks the partner too, so the neighbouring piece does not offer the same edge again.
        q->MarkVisited();
        if (!q->Partner())
            break;
        previous = q->Partner();
        block = previous->Owner();
    }
    if (chain->IsEmpty())
        return nullptr;
    return chain;
}
