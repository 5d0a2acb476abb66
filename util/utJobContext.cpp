/*
 * Connects the plain units value to the process-wide unit flag and the tolerance lookup.
 */
#include "util/utJobContext.h"

#include "util/utAppServices.h"
#include "util/utToolpathTolerances.h"

utJobContext utJobContext::FromApp() {
    return utJobContext(::InMM());
}

double utJobContext::DefaultToolpathTolerance(int kind) const {
    return GetDefaultToolpathTolerance(m_inMM, kind);
}
