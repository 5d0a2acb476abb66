#pragma once
// Writes the contours of a group as outline paths in one of two PostScript dialects: plain
// Encapsulated PostScript, or Adobe Illustrator 3.2 (which other drawing programs open as
// editable paths).  Outlines only: no fill, no colour but Illustrator's default black stroke, no z.
//
// Units: contours are in the job's units (millimetres or inches); every coordinate written is in
// PostScript points (72 per inch), y up as in the drawing.  Arcs become cubic Beziers, one per
// at most 90 degrees of sweep (a single cubic on a half circle strays 1.8 % of the radius; on a
// quarter circle 0.03 %).
//
// The file is written whole or not at all: the text is built in memory, then written to a
// temporary file beside the target that takes its place only when every byte reached the disk.
// Numbers never depend on the locale, and the creation date is in English.
#include <QByteArray>
#include <QDate>
#include <QString>

class zdContourGroup;

enum class zdPostScriptDialect { Eps, Illustrator };

class zdPostScriptWriter {
public:
    zdPostScriptWriter(zdPostScriptDialect dialect, bool jobInMM);

    // False, and no file, for an empty path, a group with nothing to write (no contour or an
    // empty box), a file that cannot be written completely, or an arc that cannot be converted.
    // `error` (may be null) receives the system's reason for a failed write.
    bool Write(const zdContourGroup& group, const QString& path, QString* error = nullptr) const;

    // The file's text (CR LF line ends, as the original program's text-mode files have); empty
    // when the group has nothing to write.
    QByteArray MakeText(const zdContourGroup& group) const;

    // The date the header names; today's local date unless set.
    void SetCreationDate(const QDate& date) { m_date = date; }

    // PostScript points per job unit.
    static constexpr double kPointsPerMM = 72.0 / 25.4;
    static constexpr double kPointsPerInch = 72.0;

private:
    zdPostScriptDialect m_dialect;
    double m_scale; // points per job unit
    QDate m_date;
};
