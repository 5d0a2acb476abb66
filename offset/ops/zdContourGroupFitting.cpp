/*
 * Reduces contours to points, runs them through the library and collects the fitted curves in a
 * builder. Fit sets the kind and tolerances once, then either feeds the whole group into one run
 * or takes contours singly through FitContour or FitContourSplitAtCorners, which itself calls
 * FitContour for its runs. Each run ends with apxFree before the next curve begins. Failures add
 * up in m_failedFits, so a single call's outcome is read from the counter's change.
 */
#include "offset/ops/zdContourGroupFitting.h"

#include "geometry/zdContour.h"
#include "geometry/zdContourGroup.h"
#include "geometry/zdContourTree.h"
#include "geometry/zdSpan.h"
#include "offset/apx/ApxElem.h"
#include "offset/ops/zdArcFittedContourGroupBuilder.h"
#include "util/utDiagnostics.h"
#include "util/utUiHooks.h"

#include <algorithm>
#include <exception>
#include <vector>

double zdContourGroupFitting::BuilderTolerance() const {
    const zdContour* first = m_group.GetHead();
    return first ? first->Tolerance() : 0.0;
}

void zdContourGroupFitting::FeedPoints(const zdContour& contour, double pointTolerance) {
    contour.PolygonizeWith(
        [this](const gePoint3& p, zdPointPosition, const zdSpan*, zdSpanType) {
            m_library.apxAddPoint(p.x, p.y);
            return true;
        },
        false, pointTolerance, m_diagnostics);
}

zdContourGroupFitting::FitResult zdContourGroupFitting::Fit(const FitOptions& options) {
    const int failedBefore = m_failedFits;
    FitResult fit;
    if (m_group.IsEmpty())
        return fit;
    const int kind = options.kind;
    double tolLeft = options.toleranceLeft;
    double tolRight = options.toleranceRight;
    const bool transitions = options.transitions;
    const bool voronoiBand = options.voronoiBand;
    const bool skipOrient = options.skipOrient;
    const bool perContour = options.perContour;
    const double cornerAngle = options.cornerAngleDegrees;
    const double cornerMinLength = options.cornerMinLength;
    if (tolLeft <= 0.0 && tolRight <= 0.0)
        tolLeft = tolRight = m_group.GetHead()->Tolerance();
    const double t = std::max(tolLeft, tolRight);
    bool voronoi = false;
    if (m_group.Count() >= 2 && m_group.OpenCount() == 0) {
        // Orienting works on m_group itself, not a copy, so the caller's contours are affected.
        if (!skipOrient)
            zdContourTree(&m_group, false, zdContourTreeOptions{.orient = true}, t, nullptr);
        voronoi = voronoiBand;
    }
    const int libraryKind = kind == kFitBeziers ? apx::kKindSpline
                            : kind == kFitLines ? apx::kKindSeg
                                                : apx::kKindBiarc;
    // The right side goes in as a negative offset: tolerances 0.1 left and 0.2 right become 0.1
    // and -0.2.
    m_library.apxSetParameters(libraryKind, tolLeft, -tolRight, transitions, true, voronoi);
    auto result = std::make_unique<zdContourGroup>(true);
    // Half the wider side: with 0.02 left and 0.05 right the points are taken at 0.025.
    const double pointTolerance = t / 2.0;
    if (!perContour) {
        for (const zdContour* c : m_group.Contours()) {
            m_library.apxBeginCurve(c->IsClosed());
            FeedPoints(*c, pointTolerance);
        }
        zdArcFittedContourGroupBuilder builder(BuilderTolerance());
        // A failed group run leaves the result empty but not null, unlike the per-contour path,
        // which puts clones in.
        if (m_library.apxRun(builder))
            result->AppendGroup(builder.TakeResult());
        else
            ++m_failedFits;
        m_library.apxFree();
    } else {
        for (const zdContour* c : m_group.Contours()) {
            if (cornerAngle > 0.0 && c->HasCorner(cornerAngle, cornerMinLength))
                result->AddTail(FitContourSplitAtCorners(c, pointTolerance, cornerAngle, cornerMinLength));
            else
                result->AddTail(FitContour(c, pointTolerance));
        }
    }
    fit.group = std::move(result);
    fit.failedFits = m_failedFits - failedBefore;
    return fit;
}

std::unique_ptr<zdContour> zdContourGroupFitting::FitContour(const zdContour* contour,
                                                             double pointTolerance) {
    if (contour == nullptr)
        return nullptr;
    m_library.apxBeginCurve(contour->IsClosed());
    m_library.apxSetEndFlags(contour->IsOpen(), contour->IsOpen());
    FeedPoints(*contour, pointTolerance);
    zdArcFittedContourGroupBuilder builder(BuilderTolerance());
    bool ok = false;
    // An exception leaves ok false, so it ends in the same clone fallback as an ordinary failure,
    // after the library state is freed and the end flags are reset.
    try {
        ok = m_library.apxRun(builder);
    } catch (const std::exception&) {
        utSinkOrLog(m_diagnostics).Report({"InternalError", {}, QString::fromUtf8(kInternalError), MB_OK});
    }
    m_library.apxFree();
    // The end flags belong to this contour only.
    m_library.apxSetEndFlags(false, false);
    std::unique_ptr<zdContourGroup> fitted = builder.TakeResult();
    // One contour went in, so anything but exactly one coming back counts as a failure.
    if (ok && fitted && fitted->Count() == 1)
        return std::unique_ptr<zdContour>(fitted->RemoveHead());
    ++m_failedFits;
    return contour->Clone();
}

std::unique_ptr<zdContour> zdContourGroupFitting::FitContourSplitAtCorners(const zdContour* contour,
                                                                           double pointTolerance,
                                                                           double cornerAngle,
                                                                           double cornerMinLength) {
    if (contour == nullptr || cornerAngle <= 0.0)
        return nullptr;
    zdSpanPosition first = contour->FindCorner({}, cornerAngle, cornerMinLength);
    if (!first)
        return contour->Clone();
    std::unique_ptr<zdContour> work = contour->Clone();
    // The same corner in the copy: count spans up to it.
    int cornerIndex = 0;
    for (zdSpanPosition pos = contour->GetHeadPosition(); pos && !(pos == first); contour->GetNext(pos))
        ++cornerIndex;
    std::vector<const zdSpan*> spans;
    for (zdSpanPosition pos = work->GetHeadPosition(); pos;)
        spans.push_back(work->GetNext(pos));
    // A closed contour starts its walk at a corner, so that no run is broken at the arbitrary head
    // span. With corners at spans 2 and 5 of 6, the order becomes 2 3 4 5 0 1 and the runs are 2 3
    // 4 and 5 0 1.
    if (work->IsClosed() && cornerIndex > 0 && cornerIndex < int(spans.size()))
        std::rotate(spans.begin(), spans.begin() + cornerIndex, spans.end());
    // Corners of the walk: every span that turns away from its predecessor.
    std::vector<char> isCorner(spans.size(), 0);
    // Bounds the search to Count() + 1 rounds, even if FindCorner keeps returning positions on a
    // closed contour.
    int guard = 0;
    for (zdSpanPosition pos = work->FindCorner({}, cornerAngle, cornerMinLength);
         pos && guard <= work->Count(); pos = work->FindCorner(pos, cornerAngle, cornerMinLength), ++guard) {
        zdSpanPosition at = pos;
        const zdSpan* s = work->GetNext(at);
        // Looked up by pointer, because after the rotation a span's place in the list differs from
        // its place in the contour.
        const auto it = std::find(spans.begin(), spans.end(), s);
        if (it != spans.end())
            isCorner[std::size_t(it - spans.begin())] = 1;
    }
    if (work->IsClosed())
        isCorner[0] = 1;
    auto result = std::make_unique<zdContour>(contour->Tag(), contour->Tolerance());
    std::size_t copied = 0;
    std::size_t i = 0;
    while (i < spans.size()) {
        auto run = std::make_unique<zdContour>(contour->Tolerance());
        std::size_t j = i;
        // Takes at least one span before testing for a corner, so the outer loop always advances.
        do {
            run->AppendSpan(spans[j]->Clone());
            ++j;
        } while (j < spans.size() && !isCorner[j]);
        copied += j - i;
        // A lone straight span is moved over as it is, without going through points and the
        // library.
        const bool singleStraight = j - i == 1 && spans[i]->IsStraight();
        std::unique_ptr<zdContour> piece;
        if (singleStraight) {
            piece = std::move(run);
        } else {
            // FitContour returns a clone on failure, so the piece alone cannot show it; the
            // counter can. One failed run discards the pieces already fitted and returns the whole
            // input, never a mixture.
            const int failedBefore = m_failedFits;
            piece = FitContour(run.get(), pointTolerance);
            if (m_failedFits != failedBefore || !piece || piece->IsEmpty() || piece->IsSinglePoint()) {
                ++m_failedFits;
                return contour->Clone();
            }
        }
        if (copied > spans.size() || !result->AppendContour(std::move(piece)))
            return contour->Clone();
        i = j;
    }
    return result;
}
