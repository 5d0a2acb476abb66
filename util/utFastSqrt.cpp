/*
 * Defines the square-root table; constinit insists on initialization at compile time.
 */
#include "util/utFastSqrt.h"

constinit const std::array<uint32_t, kFastSqrtTableSize> utFastSqrtTable = utFastSqrtDetail::MakeTable();
