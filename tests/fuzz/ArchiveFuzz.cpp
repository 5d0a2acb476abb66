// The object archive itself: any bytes read as one object of any stored class (drawing objects,
// layers, tools, toolpaths, text) or give an archive or version error.  Seeds: objects of
// several classes as the program stores them.
#include "FuzzSupport.h"
#include "FuzzTarget.h"
#include "cad/gxCadContour.h"
#include "cad/gxCadLayerManager.h"
#include "geometry/zdContour.h"
#include "machining/mcEndMillTool.h"
#include "platform/Archive.h"

#include <memory>

GRAVIX_FUZZ_TARGET(Archive)(const uint8_t* data, size_t size) {
    gravixfuzz::Hooks();
    try {
        Archive ar(GravixFuzzBytes(data, size), Archive::Mode::Load);
        std::unique_ptr<SerialObject> object(ar.ReadObject(nullptr));
    } catch (const std::exception&) {
    }
    return 0;
}

GRAVIX_FUZZ_SEEDS(Archive) {
    std::vector<QByteArray> seeds;
    const auto store = [&seeds](const SerialObject& object) {
        QByteArray bytes;
        Archive ar(bytes, Archive::Mode::Store);
        ar.WriteObject(&object);
        seeds.push_back(bytes);
    };
    auto contour = std::make_unique<zdContour>(-1, 0.001);
    contour->AddLine(gePoint3(0, 0, 0), gePoint3(10, 0, 0));
    contour->AddArc(gePoint3(10, 0, 0), gePoint3(10, 10, 0), 0.4, 0.0);
    contour->AddLine(gePoint3(10, 10, 0), gePoint3(0, 0, 0));
    store(*contour);
    gxCadLayerManager layers;
    layers.CreateDefaultLayer()->AddObject(new gxCadContour(std::move(contour)), false);
    store(layers);
    mcToolData data;
    data.ToolDia = 3.175;
    store(mcEndMillTool(data));
    return seeds;
}
