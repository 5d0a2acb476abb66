#pragma once
// What the toolpath writer needs of a tiled job: the tiles, each an output that passes on only
// the moves falling in it, or only counts them.  The tiling manager and its tile panels
// implement it.
#include "machining/mcToolpathOutput.h"

#include <QString>

class mcOutputTile : public mcToolpathOutput {
public:
    // The output the tile feeds with the moves that fall in it; null releases it.
    virtual void SetTarget(mcToolpathOutput* target) = 0;
    // In counting mode BeginOutput, BeginToolpath and EndOutput are not passed on and the moves
    // falling in the tile are only counted; switching it on clears the count.
    virtual void SetCounting(bool counting) = 0;
    virtual bool HasCounted() const = 0;
    // "T" and the tile's number from 1.
    virtual QString GetName() const = 0;
    // Attaches for a simulation, the moves in the job's place (`inPlace`) or shifted to the
    // origin; null detaches.
    virtual void SetSimulationTarget(mcToolpathOutput* target, bool inPlace) { SetTarget(target); }
};

class mcOutputTiling {
public:
    virtual ~mcOutputTiling() = default;
    // The "Tile Toolpaths" switch.
    virtual bool IsTileToolpaths() const = 0;
    virtual int GetTileCount() const = 0;
    virtual mcOutputTile* GetTile(int index) = 0;
    // The tile the previews show (null: none); a simulation passes on only its moves.
    virtual mcOutputTile* GetActiveTile() const { return nullptr; }
    // Previews show the tiles where they lie in the job rather than at the origin.
    virtual bool IsDrawInOriginalPosition() const { return true; }
};
