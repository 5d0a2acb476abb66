/*
 * Stores plate layout settings, splits imported text into records and columns, and turns text
 * variable settings into text and back. An imported file goes through plReadDataFile, which
 * returns tidy lines. plTextData then makes each one a plTextLine that keeps its raw text beside
 * its split fields, so a new separator can be applied later. Lengths are saved exactly as held,
 * together with a flag for their unit, and converted only on loading. Each loader therefore has to
 * read the flag and the values before it scales, and scales once. Heading and separator settings
 * likewise have to be in place before lines are added, because adding a line splits it.
 */
#include "calc/plPlateData.h"

#include "platform/Archive.h"
#include "text/txtVariable.h"
#include "util/utDiagnostics.h"
#include "util/utParameterList.h"
#include "util/utProfile.h"

#include <QFile>
#include <QStringDecoder>

#include <cmath>

GX_IMPLEMENT_SERIAL(plTextLine, SerialObject, 1)
GX_IMPLEMENT_SERIAL(plTextData, SerialObject, 1)

namespace {
// Written with each settings record. In a parameter list the presence of the version key is what
// tells a loader that a record exists at all.
constexpr int kPlRecordVersion = 1;
constexpr unsigned kPlMessageStyle = 0x80;
// A stored line: class tag, version, empty text, field count.
constexpr size_t kPlMinStoredLineBytes = 2 + 4 + 4 + 4;
// A field is stored as one string, and even an empty one takes the 4 bytes already counted for the
// empty text above.
constexpr size_t kPlMinStoredFieldBytes = 4;

// The factor that brings lengths stored in one unit into the job's.
double UnitFactor(bool storedInMM, bool jobInMM) {
    if (storedInMM == jobInMM)
        return 1.0;
    // A margin of 25.4 stored in mm and loaded into an inch job becomes 1; a margin of 1 stored in
    // inches and loaded into an mm job becomes 25.4.
    return storedInMM ? kPlInchesPerMM : kPlMMPerInch;
}

// Any kind outside the four named ones, including an unknown number read from stored settings,
// selects the custom character.
QChar SeparatorChar(int kind, QChar custom) {
    switch (kind) {
    case kPlComma:
        return QLatin1Char(',');
    case kPlTab:
        return QLatin1Char('\t');
    case kPlSemicolon:
        return QLatin1Char(';');
    case kPlSpace:
        return QLatin1Char(' ');
    default:
        return custom;
    }
}
} // namespace

// ---- Margins and layout -------------------------------------------------------------------------

void plMargins::Scale(double factor) {
    // Works in place, so a second call multiplies again; the loaders call it once, after all six
    // values are read.
    for (double* v : {&left, &right, &top, &bottom, &xSpacing, &ySpacing})
        *v *= factor;
}

// The lengths go out unconverted beside the unit flag, so saving never rounds them; the loader
// does the conversion.
bool plMargins::SaveToParameters(utParameterList* p, bool jobInMM) const {
    if (!p)
        return false;
    p->SetInt(QStringLiteral("_plmVersion"), kPlRecordVersion);
    p->SetBool(QStringLiteral("_plmInMM"), jobInMM);
    p->SetDouble(QStringLiteral("_plmMarginLeft"), left);
    p->SetDouble(QStringLiteral("_plmMarginRight"), right);
    p->SetDouble(QStringLiteral("_plmMarginTop"), top);
    p->SetDouble(QStringLiteral("_plmMarginBottom"), bottom);
    p->SetDouble(QStringLiteral("_plmMarginXSpacing"), xSpacing);
    p->SetDouble(QStringLiteral("_plmMarginYSpacing"), ySpacing);
    return true;
}

bool plMargins::LoadFromParameters(utParameterList* p, bool jobInMM) {
    // Without the version key the margins stay untouched and the caller gets false, which lets it
    // tell "nothing stored" from a loaded record.
    if (!p || !p->ParameterExists(QStringLiteral("_plmVersion"), UTP_INT))
        return false;
    p->GetInt(QStringLiteral("_plmVersion"), kPlRecordVersion, true);
    // The job's own unit is the default for the flag, which makes the factor 1 when no unit was
    // stored.
    const bool storedInMM = p->GetBool(QStringLiteral("_plmInMM"), jobInMM, true);
    left = p->GetDouble(QStringLiteral("_plmMarginLeft"), left, true);
    right = p->GetDouble(QStringLiteral("_plmMarginRight"), right, true);
    top = p->GetDouble(QStringLiteral("_plmMarginTop"), top, true);
    bottom = p->GetDouble(QStringLiteral("_plmMarginBottom"), bottom, true);
    xSpacing = p->GetDouble(QStringLiteral("_plmMarginXSpacing"), xSpacing, true);
    ySpacing = p->GetDouble(QStringLiteral("_plmMarginYSpacing"), ySpacing, true);
    Scale(UnitFactor(storedInMM, jobInMM));
    return true;
}

void plMargins::SaveToRegistry(const QString& section, bool jobInMM) const {
    if (section.isEmpty())
        return;
    utWriteProfileInt(section, QStringLiteral("plmVersion"), kPlRecordVersion);
    utWriteProfileBool(section, QStringLiteral("plmInMM"), jobInMM);
    utWriteProfileDouble(section, QStringLiteral("plmMarginLeft"), left);
    utWriteProfileDouble(section, QStringLiteral("plmMarginRight"), right);
    utWriteProfileDouble(section, QStringLiteral("plmMarginTop"), top);
    utWriteProfileDouble(section, QStringLiteral("plmMarginBottom"), bottom);
    utWriteProfileDouble(section, QStringLiteral("plmMarginXSpacing"), xSpacing);
    utWriteProfileDouble(section, QStringLiteral("plmMarginYSpacing"), ySpacing);
}

void plMargins::LoadFromRegistry(const QString& section, bool jobInMM) {
    if (section.isEmpty())
        return;
    utGetProfileInt(section, QStringLiteral("plmVersion"), -1);
    // Unlike the parameter list, the registry load has no test for a stored record. The current
    // values and the job's unit are passed as fallbacks instead, so a section with nothing in it
    // gives a factor of 1 and leaves the margins as they were.
    const bool storedInMM = utGetProfileBool(section, QStringLiteral("plmInMM"), jobInMM);
    left = utGetProfileDouble(section, QStringLiteral("plmMarginLeft"), left);
    right = utGetProfileDouble(section, QStringLiteral("plmMarginRight"), right);
    top = utGetProfileDouble(section, QStringLiteral("plmMarginTop"), top);
    bottom = utGetProfileDouble(section, QStringLiteral("plmMarginBottom"), bottom);
    xSpacing = utGetProfileDouble(section, QStringLiteral("plmMarginXSpacing"), xSpacing);
    ySpacing = utGetProfileDouble(section, QStringLiteral("plmMarginYSpacing"), ySpacing);
    Scale(UnitFactor(storedInMM, jobInMM));
}

bool plPlateLayout::SaveToParameters(utParameterList* p, bool jobInMM) const {
    if (!p)
        return false;
    p->SetInt(QStringLiteral("_plpldVersion"), kPlRecordVersion);
    p->SetBool(QStringLiteral("_plpldInMM"), jobInMM);
    // The margins write their own version and unit flag under their own keys, so they form a
    // complete record inside this one and can be loaded alone.
    margins.SaveToParameters(p, jobInMM);
    p->SetDouble(QStringLiteral("_plpldSheetWidth"), sheetWidth);
    p->SetDouble(QStringLiteral("_plpldSheetHeight"), sheetHeight);
    p->SetDouble(QStringLiteral("_plpldPlateWidth"), plateWidth);
    p->SetDouble(QStringLiteral("_plpldPlateHeight"), plateHeight);
    p->SetInt(QStringLiteral("_plpldNumPlatesX"), platesX);
    p->SetInt(QStringLiteral("_plpldNumPlatesY"), platesY);
    return true;
}

bool plPlateLayout::LoadFromParameters(utParameterList* p, bool jobInMM) {
    if (!p || !p->ParameterExists(QStringLiteral("_plpldVersion"), UTP_INT))
        return false;
    p->GetInt(QStringLiteral("_plpldVersion"), kPlRecordVersion, true);
    const bool storedInMM = p->GetBool(QStringLiteral("_plpldInMM"), jobInMM, true);
    // The margins convert themselves here, which is why they are missing from the scaling below;
    // adding them there would convert them twice. The result is ignored on purpose of the flow: a
    // list without a margins record keeps the current margins and the layout still loads.
    margins.LoadFromParameters(p, jobInMM);
    sheetWidth = p->GetDouble(QStringLiteral("_plpldSheetWidth"), sheetWidth, true);
    sheetHeight = p->GetDouble(QStringLiteral("_plpldSheetHeight"), sheetHeight, true);
    plateWidth = p->GetDouble(QStringLiteral("_plpldPlateWidth"), plateWidth, true);
    plateHeight = p->GetDouble(QStringLiteral("_plpldPlateHeight"), plateHeight, true);
    platesX = p->GetInt(QStringLiteral("_plpldNumPlatesX"), platesX, true);
    platesY = p->GetInt(QStringLiteral("_plpldNumPlatesY"), platesY, true);
    const double factor = UnitFactor(storedInMM, jobInMM);
    // Only the four lengths depend on the unit. The plate counts are plain numbers and must stay
    // out of this list.
    for (double* v : {&sheetWidth, &sheetHeight, &plateWidth, &plateHeight})
        *v *= factor;
    return true;
}

void plPlateLayout::SaveToRegistry(const QString& section, bool jobInMM) const {
    if (section.isEmpty())
        return;
    utWriteProfileInt(section, QStringLiteral("plpldVersion"), kPlRecordVersion);
    utWriteProfileBool(section, QStringLiteral("plpldInMM"), jobInMM);
    margins.SaveToRegistry(section, jobInMM);
    utWriteProfileDouble(section, QStringLiteral("plpldSheetWidth"), sheetWidth);
    utWriteProfileDouble(section, QStringLiteral("plpldSheetHeight"), sheetHeight);
    utWriteProfileDouble(section, QStringLiteral("plpldPlateWidth"), plateWidth);
    utWriteProfileDouble(section, QStringLiteral("plpldPlateHeight"), plateHeight);
    utWriteProfileInt(section, QStringLiteral("plpldNumPlatesX"), platesX);
    utWriteProfileInt(section, QStringLiteral("plpldNumPlatesY"), platesY);
}

void plPlateLayout::LoadFromRegistry(const QString& section, bool jobInMM) {
    if (section.isEmpty())
        return;
    utGetProfileInt(section, QStringLiteral("plpldVersion"), -1);
    const bool storedInMM = utGetProfileBool(section, QStringLiteral("plpldInMM"), jobInMM);
    // As with the parameter list, the margins arrive already in the job's unit and are not scaled
    // again below.
    margins.LoadFromRegistry(section, jobInMM);
    sheetWidth = utGetProfileDouble(section, QStringLiteral("plpldSheetWidth"), sheetWidth);
    sheetHeight = utGetProfileDouble(section, QStringLiteral("plpldSheetHeight"), sheetHeight);
    plateWidth = utGetProfileDouble(section, QStringLiteral("plpldPlateWidth"), plateWidth);
    plateHeight = utGetProfileDouble(section, QStringLiteral("plpldPlateHeight"), plateHeight);
    platesX = utGetProfileInt(section, QStringLiteral("plpldNumPlatesX"), platesX);
    platesY = utGetProfileInt(section, QStringLiteral("plpldNumPlatesY"), platesY);
    const double factor = UnitFactor(storedInMM, jobInMM);
    for (double* v : {&sheetWidth, &sheetHeight, &plateWidth, &plateHeight})
        *v *= factor;
}

// Counts how many plates fit along one direction, with spacing between neighbours but not after
// the last plate.
int plPlatesAlong(double sheet, double margin1, double margin2, double plate, double spacing) {
    // Written as a negated comparison so that NaN is caught along with zero and negative sizes;
    // all of them answer 1 and never reach the division.
    if (!(plate > 0.0))
        return 1;
    // With a sheet of 100, margins of 5 and 5, plates of 20 and spacing of 5, usable is 90 and (90
    // + 5) / (20 + 5) = 3.8, so 3 plates fit: they take 70, and a fourth would need 95. The slack
    // matters for sums such as 0.3 / 0.1, which in doubles falls just under 3 and would otherwise
    // be floored to 2.
    const double usable = sheet - margin1 - margin2;
    if (usable < plate)
        return 0;
    // n x plate + (n - 1) x spacing <= usable; a hair of slack for sums of decimals.
    const double n = std::floor((usable + spacing) / (plate + spacing) + 1e-9);
    // The cap of 1048576 is applied while the value is still a double, because converting a double
    // beyond the range of int is undefined.
    return n > double(1 << 20) ? (1 << 20) : int(n);
}

int plPlateLayout::PlatesAlongX() const {
    return plPlatesAlong(sheetWidth, margins.left, margins.right, plateWidth, margins.xSpacing);
}

// The vertical count pairs the top and bottom margins with the Y spacing.
int plPlateLayout::PlatesAlongY() const {
    return plPlatesAlong(sheetHeight, margins.top, margins.bottom, plateHeight, margins.ySpacing);
}

// ---- Text lines ---------------------------------------------------------------------------------

plTextLine::plTextLine(const QString& text, int separatorKind, QChar custom) : m_text(text) {
    Split(separatorKind, custom);
}

// Rebuilds the fields from the kept text, so it can be called again with another separator. Quotes
// have no special meaning: a separator inside them still splits.
void plTextLine::Split(int separatorKind, QChar custom) {
    m_fields.clear();
    const QChar separator = SeparatorChar(separatorKind, custom);
    qsizetype at = 0;
    // The loop stops once the position reaches the end, so a trailing separator adds no empty last
    // field: "a,b," gives two fields, "a,,b" gives three with an empty middle one, and "," gives
    // one empty field. Empty text gives none.
    while (at < m_text.size()) {
        const qsizetype next = m_text.indexOf(separator, at);
        if (next < 0) {
            m_fields << m_text.mid(at);
            break;
        }
        m_fields << m_text.mid(at, next - at);
        at = next + 1;
    }
}

// An index outside the line answers an empty string, so callers can ask rows of uneven length for
// the same column.
QString plTextLine::GetField(int index) const {
    return index >= 0 && index < m_fields.size() ? m_fields[index] : QString();
}

// Stores the raw text as well as the fields. On loading, the fields are taken as stored and not
// split again, since the line itself does not know its separator.
void plTextLine::Serialize(Archive& ar) {
    if (ar.IsStoring()) {
        ar << kVersion;
        ar.WriteString(m_text);
        ar << int32_t(m_fields.size());
        for (const QString& field : m_fields)
            ar.WriteString(field);
        return;
    }
    if (ar.Read<int32_t>() != kVersion)
        ThrowWrongVersion("plTextLine::Serialize");
    m_text = ar.ReadString();
    // The count is read together with the least size of one field, so that it can be held against
    // the data before the loop relies on it.
    const int32_t count = ar.ReadBoundedCount(kPlMinStoredFieldBytes);
    m_fields.clear();
    for (int32_t i = 0; i < count; ++i)
        m_fields << ar.ReadString();
}

// ---- Text table ---------------------------------------------------------------------------------

bool plTextData::AddLine(const QString& text) {
    auto line = std::make_unique<plTextLine>(text, m_separator, m_custom);
    // Any non-empty text yields at least one field, so a line is refused only when its text is
    // empty.
    if (line->FieldCount() == 0)
        return false;
    m_lines.push_back(std::move(line));
    return true;
}

void plTextData::SetFromText(const QString& text) {
    Clear();
    QString normalised = text;
    // The pair has to be folded before the lone carriage return; the other way round, each pair
    // would turn into two line breaks.
    normalised.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    normalised.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    for (const QString& line : normalised.split(QLatin1Char('\n'))) {
        // Empty lines are left out and so do not count in record numbers. A line of spaces is not
        // empty and is kept.
        if (!line.isEmpty())
            AddLine(line);
    }
}

int plTextData::GetNumRecords() const {
    // Keeps an empty table with headings switched on from answering -1.
    if (m_lines.empty())
        return 0;
    return int(m_lines.size()) - (m_headings ? 1 : 0);
}

QString plTextData::GetField(int record, int column) const {
    if (record < 0 || record >= GetNumRecords())
        return QString();
    // Record 0 is the second line when the first holds headings, and the first line otherwise. The
    // check above uses the same heading setting, so the shifted index stays inside the table.
    return m_lines[size_t(record + (m_headings ? 1 : 0))]->GetField(column);
}

QString plTextData::GetHeading(int column, const QString& format) const {
    // A column beyond the heading line, a negative one or a blank heading falls through to the
    // format.
    if (m_headings && !m_lines.empty() && column >= 0 && column < m_lines.front()->FieldCount()) {
        const QString heading = m_lines.front()->GetField(column).trimmed();
        if (!heading.isEmpty())
            return heading;
    }
    QString text = format;
    // The column number goes in as it is, counted from 0: column 2 with "Column %d" gives "Column
    // 2". This is a plain text replacement, so other percent signs in the format do no harm.
    return text.replace(QStringLiteral("%d"), QString::number(column));
}

// The heading line counts too, and an empty table gives 0 for both. Note the order of the
// arguments: the maximum comes first.
void plTextData::GetFieldCountRange(int& maximum, int& minimum) const {
    maximum = minimum = 0;
    for (size_t i = 0; i < m_lines.size(); ++i) {
        const int count = m_lines[i]->FieldCount();
        // The first line sets both ends; starting from the zeros above would pin the minimum at 0.
        maximum = i == 0 ? count : std::max(maximum, count);
        minimum = i == 0 ? count : std::min(minimum, count);
    }
}

bool plTextData::SetSeparator(int kind, QChar custom) {
    m_separator = kind;
    m_custom = custom;
    bool ok = true;
    for (auto& line : m_lines) {
        // The split comes before the test, so the remaining lines are still split after one has
        // failed. No line is removed, whatever the result.
        line->Split(kind, custom);
        ok = ok && line->FieldCount() > 0;
    }
    return ok;
}

// Each line ends with a line break, the last included. SetFromText accepts this form.
QString plTextData::GetAllText() const {
    QString text;
    for (const auto& line : m_lines)
        text += line->Text() + QStringLiteral("\r\n");
    return text;
}

// Only the way of reading text is kept here, not the lines themselves; SaveToParameters stores
// those as well.
void plTextData::SaveToRegistry(const QString& section) const {
    if (section.isEmpty())
        return;
    utWriteProfileInt(section, QStringLiteral("pltdVersion"), kPlRecordVersion);
    utWriteProfileBool(section, QStringLiteral("pltdFirstLineIsHeadings"), m_headings);
    utWriteProfileInt(section, QStringLiteral("pltdSeparator"), m_separator);
    utWriteProfileInt(section, QStringLiteral("pltdCustomSeparator"), m_custom.unicode());
}

void plTextData::LoadFromRegistry(const QString& section) {
    if (section.isEmpty())
        return;
    utGetProfileInt(section, QStringLiteral("pltdVersion"), -1);
    // These settings apply to lines added from now on. Lines already in the table keep their
    // fields until SetSeparator splits them again.
    m_headings = utGetProfileBool(section, QStringLiteral("pltdFirstLineIsHeadings"), m_headings);
    m_separator = utGetProfileInt(section, QStringLiteral("pltdSeparator"), m_separator);
    // The custom separator travels as its UTF-16 code number, so a comma is stored as 44.
    m_custom =
        QChar(char16_t(utGetProfileInt(section, QStringLiteral("pltdCustomSeparator"), m_custom.unicode())));
}

bool plTextData::SaveToParameters(utParameterList* p) const {
    if (!p)
        return false;
    // The version key has its own prefix, distinct from the "_plpldVersion" that marks a stored
    // plate layout. The keys below share the layout's prefix but none of its names, so both
    // records can live in one list. Renaming a key would stop stored data from being found.
    p->SetInt(QStringLiteral("_pltdVersion"), kPlRecordVersion);
    p->SetBool(QStringLiteral("_plpldFirstLineIsHeadings"), m_headings);
    p->SetInt(QStringLiteral("_plpldSeparator"), m_separator);
    p->SetInt(QStringLiteral("_plpldCustomSeparator"), m_custom.unicode());
    QString data;
    // The line break is an end mark, not a divider: the loader takes only text that has one after
    // it, so the last line needs it too.
    for (const auto& line : m_lines)
        data += line->Text() + QLatin1Char('\n');
    p->SetString(QStringLiteral("_plpldData"), data);
    return true;
}

bool plTextData::LoadFromParameters(utParameterList* p) {
    if (!p || !p->ParameterExists(QStringLiteral("_pltdVersion"), UTP_INT))
        return false;
    p->GetInt(QStringLiteral("_pltdVersion"), kPlRecordVersion, true);
    // The separator settings are read before the data because AddLine splits with whatever is set
    // at that moment.
    m_headings = p->GetBool(QStringLiteral("_plpldFirstLineIsHeadings"), m_headings, true);
    m_separator = p->GetInt(QStringLiteral("_plpldSeparator"), m_separator, true);
    m_custom = QChar(char16_t(p->GetInt(QStringLiteral("_plpldCustomSeparator"), m_custom.unicode(), true)));
    const QString data = p->GetString(QStringLiteral("_plpldData"), QString(), true);
    qsizetype at = 0;
    for (qsizetype end = data.indexOf(QLatin1Char('\n')); end >= 0;
         end = data.indexOf(QLatin1Char('\n'), at)) {
        // For "a,b\nc,d\n" this adds "a,b", then "c,d", and the search from the end of the text
        // finds nothing and stops the loop.
        AddLine(data.mid(at, end - at));
        at = end + 1;
    }
    return true;
}

void plTextData::Serialize(Archive& ar) {
    if (ar.IsStoring()) {
        // The order written here has to match the reads below exactly; a change to it calls for a
        // new version number.
        ar << kVersion << m_headings << int32_t(m_separator) << int32_t(m_custom.unicode())
           << int32_t(m_lines.size());
        for (const auto& line : m_lines)
            ar.WriteObject(line.get());
        return;
    }
    if (ar.Read<int32_t>() != kVersion)
        ThrowWrongVersion("plTextData::Serialize");
    ar >> m_headings;
    m_separator = ar.Read<int32_t>();
    m_custom = QChar(char16_t(ar.Read<int32_t>()));
    const int32_t count = ar.ReadBoundedCount(kPlMinStoredLineBytes);
    m_lines.clear();
    for (int32_t i = 0; i < count; ++i) {
        plTextLine* line = ar.ReadObject<plTextLine>();
        // The getters use the lines without checking for null, so a null entry must never get into
        // the table.
        if (!line)
            throw ArchiveError("Corrupt archive: null text line");
        // The table takes ownership of the line that was read.
        m_lines.emplace_back(line);
    }
}

// ---- Import -------------------------------------------------------------------------------------

QString plReadDataFile(const QString& path, utDiagnosticSink& sink) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        sink.Report({"PlateImportOpenFailed",
                     {path},
                     QStringLiteral("Failed to open file to import data from"),
                     kPlMessageStyle});
        return QString();
    }
    QByteArray bytes = file.read(kPlMostImportBytes);
    // Data left after the bounded read means that the file is larger than the limit.
    const bool cut = !file.atEnd();
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    // One invalid sequence makes the whole file be read again as Latin-1, which has a character
    // for each byte value and so cannot fail. A lone byte E9, for instance, is no valid UTF-8 but
    // reads as é.
    if (utf8.hasError())
        text = QString::fromLatin1(bytes);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QString collected;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // A cut file's last line is only part of a line: leave it out.
        if (cut && i == lines.size() - 1)
            break;
        // Only the right end is trimmed. Leading blanks stay, because with a tab or space
        // separator they mark empty first columns. Empty columns trimmed from the end still read
        // as empty through GetField. Lines with nothing but blanks disappear.
        qsizetype end = lines[i].size();
        while (end > 0 && lines[i][end - 1].isSpace())
            --end;
        if (end > 0)
            collected += lines[i].left(end) + QStringLiteral("\r\n");
    }
    // A cut file is reported but still used: the complete lines before the cut are returned. The
    // one argument fills both places of the %1 marker.
    if (cut)
        sink.Report({"PlateImportCut",
                     {path},
                     QStringLiteral("The file is larger than %1 MB: only its first %1 MB were read.")
                         .arg(kPlMostImportBytes / (1024 * 1024)),
                     kPlMessageStyle});
    // A cut file that consists of a single long line gets both messages, since its only line was
    // left out. The caller sees an empty text here just as when the file could not be opened; only
    // the reported message differs.
    if (collected.isEmpty())
        sink.Report({"PlateImportEmpty",
                     {path},
                     QStringLiteral("Failed to read any data from file"),
                     kPlMessageStyle});
    return collected;
}

// ---- Variable settings --------------------------------------------------------------------------

QString plFieldDataText(const txtVariableList& variables) {
    QString text;
    for (int i = 0; i < variables.Count(); ++i) {
        const txtVariable& v = *variables.At(i);
        // A variable named Serial in column 2, type 0, 3 digits, 0 decimals, starting at 1 and
        // rising by 1 becomes "1|Serial|2|0|3|0|1.00000|1.00000|". Five decimals are kept, so
        // smaller fractions are rounded away. The number format does not follow the system's
        // locale, which matches the parsing in plReadFieldData.
        text += QString::asprintf("1|%s|%d|%d|%d|%d|%4.5f|%4.5f|\n", v.name.toUtf8().constData(),
                                  v.assignedColumn, int(v.type), v.minimumDigits, v.decimals, v.startValue,
                                  v.increment);
    }
    return text;
}

// Applies stored records to variables that already exist, matched by name. Names not in the list
// are skipped, and variables without a record keep their settings.
void plReadFieldData(const QString& text, txtVariableList& variables) {
    if (variables.Count() == 0)
        return;
    qsizetype at = 0;
    for (qsizetype end = text.indexOf(QLatin1Char('\n')); end >= 0;
         end = text.indexOf(QLatin1Char('\n'), at)) {
        const QString record = text.mid(at, end - at);
        at = end + 1;
        const QStringList parts = record.split(QLatin1Char('|'));
        // "1", name, six values, and the empty rest after the last "|".
        if (parts.size() < 8)
            continue;
        // All six numbers are parsed before any is assigned, so a record with one unreadable
        // number changes nothing instead of leaving a variable half updated.
        bool ok[6] = {};
        const int column = parts[2].toInt(&ok[0]);
        const int type = parts[3].toInt(&ok[1]);
        const int digits = parts[4].toInt(&ok[2]);
        const int decimals = parts[5].toInt(&ok[3]);
        const float start = parts[6].toFloat(&ok[4]);
        const float increment = parts[7].toFloat(&ok[5]);
        if (!(ok[0] && ok[1] && ok[2] && ok[3] && ok[4] && ok[5]))
            continue;
        txtVariable* variable = variables.FindByName(parts[1]);
        if (!variable)
            continue;
        variable->assignedColumn = column;
        variable->type = type;
        variable->SetMinimumDigits(digits);
        variable->SetDecimals(decimals);
        variable->startValue = double(start);
        variable->increment = double(increment);
    }
}
