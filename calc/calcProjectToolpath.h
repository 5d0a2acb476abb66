#pragma once
// Draping a finished 2D toolpath over the job's 3D model (the document's composite model): the
// calculations whose record asks for it keep the projected toolpath in place of the flat one.
// The projection reads the bare surface under the tool's axis; the flat toolpath's depths below
// the material top become depths below the surface.
//
// The projection reports its percentage through `progress` (null: the background run's) about
// every 1 % of the feed length and stops at the next sample after Cancel: a cancelled projection
// answers no toolpath at all, so the caller drops the flat one too rather than keep it half-made.
#include <memory>

class mcCompositeToolpath;
class mcContourGroupToolpath;
class mcHeightGrid;
class mcMaterialBlock;
class mcToolpath;
class utProgressBar;

// Why a calculation whose projection was cancelled has no toolpath.
inline constexpr const char* kCalcProjectionCancelledId = "ProjectionCancelled";

template <class Toolpath> struct calcProjection {
    std::unique_ptr<Toolpath> toolpath; // null for a missing model, nothing on the model or a cancel
    bool cancelled = false;
};

// The projected toolpath carrying the source's vectors, parameters and ids.  tolerance: job units.
calcProjection<mcToolpath> ProjectToolpathOntoModel(mcToolpath& toolpath, mcHeightGrid* model,
                                                    double tolerance, const mcMaterialBlock& block,
                                                    utProgressBar* progress);
// Each member projected into a new composite that carries the source's attributes; members off
// the model are left out; no toolpath when none lies on it.
calcProjection<mcCompositeToolpath> ProjectCompositeOntoModel(mcCompositeToolpath& composite,
                                                              mcHeightGrid* model, double tolerance,
                                                              const mcMaterialBlock& block,
                                                              utProgressBar* progress);
// For the single-path strategies (fluting, texture): `toolpath` becomes its projection at the
// job's default 3D tolerance when one results, and stays flat otherwise; after a cancel it is
// null.  True when cancelled.
bool ProjectContourToolpathOntoModel(std::unique_ptr<mcContourGroupToolpath>& toolpath, mcHeightGrid* model,
                                     double tolerance, const mcMaterialBlock& block, utProgressBar* progress);
