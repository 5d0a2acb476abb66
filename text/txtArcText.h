#pragma once
// A block's arc layout: the text's baseline bent into an arc of a given radius about a centre,
// with the middle of the text over the arc point.  Rebuilding replaces the block's curve with a
// polyline of that arc (or a straight line for radius 0).  The radius is kept large enough for
// the text to fit on the full circle.  Lengths are model units, angles radians.
//
// Archive form (class "txtArcText", schema 1), version 1: int32 version, double radius, double
// reserved number, byte inside, centre (2 doubles), arc point (2 doubles).
#include "geometry/gePoint2.h"
#include "platform/SerialObject.h"

class txtBlock;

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

    double Radius() const { return m_radius; }
    const gePoint2& Centre() const { return m_centre; }
    const gePoint2& ArcPoint() const { return m_arcPoint; }
    bool IsInside() const { return m_inside; }

private:
    double LineHeight();
    double TextLength();
    geVector2 UpDirection();

    bool m_failed = false;
    txtBlock* m_block = nullptr; // not owned
    double m_radius = 0.0;
    gePoint2 m_centre;
    gePoint2 m_arcPoint;
    double m_reserved = 0.0;
    bool m_inside = false;
    double m_cachedLineHeight = -1.0;
};
