#pragma once
// What an output run needs of one toolpath: its name and notes, its tool's cutting data, its
// heights and home point, and the replay of its stored moves into an output.  The toolpath
// class implements it; until then mcMoveListSource stands in.
#include <QString>

class mcMaterialBlock;
class mcToolData;
class mcToolpathOutput;
class mcToolpathPosData;

class mcToolpathMoveSource {
public:
    virtual ~mcToolpathMoveSource() = default;

    virtual QString GetName() const = 0;
    // The toolpath's notes; empty when it has none.
    virtual QString GetToolpathNotes() const = 0;
    // The cutting data of the toolpath's tool, or null when it has no tool.
    virtual const mcToolData* GetToolData() const = 0;
    virtual const mcToolpathPosData& GetPositionData() const = 0;
    virtual bool IsVisible() const = 0;

    // Replays every stored move into the output, one OutputMove per move, with the rules of the
    // output's capabilities; false when the replay cannot start (no tool, a rotary toolpath and
    // an output without rotary support) or an OutputMove answers false.  A toolpath without
    // moves replays nothing and answers true; the hand-made move list refuses an empty list.
    // Safe and start heights lie over the job's `block`.
    virtual bool OutputMoves(mcToolpathOutput* output, const mcMaterialBlock& block) = 0;
};
