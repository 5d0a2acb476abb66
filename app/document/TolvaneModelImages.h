#pragma once
// Pictures of height grids: the 16-bit grey values of the working model's export, the grey
// picture laid under an imported relief's outline, and an imported photo turned grey inside its
// mask relief.  Column i, row j of a grid is picture column i; grid row 0 is the lowest Y.  Cells
// without height are pure green in the 24-bit pictures (their transparent colour).
#include <cstdint>
#include <memory>
#include <vector>

class cmMeshModel;
class utDiagnosticSink;
class z3dTextureImage;

inline constexpr uint32_t kReliefImageTransparent = 0x0000FF00; // pure green, 0x00BBGGRR
inline constexpr const char* kMaskSizeMismatchText = "Image and mask relief are different sizes!";

struct ModelGreyImage {
    int width = 0;
    int height = 0;
    std::vector<uint16_t> grey; // width x height, the picture's top row (highest Y) first
    int pixelsPerInchX = 0;
    int pixelsPerInchY = 0;
};

// The model's heights as 16-bit grey levels (lowest 0, highest 65535; a flat range counts as 1)
// with its resolution in pixels per inch (`inMM`: the model's sizes are millimetres).  False,
// silently, for a model without cells or without a defined height.
bool ModelToGreyImage(cmMeshModel& model, bool inMM, ModelGreyImage& image);
// The model's columns and rows per inch of its width and height, rounded.
void GetImageResolution(const cmMeshModel& model, bool inMM, int& perX, int& perY);
// A 24-bit picture of the relief: grey (height - lowest) / ((highest - lowest) / 245), undefined
// cells pure green; null without cells.
std::unique_ptr<z3dTextureImage> CreateReliefImage(cmMeshModel& model);
// Grey (5 to 250, by luminance) where the relief has a height, pure green elsewhere; a relief of
// another size is refused with the message, the image left as it was.
bool ApplyReliefMask(z3dTextureImage& image, const cmMeshModel& relief, utDiagnosticSink& sink);
