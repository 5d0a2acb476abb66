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

zrRasterFill::zrRasterFill(const zdContourGroup* region, double tol) : m_region(region), m_tolerance(tol) {
    if (m_region)
        m_box = m_region->BoundingBox2D();
}

zrRasterFill::zrRasterFill(std::unique_ptr<zdContourGroup> region, double tol)
    : zrRasterFill(region.get(), tol) {
    m_ownedRegion = std::move(region);
}

zrRasterFill::~zrRasterFill() = default;

bool zrRasterFill::LayLines(double spacing, double angleDegrees) {
    m_lines.clear();
    m_lineArray.clear();
    if (!m_region || m_region->IsEmpty())
        return false;
    m_lines = zrLayRasterLines(m_box, spacing, angleDegrees);
    for (const auto& line : m_lines)
        m_lineArray.push_back(line.get());
    return !m_lines.empty();
}

std::unique_ptr<zdContourGroup> zrRasterFill::CreateRasterContours(double spacing, double angleDegrees,
                                                                   utDiagnosticSink* diagnostics) {
    if (!LayLines(spacing, angleDegrees))
        return nullptr;
    try {
        gpcHeap arena(1000000, 0, 40, 1000);
        return Clip(spacing);
    } catch (const std::exception&) {
        utSinkOrLog(diagnostics)
            .Report({"RasterPathsInternalError",
                     {},
                     QStringLiteral("Internal Error occured while creating raster paths"),
                     MB_OK | MB_USERICON});
        m_lines.clear();
        m_lineArray.clear();
        return nullptr;
    }
}

std::unique_ptr<zdContourGroup> zrRasterFill::Clip(double spacing) {
    auto flagged = std::make_unique<zdContourGroup>(true);
    auto unflagged = std::make_unique<zdContourGroup>(true);
    for (const auto& line : m_lines) {
        std::unique_ptr<zdContour> band = line->CreateBandContour(m_tolerance);
        if (!band)
            return nullptr;
        (line->Flag() ? flagged : unflagged)->AddTail(std::move(band));
    }
    std::unique_ptr<zdContourGroup> pieces[] = {
        ContourGroupBooleanOp(m_region, flagged.get(), kZdBooleanIntersection, m_tolerance),
        ContourGroupBooleanOp(m_region, unflagged.get(), kZdBooleanIntersection, m_tolerance)};
    flagged.reset();
    unflagged.reset();
    if (!pieces[0] && !pieces[1])
        return nullptr;

    // A cut point lies on its boundary within the clipping grid's rounding.
    geBox2 extent = m_box;
    for (const auto& line : m_lines) {
        extent.Merge(line->LowerStart());
        extent.Merge(line->UpperBoundary().EndPoint2D());
    }
    const double maxAbs = std::max(
        {std::fabs(extent.min.x), std::fabs(extent.min.y), std::fabs(extent.max.x), std::fabs(extent.max.y)});
    const double quantum = 2.0 / gpcGridScale(maxAbs, m_tolerance);
    const double boundaryDistSq = std::max(kZrOnBoundaryDistSq, quantum * quantum);

    for (auto& group : pieces) {
        if (!group)
            continue;
        while (!group->IsEmpty())
            GiveToLine(std::unique_ptr<zdContour>(group->RemoveHead()), boundaryDistSq, spacing);
    }
    LinkNeighbours();
    auto result = std::make_unique<zdContourGroup>(true);
    while (std::unique_ptr<zdContour> chain = NextChain())
        result->AddTail(std::move(chain));
    if (result->IsEmpty())
        return nullptr;
    return result;
}

void zrRasterFill::GiveToLine(std::unique_ptr<zdContour> piece, double boundaryDistSq, double spacing) {
    const gePoint2 centre = piece->CentreOfGravity();
    if (centre.IsInvalid() || m_lineArray.empty())
        return;
    // Only the bands round the centre's band can hold it; the first of them in line order that
    // does takes it.
    const zrRasterLineData& first = *m_lineArray.front();
    const geVector2 offset = centre - first.LowerStart();
    const long band = std::lround(
        std::floor((offset.x * first.LeftNormal().x + offset.y * first.LeftNormal().y) / spacing));
    for (long i = std::max(0L, band - 1); i <= band + 1 && i < long(m_lineArray.size()); ++i) {
        if (m_lineArray[size_t(i)]->ContainsPiece(*piece)) {
            m_lineArray[size_t(i)]->AddPiece(std::move(piece), boundaryDistSq);
            return;
        }
    }
}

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
    std::unique_ptr<zdSpan> copy = span.Clone();
    if (!chain.IsEmpty())
        copy->SetStartPoint3D(chain.EndPoint3D());
    chain.AppendSpan(std::move(copy));
}
} // namespace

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
        line->SetDone();
    }
    if (!block)
        return nullptr;

    auto chain = std::make_unique<zdContour>(-1, m_tolerance);
    const zrRasterSpan* previous = nullptr;
    for (;;) {
        zrRasterSpan* q = block->NextUnvisited(previous);
        if (!q)
            break;
        if (!previous) {
            q->MarkVisited();
            AppendClone(*chain, *q);
            zrRasterSpan* r = block->NextUnvisited(nullptr);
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
        for (int guard = piece.Count(); guard > 0; --guard) {
            pos = piece.NextPosition(pos);
            if (!pos)
                pos = piece.GetHeadPosition();
            const zdSpan* span = piece.GetAt(pos);
            AppendClone(*chain, *span);
            if (span == q)
                break;
        }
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
