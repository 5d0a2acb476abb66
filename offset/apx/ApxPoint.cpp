/*
 * Defines the constructors and destructor where TPart is complete, which the unique_ptr members
 * need for deletion.
 */
#include "offset/apx/ApxPoint.h"

#include "offset/apx/TPart.h"

namespace apx {

ApxPoint::ApxPoint() = default;
ApxPoint::ApxPoint(const Vec2& p) : pos(p) {}
ApxPoint::~ApxPoint() = default;

} // namespace apx
