/*
 * Lets a web page load only what lies in its own folder, or content carried inline. The
 * constructor reduces the page's address to a folder prefix ending in a slash, and for a web
 * address also to its site. Allows tests a request's address against these, and interceptRequest
 * blocks what it refuses.
 */
#include "script/gui/luaHtmlPageFolderGuard.h"

#include <QDir>
#include <QFileInfo>
#include <QWebEngineUrlRequestInfo>

namespace {
// A local path as the file system resolves it (links followed, "." and ".." gone); for a path
// that does not exist, the cleaned absolute path.
QString ResolvedPath(const QString& path) {
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

// The slash keeps the prefix test to whole folder names: "/g/dlg/" does not match "/g/dlg2/a.js",
// which "/g/dlg" would.
QString WithSlash(const QString& folder) {
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

bool IsInlineContent(const QUrl& url) {
    const QString scheme = url.scheme();
    return scheme == QLatin1String("data") || scheme == QLatin1String("blob") ||
           scheme == QLatin1String("about");
}
} // namespace

luaHtmlPageFolderGuard::luaHtmlPageFolderGuard(const QUrl& page, QObject* parent)
    : QWebEngineUrlRequestInterceptor(parent), m_local(page.isLocalFile()) {
    if (m_local) {
        m_folder = WithSlash(ResolvedPath(QFileInfo(page.toLocalFile()).absolutePath()));
        return;
    }
    m_site =
        page.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo);
    const QString path = QDir::cleanPath(page.path());
    // "/g/dlg/page.html" gives "/g/dlg/", and an empty path gives "/".
    m_folder = WithSlash(path.left(path.lastIndexOf(u'/') + 1));
}

bool luaHtmlPageFolderGuard::Allows(const QUrl& url) const {
    if (IsInlineContent(url))
        return true;
    if (m_local)
        return url.isLocalFile() && ResolvedPath(url.toLocalFile()).startsWith(m_folder);
    const QUrl site =
        url.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo);
    // The request's path gets a slash too, so that asking for the folder itself as "/g/dlg"
    // passes.
    return !m_site.isEmpty() && site == m_site && WithSlash(QDir::cleanPath(url.path())).startsWith(m_folder);
}

void luaHtmlPageFolderGuard::interceptRequest(QWebEngineUrlRequestInfo& info) {
    if (!Allows(info.requestUrl()))
        info.block(true);
}
