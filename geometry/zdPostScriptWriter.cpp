/*
 * Turns a group of contours into PostScript text in one of two dialects and saves it to a file.
 * MakeText writes the header and bounding box, then each contour as one stroked path, with lines
 * and Beziers written directly and arcs turned into cubics. The dialects differ in header, trailer
 * and operator names, while the path code is shared through PathOperators. Failure travels up as
 * false and then as an empty text, so Write opens no file unless the whole drawing could be
 * written.
 */
#include "geometry/zdPostScriptWriter.h"

#include "geometry/zdArcSpan.h"
#include "geometry/zdContour.h"
#include "geometry/zdContourGroup.h"
#include "geometry/zdSpan.h"

#include <QLocale>
#include <QSaveFile>

#include <charconv>
#include <cmath>

namespace {

// Sweep of the longest arc piece written as one cubic.
constexpr double kMaxCubicSweepRadians = M_PI / 2.0;
// Slack so that a quarter circle, whose sweep rounds to a hair above pi/2, stays one piece.
constexpr double kSweepSlackRadians = 1e-9;

// The second entry, the title, is also used by index in the other dialect's header, so the order
// matters.
constexpr const char* kEpsHeader[] = {
    "%%Creator: Gravix Pro",
    "%%Title: Exported data from Gravix Pro",
};

constexpr const char* kIllustratorResources[] = {
    "%%DocumentProcessColors: Black",
    "%%DocumentNeededResources: procset Adobe_packedarray 2.0 0",
    "%%+ procset Adobe_cshow 1.1 0",
    "%%+ procset Adobe_customcolor 1.0 0",
    "%%+ procset Adobe_Illustrator_AI3 1.0 1",
    "%%AI3_ColorUsage: Color",
    "%%AI3_DocumentPreview: None",
    "%%PageOrigin:0 0",
    "%%EndComments",
    "%%BeginProlog",
    "%%IncludeResource: procset Adobe_packedarray 2.0 0",
    "Adobe_packedarray /initialize get exec",
    "%%IncludeResource: procset Adobe_cshow 1.1 0",
    "%%IncludeResource: procset Adobe_customcolor 1.0 0",
    "%%IncludeResource: procset Adobe_Illustrator_AI3 1.0 1",
    "%%EndProlog",
    "%%BeginSetup",
    "Adobe_cshow /initialize get exec",
    "Adobe_customcolor /initialize get exec",
    "Adobe_Illustrator_AI3 /initialize get exec",
    "%%EndSetup",
    "0 A",
    "0 R",
    "0 0 0 1 K",
    "0 J 0 j 1 w 4 M []0 d",
};

// The procsets are terminated in the reverse of the order in which the setup section initialises
// them.
constexpr const char* kIllustratorTrailer[] = {
    "%%PageTrailer",
    "gsave annotatepage grestore showpage",
    "%%Trailer",
    "Adobe_Illustrator_AI3 /terminate get exec",
    "Adobe_customcolor /terminate get exec",
    "Adobe_cshow /terminate get exec",
    "Adobe_packedarray /terminate get exec",
    "%%EOF",
};

// The path operators of the two dialects.
struct PathOperators {
    const char* move;
    const char* curve;
    const char* line;
    const char* stroke;
};
constexpr PathOperators kEpsOperators{"moveto", "curveto", "lineto", "stroke"};
constexpr PathOperators kIllustratorOperators{"m", "c", "L", "S"};

// Builds the text line by line; numbers as printf's "%.Nf" would write them in the C locale.
class PostScriptText {
public:
    // The scale turns job units into points; Point and BoundingBox apply it, Number does not.
    explicit PostScriptText(double scale) : m_scale(scale) {}

    void Line(const char* text) {
        m_text.append(text);
        EndLine();
    }
    void EndLine() { m_text.append("\r\n"); }
    void Number(double value, int decimals) {
        char buffer[64];
        // to_chars ignores the locale, so the decimal sign is a point even where the user's system
        // writes a comma.
        const auto result =
            std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
        m_text.append(buffer, int(result.ptr - buffer));
    }
    // Scaled x and y, each followed by a blank.
    void Point(double x, double y) {
        Number(x * m_scale, 6);
        m_text.append(' ');
        Number(y * m_scale, 6);
        m_text.append(' ');
    }
    void Operator(const char* op) {
        m_text.append(op);
        EndLine();
    }
    void BoundingBox(const geBox2& box) {
        m_text.append("%%BoundingBox:");
        // Lower left corner first, then upper right, the order the comment line requires.
        for (double v : {box.min.x, box.min.y, box.max.x, box.max.y}) {
            m_text.append(' ');
            Number(v * m_scale, 8);
        }
        EndLine();
    }
    QByteArray& Text() { return m_text; }

private:
    double m_scale;
    QByteArray m_text;
};

// Cubics of at most 90 degrees each, tangent to the arc at their ends; false for an arc whose
// centre cannot be found.
bool WriteArc(const zdArcSpan& arc, PostScriptText& out, const PathOperators& ops) {
    gePoint3 centre;
    double radius = 0.0;
    const double sweep = arc.CalculateArcAngleInRadians(&radius, &centre);
    if (!std::isfinite(sweep) || !std::isfinite(radius))
        return false;
    const gePoint3& start = arc.StartPoint3D();
    const gePoint3& end = arc.EndPoint3D();
    if (radius <= 0.0) { // a straight chord
        out.Point(end.x, end.y);
        out.Operator(ops.line);
        return true;
    }
    // The sweep is made negative for a clockwise arc; the step and the handle inherit the sign, so
    // one loop serves both senses.
    const double signedSweep = arc.IsAntiClockwise() ? sweep : -sweep;
    // A sweep of 90 degrees gives 1 piece, 100 degrees gives 2 and 270 degrees gives 3. The lower
    // bound of 1 keeps the division below valid for a sweep of next to nothing.
    const int pieces =
        std::max(1, int(std::ceil(std::abs(signedSweep) / kMaxCubicSweepRadians - kSweepSlackRadians)));
    const double step = signedSweep / pieces;
    // The usual cubic handle length for an arc: a quarter circle of radius 1 gets about 0.5523.
    const double handle = 4.0 / 3.0 * std::tan(step / 4.0) * radius;
    const double startAngle = std::atan2(start.y - centre.y, start.x - centre.x);
    double fromX = start.x, fromY = start.y;
    for (int k = 1; k <= pieces; ++k) {
        const double a0 = startAngle + (k - 1) * step, a1 = startAngle + k * step;
        // The last piece ends on the span's own end rather than a computed point, so rounding
        // leaves no gap before the next span.
        const double toX = k == pieces ? end.x : centre.x + radius * std::cos(a1);
        const double toY = k == pieces ? end.y : centre.y + radius * std::sin(a1);
        // The tangent at angle a is (-sin a, cos a): the first handle goes forward along it, the
        // second goes back from the piece's end. For a quarter turn from (1, 0) about the origin,
        // the controls are (1, 0.5523) and (0.5523, 1) and the end is (0, 1).
        out.Point(fromX - handle * std::sin(a0), fromY + handle * std::cos(a0));
        out.Point(toX + handle * std::sin(a1), toY - handle * std::cos(a1));
        out.Point(toX, toY);
        out.Operator(ops.curve);
        fromX = toX;
        fromY = toY;
    }
    return true;
}

bool WriteContour(const zdContour& contour, PostScriptText& out, const PathOperators& ops) {
    const gePoint3& start = contour.StartPoint3D();
    out.Point(start.x, start.y);
    out.Operator(ops.move);
    bool ok = true;
    contour.ForEachSpan([&](const zdSpan& span) {
        // The callback gives no result that could end the walk, so after a failed arc the
        // remaining spans are passed over here.
        if (!ok)
            return;
        const zdSpanType type = span.Type();
        if (zdIsArcType(type)) {
            ok = WriteArc(static_cast<const zdArcSpan&>(span), out, ops);
            return;
        }
        if (zdIsBezierType(type)) {
            const gePoint2 c1 = span.GetControlPointPosition(0), c2 = span.GetControlPointPosition(1);
            // A Bezier is already a cubic, so its control points go out unchanged apart from the
            // scale. The start is not written, because the path's current point is the end of the
            // span before.
            out.Point(c1.x, c1.y);
            out.Point(c2.x, c2.y);
            out.Point(span.EndPoint3D().x, span.EndPoint3D().y);
            out.Operator(ops.curve);
            return;
        }
        out.Point(span.EndPoint3D().x, span.EndPoint3D().y);
        out.Operator(ops.line);
    });
    out.Operator(ops.stroke);
    return ok;
}

} // namespace

// The date is taken once, at construction, so repeated texts from one writer carry the same date.
zdPostScriptWriter::zdPostScriptWriter(zdPostScriptDialect dialect, bool jobInMM)
    : m_dialect(dialect), m_scale(jobInMM ? kPointsPerMM : kPointsPerInch), m_date(QDate::currentDate()) {}

QByteArray zdPostScriptWriter::MakeText(const zdContourGroup& group) const {
    geBox2 box;
    for (const zdContour* contour : group.Contours())
        box.Merge(contour->BoundingBox2D());
    // With nothing to draw there is no valid bounding box, and the empty result tells Write to
    // stop.
    if (group.IsEmpty() || box.IsInvalid())
        return {};

    const bool eps = m_dialect == zdPostScriptDialect::Eps;
    // English names whatever the user's locale.
    const QByteArray date =
        m_date.isValid() ? QLocale::c().toString(m_date, QStringLiteral("dddd, MMMM dd, yyyy")).toLatin1()
                         : QByteArray();
    PostScriptText out(m_scale);
    if (eps) {
        out.Line("%!PS-Adobe-3.0 EPSF-3.0");
        out.BoundingBox(box);
        for (const char* line : kEpsHeader)
            out.Line(line);
        out.Line(("%%CreationDate: " + date).constData());
        for (const char* line :
             {"%%EndComments", "%%BeginSetup", "%%EndSetup", "%%BeginProlog", "%%EndProlog", ""})
            out.Line(line);
    } else {
        out.Line("%!PS-Adobe-3.0");
        out.Line("%%Creator: Adobe Illustrator(TM) 3.2");
        out.Line(kEpsHeader[1]);
        out.Line(("%%CreationDate: " + date).constData());
        out.BoundingBox(box);
        for (const char* line : kIllustratorResources)
            out.Line(line);
    }

    const PathOperators& ops = eps ? kEpsOperators : kIllustratorOperators;
    // One contour that cannot be written discards the whole text, so an incomplete drawing is
    // never returned. Empty contours are skipped, having no start point to move to.
    for (const zdContour* contour : group.Contours())
        if (!contour->IsEmpty() && !WriteContour(*contour, out, ops))
            return {};
    if (!eps)
        for (const char* line : kIllustratorTrailer)
            out.Line(line);
    // Text returns a reference, so without the move the whole buffer would be copied.
    return std::move(out.Text());
}

bool zdPostScriptWriter::Write(const zdContourGroup& group, const QString& path, QString* error) const {
    // The error string is set for file failures only; an empty path or an empty text returns false
    // and leaves it untouched.
    if (path.isEmpty())
        return false;
    const QByteArray text = MakeText(group);
    if (text.isEmpty())
        return false;
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and replaces the target on commit, so a failure before
    // that leaves an existing file as it was. A short write counts as a failure too.
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

// The group's own export members, kept here beside the writer they call.
bool zdContourGroup::WriteEps(const QString& path, bool jobInMM) const {
    // No error string is passed on, so callers of the group's exports learn only whether the file
    // was written.
    return zdPostScriptWriter(zdPostScriptDialect::Eps, jobInMM).Write(*this, path);
}

bool zdContourGroup::WriteIllustrator(const QString& path, bool jobInMM) const {
    return zdPostScriptWriter(zdPostScriptDialect::Illustrator, jobInMM).Write(*this, path);
}
