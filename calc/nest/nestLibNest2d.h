#pragma once
// The nesting library over libnest2d (Debian's libnest2d-dev): takes the engine's calls, asks each
// part's outline through the part-geometry callback, nests convex hulls of the outlines (libnest2d's
// no-fit polygons are exact for convex shapes only, so the real parts never overlap), and reports
// the layouts through the sheet-result callback, identical consecutive sheets once with a repeat
// count.  Coordinates go to libnest2d at kNestLibUnitsPerJobUnit.
//
// What libnest2d lacks is done here: the start corner is the placer's starting point and alignment,
// and the direction along Y swaps the axes; a sheet bounded by vectors is nested in its box and
// every placement is checked with Clipper to lie inside the boundary (those that do not go to the
// next sheet).  With parts in parts allowed, copies of parts without holes are first set into the
// holes of other parts' copies (Clipper: Minkowski sums of their hulls with the hole's complement)
// and travel with them.  Mirroring is tried as a second arrangement with every other copy of each
// mirrorable part mirrored, kept when it needs fewer sheets or less of the last.  Each part turns by
// its own step: the placer tries every part's turns, and its objective refuses those a part lacks.
//
// Compiled as C++17 in its own library: libnest2d's headers do not build as C++20.
#include "calc/nestLibrary.h"

#include <memory>

inline constexpr double kNestLibUnitsPerJobUnit = 1e4;

class nestLibNest2d : public nestLibrary {
public:
    // accuracy: libnest2d's placement search from 0 (fast) to 1 (thorough).
    explicit nestLibNest2d(double accuracy = 0.65);
    ~nestLibNest2d() override;

    int NOpenNestLib(const char* tempFolder, int mode, nestMessageCallback message) override;
    int NStartSettingCallBacks() override { return 1; }
    int NSetProgressFunctionCB(nestProgressCallback callback) override;
    int NSetNewPartGeomHandleCB(nestGeometryCallback callback) override;
    int NSetNewSheetGeomHandleCB(nestGeometryCallback callback) override;
    int NSetNestedSheetResultCB(nestSheetResultCallback callback) override;
    int NSetNestedOrderResultCB(nestOrderResultCallback callback) override;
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

private:
    struct State;
    std::unique_ptr<State> m_state;
};
