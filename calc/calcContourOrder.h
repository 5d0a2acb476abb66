#pragma once
// Copies of contour groups that keep each contour's order index (its place in the user's
// selection).  zdContourGroup::Clone starts every copy unnumbered; calculations that carve in
// selection order clone through here so the numbering reaches the cut.
#include <memory>

class zdContourGroup;

// zdContourGroup::Clone (empty contours left out), each copy with its source's order index; null
// when the clone fails.
std::unique_ptr<zdContourGroup> calcCloneKeepingOrder(const zdContourGroup& group);
