#pragma once
// The resumable position of one toolpath's replay into an output.  mcToolpath::OutputMoves
// makes one for a single complete run when it is given none; a caller that steps through a
// toolpath (the simulation preview) keeps one across calls and chooses the run mode.
//
// The position is a walk bounded by the move block's byte count (mcMoveWalker), so a resumed
// replay never reads outside the block it started on.  The toolpath must not change its moves
// while a state on it is alive.
#include "machining/mcMovePoint.h"
#include "machining/mcMoveWalker.h"
#include "machining/mcToolpathMove.h"
#include "machining/mcToolpathOutputInfo.h"

#include <array>
#include <cstdint>
#include <optional>

class mcToolpath;
class mcToolpathOutput;

class mcToolpathOutputState {
public:
    // Composite toolpaths nest at most this deep.
    static constexpr int kMaxMemberDepth = 10;

    enum Status : int32_t { kNotStarted = 0, kFinished = 1, kPaused = 2, kRefused = 3 };
    enum RunMode : int32_t {
        kRunToEnd = 0,
        kRunOneCut = 1,    // stop before each rapid that leaves a cut
        kRunStepBudget = 2 // one move per call (an arc's pieces count as one)
    };

    // Reads the output's capabilities and fills the information record from the toolpath over
    // the job's block of its manager (or copies `resumeFrom`'s).  Fails without a toolpath or
    // output, when the record cannot be filled (a toolpath without a tool, or outside a manager
    // with a block) and for a rotary toolpath sent to an output without rotary support.
    mcToolpathOutputState(mcToolpath* toolpath, mcToolpathOutput* output,
                          const mcToolpathOutputState* resumeFrom = nullptr);
    // A fresh run for the job's units and material block, which place the heights of the moves.
    mcToolpathOutputState(mcToolpath* toolpath, mcToolpathOutput* output, const utJobContext& job,
                          const mcMaterialBlock& material);
    mcToolpathOutputState(const mcToolpathOutputState&) = delete;
    mcToolpathOutputState& operator=(const mcToolpathOutputState&) = delete;

    bool HasFailed() const { return failed; }

    int32_t status = kNotStarted;
    int32_t runMode = kRunToEnd;
    // The walk over the block; empty (and so finished) for a toolpath without moves.
    std::optional<mcMoveWalker> walk;
    bool firstRapid = true;
    // The move handed to the output, reused for every move.
    mcToolpathMove move;
    bool arcsWhole = false;           // output capability 1
    bool showSkipped = false;         // never set: kind-5 records are always stepped over
    bool rotarySupported = false;     // output capability 4
    bool rapidPlungeToStartZ = false; // output capability 9
    bool tapeSplitting = false;       // output capability 10
    bool rotaryRun = false;           // the toolpath's "IsRotaryToolpath"
    bool failed = false;
    int32_t visitedRecords = 0;
    const uint8_t* lastRecord = nullptr;
    mcMovePoint lastPosition = mcMovePoint::None();
    int32_t stepBudget = 0;
    mcToolpathOutputInfo info;
    mcToolpath* toolpath = nullptr;
    mcToolpathOutput* output = nullptr;
    // The toolpath whose moves the walk runs over: the run's own, or the composite member being
    // replayed.
    const mcToolpath* walkToolpath = nullptr;
    // One run through a composite: the member replayed next at each nesting depth, and the depth
    // of the composite replaying now.
    std::array<int32_t, kMaxMemberDepth> memberPositions{};
    int32_t memberDepth = 0;

    // The record the next call starts from; null when the replay has ended.
    const uint8_t* CurrentRecord() const { return walk ? walk->Current() : nullptr; }
    // Walks the moves of `moves` from their first record (a composite's member taking its turn),
    // with A when they are rotary; fails for rotary moves to an output without rotary support.
    void StartWalk(mcToolpath& moves);

private:
    // The output's features, the walk over the moves and the rotary check.
    void ReadCapabilities();
};
