/*
 * Writes window states as bar-separated text into a settings section and reads them back, beside
 * the monitor layout they were saved under. Reset has to run first: Save and Load return false
 * until it has captured a layout. Load compares the saved layout with that one, parses the entries
 * into a local vector and moves it in only after the last one was read, so a failure leaves the
 * store as it was.
 */
#include "util/zwmStateList.h"

#include "util/utProfile.h"

#include <QStringList>

namespace {
constexpr unsigned kWindowStateVersion = 1;

QString WindowInfoKey(int index) {
    return QStringLiteral("WindowInfo%1").arg(index);
}

// Text that is no number converts to 0 and so reads as false; a number other than 0, such as 2,
// reads as true.
bool FlagFromText(const QString& text) {
    return text.trimmed().toInt() != 0;
}
} // namespace

QString zwmState::ToText() const {
    return QStringLiteral("%1|%2|%3|%4|%5|%6|")
        .arg(kWindowStateVersion)
        .arg(name)
        .arg(visible ? 1 : 0)
        .arg(dialog ? 1 : 0)
        .arg(maximised ? 1 : 0)
        .arg(z3dScreenRectToText(rectangle));
}

std::optional<zwmState> zwmState::FromText(const QString& text) {
    // The bar ending the text leaves an empty last part, which is skipped, so 1|Main|1|0|0|10 20
    // 300 400| gives six tokens. An empty name is skipped too and leaves five, which the size
    // check turns down.
    const QStringList tokens = text.split(QLatin1Char('|'), Qt::SkipEmptyParts);
    if (tokens.size() < 6)
        return std::nullopt;
    bool ok = false;
    const unsigned version = tokens[0].trimmed().toUInt(&ok);
    if (!ok || version > kWindowStateVersion)
        return std::nullopt;
    zwmState state(tokens[1]);
    state.visible = FlagFromText(tokens[2]);
    state.dialog = FlagFromText(tokens[3]);
    state.maximised = FlagFromText(tokens[4]);
    if (!z3dScreenRectFromText(tokens[5], &state.rectangle))
        return std::nullopt;
    return state;
}

bool zwmState::ToProfile(const QString& section, const QString& key) const {
    if (section.isEmpty() || key.isEmpty())
        return false;
    utWriteProfileString(section, key, ToText());
    return true;
}

std::optional<zwmState> zwmState::FromProfile(const QString& section, const QString& key) {
    const QString text = utGetProfileString(section, key, QString());
    if (text.isEmpty())
        return std::nullopt;
    return FromText(text);
}

void zwmStateList::Reset(const std::vector<z3dScreenRect>& currentMonitors) {
    m_entries.clear();
    m_screenLayout.Capture(currentMonitors);
    m_hasScreenLayout = true;
}

zwmState* zwmStateList::FindOrAdd(const QString& name, bool add) {
    if (name.isEmpty())
        return nullptr;
    for (zwmState& entry : m_entries)
        if (entry.name.compare(name, Qt::CaseInsensitive) == 0)
            return &entry;
    if (!add)
        return nullptr;
    m_entries.emplace_back(name);
    // The pointer is into the vector, so a later append, Reset or Load can leave it dangling.
    return &m_entries.back();
}

void zwmStateList::Update(const zwmState& entry) {
    // CopyFrom takes the name along, so the stored spelling follows the latest update.
    if (zwmState* stored = FindOrAdd(entry.name, true))
        stored->CopyFrom(entry);
}

bool zwmStateList::Save(const QString& section) const {
    if (section.isEmpty() || !m_hasScreenLayout)
        return false;
    m_screenLayout.SaveToProfile(section, QStringLiteral("ScreenLayout"));
    // After a longer earlier save the higher WindowInfo keys stay in place; the count keeps Load
    // from reading them.
    utWriteProfileInt(section, QStringLiteral("WindowInfoCount"), int(m_entries.size()));
    for (int i = 0; i < int(m_entries.size()); ++i)
        if (!m_entries[i].ToProfile(section, WindowInfoKey(i)))
            return false;
    return true;
}

bool zwmStateList::Load(const QString& section) {
    if (section.isEmpty() || !m_hasScreenLayout)
        return false;
    z3dScreenLayout saved;
    if (!saved.LoadFromProfile(section, QStringLiteral("ScreenLayout")) ||
        !saved.IsSameLayout(m_screenLayout))
        return false;
    const int count = utGetProfileInt(section, QStringLiteral("WindowInfoCount"), 0);
    std::vector<zwmState> loaded;
    for (int i = 0; i < count; ++i) {
        std::optional<zwmState> entry = zwmState::FromProfile(section, WindowInfoKey(i));
        if (!entry)
            return false;
        loaded.push_back(*entry);
    }
    m_entries = std::move(loaded);
    return true;
}
