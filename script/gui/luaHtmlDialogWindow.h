#pragma once
// The window of a script's HTML dialog: the gadget's page in a web view.  A script in its own
// world (top frame only) writes the declared values into the page once it has loaded, and on a
// click of "ButtonOK", "ButtonCancel" or an element of class "DirectoryPicker", "ToolPicker" or
// "ToolEditor" reads them and calls the window over a web channel.  The page's own scripts
// cannot reach that channel, nor any file outside the page's folder (luaHtmlPageFolderGuard.h).
#include "script/document/luaHtmlDialogPage.h"

#include <QDialog>
#include <QVariantMap>

class QWebEngineView;
class luaHtmlDialogWindow;

// What the page's script sees of the window: two calls, nothing else.
class luaHtmlDialogBridge : public QObject {
    Q_OBJECT
public:
    explicit luaHtmlDialogBridge(luaHtmlDialogWindow& window);
    Q_INVOKABLE void ready();
    // kind: "ok", "cancel", "folder", "tool" or "editor"; values as luaHtmlDialogPage::PageValues.
    Q_INVOKABLE void clicked(const QString& kind, const QString& id, const QVariantMap& values);

private:
    luaHtmlDialogWindow& m_window;
};

class luaHtmlDialogWindow : public QDialog {
    Q_OBJECT
public:
    luaHtmlDialogWindow(luaHtmlDialogPage& page, luaHtmlDialogServices services, QWidget* parent);
    ~luaHtmlDialogWindow() override;

    QWebEngineView* View() const { return m_view; }
    // The values are in the page and its clicks are heard.
    bool IsPageReady() const { return m_pageReady; }

    // Called by the page's script through the channel.
    void OnPageScriptReady();
    void OnPageClicked(const QString& kind, const QString& id, const QVariantMap& values);

Q_SIGNALS:
    void PageReady();

private:
    void WriteValues();
    // Takes the page's values; false (and says why) when a number field refuses.
    bool ReadValues(const QVariantMap& values);
    void Say(const char* messageId, const QString& text);
    void PickFolder(const QString& id);
    void PickTool(const QString& pickerId);

    luaHtmlDialogPage& m_page;
    luaHtmlDialogServices m_services;
    QWebEngineView* m_view = nullptr;
    bool m_valuesWritten = false;
    bool m_pageReady = false;
};

// Shows `page` modally through utUiHooks::DoModal; true when closed with the page's OK.  The
// library's entry: the program looks it up by this unmangled name once it has loaded the library.
extern "C" bool luaShowHtmlDialog(luaHtmlDialogPage& page, const luaHtmlDialogServices& services);
