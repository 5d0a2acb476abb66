#pragma once
// Archive forms of the geometry values for the classes that store them; each reads when the
// archive is loading and writes otherwise.
#include "geometry/geBox2.h"
#include "geometry/geMatrix3.h"
#include "geometry/geMatrix4.h"
#include "geometry/gePoint2.h"
#include "geometry/gePoint3.h"

class Archive;

// 72 bytes: the nine doubles row by row.
void utSerializeMatrix3(geMatrix3& m, Archive& ar);
// 128 bytes: the sixteen doubles row by row.
void utSerializeMatrix4(geMatrix4& m, Archive& ar);
void utSerializePoint3(gePoint3& p, Archive& ar);
void utSerializePoint2(gePoint2& p, Archive& ar);
// Min corner then max corner; reading skips unset corners, so an empty box stays empty and
// swapped corners come back normalised.
void utSerializeBox2(geBox2& box, Archive& ar);
