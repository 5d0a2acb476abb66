#pragma once
// The nesting engine: hands parts (closed contour groups with copies, rotation and mirroring
// freedom) and one or more sheets to a nesting library, streams their outlines as line profiles
// when the library asks, and collects every placed copy with its transform and sheet number.
//
// The library calls back through plain function pointers, so the one engine that may exist at a
// time is published in a pointer the callbacks read; a second engine is born failed.  Lengths are
// in the job's units, angles in degrees.  Everything runs on the calling thread.
#include "calc/nestLibrary.h"
#include "geometry/geMatrix3.h"
#include "geometry/zdContourGroup.h"
#include "util/utJobContext.h"

#include <QString>

#include <list>
#include <memory>
#include <string>
#include <vector>

class utDiagnosticSink;
class utProgressBar;

// How placed copies go back into the drawing.
enum nestPartKind : int {
    kNestPartObject = 0,     // one copy of the source object named by the first contour's identity
    kNestPartVectors = 1,    // the part's own contours as new vectors
    kNestPartEachObject = 2, // one copy of each source object named by each contour's identity
    kNestPartPiece = 3,      // a piece split off a group: its own contours as new vectors
};

class nestPartData {
public:
    // A closed, non-empty contour that is not a single point: kind kNestPartObject.
    nestPartData(std::unique_ptr<zdContour> contour, int minimumCopies, int maximumCopies);
    nestPartData(std::unique_ptr<zdContourGroup> group, int kind, int minimumCopies, int maximumCopies);

    // False when the part was refused (it keeps no group and no identifier).
    bool IsValid() const { return m_group != nullptr; }
    const std::string& Identifier() const { return m_identifier; }
    int Kind() const { return m_kind; }
    int MinimumCopies() const { return m_minimumCopies; }
    int MaximumCopies() const { return m_maximumCopies; }
    double Width() const { return m_width; }
    double Height() const { return m_height; }
    double RotationStep() const { return m_rotationStepDegrees; }
    void SetRotationStep(double degrees) { m_rotationStepDegrees = degrees; }
    bool AllowMirroring() const { return m_allowMirroring; }
    void SetAllowMirroring(bool allow) { m_allowMirroring = allow; }
    const zdContourGroup* Group() const { return m_group.get(); }

    // The running number the next part's identifier starts with; the nesting form resets it to 1
    // before each run.
    static void ResetPartNumber();

private:
    void Measure();

    std::string m_identifier;
    int m_kind = kNestPartObject;
    int m_minimumCopies = 1;
    int m_maximumCopies = 1;
    double m_width = 0.0;
    double m_height = 0.0;
    double m_rotationStepDegrees = 90.0;
    bool m_allowMirroring = false;
    std::unique_ptr<zdContourGroup> m_group;
};

using nestPartList = std::list<std::unique_ptr<nestPartData>>;

struct nestSheetData {
    std::string identifier = "Sheet"; // "Sheet - Vectors" for a sheet bounded by vectors
    double width = 0.0;
    double height = 0.0;
    double thickness = 0.0;
    double borderGap = 0.0;
    int startCorner = 1;                      // 1 bottom left, 2 bottom right, 3 top right, 4 top left
    char direction = 'X';                     // 'X' or 'Y'
    std::unique_ptr<zdContourGroup> boundary; // null for a rectangle

    static std::unique_ptr<nestSheetData> Rectangle(double width, double height);
    // The group's box gives the size; null for an empty group.
    static std::unique_ptr<nestSheetData> Bounded(std::unique_ptr<zdContourGroup> boundary);
};

struct nestNestedPart {
    const nestPartData* part = nullptr;
    double x = 0.0;
    double y = 0.0;
    double angleDegrees = 0.0;
    int mirrored = 0;
    geMatrix3 transform;
    int sheet = 1; // from 1

    // T(x, y) x R(angle) x S: mirrored (x -> -x) first, then rotated, then moved.
    void ComputeTransform();
};

struct nestParameters {
    double toolDiameter = 0.0;
    double clearance = 0.0;
    bool partInPart = true;
    bool allowRotation = true;
    double rotationStepDegrees = 45.0;
    bool allowMirroring = false;
    double resolution = 0.5; // job units: 0.5 mm, or the same in inches
    // The search after the first layout: its time, its budget of layouts tried (0: the time
    // decides), and the seed of its choices.
    double searchSeconds = 10.0;
    int searchTries = 0;
    unsigned seed = 1;

    static nestParameters ForJob(const utJobContext& job);
};

class nestEngine {
public:
    // sink hears the library's messages; progress may be null.
    nestEngine(nestLibrary& library, const utJobContext& job, const QString& title, utProgressBar* progress,
               utDiagnosticSink& sink);
    ~nestEngine();
    nestEngine(const nestEngine&) = delete;
    nestEngine& operator=(const nestEngine&) = delete;

    bool IsFailed() const { return m_failed; }
    // Takes the parts; false (and the parts deleted) for a failed engine or no parts.
    bool SetParts(nestPartList parts);
    bool AddSheet(std::unique_ptr<nestSheetData> sheet);
    // The placed copies, or null when the run failed or placed nothing.
    const std::vector<std::unique_ptr<nestNestedPart>>* Nest(const nestParameters* parameters);
    int SheetCount() const { return m_sheetCounter; }
    const nestPartList& Parts() const { return m_parts; }
    // Closes the library (also after failures); the destructor closes an open engine.
    void Close();

    // Whether the parts can fit the sheet at all: each part's diagonal and larger side within
    // the sheet's.
    static bool PartsFitSheet(double sheetWidth, double sheetHeight, const nestPartList& parts);

private:
    static int OnMessage(int, int kind, int, const char* text);
    static int OnProgress(int kind, const char* text);
    static int OnPartGeometry(const char* identifier, int);
    static int OnSheetGeometry(const char* identifier, int);
    static int OnSheetResult(int repeatCount);
    static int OnOrderResult();

    bool Open();
    bool SetParameters(const nestParameters& parameters);
    int SendOutline(const zdContourGroup& group, double minimumStep);
    int CollectSheet(int repeatCount);
    int Progress(int kind, const char* text);
    const nestPartData* FindPart(const char* identifier) const;
    const nestSheetData* FindSheet(const char* identifier) const;

    nestLibrary& m_library;
    utJobContext m_job;
    utDiagnosticSink& m_sink;
    bool m_failed = false;
    bool m_open = false;
    bool m_global = false;
    std::vector<std::unique_ptr<nestSheetData>> m_sheets;
    nestPartList m_parts;
    std::vector<std::unique_ptr<nestNestedPart>> m_results;
    double m_chordTolerance = 0.05;
    int m_sheetCounter = 0;
    QString m_title;
    utProgressBar* m_progress = nullptr;
    int m_totalCopies = 0;
    int m_placed = 0;
    bool m_titleShown = false;
};
