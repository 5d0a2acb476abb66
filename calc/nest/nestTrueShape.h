#pragma once
// The program's own nesting library: true-shape placement over no-fit polygons of the real
// outlines (concave, with holes), built with Clipper's Minkowski sums, then an improving search.
//
// Each copy goes where it keeps every placed copy and the sheet's edge at the spacing (tool
// diameter + clearance) and pushes the pile least out of the start corner along the nest
// direction: rows run along the direction from the start corner, the pile grows across it.  Every
// copy, the first on a sheet included, tries every turn of its part's step that changes its
// shape (a rectangle: 0 and 90 degrees), and its mirror image where the part allows.  With parts
// in parts allowed, the holes of placed copies (frames included) are free room for later ones.
//
// After the greedy layout (larger parts first) the search keeps reordering the copies, moving the
// ones that end furthest out forward and changing turns, for part of a time or try budget.  For
// the rest it shrinks the last sheet's pile in steps: the copies above each step's limit come
// down into the others, and overlap minimisation moves them apart again (free to overlap for a
// while, the overlaps that persist weighing more), the step kept once none is left.  There the
// copies may touch: two outlines without holes are cut into convex pieces, and a pair overlaps
// exactly where one piece's no-fit region holds the translation inside, so a part settles into a
// notch of its own width.  A pile that no step shrinks any more is shaken: copies of different
// parts trade places, and after a few such failures the pile is let a little taller while they
// settle, so the shrinking goes on from another arrangement.  The best layout is kept; Cancel
// during the search ends it with that layout.  With all parts single copies, the selection's own
// arrangement, moved into the start corner, is kept when it fits and is better.  The search draws
// from one seeded generator on the calling thread: for a given seed and try budget the result is
// always the same.
//
// Compiled as C++17 in its own library over Clipper; plain interface.
#include "calc/nestLibrary.h"

#include <memory>

inline constexpr double kNestTrueShapeUnitsPerJobUnit = 1e4;

class nestTrueShape : public nestLibrary {
public:
    nestTrueShape();
    ~nestTrueShape() override;

    int NOpenNestLib(const char* tempFolder, int mode, nestMessageCallback message) override;
    int NStartSettingCallBacks() override { return 1; }
    int NSetProgressFunctionCB(nestProgressCallback callback) override;
    int NSetNewPartGeomHandleCB(nestGeometryCallback callback) override;
    int NSetNewSheetGeomHandleCB(nestGeometryCallback callback) override;
    int NSetNestedSheetResultCB(nestSheetResultCallback callback) override;
    int NSetNestedOrderResultCB(nestOrderResultCallback) override { return 1; }
    int NEndSettingCallBacks() override { return 1; }
    int NStartNewPartList() override;
    int NAddPartInfo(const char* identifier, int minimumCopies, int maximumCopies, int flag, double width,
                     double height, double rotationStep, int code, int one, int two, int zero,
                     int allowMirroring) override;
    int NEndNewPartList() override { return 1; }
    int NStartSetParams() override { return 1; }
    int NSetResolution(double resolution) override;
    int NSetPartDistType(int) override { return 1; }
    int NSetCutterDiameter(double halfDiameter) override;
    int NSetClearance(double clearance) override;
    int NSetFitPartInPart(int allow, int second) override;
    int NSetSearch(double seconds, int tries, unsigned seed) override;
    int NEndSetParam() override { return 1; }
    int NStartNestOrder() override;
    int NAddSheetInfo(const char* identifier, int fixed999, int one, int rectangular, double width,
                      double height, int zero1, double zero2, double zero3, double zero4, double zero5,
                      int startCorner, int direction, int code, int one2, double borderGap, int zero6,
                      int zero7) override;
    int NNestOrder() override;
    int NInqNestedParameters(double* a, double* b, double* c, double* d, double* e) override;
    int NInqNestedSheet(char* name, double* o1, double* o2, double* o3, double* o4, double* o5, double* o6,
                        int* o7, int* partTypes, int* o9, int* o10, int* o11) override;
    int NInqNestedPartType(int partType, char* name, int* instances) override;
    int NInqNestedInstance(int partType, int instance, double* ignored1, double* ignored2, double* x,
                           double* y, double* ignored3, double* ignored4, double* angle, int* mirrored,
                           int* ignored5) override;
    int NDwgGeomStart() override;
    int NDwgProfsStart(int) override { return 1; }
    int NDwgClosedProfStart(int) override;
    int NDwgAddLine(double x1, double y1, double x2, double y2) override;
    int NDwgClosedProfEnd() override { return 1; }
    int NDwgProfsEnd() override { return 1; }
    int NDwgGeomEnd() override { return 1; }
    int NCloseNestLib() override;

    // What the last run did: layouts evaluated by the search, and whether it was cut short.
    int SearchTries() const;
    // How often the last run's shrinking kicked a stuck pile (let it taller while copies traded
    // places), whether or not the kicked pile came apart.
    int SearchKicks() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};
