/*
 * Turns a window placement into ten comma-separated numbers and back, chooses the show command for
 * start-up and brings a stray rectangle back onto a monitor. The functions share no state. Writer
 * and reader are tied together by the order of the numbers alone, so a change to one needs the
 * same change in the other.
 */
#include "util/utWindowPlacement.h"

#include <QStringList>

#include <algorithm>
#include <cstdint>
#include <limits>

namespace {
constexpr int kPlacementNumberCount = 10;

bool Overlaps(const z3dScreenRect& a, const z3dScreenRect& b) {
    // Strict comparisons, because right and bottom are exclusive: a rectangle that ends at 1920
    // does not overlap a monitor that starts there.
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Squared distance between the centres, in pixels squared.
int64_t CentreDistanceSquared(const z3dScreenRect& a, const z3dScreenRect& b) {
    // Widened before the addition, so two large edges cannot overflow int.
    const int64_t dx = (int64_t(a.left) + a.right) / 2 - (int64_t(b.left) + b.right) / 2;
    const int64_t dy = (int64_t(a.top) + a.bottom) / 2 - (int64_t(b.top) + b.bottom) / 2;
    return dx * dx + dy * dy;
}

// Moves [low, high) inside [minimum, maximum), shrinking it when longer.
void ClampSpan(int* low, int* high, int minimum, int maximum) {
    // Capping the length first keeps the clamp's upper bound from dropping below its lower one. In
    // 0 to 1920, a span of 2000 to 2800 keeps its length of 800 and moves to 1120 to 1920.
    const int length = std::min(*high - *low, maximum - minimum);
    *low = std::clamp(*low, minimum, maximum - length);
    *high = *low + length;
}
} // namespace

QString utPlacementToText(const utWindowPlacement& p) {
    return QStringLiteral("%1,%2,%3,%4,%5,%6,%7,%8,%9,%10")
        .arg(p.flags)
        .arg(p.showCommand)
        .arg(p.minimisedX)
        .arg(p.minimisedY)
        .arg(p.maximisedX)
        .arg(p.maximisedY)
        .arg(p.normal.left)
        .arg(p.normal.top)
        .arg(p.normal.right)
        .arg(p.normal.bottom);
}

std::optional<utWindowPlacement> utPlacementFromText(const QString& text) {
    const QStringList pieces = text.split(QLatin1Char(','));
    // Empty text splits into one empty piece, so it is refused here too.
    if (pieces.size() != kPlacementNumberCount)
        return std::nullopt;
    int64_t numbers[kPlacementNumberCount] = {};
    for (int i = 0; i < kPlacementNumberCount; ++i) {
        bool ok = false;
        numbers[i] = pieces[i].trimmed().toLongLong(&ok);
        // One range covers both the unsigned and the signed fields: -1 and 4294967295 both pass,
        // and the casts below turn them into the same value.
        if (!ok || numbers[i] < std::numeric_limits<int>::min() ||
            numbers[i] > std::numeric_limits<unsigned>::max())
            return std::nullopt;
    }
    utWindowPlacement p;
    p.flags = unsigned(numbers[0]);
    p.showCommand = unsigned(numbers[1]);
    p.minimisedX = int(numbers[2]);
    p.minimisedY = int(numbers[3]);
    p.maximisedX = int(numbers[4]);
    p.maximisedY = int(numbers[5]);
    p.normal = {int(numbers[6]), int(numbers[7]), int(numbers[8]), int(numbers[9])};
    return p;
}

int utPlacementShowCommand(int requestedShowCommand, const utWindowPlacement& placement) {
    int stored = int(placement.showCommand);
    if (requestedShowCommand != kShowNormal && requestedShowCommand != kShowPlain)
        stored = requestedShowCommand;
    // With a normal request (1), a stored 3 stays 3 and a stored 2 gives 1. The result is
    // minimised only when the request itself is.
    return stored == kShowMinimised ? requestedShowCommand : stored;
}

z3dScreenRect utKeepOnScreen(const z3dScreenRect& rectangle, const std::vector<z3dScreenRect>& monitors) {
    if (monitors.empty())
        return rectangle;
    for (const z3dScreenRect& monitor : monitors)
        if (Overlaps(rectangle, monitor))
            return rectangle;
    const z3dScreenRect* nearest = &monitors.front();
    // The strict comparison lets the monitor listed first win a tie.
    for (const z3dScreenRect& monitor : monitors)
        if (CentreDistanceSquared(rectangle, monitor) < CentreDistanceSquared(rectangle, *nearest))
            nearest = &monitor;
    z3dScreenRect moved = rectangle;
    ClampSpan(&moved.left, &moved.right, nearest->left, nearest->right);
    ClampSpan(&moved.top, &moved.bottom, nearest->top, nearest->bottom);
    return moved;
}
