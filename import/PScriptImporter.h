#pragma once
// Imports the paths of a PostScript, EPS, Adobe Illustrator or PDF file.  A converter child
// (pstoedit over Ghostscript) interprets the file and writes its paths, which are translated into
// tagged path text (ioPstoeditTranslator.h) and parsed here into contours of lines and cubic
// Beziers, one per filled or stroked subpath, tagged with their page number.  Images are skipped.
//
// A PostScript or PDF file is a program: the converter runs with Ghostscript's -dSAFER (no file
// access beyond its input and its temporary folder, which is a private one), under a time limit
// and an address-space limit, one child per file.  It reads a copy of the file under a name of
// ours in that private folder (utPrivateWorkFolder.h) and writes there: the converter puts its
// input's name into PostScript it runs before the safe mode is on.  EPS files whose header names procedure
// sets get those sets inserted from "<name>.ps_inc" files of the include folder; only names of letters,
// digits, "_", "-" and "." are looked up, so a name cannot reach outside that folder.
//
// Units: the converter's coordinates are PostScript points (1/72 inch), y up; TakeContours scales
// them into the job's units.
#include "geometry/geBox2.h"
#include "import/PScriptFonts.h"
#include "util/utConsolePipe.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class utDiagnosticSink;
class utTokenFile;
class zdContour;
class zdContourGroup;

struct PScriptConvertOptions {
    // The converter program, found on the PATH when not absolute.
    QString converter = QStringLiteral("pstoedit");
    // Folder of the procedure-set include files ("<name>.ps_inc").
    QString includeFolder;
    utConsoleLimits limits{kDefaultTimeoutMs, kDefaultAddressSpaceBytes};
    // Our Type 42 fonts ("PSFonts" under the program folder): handed to Ghostscript for the
    // standard fonts that are not installed (PScriptGhostscriptFontmap).
    QString fontFolder;
    PScriptFontInstalled fontInstalled = FontconfigHasPostScriptFont;
    // Asked while the converter runs; true stops it (Cancel): the import ends as kCancelled with
    // nothing read.  May be empty.
    std::function<bool()> cancelled;

    static constexpr int kDefaultTimeoutMs = 120000;
    static constexpr uint64_t kDefaultAddressSpaceBytes = uint64_t(2) << 30;
};

// One move of a path, in points.  Close has no point.
struct PS_Move {
    enum Kind { Moveto = 1, Lineto = 2, Curveto = 3, Close = 4 };
    int kind = Moveto;
    double x = 0.0, y = 0.0;
    double x1 = 0.0, y1 = 0.0, x2 = 0.0, y2 = 0.0; // Curveto's control points
};

class PScriptImporter {
public:
    enum Status {
        kNoError = 0,
        kOutputNotReadable = 1,
        kConverterFailed = 3,
        kCancelled = 4,
    };
    // pstoedit writes few decimals: it runs scaled up by this much and the translation scales back.
    static constexpr double kConverterScale = 1000.0;
    // Tolerance of the contours as built, in points.
    static constexpr double kBuildTolerance = 0.001;
    // Tolerances TakeContours gives the contours, by job units.
    static constexpr double kToleranceMM = 0.01;
    static constexpr double kToleranceInch = 0.0003937007874;

    explicit PScriptImporter(utDiagnosticSink& sink);
    ~PScriptImporter();

    // Converts and parses; the result stays in the importer (status, contours, page box, last
    // page number).  Problems are reported to the sink.
    void ConvertFile(const QString& path, const PScriptConvertOptions& options = {});
    // Hands the contours over, their lower left corner on the page box's (when both are known),
    // scaled into the job's units with the job's tolerance; null when there are none.
    std::unique_ptr<zdContourGroup> TakeContours(bool inMM);

    int GetStatus() const { return m_status; }
    int GetPageNumber() const { return m_pageNumber; }
    const geBox2& GetPageBox() const { return m_pageBox; }
    // The converter's exit code, or -1.
    int GetConverterCode() const { return m_converterCode; }
    // Why the conversion failed, in the converter's own words (its error lines), or the system's
    // reason when its files could not be handled; empty when nothing was said.
    const QString& GetConverterReason() const { return m_converterReason; }

    // The converter's output (its flattened PostScript) translated into tagged path text at
    // `taggedPath` and parsed: the in-process half of ConvertFile, which the fuzz target reads.
    // False when the text cannot be written or does not parse (reported or in the reason).
    bool ReadConverterOutput(const QByteArray& flattened, const QString& taggedPath);
    // Parses tagged path text; false on a reader fault or a bad path line (reported, with the
    // contours made so far kept).
    bool ParseTaggedText(utTokenFile& reader);
    // The same from a file, with "Failed to open file" or "Error processing file" reported.
    bool ParseTaggedFile(const QString& taggedPath);

private:
    void Reset();
    bool ParsePathLine(utTokenFile& reader);
    bool AddMoveto(const char* value);
    bool AddLineto(const char* value);
    bool AddCurveto(const char* value);
    bool AddClose();
    bool FlushPath();
    void Report(const QString& message, const utTokenFile& reader);

    utDiagnosticSink& m_sink;
    int m_status = kNoError;
    std::unique_ptr<zdContourGroup> m_contours;
    std::vector<PS_Move> m_moves;
    geBox2 m_pageBox;
    int m_pageNumber = 0;
    int m_converterCode = -1;
    QString m_converterReason;
    QString m_sourcePath;
};

// The contour of a path: lines and Beziers from the first move's point, tagged; null when a span
// cannot be appended.
std::unique_ptr<zdContour> BuildPathContour(const std::vector<PS_Move>& moves, double tolerance, int tag);

// What an EPS header says: its page box and the procedure sets it needs.  False for a file that
// is not PostScript (or too short to tell).
struct ioEpsHeader {
    geBox2 pageBox;
    QStringList procsets;
    QByteArray newline;
};
bool ScanEpsHeader(const QString& path, ioEpsHeader& header);
// A copy of the source with the procedure sets' include files inserted after its first line.
// False when a name is not a plain file name, an include file is missing, or a write fails.
bool CopyWithProcsets(const QString& sourcePath, const QString& copyPath, const ioEpsHeader& header,
                      const QString& includeFolder, QString* missing = nullptr);
// A procedure-set name is looked up only when it is a plain name (letters, digits, "_", "-", ".").
bool IsPlainProcsetName(const QString& name);
