/*
 * Keeps a list of monitor rectangles with their union, and moves them to and from text, the
 * settings store and an archive. Capture builds both from a fresh list. The settings functions
 * wrap ToText and AppendFromText, which carry the union along, while Serialize stores the monitors
 * alone. Loading from text or settings adds to the monitors held, so call Clear first to replace a
 * layout.
 */
#include "util/z3dScreenLayout.h"

#include "platform/Archive.h"
#include "util/utProfile.h"

#include <QStringList>

#include <algorithm>

namespace {
constexpr unsigned kScreenLayoutVersion = 1;
constexpr int kMaxMonitorCount = 99;

z3dScreenRect UnionOf(const z3dScreenRect& a, const z3dScreenRect& b) {
    // An empty rectangle adds nothing. Capture starts from the all-zero one, and without this test
    // a single monitor at 1920 to 3840 would give a union reaching back to 0.
    if (a.IsEmpty())
        return b;
    if (b.IsEmpty())
        return a;
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}
} // namespace

z3dScreenRect z3dScreenRectOf(const QRect& rect) {
    if (rect.isEmpty())
        return {};
    // Uses the width and height because QRect's right() is the last pixel itself: left 0 and width
    // 1920 must give 1920, where right() gives 1919.
    return {rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height()};
}

QRect z3dQRectOf(const z3dScreenRect& rect) {
    return QRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
}

QString z3dScreenRectToText(const z3dScreenRect& rect) {
    return QStringLiteral("%1 %2 %3 %4").arg(rect.left).arg(rect.top).arg(rect.right).arg(rect.bottom);
}

bool z3dScreenRectFromText(const QString& text, z3dScreenRect* rect) {
    const QStringList numbers = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // Numbers after the fourth are ignored, and a run of spaces counts as one separator.
    if (numbers.size() < 4)
        return false;
    // Gathered first, so the caller's rectangle changes only when all four numbers parse.
    int values[4] = {};
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        values[i] = numbers[i].trimmed().toInt(&ok);
        if (!ok)
            return false;
    }
    *rect = {values[0], values[1], values[2], values[3]};
    return true;
}

void z3dScreenLayout::Clear() {
    m_monitors.clear();
    m_virtualScreen = {};
}

void z3dScreenLayout::Capture(const std::vector<z3dScreenRect>& monitors) {
    Clear();
    for (const z3dScreenRect& monitor : monitors) {
        m_virtualScreen = UnionOf(m_virtualScreen, monitor);
        m_monitors.push_back(monitor);
    }
}

bool z3dScreenLayout::IsSameLayout(const z3dScreenLayout& other) const {
    return m_monitors == other.m_monitors;
}

QString z3dScreenLayout::ToText() const {
    QString text = QStringLiteral("%1|%2|").arg(kScreenLayoutVersion).arg(m_monitors.size());
    text += z3dScreenRectToText(m_virtualScreen) + QLatin1Char('|');
    // Each rectangle is followed by a bar, so splitting the text leaves an empty last piece. The
    // reader goes by the count; one that is too large meets that empty piece and fails.
    for (const z3dScreenRect& monitor : m_monitors)
        text += z3dScreenRectToText(monitor) + QLatin1Char('|');
    return text;
}

bool z3dScreenLayout::AppendFromText(const QString& text) {
    const QStringList pieces = text.split(QLatin1Char('|'));
    if (pieces.size() < 3 || pieces[0].isEmpty() || pieces[1].isEmpty())
        return false;
    bool ok = false;
    const unsigned version = pieces[0].toUInt(&ok);
    if (!ok || version > kScreenLayoutVersion)
        return false;
    const int count = pieces[1].toInt(&ok);
    // ToText writes a count of 0 for an empty layout, which is refused here, so an empty layout
    // does not come back from its text.
    if (!ok || count < 1 || count > kMaxMonitorCount)
        return false;
    // Taken as stored, not worked out from the monitors. It replaces the union held, whereas the
    // monitors below are appended.
    if (!z3dScreenRectFromText(pieces[2], &m_virtualScreen))
        return false;
    for (int i = 0; i < count; ++i) {
        const int index = 3 + i;
        z3dScreenRect monitor;
        if (index >= pieces.size() || pieces[index].isEmpty() ||
            !z3dScreenRectFromText(pieces[index], &monitor))
            return false;
        m_monitors.push_back(monitor);
    }
    return true;
}

bool z3dScreenLayout::SaveToProfile(const QString& section, const QString& key) const {
    if (section.isEmpty() || key.isEmpty())
        return false;
    utWriteProfileString(section, key, ToText());
    return true;
}

bool z3dScreenLayout::LoadFromProfile(const QString& section, const QString& key) {
    if (section.isEmpty() || key.isEmpty())
        return false;
    const QString text = utGetProfileString(section, key, QString());
    return !text.isEmpty() && AppendFromText(text);
}

void z3dScreenLayout::Serialize(Archive& ar) {
    constexpr int32_t kArchiveVersion = 1;
    // Four 32-bit edges, 16 bytes: the size of one item for ReadBoundedCount, to be kept in step
    // with what the storing branch writes.
    constexpr size_t kMonitorBytes = 4 * sizeof(int32_t);
    if (ar.IsStoring()) {
        ar << kArchiveVersion << int32_t(m_monitors.size());
        for (const z3dScreenRect& monitor : m_monitors)
            ar << int32_t(monitor.left) << int32_t(monitor.top) << int32_t(monitor.right)
               << int32_t(monitor.bottom);
        return;
    }
    // Runs before the version check, so a load that throws there has already dropped the previous
    // monitors.
    Clear();
    ar.ReadVersion(kArchiveVersion, "z3dScreenLayout::Serialize");
    const int32_t count = ar.ReadBoundedCount(kMonitorBytes);
    for (int32_t i = 0; i < count; ++i) {
        int32_t edges[4] = {};
        for (int32_t& edge : edges)
            ar >> edge;
        m_monitors.push_back({edges[0], edges[1], edges[2], edges[3]});
    }
}
