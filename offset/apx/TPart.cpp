/*
 * Reads the owning point for position and side; sectors are never left parts.
 */
#include "offset/apx/TPart.h"

#include "offset/apx/ApxPoint.h"

namespace apx {

const Vec2& TPart::pointPos() const {
    return m_point->pos;
}

bool TPart::isLeftPart() const {
    return m_point != nullptr && m_point->leftPart.get() == this;
}

} // namespace apx
