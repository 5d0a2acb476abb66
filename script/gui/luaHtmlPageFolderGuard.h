#pragma once
// Keeps a script's HTML page to its own folder: every request the page makes (its frames,
// scripts, pictures, style sheets, XMLHttpRequest and fetch) is let through only for a file of
// the page's folder or below it (for a page given as a web address: the same site and that
// folder of it), or for content carried in the page itself (data:, blob:, about:).  A gadget's
// page is the user's download; without this it could read any file the user can (their keys,
// other programs' files) and send it on.
#include <QString>
#include <QUrl>
#include <QWebEngineUrlRequestInterceptor>

class luaHtmlPageFolderGuard final : public QWebEngineUrlRequestInterceptor {
public:
    luaHtmlPageFolderGuard(const QUrl& page, QObject* parent);

    void interceptRequest(QWebEngineUrlRequestInfo& info) override;
    // Whether the page may load `url`.
    bool Allows(const QUrl& url) const;

private:
    QUrl m_site;      // the page's address without its path
    QString m_folder; // the page's folder: a canonical local path, or the site's path; ends in '/'
    bool m_local = false;
};
