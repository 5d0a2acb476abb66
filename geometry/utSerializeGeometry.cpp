#include "geometry/utSerializeGeometry.h"

#include "platform/Archive.h"

void utSerializeMatrix3(geMatrix3&, Archive&) {}
void utSerializeMatrix4(geMatrix4&, Archive&) {}
void utSerializePoint3(gePoint3&, Archive&) {}
void utSerializePoint2(gePoint2&, Archive&) {}
void utSerializeBox2(geBox2&, Archive&) {}
