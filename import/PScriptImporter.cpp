/*
 * Turns a PostScript, EPS, AI or PDF file into contours by way of the external converter.
 * ConvertFile copies the input into a private work folder, reads its EPS header, runs the
 * converter and hands the output to ReadConverterOutput, which rewrites it as tagged text and
 * parses that line by line. The parser gathers the moves of one path in m_moves; FlushPath builds
 * a contour from them and adds it to m_contours. TakeContours comes last: it places the group on
 * the page box, scales it from points to job units and gives it away.
 */
#include "import/PScriptImporter.h"

#include "geometry/geMatrix3.h"
#include "geometry/zdContour.h"
#include "geometry/zdContourGroup.h"
#include "import/ioPstoeditTranslator.h"
#include "util/utDiagnostics.h"
#include "util/utPrivateWorkFolder.h"
#include "util/utTokenFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cstdio>
#include <cstring>

namespace {

// How much of an EPS file's start is read for its header.
constexpr qint64 kEpsHeaderBytes = 32000;
// The first bytes of an EPS file that carries a preview image.
constexpr unsigned char kEpsBinaryHeader[4] = {0xC5, 0xD0, 0xD3, 0xC6};

// The result is a string literal, so nobody frees it. Codes not listed fall to the last text.
const char* TokenFileMessage(int status) {
    switch (status) {
    case utTokenFile::kOk:
        return "No Error!";
    case utTokenFile::kNoPath:
        return "Invalid filename";
    case utTokenFile::kCannotOpen:
        return "Failed to open file";
    case utTokenFile::kEndOfFile:
        return "End Of File";
    case utTokenFile::kQuoteNotClosed:
        return "No closing quote found on line";
    case utTokenFile::kBracketNotClosed:
        return "No closing bracket found on line";
    case utTokenFile::kTooManyTokens:
        return "Too many tokens on line";
    default:
        return "Unknown parsing error";
    }
}

// The numbers of a Value="a,b,..." token; false when fewer than `count` are there.
bool ReadValues(const char* token, int count, double* values) {
    // The prefix is compared without its terminating zero, so 7 characters are skipped.
    // Value="1.5,2"> with a count of 2 gives 1.5 and 2, as the text is cut at the closing quote.
    // Numbers beyond the count are ignored. After a failure values may be partly filled.
    static constexpr char kPrefix[] = "Value=\"";
    if (std::strncmp(token, kPrefix, sizeof kPrefix - 1) != 0)
        return false;
    const QByteArray text = QByteArray(token + sizeof kPrefix - 1).split('"').front();
    const QList<QByteArray> parts = text.split(',');
    if (parts.size() < count)
        return false;
    for (int k = 0; k < count; ++k) {
        bool ok = false;
        values[k] = parts[k].toDouble(&ok);
        if (!ok)
            return false;
    }
    return true;
}

// The name the converter knows the input by: ours, of the input's kind.
QString ConverterInputName(const QString& path) {
    // The suffix is compared in lower case, so "Plan.PDF" becomes "input.pdf". ConvertFile later
    // tests the suffix of this name to recognise a PDF, and a file of any other kind is passed as
    // PostScript.
    const QString suffix = QFileInfo(path).suffix().toLower();
    for (const char* kind : {"pdf", "ai", "eps"})
        if (suffix == QLatin1String(kind))
            return QStringLiteral("input.") + QLatin1String(kind);
    return QStringLiteral("input.ps");
}

// Lines of the converter's output that say why it failed; its stack dumps are left out.
constexpr int kMaxReasonLines = 6;
// Longer lines are cut to this length, which bounds the text that ends up in the message.
constexpr qsizetype kMaxReasonLineChars = 200;
// When no line names an error, the converter's last lines say most.
constexpr int kTailReasonLines = 3;

// Works in two passes: the first collects the lines that are neither empty nor indented, the
// second picks those that match an error word, up to kMaxReasonLines.
QString ConverterReason(const QString& output) {
    static const QRegularExpression failure(QStringLiteral("error|fail|cannot|unable|not found|invalid"),
                                            QRegularExpression::CaseInsensitiveOption);
    QStringList lines, reason;
    for (const QString& raw : output.split(QLatin1Char('\n'))) {
        // Ghostscript indents the contents of the stacks it dumps.
        const QString line = raw.trimmed();
        // The indent is tested on the untrimmed line. front() needs a character to be there, which
        // the test of the trimmed line before it ensures.
        if (!line.isEmpty() && !raw.front().isSpace())
            lines << line.left(kMaxReasonLineChars);
    }
    for (const QString& line : lines)
        if (reason.size() < kMaxReasonLines && failure.match(line).hasMatch())
            reason << line;
    if (reason.isEmpty())
        reason = lines.mid(std::max<qsizetype>(0, lines.size() - kTailReasonLines));
    return reason.join(QLatin1Char('\n'));
}

// Folds ASCII letters only, which is enough for the tag names compared here.
bool EqualsIgnoringCase(const char* a, const char* b) {
    return QByteArray(a).compare(QByteArray(b), Qt::CaseInsensitive) == 0;
}

} // namespace

PScriptImporter::PScriptImporter(utDiagnosticSink& sink) : m_sink(sink) {}

// Defined where zdContourGroup is a complete type, which deleting m_contours needs.
PScriptImporter::~PScriptImporter() = default;

// Contours not yet taken are dropped. An exit code of -1 stands for "no converter has finished".
void PScriptImporter::Reset() {
    m_moves.clear();
    m_pageBox = geBox2();
    m_contours.reset();
    m_status = kNoError;
    m_pageNumber = 0;
    m_converterCode = -1;
    m_converterReason.clear();
}

// Leaves its result in members: the status, the converter's exit code and reason, the page box and
// the contours. Each early return keeps what was set up to then. The copy must exist before the
// header is scanned, since from there on only the copy is read, while reports still name the
// user's path.
void PScriptImporter::ConvertFile(const QString& path, const PScriptConvertOptions& options) {
    Reset();
    m_sourcePath = path;
    // pstoedit writes its input's name into the PostScript it runs before Ghostscript's safe mode
    // is on: it gets a copy under a name of ours, never the user's, in a folder of a plain path.
    utPrivateWorkFolder work(utWorkFolderPlace::PlainTemporary);
    const QString copied = work.CopyIn(path, ConverterInputName(path));
    if (copied.isEmpty()) {
        m_status = kOutputNotReadable;
        m_converterReason = work.ErrorText();
        return;
    }
    QString input = copied;
    ioEpsHeader header;
    // A file that isn't EPS, such as a PDF, fails the scan and goes on unchanged. The page box
    // then comes from the converter's output instead.
    if (ScanEpsHeader(copied, header)) {
        m_pageBox = header.pageBox;
        if (!header.procsets.isEmpty()) {
            // The converter is pointed at the patched copy only when the header names procedure
            // sets; otherwise it reads the plain copy.
            input = work.FilePath(QStringLiteral("patched.eps"));
            QString missing;
            if (!CopyWithProcsets(copied, input, header, options.includeFolder, &missing)) {
                // Nothing converted: the caller says no vectors were found, naming the set.
                if (!missing.isEmpty())
                    m_sink.Report({"PostScriptProcsetMissing",
                                   {missing, path},
                                   QStringLiteral("The procedure set \"%1\" that %2 needs is not available")
                                       .arg(missing, path),
                                   0});
                return;
            }
        }
    }

    const QString output = work.FilePath(QStringLiteral("paths.ps"));
    QString gsArguments = QStringLiteral("-dSAFER");
    // Tells Ghostscript to use its older PDF interpreter, the one written in PostScript. The
    // option is appended to the same string because -psarg takes a single argument.
    if (QFileInfo(input).suffix() == QLatin1String("pdf"))
        gsArguments += QStringLiteral(" -dNEWPDF=false");
    // The same factor goes to ioPstoeditToTaggedText in ReadConverterOutput, so the two must
    // change together.
    const QString scale = QString::number(kConverterScale);
    // "-dt" has text drawn as outlines, so that it arrives as paths like the rest of the drawing.
    // Input and output come last, as pstoedit expects.
    const QStringList arguments = {QStringLiteral("-q"),
                                   QStringLiteral("-dt"),
                                   QStringLiteral("-xscale"),
                                   scale,
                                   QStringLiteral("-yscale"),
                                   scale,
                                   QStringLiteral("-psarg"),
                                   gsArguments,
                                   QStringLiteral("-f"),
                                   QStringLiteral("ps"),
                                   input,
                                   output};
    PScriptShellProcessor converter;
    // Ghostscript lets a file write where its temporary files go: only into our private folder.
    for (const char* name : {"TMPDIR", "TMP", "TEMP"})
        converter.SetEnvironmentValue(QString::fromLatin1(name), work.Path());
    // Our fonts for the standard names the system lacks: Ghostscript reads the Fontmap of each
    // folder of GS_LIB, the first first, before its own (a list separated by ':', so a folder
    // holding one is not handed).
    const QByteArray fontmap = PScriptGhostscriptFontmap(options.fontFolder, options.fontInstalled);
    if (!fontmap.isEmpty() && !work.Path().contains(QLatin1Char(':'))) {
        QFile fontmapFile(work.FilePath(QStringLiteral("Fontmap")));
        // A Fontmap that can't be written in full is not an error: GS_LIB is then left alone and
        // the conversion runs with the fonts the system has.
        if (fontmapFile.open(QIODevice::WriteOnly) && fontmapFile.write(fontmap) == fontmap.size()) {
            // Folders already in GS_LIB are kept behind ours, so our entries are found first and
            // the caller's setting still works.
            const QString inherited = qEnvironmentVariable("GS_LIB");
            converter.SetEnvironmentValue(QStringLiteral("GS_LIB"),
                                          inherited.isEmpty() ? work.Path()
                                                              : work.Path() + QLatin1Char(':') + inherited);
        }
    }
    const int started = converter.Start(options.converter, arguments, options.limits);
    // Wait is called only after a successful start, for which Start returns 0. A converter that
    // didn't start counts as NotRun and ends in the general failure branch below.
    const utConsoleEnd end = started == 0 ? converter.Wait(options.cancelled) : utConsoleEnd::NotRun;
    m_converterCode = end == utConsoleEnd::Finished ? converter.ExitCode() : -1;
    // A cancelled run and a timeout are told apart before the general failure test, which would
    // otherwise catch both and show converter output as the reason.
    if (end == utConsoleEnd::Stopped) {
        m_status = kCancelled;
        return;
    }
    if (end == utConsoleEnd::TimedOut) {
        m_status = kConverterFailed;
        m_sink.Report({"PostScriptConverterStopped",
                       {path, QString::number(options.limits.timeoutMs / 1000)},
                       QStringLiteral("The conversion of %1 was stopped after %2 seconds")
                           .arg(path)
                           .arg(options.limits.timeoutMs / 1000),
                       0});
        return;
    }
    // The output file is tested as well, because an exit code of 0 alone doesn't prove that
    // anything was written.
    if (end != utConsoleEnd::Finished || m_converterCode != 0 || !QFile::exists(output)) {
        m_status = kConverterFailed;
        m_converterReason = ConverterReason(converter.Output());
        return;
    }

    QFile converted(output);
    if (!converted.open(QIODevice::ReadOnly)) {
        m_status = kOutputNotReadable;
        m_converterReason = converted.errorString();
        return;
    }
    ReadConverterOutput(converted.readAll(), work.FilePath(QStringLiteral("paths.txt")));
}

// Goes through a file because utTokenFile reads from a path. False means that the text couldn't be
// written or parsed; only the first case and a file that can't be opened change m_status.
bool PScriptImporter::ReadConverterOutput(const QByteArray& flattened, const QString& taggedPath) {
    QFile taggedFile(taggedPath);
    if (!taggedFile.open(QIODevice::WriteOnly) ||
        taggedFile.write(ioPstoeditToTaggedText(flattened, kConverterScale)) < 0) {
        m_status = kOutputNotReadable;
        m_converterReason = taggedFile.errorString();
        return false;
    }
    // Closing writes out what QFile still buffers. Without it the reader, which opens the same
    // path, could see a shortened file.
    taggedFile.close();
    return ParseTaggedFile(taggedPath);
}

// A syntax error gives two reports, the specific one from the place that found it where there is
// one, then the general one here. Contours gathered before the error stay in m_contours.
bool PScriptImporter::ParseTaggedFile(const QString& taggedPath) {
    utTokenFile reader(taggedPath, nullptr);
    if (reader.GetStatus() != utTokenFile::kOk) {
        Report(QStringLiteral("Failed to open file"), reader);
        m_status = kOutputNotReadable;
        return false;
    }
    if (ParseTaggedText(reader))
        return true;
    Report(QStringLiteral("Error processing file"), reader);
    return false;
}

// A loop over tag lines with two flags as its state. Returns true at the end of the file and false
// at the first line that can't be read or used. Tags it doesn't know are passed over.
bool PScriptImporter::ParseTaggedText(utTokenFile& reader) {
    bool inStroke = false, inFill = false;
    for (;;) {
        const int status = reader.ReadTokenLine(true, false);
        if (status == utTokenFile::kEndOfFile)
            return true;
        if (status != utTokenFile::kOk) {
            Report(QString::fromLatin1(TokenFileMessage(status)), reader);
            return false;
        }
        const char* first = reader.GetToken(0);
        if (EqualsIgnoringCase(first, "<Stroke>")) {
            inStroke = true;
        } else if (EqualsIgnoringCase(first, "</Stroke>")) {
            // The end of a block also ends an open path, so a path without a Close still becomes a
            // contour.
            if (!FlushPath())
                return false;
            inStroke = false;
        } else if (EqualsIgnoringCase(first, "<Fill>")) {
            inFill = true;
        } else if (EqualsIgnoringCase(first, "</Fill>")) {
            if (!FlushPath())
                return false;
            inFill = false;
        } else if (EqualsIgnoringCase(first, "<Path")) {
            // Path lines outside a Stroke or Fill block are skipped without being checked.
            if ((inStroke || inFill) && !ParsePathLine(reader))
                return false;
        } else if (EqualsIgnoringCase(first, "<Page")) {
            const char* number = reader.GetToken(1);
            // The number starts after 8 characters of attribute name and quote; a shorter token
            // leaves the page number as it was. FlushPath gives the number to each contour built
            // from here on as its tag.
            if (std::strlen(number) > 8)
                m_pageNumber = std::atoi(number + 8);
        } else if (EqualsIgnoringCase(first, "<ExtraJobInfo")) {
            const char* info = reader.GetToken(1);
            double width = 0.0, height = 0.0;
            // The size counts only while no page box is known, so an EPS header's bounding box
            // wins, and of several sizes the first does. PageSize="595,842" gives a box from (0,
            // 0) to (595, 842).
            if (std::strncmp(info, "PageSize=\"", 10) == 0 &&
                std::sscanf(info + 10, "%lf,%lf", &width, &height) == 2 && m_pageBox.IsInvalid()) {
                m_pageBox.Merge(0.0, 0.0);
                m_pageBox.Merge(width, height);
            }
        }
    }
}

// Token 1 holds the type and token 2 the coordinates. An unknown type ends the parse, as leaving
// out a move would change the path's shape.
bool PScriptImporter::ParsePathLine(utTokenFile& reader) {
    const char* type = reader.GetToken(1);
    const char* value = reader.GetToken(2);
    if (EqualsIgnoringCase(type, "Type=\"Moveto\""))
        return AddMoveto(value);
    if (EqualsIgnoringCase(type, "Type=\"Lineto\""))
        return AddLineto(value);
    if (EqualsIgnoringCase(type, "Type=\"Curveto\""))
        return AddCurveto(value);
    // Close has no value after it, so the tag's bracket is part of this token.
    if (EqualsIgnoringCase(type, "Type=\"Close\">"))
        return AddClose();
    Report(QStringLiteral("Unknown move type"), reader);
    return false;
}

// A new start flushes the path before it, so each subpath becomes a contour of its own and m_moves
// never holds more than one Moveto, at its front.
bool PScriptImporter::AddMoveto(const char* value) {
    if (!m_moves.empty() && !FlushPath())
        return false;
    double v[2];
    if (!ReadValues(value, 2, v))
        return false;
    m_moves.push_back({PS_Move::Moveto, v[0], v[1]});
    return true;
}

// A line needs a point to start from: without a Moveto before it the parse fails.
bool PScriptImporter::AddLineto(const char* value) {
    double v[2];
    if (m_moves.empty() || !ReadValues(value, 2, v))
        return false;
    m_moves.push_back({PS_Move::Lineto, v[0], v[1]});
    return true;
}

bool PScriptImporter::AddCurveto(const char* value) {
    double v[6];
    if (m_moves.empty() || !ReadValues(value, 6, v))
        return false;
    // The text gives both control points and then the end, while PS_Move takes the end first.
    // Value="1,2,3,4,5,6" ends at (5, 6) with the control points (1, 2) and (3, 4).
    m_moves.push_back({PS_Move::Curveto, v[4], v[5], v[0], v[1], v[2], v[3]});
    return true;
}

bool PScriptImporter::AddClose() {
    if (m_moves.empty())
        return false;
    m_moves.push_back({PS_Move::Close});
    // The flush empties m_moves, so whatever follows a Close has to begin with a Moveto.
    return FlushPath();
}

// A path that yields nothing usable is dropped and still returns true, so one bad path doesn't end
// the import.
bool PScriptImporter::FlushPath() {
    std::vector<PS_Move> moves;
    // Swapping empties m_moves before any return below, so a dropped path can't run into the next
    // one.
    moves.swap(m_moves);
    // A lone Moveto draws nothing.
    if (moves.size() < 2)
        return true;
    std::unique_ptr<zdContour> contour = BuildPathContour(moves, kBuildTolerance, m_pageNumber);
    if (!contour || contour->IsEmpty() || contour->IsSinglePoint())
        return true;
    // The group is made with the first contour, so a null m_contours means that no vectors were
    // found.
    if (!m_contours)
        m_contours = std::make_unique<zdContourGroup>();
    m_contours->AddTail(std::move(contour));
    return true;
}

// The path and the line go into one arg call at the end, so a "%" in either isn't taken for a
// placeholder.
void PScriptImporter::Report(const QString& message, const utTokenFile& reader) {
    const QString line = QString::fromUtf8(reader.GetLine());
    m_sink.Report({"PostScriptParse",
                   {message, QString::number(reader.GetLineNumber()), m_sourcePath, line},
                   QStringLiteral("%1\nOn line %2 of file\n%3\n%4")
                       .arg(message)
                       .arg(reader.GetLineNumber())
                       .arg(m_sourcePath, line),
                   0});
}

// Hands over ownership: a second call returns null until another file has been read. Null also
// means that the file gave no contours.
std::unique_ptr<zdContourGroup> PScriptImporter::TakeContours(bool inMM) {
    std::unique_ptr<zdContourGroup> group = std::move(m_contours);
    if (!group)
        return nullptr;
    // The lower left corner of the contours is moved to that of the page box. If the box starts at
    // (10, 20) and the contours at (0, 5), they move by (10, 15). This comes before the scaling
    // because both boxes are still in points.
    const geBox2 box = group->BoundingBox2D();
    if (!m_pageBox.IsInvalid() && !box.IsInvalid())
        group->Transform(
            TranslationMatrix2D(geVector2(m_pageBox.min.x - box.min.x, m_pageBox.min.y - box.min.y)));
    group->SetTolerance(inMM ? kToleranceMM : kToleranceInch);
    // A point is 1/72 inch, so a length of 72 becomes 25.4 in a job in mm and 1 in a job in
    // inches.
    const double scale = inMM ? 25.4 / 72.0 : 1.0 / 72.0;
    group->Transform(ScalingMatrix2D(geVector2(scale, scale)));
    return group;
}

// The first move gives the start point whatever its kind. Any step the contour refuses, or a
// Moveto further on, discards the whole contour and returns null.
std::unique_ptr<zdContour> BuildPathContour(const std::vector<PS_Move>& moves, double tolerance, int tag) {
    if (moves.empty())
        return nullptr;
    auto contour = std::make_unique<zdContour>(tolerance);
    contour->SetTag(tag);
    const gePoint2 first(moves.front().x, moves.front().y);
    if (!contour->AppendPoint(first))
        return nullptr;
    gePoint2 current = first;
    for (size_t k = 1; k < moves.size(); ++k) {
        const PS_Move& m = moves[k];
        bool ok = true;
        switch (m.kind) {
        case PS_Move::Lineto:
            ok = contour->LineTo(gePoint2(m.x, m.y));
            current = gePoint2(m.x, m.y);
            break;
        case PS_Move::Curveto:
            ok = contour->BezierTo(gePoint2(m.x, m.y), gePoint2(m.x1, m.y1), gePoint2(m.x2, m.y2));
            current = gePoint2(m.x, m.y);
            break;
        case PS_Move::Close:
            // The closing line is added only when the path hasn't already returned to its start,
            // which avoids a span of no length. The comparison is exact, so even a tiny gap gets
            // its line.
            if (current.x != first.x || current.y != first.y)
                ok = contour->LineTo(first);
            current = first;
            break;
        default:
            ok = false;
        }
        if (!ok)
            return nullptr;
    }
    return contour;
}

// An empty name fails, and so does one with a slash or a space, so the name can't bring folders of
// its own into the path CopyWithProcsets builds.
bool IsPlainProcsetName(const QString& name) {
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_.-]+$"));
    return plain.match(name).hasMatch();
}

// Reads only the start of the file. The header is filled only after the last check that can fail,
// so a false result leaves it untouched.
bool ScanEpsHeader(const QString& path, ioEpsHeader& header) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QByteArray bytes = file.read(kEpsHeaderBytes);
    if (bytes.size() < 20)
        return false;
    if (std::memcmp(bytes.constData(), kEpsBinaryHeader, 4) == 0) {
        const qsizetype percent = bytes.indexOf('%');
        if (percent < 0)
            return false;
        bytes = bytes.mid(percent);
    }
    if (!bytes.startsWith("%!PS-Adobe-3.") && !bytes.startsWith("%!PS-Adobe-2."))
        return false;
    // Takes whichever of the two line end characters comes first, so a CR inside a later line
    // doesn't decide. A CR directly followed by LF is then widened to the pair.
    const qsizetype end =
        bytes.indexOf('\r') >= 0 && (bytes.indexOf('\n') < 0 || bytes.indexOf('\r') < bytes.indexOf('\n'))
            ? bytes.indexOf('\r')
            : bytes.indexOf('\n');
    if (end < 0)
        return false;
    header.newline = bytes.mid(end, 1);
    if (bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n')
        header.newline = "\r\n";
    // Starts behind the first line. A last line without an end, for instance one cut off by the
    // read limit, isn't looked at.
    qsizetype at = end + header.newline.size();
    for (;;) {
        const qsizetype next = bytes.indexOf(header.newline, at);
        if (next < 0)
            break;
        const QByteArray line = bytes.mid(at, next - at);
        at = next + header.newline.size();
        if (!line.startsWith("%%"))
            continue;
        if (line.startsWith("%%BoundingBox:")) {
            double x0, y0, x1, y1;
            // The 14 characters skipped are the key itself. "(atend)" yields no four numbers and
            // is passed over; several boxes are merged into one that covers them all.
            if (std::sscanf(line.constData() + 14, "%lf %lf %lf %lf", &x0, &y0, &x1, &y1) == 4) {
                header.pageBox.Merge(x0, y0);
                header.pageBox.Merge(x1, y1);
            }
            continue;
        }
        for (const char* key : {"%%IncludeResource: procset", "%%DocumentProcSets:"}) {
            if (!line.startsWith(key))
                continue;
            // Only the first word after the key is taken, so "%%IncludeResource: procset Adobe_abc
            // 1.0 0" adds "Adobe_abc" without its version.
            const QList<QByteArray> words = line.mid(qsizetype(std::strlen(key))).simplified().split(' ');
            if (!words.isEmpty() && !words.front().isEmpty())
                header.procsets.append(QString::fromLatin1(words.front()));
        }
    }
    return true;
}

// Collects the text of all sets before it opens the copy, so a missing set leaves no half-written
// file. missing is set only when a set is the cause of the failure.
bool CopyWithProcsets(const QString& sourcePath, const QString& copyPath, const ioEpsHeader& header,
                      const QString& includeFolder, QString* missing) {
    QByteArray includes;
    for (const QString& name : header.procsets) {
        // "Adobe_abc" is looked up as "abc.ps_inc"; a name without the prefix is used whole.
        QString base = name.startsWith(QStringLiteral("Adobe_")) ? name.mid(6) : name;
        QFile include(QDir(includeFolder).filePath(base + QStringLiteral(".ps_inc")));
        // The order matters: the file is opened only after the name and the folder have passed.
        if (!IsPlainProcsetName(name) || includeFolder.isEmpty() || !include.open(QIODevice::ReadOnly)) {
            if (missing)
                *missing = name;
            return false;
        }
        for (QByteArray line : include.readAll().split('\n')) {
            // Included lines take the line end of the target file, whatever their own was, so the
            // copy doesn't mix the two.
            if (line.endsWith('\r'))
                line.chop(1);
            includes.append(line + header.newline);
        }
    }
    QFile source(sourcePath);
    if (!source.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = source.readAll();
    if (!bytes.startsWith("%!PS"))
        return false;
    const qsizetype end = bytes.indexOf(header.newline);
    if (end < 0)
        return false;
    // The sets go in directly after the first line, which keeps "%!PS" at the front and defines
    // the procedures before the drawing uses them.
    const qsizetype split = end + header.newline.size();
    QFile copy(copyPath);
    return copy.open(QIODevice::WriteOnly) && copy.write(bytes.left(split)) == split &&
           copy.write(includes) == includes.size() && copy.write(bytes.mid(split)) == bytes.size() - split;
}
