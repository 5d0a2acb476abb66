#include "geometry/geBezier2.h"

double geBezier2::Flatness(double) const {
    return 0.0;
}
void geBezier2::Halve(geBezier2& left, geBezier2& right) const {
    left = right = *this;
}
