#pragma once
// Plate production's data: the sheet margins and plate spacing, the plate layout, and the table of
// text that fills each plate's variables (rows split at a separator).  The records keep their
// lengths in the units they were stored in and convert on reading into a job of the other units
// (the job's units are passed in).
//
// Archive forms: "plTextData" (schema 1): int32 version 1, the headings byte, int32 separator
// kind, int32 custom separator, int32 line count, then each line as an object reference;
// "plTextLine" (schema 1): int32 version 1, the text, int32 field count, each field.
#include "platform/SerialObject.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class txtVariableList;
class utDiagnosticSink;
class utParameterList;

inline constexpr double kPlInchesPerMM = 0.03937007874;
inline constexpr double kPlMMPerInch = 25.4;

struct plMargins {
    double left = 0.0, right = 0.0, top = 0.0, bottom = 0.0; // sheet edge to plates
    double xSpacing = 0.0, ySpacing = 0.0;                   // between neighbouring plates

    bool SaveToParameters(utParameterList* parameters, bool jobInMM) const;
    // False, changing nothing, unless "_plmVersion" is there.
    bool LoadFromParameters(utParameterList* parameters, bool jobInMM);
    void SaveToRegistry(const QString& section, bool jobInMM) const;
    void LoadFromRegistry(const QString& section, bool jobInMM);
    void Scale(double factor);
};

struct plPlateLayout {
    double sheetWidth = 0.0, sheetHeight = 0.0;
    double plateWidth = 0.0, plateHeight = 0.0;
    plMargins margins;
    int platesX = 1, platesY = 1;

    bool SaveToParameters(utParameterList* parameters, bool jobInMM) const;
    bool LoadFromParameters(utParameterList* parameters, bool jobInMM);
    void SaveToRegistry(const QString& section, bool jobInMM) const;
    void LoadFromRegistry(const QString& section, bool jobInMM);

    // Plates that fit along X and along Y (1 for a plate size of 0 or less; 0 when not one fits).
    int PlatesAlongX() const;
    int PlatesAlongY() const;
};

// The largest n with n x plate + (n - 1) x spacing within sheet - m1 - m2 (lengths in one unit).
int plPlatesAlong(double sheet, double margin1, double margin2, double plate, double spacing);

enum plSeparatorKind : int { kPlComma = 0, kPlTab = 1, kPlSemicolon = 2, kPlSpace = 3 };

class plTextLine : public SerialObject {
    GX_DECLARE_SERIAL(plTextLine)
public:
    static constexpr int32_t kVersion = 1;

    plTextLine() = default;
    plTextLine(const QString& text, int separatorKind, QChar custom);

    void Serialize(Archive& ar) override;
    // Fields between separators; no quoting: quotation marks stay in the fields.  A separator at the
    // very end adds no empty last field.
    void Split(int separatorKind, QChar custom);
    const QString& Text() const { return m_text; }
    int FieldCount() const { return int(m_fields.size()); }
    QString GetField(int index) const;

private:
    QString m_text;
    QStringList m_fields;
};

class plTextData : public SerialObject {
    GX_DECLARE_SERIAL(plTextData)
public:
    static constexpr int32_t kVersion = 1;

    plTextData() = default;

    void Serialize(Archive& ar) override;
    // False (and nothing added) for a line without fields.
    bool AddLine(const QString& text);
    void Clear() { m_lines.clear(); }
    // Every non-empty line of the text, whole (any length); lines end at "\n", "\r\n" or "\r".
    void SetFromText(const QString& text);
    int GetNumRecords() const;
    QString GetField(int record, int column) const;
    // The trimmed heading, or the format ("Field %d") with the column from 0.
    QString GetHeading(int column, const QString& format) const;
    void GetFieldCountRange(int& maximum, int& minimum) const;
    bool SetSeparator(int kind, QChar custom);
    int GetSeparator(QChar& custom) const {
        custom = m_custom;
        return m_separator;
    }
    void SetFirstLineIsHeadings(bool headings) { m_headings = headings; }
    bool FirstLineIsHeadings() const { return m_headings; }
    // Every line followed by "\r\n".
    QString GetAllText() const;
    int LineCount() const { return int(m_lines.size()); }

    void SaveToRegistry(const QString& section) const;
    void LoadFromRegistry(const QString& section);
    bool SaveToParameters(utParameterList* parameters) const;
    bool LoadFromParameters(utParameterList* parameters);

private:
    bool m_headings = false;
    int m_separator = kPlComma;
    QChar m_custom = QLatin1Char('|');
    std::vector<std::unique_ptr<plTextLine>> m_lines;
};

// The text of a data file: whole lines, UTF-8 (Latin-1 when the bytes are not UTF-8), blank lines
// and trailing blanks dropped, each line followed by "\r\n".  Empty for a file that cannot be read
// (message through the sink); files over kPlMostImportBytes are read to that size and the sink
// hears that the rest was left.
inline constexpr qint64 kPlMostImportBytes = 64LL * 1024 * 1024;
QString plReadDataFile(const QString& path, utDiagnosticSink& sink);

// The variables' settings as the job keeps them ("_ppd_FieldData"): one line per variable,
// "1|name|column|type|digits|decimals|start|increment|".
QString plFieldDataText(const txtVariableList& variables);
// Reads them back into the variables of the same name (the first of that name); lines that do
// not parse, or name no variable, are passed over.  Start and increment are single precision.
void plReadFieldData(const QString& text, txtVariableList& variables);
