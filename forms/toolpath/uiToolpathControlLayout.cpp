#include "forms/toolpath/uiToolpathControlLayout.h"

#include "forms/toolpath/uiToolpathManagementDialog.h"
#include "util/AppDefaults.h"
#include "util/utProfile.h"

#include <QStringList>

#include <vector>

namespace {

constexpr int kControlLayoutStateVersion = 1; // a stored version of 2 or more is not read
const QString kControlLayoutCountKey = QStringLiteral("WindowInfoCount");

QString ControlLayoutEntryKey(int index) {
    return QStringLiteral("WindowInfo%1").arg(index);
}

std::vector<QString> ControlLayoutReadEntries(const QString& section) {
    std::vector<QString> texts;
    const int count = utGetProfileInt(section, kControlLayoutCountKey, 0);
    for (int i = 0; i < count; ++i)
        texts.push_back(utGetProfileString(section, ControlLayoutEntryKey(i), QString()));
    return texts;
}

} // namespace

QString uiWindowState::ToText() const {
    const QRect& r = rectangle;
    const int right = r.isEmpty() ? 0 : r.left() + r.width();
    const int bottom = r.isEmpty() ? 0 : r.top() + r.height();
    return QStringLiteral("%1|%2|%3|%4|%5|%6 %7 %8 %9|")
        .arg(kControlLayoutStateVersion)
        .arg(name)
        .arg(int(visible))
        .arg(int(dialog))
        .arg(int(maximised))
        .arg(r.isEmpty() ? 0 : r.left())
        .arg(r.isEmpty() ? 0 : r.top())
        .arg(right)
        .arg(bottom);
}

std::optional<uiWindowState> uiWindowState::FromText(const QString& text) {
    const QStringList tokens = text.split(QLatin1Char('|'), Qt::SkipEmptyParts);
    if (tokens.size() < 6)
        return std::nullopt;
    bool ok = false;
    const int version = tokens[0].trimmed().toInt(&ok);
    if (!ok || version < 0 || version > kControlLayoutStateVersion)
        return std::nullopt;
    uiWindowState state;
    state.name = tokens[1];
    bool* flags[] = {&state.visible, &state.dialog, &state.maximised};
    for (int i = 0; i < 3; ++i) {
        const int flag = tokens[2 + i].trimmed().toInt(&ok);
        if (!ok)
            return std::nullopt;
        *flags[i] = flag != 0;
    }
    const QStringList numbers = tokens[5].simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (numbers.size() < 4)
        return std::nullopt;
    int edge[4] = {};
    for (int i = 0; i < 4; ++i) {
        edge[i] = numbers[i].toInt(&ok);
        if (!ok)
            return std::nullopt;
    }
    state.rectangle = QRect(edge[0], edge[1], edge[2] - edge[0], edge[3] - edge[1]);
    return state;
}

bool uiSaveToolpathControlLayout(const QString& section) {
    if (section.isEmpty() || !AppDefaults::GetWindowPreserveDialogLayout())
        return false;
    uiWindowState state;
    state.name = QString::fromLatin1(kToolpathControlWindowName);
    state.dialog = true;
    if (const uiToolpathManagementDialog* window = uiToolpathManagementDialog::Instance()) {
        state.visible = window->isVisible();
        state.rectangle = window->geometry();
    }
    std::vector<QString> texts = ControlLayoutReadEntries(section);
    auto own = texts.end();
    for (auto it = texts.begin(); it != texts.end(); ++it) {
        const std::optional<uiWindowState> entry = uiWindowState::FromText(*it);
        if (entry && entry->name.compare(state.name, Qt::CaseInsensitive) == 0) {
            own = it;
            break;
        }
    }
    if (own == texts.end())
        texts.push_back(state.ToText());
    else
        *own = state.ToText();
    utWriteProfileInt(section, kControlLayoutCountKey, int(texts.size()));
    for (int i = 0; i < int(texts.size()); ++i)
        utWriteProfileString(section, ControlLayoutEntryKey(i), texts[size_t(i)]);
    return true;
}

bool uiRestoreToolpathControlLayout(const QString& section) {
    if (section.isEmpty() || !AppDefaults::GetWindowPreserveDialogLayout())
        return false;
    const QString name = QString::fromLatin1(kToolpathControlWindowName);
    for (const QString& text : ControlLayoutReadEntries(section)) {
        const std::optional<uiWindowState> entry = uiWindowState::FromText(text);
        if (!entry || entry->name.compare(name, Qt::CaseInsensitive) != 0)
            continue;
        if (entry->rectangle.isEmpty())
            return false;
        if (uiToolpathManagementDialog* window = uiToolpathManagementDialog::Instance()) {
            // An existing window only moves: it stays shown or hidden as it is.
            window->setGeometry(entry->rectangle);
            return true;
        }
        ShowToolpathManagementDialog(entry->visible, &entry->rectangle);
        return true;
    }
    return false;
}
