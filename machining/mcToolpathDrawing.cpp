// A toolpath drawn in the 3D view: its moves coloured by kind (flat, tiled or wrapped onto the
// rotary cylinder) and its cut polylines.
#include "machining/mcToolpath.h"

#include "geometry/z3dGraphicsView.h"
#include "machining/mcDicedPanelManager.h"
#include "machining/mcMaterialBlock.h"
#include "machining/mcMoveRecord.h"
#include "machining/mcMoveWalker.h"
#include "machining/mcRotaryMoveDrawing.h"
#include "machining/mcRotaryWrapping.h"
#include "machining/mcToolpathDrawer.h"
#include "machining/mcToolpathManager.h"
#include "machining/mcToolpathOutputInfo.h"
#include "machining/mcUnits.h"
#include "util/utAppServices.h"

#include <algorithm>
#include <cmath>

// ---- Drawing ------------------------------------------------------------------------------------

bool mcToolpath::Draw(z3dGraphicsView* view) {
    // With both switches off nothing is drawn, which still counts as success.
    if (!view)
        return false;
    // A start of kNone coordinates makes the walk keep the position in the toolpath's own start
    // record.
    const gePoint3 noStart(mcMovePoint::kNone, mcMovePoint::kNone, mcMovePoint::kNone);
    if (m_drawMoves && !DrawMoves(view, noStart))
        return false;
    if (m_drawCutPolylines && !DrawCutPolylines(view))
        return false;
    return true;
}

namespace {
// Under wrapping linear moves are drawn as their rotary counterparts.
int32_t WrappedKind(int32_t kind) {
    switch (kind) {
    case kMoveRapid:
        return kMoveRotaryRapid;
    case kMoveFeed:
        return kMoveRotaryFeed;
    case kMovePlunge:
        return kMoveRotaryPlunge;
    case kMoveRetract:
        return kMoveRotaryRetract;
    // Start records, segment markers and kinds that are already rotary pass through unchanged.
    default:
        return kind;
    }
}

bool IsStartPointGiven(const gePoint3& p) {
    // One kNone coordinate is enough to make the whole point count as not given.
    return p.x != mcMovePoint::kNone && p.y != mcMovePoint::kNone && p.z != mcMovePoint::kNone;
}
} // namespace

// The return value reports success, while `drawn` tells whether the tile took over the drawing.
// True with `drawn` false means the caller has to draw the toolpath whole.
bool mcToolpath::DrawTiledMoves(z3dGraphicsView* view, const gePoint3& start, bool& drawn, gePoint3* end) {
    drawn = false;
    mcDicedPanelManager* tiling = m_manager ? m_manager->GetDicedPanelManager(false) : nullptr;
    if (!tiling || !tiling->IsTileToolpaths())
        return true;
    mcDicedPanel* tile = tiling->GetActivePanel();
    if (!tile)
        return true; // no tile object: drawn whole
    mcToolpathDrawer drawer(view);
    mcToolpathOutputInfo info;
    // The tiles are laid over the job's block: it gives the units and heights.
    const mcMaterialBlock& material = tiling->GetMaterial();
    info.SetFromToolpath(*this, utJobContext::InUnits(material.IsInMM()), material);
    // The drawer begins its first line at the home point of the information, so a given start is
    // passed on by replacing it.
    if (IsStartPointGiven(start)) {
        info.position.HomeX = float(start.x);
        info.position.HomeY = float(start.y);
        info.position.HomeZ = float(start.z);
    }
    const int purpose =
        tiling->IsDrawInOriginalPosition() ? mcDicedPanel::kDrawInPlace : mcDicedPanel::kDrawAtOrigin;
    tile->SetOutput(purpose, &drawer);
    const bool ok = tile->BeginOutput(&info, this, nullptr) && OutputMoves(tile, nullptr);
    // Ending and detaching happen on failure too, because the drawer is a local object and the
    // tile must not keep a pointer to it after the return.
    tile->EndOutput();
    tile->SetOutput(mcDicedPanel::kDetach, nullptr);
    // Set even when the output failed; otherwise DrawMoves would draw the untiled moves over a
    // partly drawn tile.
    drawn = true;
    gePoint3 last;
    if (end && drawer.GetLastPoint(last))
        *end = last;
    return ok;
}

bool mcToolpath::DrawMoves(z3dGraphicsView* view, const gePoint3& start) {
    return DrawMoves(view, start, nullptr);
}

// Walks the move records, joining consecutive feeds into one polyline and drawing the other kinds
// as separate lines from the previous end point. The feeds collected so far have to be flushed
// before a move that does not continue them.
bool mcToolpath::DrawMoves(z3dGraphicsView* view, const gePoint3& givenStart, gePoint3* end) {
    const gePoint3 start = givenStart; // `end` may be the caller's start
    // Preset to no point, so a failed or empty drawing cannot pass for one that ended somewhere.
    if (end)
        *end = gePoint3(mcMovePoint::kNone, mcMovePoint::kNone, mcMovePoint::kNone);
    const mcMaterialBlock* block = GetJobBlock();
    if (!view || !block)
        return false;
    bool drawnThroughTile = false;
    const bool tiledOk = DrawTiledMoves(view, start, drawnThroughTile, end);
    if (drawnThroughTile)
        return tiledOk;
    view->SetDepthTest(false);
    const bool wrapped = IsWrappedDrawingOn();
    // Both heights are floats like the record coordinates they are compared with; std::max below
    // needs equal types.
    const float startZ = float(m_posData.GetStartZ(0.0, *block));
    const float safeZ = float(m_posData.GetSafeZ(*block));
    // DrawCutPolylines uses the same member buffer, so neither may run inside the other. Clearing
    // it keeps its memory for the next drawing.
    std::vector<gePoint3>& polyline = m_pointScratch;
    polyline.clear();
    auto flush = [&]() {
        if (polyline.size() >= 2) {
            view->SetDrawColour(kMcFeedMoveColour);
            view->DrawPolyline(polyline.data(), int(polyline.size()));
        }
        // Cleared even when a lone point was not drawn, so that it cannot join the next run of
        // feeds.
        polyline.clear();
    };
    auto line = [&](z3dColour colour, const gePoint3& a, const gePoint3& b) {
        const gePoint3 points[2] = {a, b};
        view->SetDrawColour(colour);
        view->DrawPolyline(points, 2);
    };
    mcMovePoint previous = mcMovePoint::None();
    int32_t previousKind = -1;
    for (mcMoveWalker walk(m_moves.Data(), size_t(m_moves.ByteCount())); !walk.AtEnd(); walk.Next()) {
        const uint8_t* r = walk.Current();
        int32_t kind = ReadRecordKind(r);
        const mcMovePoint from = mcMovePoint::From(ReadRecordStart(r), ReadRecordStartA(r));
        mcMovePoint to = mcMovePoint::From(ReadRecordEnd(r), ReadRecordEndA(r));
        // From here on the four flat cutting and travel cases are reached only with wrapping off.
        if (wrapped)
            kind = WrappedKind(kind);
        switch (kind) {
        case kMoveSegmentStart:
        case kMoveSegmentEnd:
        case kMoveRotarySegmentStart:
        case kMoveRotarySegmentEnd:
            flush();
            previousKind = kind;
            continue; // markers leave the previous point
        case kMoveRapid:
            if (previousKind == kMoveFeed || previousKind == kMoveRotaryFeed)
                flush();
            if (view->ShowRapidMoves())
                line(kMcRapidMoveColour, previous.Point(), to.Point());
            break;
        case kMoveFeed:
            // The first feed of a run adds the point it starts from, so three feeds give one
            // polyline of four points.
            if (polyline.empty())
                polyline.push_back(previous.Point());
            polyline.push_back(to.Point());
            break;
        case kMovePlunge: {
            flush();
            gePoint3 plungeFrom = previous.Point();
            // A plunge that also turns the A axis does not count as vertical.
            const bool vertical = std::hypot(double(to.x) - from.x, double(to.y) - from.y) < kVerticalXY &&
                                  std::fabs(double(to.a) - from.a) <= kSameAngle;
            // The part of a vertical plunge above the start height is drawn as a rapid. With start
            // Z 1, safe Z 6 and a plunge from 6 to -3, the rapid line runs from 6 to 1 and the
            // plunge line from 1 to -3.
            if (safeZ > startZ && vertical && startZ < from.z) {
                // A plunge that ends above the start height stops at its own end, so the rapid
                // line never goes deeper than the move.
                const gePoint3 atStartZ(to.x, to.y, std::max(startZ, to.z));
                if (view->ShowRapidMoves())
                    line(kMcRapidMoveColour, previous.Point(), atStartZ);
                // Moved even when rapids are hidden, so the plunge line keeps its length whatever
                // the view shows.
                plungeFrom = atStartZ;
            }
            if (view->ShowPlungeMoves())
                line(kMcPlungeMoveColour, plungeFrom, to.Point());
            break;
        }
        case kMoveRetract:
            flush();
            if (view->ShowRetractMoves())
                line(kMcRetractMoveColour, previous.Point(), to.Point());
            break;
        case kMoveStart:
        case kMoveRotaryStart:
            // A start record draws nothing; it only sets where the next move begins, and a given
            // start takes its place with A at zero.
            if (IsStartPointGiven(start))
                to = mcMovePoint::From(start, 0.0f);
            if (wrapped)
                ToRotaryCoordinates(&to);
            break;
        case kMoveRotaryRapid:
        case kMoveRotaryFeed:
        case kMoveRotaryPlunge:
        case kMoveRotaryRetract:
            // Only flat records need converting. The test reads the kind from the record again
            // because `kind` has already been mapped to its rotary form.
            if (wrapped && !IsRotaryMoveKind(ReadRecordKind(r)))
                ToRotaryCoordinates(&to);
            // Without a previous point there is no line to draw, but this end still becomes the
            // start of the next move.
            if (previous.IsNone())
                break;
            // A rapid ends the feeds before it; plunges and retracts end them themselves.
            if (kind == kMoveRotaryRapid && previousKind == kMoveRotaryFeed)
                flush();
            DrawRotaryMove(kind, previous, to, polyline, *view);
            break;
        // Other kinds draw nothing, yet the walk continues from their end point.
        default:
            break;
        }
        previous = to;
        previousKind = kind;
    }
    // Feeds at the very end have no later move to flush them.
    if ((previousKind == kMoveFeed || previousKind == kMoveRotaryFeed) && polyline.size() > 1)
        flush();
    polyline.clear();
    if (end && !previous.IsNone())
        *end = previous.Point();
    return true;
}

// Draws only the feeds, each run as one polyline in stored coordinates, without wrapping or
// tiling. A run takes its first point from its first record and ends at a plunge or retract.
bool mcToolpath::DrawCutPolylines(z3dGraphicsView* view) {
    if (!view)
        return false;
    std::vector<gePoint3>& polyline = m_pointScratch;
    polyline.clear();
    for (mcMoveWalker walk(m_moves.Data(), size_t(m_moves.ByteCount())); !walk.AtEnd(); walk.Next()) {
        const uint8_t* r = walk.Current();
        // Masking the rotary bit lets the flat kinds below match rotary records as well.
        const int32_t kind = ReadRecordKind(r) & ~kMoveRotaryBit;
        if (kind == kMoveFeed) {
            if (polyline.empty())
                polyline.push_back(ReadRecordStart(r));
            polyline.push_back(ReadRecordEnd(r));
        } else if (kind == kMovePlunge || kind == kMoveRetract) {
            if (polyline.size() > 1) {
                view->SetDrawColour(kMcFeedMoveColour);
                view->DrawPolyline(polyline.data(), int(polyline.size()));
            }
            polyline.clear();
        }
    }
    polyline.clear();
    return true;
}
