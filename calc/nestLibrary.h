#pragma once
// The nesting library's calls, as the nesting engine (calc/nestEngine.h) makes them.  Every call
// answers non-zero for success.  The library calls the callbacks synchronously from inside
// NOpenNestLib and NNestOrder; it reports each sheet layout through the sheet-result callback and
// answers the NInq calls about the layout being reported.  Texts are 8-bit.
//
// Implementations: nestTrueShape (calc/nest/, the program's own true-shape nester) and the
// recording fake of the tests.  This header is plain C++17: the nester compiles as C++17.

using nestMessageCallback = int (*)(int unused1, int kind, int unused2, const char* text);
using nestProgressCallback = int (*)(int kind, const char* text);
using nestGeometryCallback = int (*)(const char* identifier, int unused);
using nestSheetResultCallback = int (*)(int repeatCount);
using nestOrderResultCallback = int (*)();

// Progress kinds: one copy placed, the library's own count of parts analysed, and the whole run's
// percentage (the text is the number) for a library that keeps searching after its first layout.
inline constexpr int kNestProgressCopyPlaced = 1;
inline constexpr int kNestProgressPercent = 4;
// A message of this kind ends the run.
inline constexpr int kNestMessageFatal = 3;
// The name buffer of NInqNestedSheet and NInqNestedPartType.
inline constexpr int kNestNameBufferSize = 128;

class nestLibrary {
public:
    virtual ~nestLibrary() = default;

    virtual int NOpenNestLib(const char* tempFolder, int mode, nestMessageCallback message) = 0;
    virtual int NStartSettingCallBacks() = 0;
    virtual int NSetProgressFunctionCB(nestProgressCallback callback) = 0;
    virtual int NSetNewPartGeomHandleCB(nestGeometryCallback callback) = 0;
    virtual int NSetNewSheetGeomHandleCB(nestGeometryCallback callback) = 0;
    virtual int NSetNestedSheetResultCB(nestSheetResultCallback callback) = 0;
    virtual int NSetNestedOrderResultCB(nestOrderResultCallback callback) = 0;
    virtual int NEndSettingCallBacks() = 0;

    virtual int NStartNewPartList() = 0;
    // rotationStep in degrees; width and height in job units.
    virtual int NAddPartInfo(const char* identifier, int minimumCopies, int maximumCopies, int flag,
                             double width, double height, double rotationStep, int code, int one, int two,
                             int zero, int allowMirroring) = 0;
    virtual int NEndNewPartList() = 0;

    virtual int NStartSetParams() = 0;
    virtual int NSetResolution(double resolution) = 0;
    virtual int NSetPartDistType(int kind) = 0;
    // Half the tool diameter, job units.
    virtual int NSetCutterDiameter(double halfDiameter) = 0;
    virtual int NSetClearance(double clearance) = 0;
    virtual int NSetFitPartInPart(int allow, int second) = 0;
    // The improving search after the first layout: a time budget in seconds, a budget of layouts
    // tried (0: none), and the seed of its choices.  Libraries without a search accept and ignore it.
    virtual int NSetSearch(double, int, unsigned) { return 1; }
    virtual int NEndSetParam() = 0;

    virtual int NStartNestOrder() = 0;
    // rectangular: 1 for a plain rectangle, 0 for a sheet bounded by vectors (asked through the
    // sheet-geometry callback).  startCorner 1..4 (bottom left, bottom right, top right, top left);
    // direction 'X' or 'Y'; borderGap in job units.
    virtual int NAddSheetInfo(const char* identifier, int fixed999, int one, int rectangular, double width,
                              double height, int zero1, double zero2, double zero3, double zero4,
                              double zero5, int startCorner, int direction, int code, int one2,
                              double borderGap, int zero6, int zero7) = 0;
    virtual int NNestOrder() = 0;

    virtual int NInqNestedParameters(double* a, double* b, double* c, double* d, double* e) = 0;
    // The eighth out-value receives the number of part types on the layout.
    virtual int NInqNestedSheet(char* name, double* o1, double* o2, double* o3, double* o4, double* o5,
                                double* o6, int* o7, int* partTypes, int* o9, int* o10, int* o11) = 0;
    virtual int NInqNestedPartType(int partType, char* name, int* instances) = 0;
    // x, y in job units, angle in degrees, mirrored non-zero when mirrored.
    virtual int NInqNestedInstance(int partType, int instance, double* ignored1, double* ignored2, double* x,
                                   double* y, double* ignored3, double* ignored4, double* angle,
                                   int* mirrored, int* ignored5) = 0;

    // The outline stream answering a geometry callback.
    virtual int NDwgGeomStart() = 0;
    virtual int NDwgProfsStart(int zero) = 0;
    virtual int NDwgClosedProfStart(int minusOne) = 0;
    virtual int NDwgAddLine(double x1, double y1, double x2, double y2) = 0;
    virtual int NDwgClosedProfEnd() = 0;
    virtual int NDwgProfsEnd() = 0;
    virtual int NDwgGeomEnd() = 0;

    virtual int NCloseNestLib() = 0;
};
