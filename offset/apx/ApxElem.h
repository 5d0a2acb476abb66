#pragma once
// Base of the approximation elements (segment, biarc, elliptic arc, spline, bi-ellipse).
#include "offset/apx/ApxNode.h"
#include "offset/apx/BandPiece.h"
#include "offset/apx/Vec2.h"

namespace apx {

class ApxElem {
public:
    ApxElem(const ApxNode& start, const ApxNode& end, int kind) : m_start(start), m_end(end), m_kind(kind) {}
    virtual ~ApxElem() = default;
    ApxElem(const ApxElem&) = delete;
    ApxElem& operator=(const ApxElem&) = delete;

    virtual bool isValid(bool skipStartTest) const = 0;
    // True when the element crosses or touches the piece.
    virtual bool hitsPiece(const BandPiece& piece) const = 0;
    // Builds the element's own offset copies at the signed distances a and b.
    virtual void setOffsets(double a, double b) {}
    // True when the input segment p-q stays between the offset copies.
    virtual bool keepsSegment(const Vec2& p, const Vec2& q) { return false; }

    int kind() const { return m_kind; }
    const ApxNode& startNode() const { return m_start; }
    const ApxNode& endNode() const { return m_end; }
    void setStartNode(const ApxNode& n) { m_start = n; }
    void setEndNode(const ApxNode& n) { m_end = n; }

protected:
    ApxNode m_start;
    ApxNode m_end;
    int m_kind;
};

} // namespace apx
