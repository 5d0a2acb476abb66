#include "geometry/zdPackedSpans.h"

#include "geometry/zdSpanList.h"
#include "geometry/zdSpanPool.h"

#include <bit>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <typeinfo>

namespace {
bool SameBits(double a, double b) {
    return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b);
}

bool SameBits(const gePoint3& a, const gePoint3& b) {
    return SameBits(a.x, b.x) && SameBits(a.y, b.y) && SameBits(a.z, b.z);
}

// Whether the kind word names the span's class back on expansion.  The kind is tested first, so
// that the class is compared with the one expected (a matching type_info compares by address).
bool IsPackable(const zdSpan& span) {
    const zdSpanType kind = span.Type();
    if (zdIsArcType(kind))
        return typeid(span) == typeid(zdArcSpan);
    return zdIsLineType(kind) && typeid(span) == typeid(zdLineSpan);
}
} // namespace

zdPackedSpans* zdPackedSpans::Pack(const zdSpanList& spans) {
    if (spans.empty() || spans.size() > std::numeric_limits<int>::max())
        return nullptr;
    const double z = spans.front()->StartPoint3D().z;
    bool hasArcs = false;
    const zdSpan* previous = nullptr;
    for (const zdSpan* span : spans) {
        if (!IsPackable(*span) || !SameBits(span->EndPoint3D().z, z))
            return nullptr;
        if (previous && !SameBits(previous->EndPoint3D(), span->StartPoint3D()))
            return nullptr;
        hasArcs = hasArcs || span->IsArcType();
        previous = span;
    }
    const auto count = uint32_t(spans.size());
    void* memory = zdSpanPool::Allocate(BlockBytes(count, hasArcs, false));
    auto* block = new (memory) zdPackedSpans(count, hasArcs, false, z);
    double* coords = block->Coords();
    int32_t* kinds = block->Kinds();
    double* bulges = hasArcs ? block->Bulges() : nullptr;
    *coords++ = spans.front()->StartPoint3D().x;
    *coords++ = spans.front()->StartPoint3D().y;
    for (const zdSpan* span : spans) {
        *coords++ = span->EndPoint3D().x;
        *coords++ = span->EndPoint3D().y;
        *kinds++ = span->KindWord();
        if (bulges)
            *bulges++ = span->IsArcType() ? static_cast<const zdArcSpan&>(*span).Bulge() : 0.0;
    }
    if (zdPackedSpans* circle = block->Folded()) {
        Free(block);
        return circle;
    }
    return block;
}

void zdPackedSpans::Free(zdPackedSpans* block) noexcept {
    if (!block)
        return;
    const std::size_t bytes = block->Bytes();
    block->~zdPackedSpans();
    zdSpanPool::Free(block, bytes);
}

zdPackedSpans* zdPackedSpans::Copy() const {
    auto* copy = new (zdSpanPool::Allocate(Bytes())) zdPackedSpans(m_count, m_hasArcs, m_circle, m_z);
    std::memcpy(copy->Coords(), Coords(), Bytes() - sizeof(zdPackedSpans));
    if (!m_circle) {
        for (int i = 0; i < Count(); ++i)
            copy->Kinds()[i] = int32_t(zdSpanTypeOf(Kinds()[i]));
    }
    return copy;
}

gePoint3 zdPackedSpans::CirclePoint(int i) const {
    const double* c = Coords();
    switch (i % 4) {
    case 0:
        return {c[kCircleCentreX], c[kCircleTopY], m_z};
    case 1:
        return {c[kCircleFirstX], c[kCircleCentreY], m_z};
    case 2:
        return {c[kCircleCentreX], c[kCircleBottomY], m_z};
    default:
        return {c[kCircleThirdX], c[kCircleCentreY], m_z};
    }
}

bool zdPackedSpans::IsLaidOutAsCircle() const {
    if (m_circle || m_count != 4 || !m_hasArcs)
        return false;
    for (int i = 0; i < 4; ++i) {
        if (Kinds()[i] != kCircleKindWord || !SameBits(Bulges()[i], Bulges()[0]))
            return false;
    }
    const double* c = Coords();
    auto x = [c](int i) { return c[2 * i]; };
    auto y = [c](int i) { return c[2 * i + 1]; };
    return SameBits(x(4), x(0)) && SameBits(y(4), y(0)) && SameBits(x(2), x(0)) && SameBits(y(3), y(1));
}

zdPackedSpans* zdPackedSpans::Folded() const {
    if (!IsLaidOutAsCircle())
        return nullptr;
    auto* circle = new (zdSpanPool::Allocate(BlockBytes(4, true, true))) zdPackedSpans(4, true, true, m_z);
    double* c = circle->Coords();
    c[kCircleCentreX] = Point(0).x;
    c[kCircleCentreY] = Point(1).y;
    c[kCircleTopY] = Point(0).y;
    c[kCircleFirstX] = Point(1).x;
    c[kCircleBottomY] = Point(2).y;
    c[kCircleThirdX] = Point(3).x;
    c[kCircleBulge] = Bulges()[0];
    return circle;
}

zdPackedSpans* zdPackedSpans::Unfolded() const {
    if (!m_circle)
        return nullptr;
    auto* chain =
        new (zdSpanPool::Allocate(BlockBytes(m_count, true, false))) zdPackedSpans(m_count, true, false, m_z);
    for (int i = 0; i <= Count(); ++i)
        chain->SetPoint2D(i, Point(i).XY());
    for (int i = 0; i < Count(); ++i) {
        chain->Kinds()[i] = KindWord(i);
        chain->Bulges()[i] = Bulge(i);
    }
    return chain;
}

zdLineSpan zdPackedSpans::MakeLine(int i) const {
    zdLineSpan line(Point(i), Point(i + 1), zdSpanType::NormalLine);
    line.SetKindWord(KindWord(i));
    return line;
}

zdArcSpan zdPackedSpans::MakeArc(int i) const {
    zdArcSpan arc(Point(i), Point(i + 1), 0.0, zdSpanType::Arc);
    arc.SetKindWord(KindWord(i));
    // Kept as packed: an arc of more than half a turn stays so until its contour splits it.
    arc.SetWideBulge(Bulge(i));
    return arc;
}

void zdPackedSpans::Expand(zdSpanList& into) const {
    for (int i = 0; i < Count(); ++i) {
        if (IsArc(i))
            into.push_back(std::make_unique<zdArcSpan>(MakeArc(i)));
        else
            into.push_back(std::make_unique<zdLineSpan>(MakeLine(i)));
    }
}

void zdPackedSpans::TransformBySimilarity(const geMatrix3& m) {
    for (int i = 0; i <= Count(); ++i)
        SetPoint2D(i, m * Point(i).XY());
    if (m.IsMirroring() && m_hasArcs) {
        for (int i = 0; i < Count(); ++i) {
            if (IsArc(i))
                Bulges()[i] = -Bulges()[i];
        }
    }
}
