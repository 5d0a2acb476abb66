/*
 * Records the monitor rectangles of a desktop and carries them to and from a settings string or an
 * archive. Capture fills the object from live rectangles and derives their union; the two Profile
 * pairs write and parse the text form, and Serialize handles both archive directions. The readers
 * check the count before they read any monitor.
 */
#include "view3d/z3dScreenLayout.h"

#include "platform/Archive.h"
#include "util/utProfile.h"

#include <QStringList>
#include <algorithm>

GX_IMPLEMENT_SERIAL(z3dScreenLayout, SerialObject, 1)

namespace {
QString RectText(const z3dScreenRect& r) {
    return QStringLiteral("%1 %2 %3 %4|").arg(r.left).arg(r.top).arg(r.right).arg(r.bottom);
}

// Needs at least four numbers and ignores further ones. With fewer, r is untouched; a part that is
// no number leaves 0 in its field and gives false.
bool ParseRect(const QString& piece, z3dScreenRect& r) {
    const QStringList parts = piece.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.size() < 4)
        return false;
    bool ok[4] = {};
    r = {parts[0].toInt(&ok[0]), parts[1].toInt(&ok[1]), parts[2].toInt(&ok[2]), parts[3].toInt(&ok[3])};
    return ok[0] && ok[1] && ok[2] && ok[3];
}
} // namespace

void z3dScreenLayout::Clear() {
    m_monitors.clear();
    m_virtualScreen = {};
}

void z3dScreenLayout::Capture(const std::vector<z3dScreenRect>& monitors) {
    Clear();
    for (const z3dScreenRect& m : monitors) {
        // The first monitor seeds the union. Growing it from the zero rectangle would pull in the
        // origin: a lone monitor starting at x = 1920 would get left = 0.
        if (m_monitors.empty()) {
            m_virtualScreen = m;
        } else {
            m_virtualScreen.left = std::min(m_virtualScreen.left, m.left);
            m_virtualScreen.top = std::min(m_virtualScreen.top, m.top);
            m_virtualScreen.right = std::max(m_virtualScreen.right, m.right);
            m_virtualScreen.bottom = std::max(m_virtualScreen.bottom, m.bottom);
        }
        m_monitors.push_back(m);
    }
}

// One 1920 x 1080 monitor at the origin gives "1|1|0 0 1920 1080|0 0 1920 1080|". The closing bar
// yields an empty last piece on splitting, which the reader's count never reaches.
QString z3dScreenLayout::ToProfileString() const {
    QString text = QStringLiteral("1|%1|").arg(m_monitors.size()) + RectText(m_virtualScreen);
    for (const z3dScreenRect& m : m_monitors)
        text += RectText(m);
    return text;
}

bool z3dScreenLayout::FromProfileString(const QString& text) {
    const QStringList pieces = text.split(QLatin1Char('|'));
    bool ok = false;
    // Versions 0 and 1 pass. A failed toUInt returns 0, which would look like a version, hence the
    // test of ok after the conversion has set it.
    if (pieces.size() < 3 || pieces[0].isEmpty() || pieces[0].toUInt(&ok) >= 2 || !ok)
        return false;
    const int count = pieces[1].toInt(&ok);
    if (pieces[1].isEmpty() || !ok || count < 1 || count > kMostMonitors)
        return false;
    // The virtual screen is overwritten, even by a rectangle that fails, whereas monitors are
    // added to those already held.
    if (!ParseRect(pieces[2], m_virtualScreen))
        return false;
    for (int i = 0; i < count; ++i) {
        z3dScreenRect r;
        if (3 + i >= pieces.size() || pieces[3 + i].isEmpty() || !ParseRect(pieces[3 + i], r))
            return false;
        m_monitors.push_back(r);
    }
    return true;
}

bool z3dScreenLayout::SaveToProfile(const QString& section, const QString& key) const {
    if (section.isEmpty() || key.isEmpty())
        return false;
    utWriteProfileString(section, key, ToProfileString());
    return true;
}

bool z3dScreenLayout::LoadFromProfile(const QString& section, const QString& key) {
    if (section.isEmpty() || key.isEmpty())
        return false;
    const QString text = utGetProfileString(section, key, QString());
    return !text.isEmpty() && FromProfileString(text);
}

void z3dScreenLayout::Serialize(Archive& ar) {
    if (ar.IsStoring()) {
        // The fixed 32-bit casts set the stored width; the order of values must match the reads
        // below.
        ar << kVersion << int32_t(m_monitors.size());
        for (const z3dScreenRect& m : m_monitors)
            ar << int32_t(m.left) << int32_t(m.top) << int32_t(m.right) << int32_t(m.bottom);
        return;
    }
    // Also zeroes the virtual screen, which stays so after loading because the monitors are added
    // without forming their union.
    Clear();
    ar.ReadVersion(kVersion, "z3dScreenLayout::Serialize");
    const int32_t count = ar.ReadBoundedCount(16);
    for (int32_t i = 0; i < count; ++i) {
        z3dScreenRect m;
        m.left = ar.Read<int32_t>();
        m.top = ar.Read<int32_t>();
        m.right = ar.Read<int32_t>();
        m.bottom = ar.Read<int32_t>();
        m_monitors.push_back(m);
    }
}
