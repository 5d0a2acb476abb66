/*
 * Keeps an ordered list of parameters that it owns, each found by name, ignoring case, and type
 * together, so one name can hold a separate value of each type. Reads and writes by name go
 * through one linear search; a write reuses the entry found or adds one at the end. Copies and
 * merges clone the entries, so two lists do not share a parameter. The list can also be filled
 * from a text file of typed lines or from an archive. Overloads taking plain C strings convert
 * them from UTF-8 first.
 */
#include "util/utParameterList.h"

#include "platform/Archive.h"
#include "util/utMessageBox.h"
#include "util/utProfile.h"

#include <QFile>
#include <cerrno>
#include <climits>
#include <cstdlib>

GX_IMPLEMENT_SERIAL(utParameterList, SerialObject, 1)

namespace {
// A parameter without a name matches nothing, so it can sit in the list but cannot be looked up.
bool Matches(const utParameter& p, const QString& name, int type) {
    return p.GetType() == type && !p.GetName().isEmpty() &&
           p.GetName().compare(name, Qt::CaseInsensitive) == 0;
}

QString Name(const char* name) {
    return QString::fromUtf8(name);
}

// The leading integer of `text` as atoi reads it (blanks, a sign, digits; trailing text
// ignored).  False when no digit starts the text or the number does not fit an int.
bool ParseLeadingInt(const QString& text, int* value) {
    const QByteArray bytes = text.toUtf8();
    // strtoll sets errno on overflow but does not clear it on success, so an old value would look
    // like a failure.
    errno = 0;
    char* end = nullptr;
    const long long parsed = std::strtoll(bytes.constData(), &end, 10);
    // An unmoved end pointer means no digits were found. "12abc" gives 12, "abc" fails, and
    // 3000000000 fails because it fits a long long but not an int.
    if (end == bytes.constData() || errno == ERANGE || parsed < INT_MIN || parsed > INT_MAX)
        return false;
    *value = int(parsed);
    return true;
}
} // namespace

utParameterList::utParameterList(const utParameterList& other) : SerialObject() {
    CopyFrom(&other);
}

utParameterList& utParameterList::operator=(const utParameterList& other) {
    if (this != &other)
        CopyFrom(&other);
    return *this;
}

utParameterList::Container::iterator utParameterList::Find(const QString& name, int type) {
    if (name.isEmpty())
        return m_parameters.end();
    return std::find_if(m_parameters.begin(), m_parameters.end(),
                        [&](const auto& p) { return Matches(*p, name, type); });
}

utParameterList::Container::const_iterator utParameterList::Find(const QString& name, int type) const {
    return const_cast<utParameterList*>(this)->Find(name, type);
}

// The pointer leads to the list's own object, even from a const list. It dies when that entry is
// deleted, replaced by a merge or cleared with the list.
utParameter* utParameterList::FindParameter(const QString& name, int type) const {
    const auto it = Find(name, type);
    return it == m_parameters.end() ? nullptr : it->get();
}

bool utParameterList::ParameterExists(const QString& name, int type) const {
    return FindParameter(name, type);
}

bool utParameterList::DeleteParameter(const QString& name, int type) {
    const auto it = Find(name, type);
    if (it == m_parameters.end())
        return false;
    m_parameters.erase(it);
    return true;
}

void utParameterList::DeleteAll() {
    m_parameters.clear();
}

// Null is dropped, which is how parameters of unknown type, whose Clone gives null, are left out
// of a copy. Duplicates are not checked here; callers that care search first.
void utParameterList::Append(std::unique_ptr<utParameter> parameter) {
    if (parameter)
        m_parameters.push_back(std::move(parameter));
}

// A null source empties the list. Copying from itself must return before DeleteAll, which would
// otherwise destroy the source.
void utParameterList::CopyFrom(const utParameterList* other) {
    if (other == this)
        return;
    DeleteAll();
    if (!other)
        return;
    for (const auto& p : *other)
        Append(p->Clone());
}

// Entries count as the same when both name and type match. A null source, or the list itself,
// changes nothing; merging into itself would alter the list while it is being walked.
void utParameterList::MergeFrom(const utParameterList* other, bool replaceExisting, bool includeHidden) {
    if (!other || other == this)
        return;
    for (const auto& p : *other) {
        if (!includeHidden && p->NameStartsWith(QLatin1Char('_')))
            continue;
        if (const auto own = Find(p->GetName(), p->GetType()); own != m_parameters.end()) {
            if (!replaceExisting)
                continue;
            // The replacement is appended, not put in the old place: merging a new A into A, B
            // gives B, A.
            m_parameters.erase(own);
        }
        Append(p->Clone());
    }
}

// A new slot starts as the double 0.0, so the caller must at once use the setter for the same
// `type` it asked for. A name known only under another type gets a second entry; the existing one
// is not converted.
utParameter& utParameterList::SlotFor(const QString& name, int type) {
    if (const auto it = Find(name, type); it != m_parameters.end())
        return **it;
    // Named here; the caller's setter gives it its type and value.
    m_parameters.push_back(std::make_unique<utParameter>(name, 0.0));
    return *m_parameters.back();
}

void utParameterList::SetDouble(const QString& name, double value) {
    SlotFor(name, UTP_DOUBLE).SetDouble(value);
}
void utParameterList::SetInt(const QString& name, int value) {
    SlotFor(name, UTP_INT).SetInt(value);
}
void utParameterList::SetBool(const QString& name, bool value) {
    SlotFor(name, UTP_BOOL).SetBool(value);
}
void utParameterList::SetString(const QString& name, const QString& value) {
    SlotFor(name, UTP_STRING).SetString(value);
}
void utParameterList::SetUuid(const QString& name, const GUID& value) {
    SlotFor(name, UTP_UUID).SetUuid(value);
}

// Only an entry of this very type counts: a name stored as the int 5 yields the default here. With
// `addIfMissing` the default becomes an entry, so it is found next time and saved with the list.
// The other typed getters work the same way.
double utParameterList::GetDouble(const QString& name, double defaultValue, bool addIfMissing) {
    if (const utParameter* p = FindParameter(name, UTP_DOUBLE))
        return p->GetDouble();
    if (addIfMissing)
        Append(std::make_unique<utParameter>(name, defaultValue));
    return defaultValue;
}

int utParameterList::GetInt(const QString& name, int defaultValue, bool addIfMissing) {
    if (const utParameter* p = FindParameter(name, UTP_INT))
        return p->GetInt();
    if (addIfMissing)
        Append(std::make_unique<utParameter>(name, defaultValue));
    return defaultValue;
}

bool utParameterList::GetBool(const QString& name, bool defaultValue, bool addIfMissing) {
    if (const utParameter* p = FindParameter(name, UTP_BOOL))
        return p->GetBool();
    if (addIfMissing)
        Append(std::make_unique<utParameter>(name, defaultValue));
    return defaultValue;
}

QString utParameterList::GetString(const QString& name, const QString& defaultValue, bool addIfMissing) {
    if (const utParameter* p = FindParameter(name, UTP_STRING))
        return p->GetString();
    if (addIfMissing)
        Append(std::make_unique<utParameter>(name, defaultValue));
    return defaultValue;
}

GUID utParameterList::GetUuid(const QString& name, const GUID& defaultValue, bool addIfMissing) {
    if (const utParameter* p = FindParameter(name, UTP_UUID))
        return p->GetUuid();
    if (addIfMissing)
        Append(std::make_unique<utParameter>(name, defaultValue));
    return defaultValue;
}

// A null or empty name is answered with false before any conversion or search.
bool utParameterList::ParameterExists(const char* name, utParameterType type) const {
    return name && *name && ParameterExists(Name(name), type);
}
bool utParameterList::DeleteParameter(const char* name, utParameterType type) {
    return DeleteParameter(Name(name), type);
}
void utParameterList::SetDouble(const char* name, double value) {
    SetDouble(Name(name), value);
}
void utParameterList::SetInt(const char* name, int value) {
    SetInt(Name(name), value);
}
void utParameterList::SetBool(const char* name, bool value) {
    SetBool(Name(name), value);
}
void utParameterList::SetString(const char* name, const char* value) {
    SetString(Name(name), QString::fromUtf8(value));
}
double utParameterList::GetDouble(const char* name, double defaultValue) {
    return GetDouble(Name(name), defaultValue, false);
}
int utParameterList::GetInt(const char* name, int defaultValue) {
    return GetInt(Name(name), defaultValue, false);
}
// Unlike the double and int forms above, a missing flag is added with its default, so this read
// can lengthen the list.
bool utParameterList::GetBool(const char* name, bool defaultValue) {
    return GetBool(Name(name), defaultValue, true);
}
// The bytes are returned by value, so they outlive the entry. A missing entry is not added, and a
// null default gives empty bytes.
QByteArray utParameterList::GetString(const char* name, const char* defaultValue) {
    if (const utParameter* p = FindParameter(Name(name), UTP_STRING))
        return p->GetString().toUtf8();
    return QByteArray(defaultValue ? defaultValue : "");
}

// Each line reads as type letter, bar, name, equals sign, value, with D, I, B or S as the letter
// in either case. Values are set over the present entries, which are not cleared first. A bad line
// does not stop the reading: good lines before and after it are stored even when the result is
// false.
bool utParameterList::LoadFromTextFile(const QString& path) {
    if (path.isEmpty())
        return false;
    QFile file(path);
    // A file that cannot be opened fails without a message; only a bad line brings up the box.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;

    int firstBadLine = 0;
    int lineNumber = 0;
    while (!file.atEnd()) {
        ++lineNumber;
        QString line = QString::fromUtf8(file.readLine()).trimmed();
        // Tabs inside the line go too, so a string value cannot contain one.
        line.remove(QLatin1Char('\n')).remove(QLatin1Char('\r')).remove(QLatin1Char('\t'));
        // Blank lines and those starting with ';' are skipped but already counted, so the reported
        // number matches the file.
        if (line.isEmpty() || line.front() == QLatin1Char(';'))
            continue;

        bool good = false;
        const QChar type = line.front().toUpper();
        // The search starts after the letter and bar, and the first '=' splits the line:
        // "D|Feed=2.5" has it at 6, giving "Feed" and "2.5". Later ones belong to the value.
        const qsizetype equals = line.indexOf(QLatin1Char('='), 2);
        // The length is tested first, so that line[1] is not read from a one-character line.
        if (line.size() >= 4 && line[1] == QLatin1Char('|') && equals >= 0) {
            const QString name = line.mid(2, equals - 2).trimmed();
            QString value = line.mid(equals + 1).trimmed();
            if (type == QLatin1Char('D')) {
                double d = 0;
                good = utParseLeadingDouble(value, &d);
                if (good)
                    SetDouble(name, d);
            } else if (type == QLatin1Char('I')) {
                int i = 0;
                good = ParseLeadingInt(value, &i);
                if (good)
                    SetInt(name, i);
            } else if (type == QLatin1Char('B')) {
                const bool yes = value.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 ||
                                 value == QLatin1String("1");
                const bool no = value.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0 ||
                                value == QLatin1String("0");
                // Any other word leaves the flag unset and marks the line as bad.
                good = yes || no;
                if (good)
                    SetBool(name, yes);
            } else if (type == QLatin1Char('S')) {
                // One pair of quotes is removed after the trimming, so quoted text keeps its outer
                // spaces. The length test stops a lone quote from serving as both ends.
                if (value.size() >= 2 && value.front() == QLatin1Char('"') &&
                    value.back() == QLatin1Char('"'))
                    value = value.mid(1, value.size() - 2);
                good = true;
                SetString(name, value);
            }
        }
        // Unknown letters and malformed lines arrive here with `good` still false; only the first
        // is remembered, so the user sees one box per file.
        if (!good && firstBadLine == 0)
            firstBadLine = lineNumber;
    }
    file.close();

    if (firstBadLine == 0)
        return true;
    // The message is shown as HTML, so the path is escaped before it goes in.
    utMessageBox(
        QString::fromLatin1(kInvalidMachineDirectiveMessage).arg(firstBadLine).arg(utHtmlEscape(path)),
        MB_USERICON);
    return false;
}

void utParameterList::Serialize(Archive& ar) {
    if (ar.IsStoring()) {
        ar << kVersion << int32_t(m_parameters.size());
        // Entries are the list's alone (the reader refuses references back to them), so they
        // stay out of the archive's table of objects that may be referred to again.
        for (const auto& p : m_parameters)
            ar.WriteOwnedObject(p.get());
        return;
    }
    // Reading does not clear the list, so entries already held stay in front of those read.
    ar.ReadVersion(kVersion, "utParameterList::Serialize");
    // Every entry takes at least a two-byte reference tag.
    const int32_t count = ar.ReadBoundedCount(2);
    for (int32_t i = 0; i < count; ++i) {
        // The position must be taken before the read, because the bytes consumed are what tell a
        // new entry from a reference back.
        const size_t before = ar.Position();
        utParameter* read = ar.ReadObject<utParameter>();
        // A reference back to an object read before consumes only its tag (2 or 6 bytes); that
        // object already has an owner, and a null entry has no place in the list.
        if (!read || ar.Position() - before <= 6)
            throw ArchiveError("Corrupt archive: parameter list entry is not a new parameter");
        // Ownership is taken only after the check: wrapping a reference back would give one object
        // two owners and delete it twice.
        Append(std::unique_ptr<utParameter>(read));
    }
}

// The read finishes before reset deletes the old list, so if it throws, `list` still holds what it
// had.
Archive& operator>>(Archive& ar, std::unique_ptr<utParameterList>& list) {
    list.reset(ar.ReadObject<utParameterList>());
    return ar;
}
