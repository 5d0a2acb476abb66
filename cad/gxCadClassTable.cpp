// The table of every class a drawing archive may hold.
#include "cad/gxArchiveSupport.h"

#include "cad/gxEnvelopeDistorter.h"
#include "geometry/zdEnvelopeDistorter.h"

#include "cad/gxCadBitmap.h"
#include "cad/gxCadContour.h"
#include "cad/gxCadLayer.h"
#include "cad/gxCadLayerManager.h"
#include "cad/gxCadModelPreview.h"
#include "cad/gxCadObject.h"
#include "cad/gxCadObjectGroup.h"
#include "cad/gxCadObjectList.h"
#include "cad/gxCadPolyline.h"
#include "cad/gxCadSheet.h"
#include "cad/gxCadToolpathOutline.h"
#include "cad/gxCadToolpathPreview.h"
#include "cad/gxToolpathTab.h"
#include "cad/zeEntityGroup.h"
#include "geometry/zdSpan.h"
#include "util/utParameter.h"
#include "util/utParameterList.h"

// May be called from any number of places: the static below makes the first call do the work, and
// later calls find it done.
void gxRegisterCadClasses() {
    // A local static is initialised once even when threads race to it, so no second registration
    // can start meanwhile. Should the lambda throw, the static stays unset and the next call
    // begins again from the top.
    static const bool registered = [] {
        zdRegisterSpanClasses();
        // The braces form an initializer list of const SerialClass pointers, so each entry must be
        // the address of exactly such an object. Naming a classInfo here also makes the linker
        // bring in the file that defines it. The span classes are absent because the call above
        // registers them.
        for (const SerialClass* cls : {&gxCadObject::classInfo,
                                       &gxCadObjectList::classInfo,
                                       &gxCadObjectGroup::classInfo,
                                       &gxCadContour::classInfo,
                                       &gxCadPolyline::classInfo,
                                       &gxToolpathTab::classInfo,
                                       &zdContourCarriage::classInfo,
                                       &gxCadLayer::classInfo,
                                       &gxCadLayerManager::classInfo,
                                       &gxCadSheet::classInfo,
                                       &zeEntityGroup::classInfo,
                                       &zdContour::classInfo,
                                       &utParameterList::classInfo,
                                       &utParameter::classInfo,
                                       &gxCadBitmap::classInfo,
                                       &gxCadModelPreview::classInfo,
                                       &gxActiveComponentPreview::classInfo,
                                       &gxCadToolpathPreview::classInfo,
                                       &gxCadToolpathOutline::classInfo,
                                       &gxEnvelopeDistorter::classInfo,
                                       &gxContourEnvelopeDistorter::classInfo,
                                       &gxComponentEnvelopeDistorter::classInfo,
                                       &gxDistortableObject::classInfo,
                                       &gxDistortedContour::classInfo,
                                       &gxDistortableContours::classInfo,
                                       &gxDistortableComponentPreview::classInfo,
                                       &zdEnvelopeDistorter::classInfo})
            SerialClass::Register(cls);
        // The value carries no result; it only gives the static something to be initialised with.
        return true;
    }();
    (void)registered;
}
