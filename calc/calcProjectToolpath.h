#pragma once
// Draping a finished 2D toolpath over the job's 3D model (the document's composite model): the
// calculations whose record asks for it keep the projected toolpath in place of the flat one.
// The projection reads the bare surface under the tool's axis; the flat toolpath's depths below
// the material top become depths below the surface.
#include <memory>

class mcCompositeToolpath;
class mcContourGroupToolpath;
class mcHeightGrid;
class mcMaterialBlock;
class mcToolpath;
class zdProgress;

// The projected toolpath carrying the source's vectors, parameters and ids; null for a missing
// model, nothing on the model or a cancel.  tolerance: job units.
std::unique_ptr<mcToolpath> ProjectToolpathOntoModel(mcToolpath& toolpath, mcHeightGrid* model,
                                                     double tolerance, const mcMaterialBlock& block,
                                                     zdProgress* progress);
// Each member projected into a new composite that carries the source's attributes; members off
// the model are left out; null when none lies on it.
std::unique_ptr<mcCompositeToolpath> ProjectCompositeOntoModel(mcCompositeToolpath& composite,
                                                               mcHeightGrid* model, double tolerance,
                                                               const mcMaterialBlock& block,
                                                               zdProgress* progress);
// For the single-path strategies (fluting, texture): `toolpath` becomes its projection at the
// job's default 3D tolerance when one results, and stays flat otherwise.
void ProjectContourToolpathOntoModel(std::unique_ptr<mcContourGroupToolpath>& toolpath, mcHeightGrid* model,
                                     double tolerance, const mcMaterialBlock& block, zdProgress* progress);
