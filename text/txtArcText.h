#pragma once
// A block's arc layout: the text's baseline bent into an arc of a given radius about a centre,
// with the middle of the text over the arc point.  Rebuilding replaces the block's curve with a
// polyline of that arc (or a straight line for radius 0).  The radius is kept large enough for
// the text to fit on the full circle.  Lengths are model units, angles radians.
//
// Archive form (class "txtArcText", schema 1), version 1: int32 version, double radius, double
// reserved number, byte inside, centre (2 doubles), arc point (2 doubles).
#include "geometry/gePoint2.h"
#include "geometry/geVector2.h"
#include "platform/SerialObject.h"

class txtBlock;

// The drag handles of an arc layout.
enum class txtArcHandle : int {
    None = 0,
    Bend = 1,        // bends outside text (above the middle of the text)
    BendInside = 2,  // bends the text into an inside arc (below the middle of the text)
    RotateStart = 3, // turn the arc about its centre
    RotateEnd = 4,
    RadiusStart = 5, // change the radius
    RadiusEnd = 6,
    Move = 7, // move the whole arc
};

class txtArcText : public SerialObject {
    GX_DECLARE_SERIAL(txtArcText)
public:
    txtArcText() = default;
    // Straight, centred on the middle of the block's curve; failed for a block without lines.
    explicit txtArcText(txtBlock* block);
    // A copy of the source's layout for another block.
    txtArcText(txtBlock* block, const txtArcText& source);

    void Serialize(Archive& ar) override;

    bool IsFailed() const { return m_failed; }
    void SetBlock(txtBlock* block) { m_block = block; }
    // The line height when the text runs along the inside of the arc, else 0.
    double GetLineOffset();
    // Bends the text: radius (model units; 0 straight) with the arc point staying where it is
    // and the centre below it (above it for inside text).  Rebuilds the curve.
    void SetRadius(double radius);
    void RebuildCurve();
    // The smallest radius whose circle holds the whole text.
    double MinimumRadius();

    // The handle's position in drawing coordinates (the block's transform applied), or an unset
    // point when the handle does not exist now.
    gePoint2 GetHandlePosition(txtArcHandle kind);
    // The first handle strictly within `tolerance` of the point (bend, rotate and radius handles
    // only for a block of one line).
    txtArcHandle HitTestHandles(const gePoint2& point, double tolerance, gePoint2* position = nullptr);
    // Drags a handle to `point` (drawing coordinates); snap turns by 15 degrees or keeps moves
    // horizontal or vertical from `dragStart`.  Returns the handle's new position.
    gePoint2 ApplyHandle(txtArcHandle kind, const gePoint2& point, bool snap, const gePoint2& dragStart);

    double Radius() const { return m_radius; }
    const gePoint2& Centre() const { return m_centre; }
    const gePoint2& ArcPoint() const { return m_arcPoint; }
    bool IsInside() const { return m_inside; }

private:
    double LineHeight();
    double TextLength();
    geVector2 UpDirection();
    gePoint2 LocalHandlePosition(txtArcHandle kind);
    gePoint2 Middle() const;
    void FirstLineEnds(gePoint2& start, gePoint2& end) const;
    void MakeStraight();
    void Bend(gePoint2 q);
    // Drags the inside bend handle from `handle` to q (both local); returns the handle that
    // follows the result (the inside one, or the outside one when the text went straight).
    txtArcHandle BendInside(const gePoint2& q, gePoint2 handle);
    // Inside text has its curve one line height above the baseline (towards the characters' tops)
    // and the line offset moving the baseline back; these move between the two states.
    void SwitchToInside();
    void SwitchToOutside();
    // Straight outside text, or back outside from inside text; rebuilds the curve.
    void StraightenOutside();
    void Move(const geVector2& v);

    bool m_failed = false;
    txtBlock* m_block = nullptr; // not owned
    double m_radius = 0.0;
    gePoint2 m_centre;
    gePoint2 m_arcPoint;
    double m_reserved = 0.0;
    bool m_inside = false;
    double m_cachedLineHeight = -1.0;
};
