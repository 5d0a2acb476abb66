#pragma once
// One tile of a tiled job: a move receiver in front of another (the post-processor when saving,
// the simulation or the 3D drawing when previewing) that passes on only what lies in its clip
// box.  Moves crossing the clip box's edge are cut there (Z interpolated along the XY length);
// leaving below safe Z adds a retract to safe Z at the edge, coming back adds a rapid at safe Z
// and a plunge.  Each toolpath enters its tile from the home point: the panel starts every run
// from the home position of the run's position data, so the first move is clipped from where
// the tool really is, and the first cut is reached at its own start (a feed or a ramp is sent
// whole from there, never replaced by a plunge at its end).  With the shift on, the tile's
// lower-left corner becomes the origin.  Arcs are refused, so they arrive as their chords.
//
// Archive form (class "mcDicedPanel", schema 1), version 1: int32 version; name (string); tile
// box (min, max: 4 doubles); borders (mcDicedBorders in place); shift (2 doubles); clip box.
#include "geometry/geBox2.h"
#include "geometry/gePoint2.h"
#include "machining/mcDicedBorders.h"
#include "machining/mcOutputTiling.h"
#include "machining/mcToolpathMove.h"
#include "machining/mcToolpathOutputInfo.h"

#include <QString>

class mcDicedPanel : public mcOutputTile {
    GX_DECLARE_SERIAL(mcDicedPanel)
public:
    static constexpr int32_t kVersion = 1;
    // What the wrapped output is for: drawing or simulating with the tiles in place keeps the
    // job's coordinates; at the origin, and saving, shift them.
    enum Purpose : int32_t {
        kDetach = -1,
        kDrawInPlace = 0,
        kDrawAtOrigin = 1,
        kSimulateInPlace = 2,
        kSimulateAtOrigin = 3,
        kSave = 4,
    };

    mcDicedPanel();
    mcDicedPanel(const QString& name, const geBox2& tileBox, const mcDicedBorders& borders);

    void Serialize(Archive& ar) override;

    // ---- Move receiver ------------------------------------------------------------------------
    // Arcs are refused; other features are the wrapped output's.
    bool SupportsFeature(int32_t feature) const override;
    bool BeginOutput(mcToolpathOutputInfo* info, mcToolpathMoveSource* toolpath,
                     utParameterList* parameters) override;
    bool BeginToolpath(mcToolpathOutputInfo* info) override;
    bool OutputMove(const mcToolpathMove* move, bool forcePosition) override;
    bool EndOutput() override;

    // ---- Tile of the writer's tiling ------------------------------------------------------------
    // Attaches for saving (shifted); null detaches.
    void SetTarget(mcToolpathOutput* target) override;
    void SetCounting(bool counting) override { SetCountOnly(counting); }
    bool HasCounted() const override { return HasCuts(); }
    QString GetName() const override { return m_name; }
    void SetSimulationTarget(mcToolpathOutput* target, bool inPlace) override {
        SetOutput(target ? (inPlace ? kSimulateInPlace : kSimulateAtOrigin) : kDetach, target);
    }

    void SetOutput(int purpose, mcToolpathOutput* output);
    // Moves are counted by kind instead of sent; the counters restart.
    void SetCountOnly(bool countOnly);
    // A feed or a plunge was counted.
    bool HasCuts() const { return m_feeds > 0 || m_plunges > 0; }
    // Where the last move sent on ended (unshifted); for chaining drawn toolpaths.
    gePoint2 GetLastOutputXY() const { return gePoint2(m_lastOutput.x, m_lastOutput.y); }
    int GetMovesSent() const { return m_movesSent; }

    const geBox2& GetTileBox() const { return m_tileBox; }
    const geBox2& GetClipBox() const { return m_clipBox; }
    const gePoint2& GetShift() const { return m_shift; }
    const mcDicedBorders& GetBorders() const { return m_borders; }
    bool IsShiftOn() const { return m_shiftOn; }
    void SetName(const QString& name) { m_name = name; }
    // The tile box grown by the enabled sides of the borders.
    void UpdateClipBox();

private:
    enum Phase : int32_t { kNothingSent = 0, kRetracted = 1, kInside = 2, kOutside = 3 };
    struct Clip {
        bool touches = false;
        bool entered = false;
        bool exits = false;
        gePoint3 a;
        gePoint3 b;
    };

    bool ProcessMove(const mcToolpathMove& move);
    bool FirstMove(const mcToolpathMove& move);
    bool PassInside(const mcToolpathMove& move);
    Clip ClipSegment(const mcToolpathMove& from, const mcToolpathMove& to) const;
    bool EmitClipped(const mcToolpathMove& move, Clip clip);
    bool RetractToSafeZ(const mcToolpathMove& from);
    bool MoveToAtSafeZ(const gePoint3& target);
    bool Send(const mcToolpathMove& move);
    bool Forward(const mcToolpathMove& move);
    bool EndInClipBox(const mcToolpathMove& move) const;
    // A fresh run: nothing sent, the tool at the home point.
    void StartRun(const mcToolpathOutputInfo* info);
    double SafeZ() const;
    mcToolpathMove HomeMove() const;

    QString m_name;
    geBox2 m_tileBox;
    mcDicedBorders m_borders;
    gePoint2 m_shift;
    geBox2 m_clipBox;
    int32_t m_purpose = kDetach;
    mcToolpathOutput* m_output = nullptr;
    int32_t m_movesSent = 0;
    mcToolpathMove m_previousInput;
    mcToolpathMove m_lastOutput;
    int32_t m_phase = kNothingSent;
    mcToolpathOutputInfo m_info;
    bool m_shiftOn = true;
    bool m_countOnly = false;
    int32_t m_feeds = 0;
    int32_t m_plunges = 0;
    int32_t m_retracts = 0;
    int32_t m_rapids = 0;
};
