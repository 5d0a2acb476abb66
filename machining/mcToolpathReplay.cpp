// A toolpath's moves replayed into an output (a post-processor, the simulation, a file), resumable
// through the output state.
#include "machining/mcToolpath.h"

#include "machining/mcMaterialBlock.h"
#include "machining/mcMoveRecord.h"
#include "machining/mcToolpathOutput.h"
#include "machining/mcToolpathOutputState.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

bool IsRapidKind(int32_t kind) {
    return kind == kMoveRapid || kind == kMoveRotaryRapid;
}

} // namespace

// ---- Replay -------------------------------------------------------------------------------------

bool mcToolpath::OutputMoves(mcToolpathOutput* output, const mcMaterialBlock& block) {
    mcToolpathOutputState state(this, output, utJobContext::InUnits(block.IsInMM()), block);
    return OutputMoves(output, &state);
}

// Walks the records from where the state stands, so a call with the same state carries on after a
// pause. Without a state one is made for this call alone, and the run cannot be resumed.
bool mcToolpath::OutputMoves(mcToolpathOutput* output, mcToolpathOutputState* state) {
    std::optional<mcToolpathOutputState> ownState;
    if (!state) {
        ownState.emplace(this, output);
        state = &*ownState;
    }
    mcToolpathOutputState& s = *state;
    if (s.HasFailed())
        return false;
    if (!output)
        output = s.output;
    if (s.walkToolpath != this) {
        // A composite's member takes its turn: its moves from the start, its first rapid marked
        // as in a run of its own.
        s.StartWalk(*this);
        s.firstRapid = true;
        if (s.HasFailed())
            return false;
    }

    // The heights above the block of the run's record: the job's it was filled for.
    const float startZ = float(m_posData.GetStartZ(0.0, s.info.material));
    const float safeZ = float(m_posData.GetSafeZ(s.info.material));
    // The move belongs to the state and is reused for each record, so its arc fields keep the last
    // arc's values and mean something only for the arc kinds.
    mcToolpathMove& move = s.move;
    bool refused = false;
    while (s.walk && !s.walk->AtEnd()) {
        const uint8_t* record = s.walk->Current();
        const int32_t kind = ReadRecordKind(record);
        const gePoint3 start = ReadRecordStart(record);
        const gePoint3 end = ReadRecordEnd(record);
        const float startA = ReadRecordStartA(record);
        const float endA = ReadRecordEndA(record);
        ++s.visitedRecords;
        move.x = float(end.x);
        move.y = float(end.y);
        move.z = float(end.z);
        move.a = s.rotaryRun ? endA : 0.0f;

        bool handled = true; // sent, or updates the last position
        bool accepted = true;
        switch (kind) {
        case kMoveSegmentStart:
        case kMoveSegmentEnd:
        case kMoveEnd:
        case kMoveRotarySegmentStart:
        case kMoveRotarySegmentEnd:
        case kMoveRotaryEnd:
            // Markers inside the path are not sent, leave the last position alone and do not use
            // up the step budget.
            handled = false;
            break;
        case kMoveRapid:
        case kMoveRotaryRapid:
            move.kind = mcMoveKind::rapid;
            // The flag forces the position on the first rapid of a run only, whether that rapid is
            // a record of its own or the upper part of a plunge.
            accepted = output->OutputMove(&move, s.firstRapid);
            s.firstRapid = false;
            break;
        case kMoveFeed:
        case kMoveRotaryFeed:
            move.kind = mcMoveKind::feed;
            accepted = output->OutputMove(&move, false);
            break;
        case kMoveArc: {
            const gePoint3 mid = ReadArcMidPoint(record);
            const gePoint3 centre = ReadArcCentre(record);
            // The sign of the bulge gives the direction: negative is clockwise.
            move.kind = ReadArcBulge(record) < 0.0 ? mcMoveKind::cwArc : mcMoveKind::ccwArc;
            move.arcStartX = float(start.x);
            move.arcStartY = float(start.y);
            move.arcMidX = float(mid.x);
            move.arcMidY = float(mid.y);
            move.arcCentreX = float(centre.x);
            move.arcCentreY = float(centre.y);
            move.arcRadius = ReadArcRadius(record);
            move.arcSweep = ReadArcSweepDegrees(record);
            accepted = output->OutputMove(&move, false);
            break;
        }
        case kMovePlunge:
        case kMoveRotaryPlunge: {
            // Only a straight plunge without rotation may be split; a ramp's sloping leg or a
            // turning plunge goes at the plunge rate throughout.
            const bool vertical = std::fabs(double(endA) - startA) <= kSameAngle &&
                                  std::hypot(end.x - start.x, end.y - start.y) < kVerticalXY;
            // With a start height of 2, a plunge from 10 to -3 is sent as a rapid to 2 and a
            // plunge to -3; one from 10 to 5 is a single rapid to 5. One that starts at or below 2
            // is a plunge all the way.
            if (safeZ > startZ && s.rapidPlungeToStartZ && vertical && startZ < float(start.z)) {
                // In the air down to the start height: that part goes at rapid speed.  A plunge
                // that ends above the start height is in the air all the way; its rapid stops
                // at its end, never below it.
                move.kind = mcMoveKind::rapid;
                move.z = std::max(startZ, float(end.z));
                accepted = output->OutputMove(&move, s.firstRapid);
                s.firstRapid = false;
                if (accepted && startZ > float(end.z)) {
                    move.kind = mcMoveKind::plunge;
                    move.z = float(end.z);
                    accepted = output->OutputMove(&move, false);
                }
            } else {
                move.kind = mcMoveKind::plunge;
                accepted = output->OutputMove(&move, false);
            }
            break;
        }
        case kMoveRetract:
        case kMoveRotaryRetract:
            move.kind = mcMoveKind::retract;
            accepted = output->OutputMove(&move, false);
            break;
        default: // start markers, and kind-5 records when shown
            break;
        }
        // Leaves before the walk advances, so the refused record is still the current one and the
        // last position is that of the record before it.
        if (!accepted) {
            refused = true;
            break;
        }

        s.lastRecord = record;
        s.walk->Next();
        // Asked right after the advance: when the walk has just entered an arc cut into pieces,
        // their number becomes the new step budget.
        const int32_t arcPieces = s.walk->EnteredArcPieces();
        if (s.runMode == mcToolpathOutputState::kRunStepBudget && arcPieces > 0)
            s.stepBudget = arcPieces;

        if (handled) {
            s.lastPosition = mcMovePoint::From(end, endA);
            if (s.runMode == mcToolpathOutputState::kRunStepBudget) {
                // The budget is tested before it is lowered, so 2 left lets three records through.
                // Entering an arc of 4 pieces stops at once with 3 left, and the next call then
                // stops after the fourth piece if the budget is not changed in between.
                const bool stop = arcPieces > 0 || s.stepBudget <= 0;
                --s.stepBudget;
                if (stop)
                    break;
            }
        }
        // One cut ends where the next record is a rapid and the one just sent was neither a rapid
        // nor a start marker. Several rapids in a row therefore stay together, and the walk is
        // left on the rapid that opens the next cut.
        if (s.runMode == mcToolpathOutputState::kRunOneCut && !s.walk->AtEnd() &&
            IsRapidKind(ReadRecordKind(s.walk->Current())) && !IsRapidKind(kind) && kind != kMoveStart &&
            kind != kMoveRotaryStart)
            break;
    }
    // A stop that happens to fall on the last record counts as finished, not paused, because only
    // the walk's position is looked at.
    if (refused)
        s.status = mcToolpathOutputState::kRefused;
    else if (s.walk && !s.walk->AtEnd())
        s.status = mcToolpathOutputState::kPaused;
    else
        s.status = mcToolpathOutputState::kFinished;
    // A pause answers true as well; the state's status tells it from a finished run.
    return !refused;
}
