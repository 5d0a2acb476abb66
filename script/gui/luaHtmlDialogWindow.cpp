/*
 * Shows a script's HTML page in a modal window and carries the declared values between that page
 * and a luaHtmlDialogPage. The constructor sets up the profile, folder guard, web channel and
 * injected script before it loads the page; the script then calls ready() and the window writes
 * the values. Clicks come back through the bridge with the values read from the page. Except for
 * Cancel, these are stored first, and only then does the click close the window or open a folder
 * or tool chooser.
 */
#include "script/gui/luaHtmlDialogWindow.h"

#include "script/gui/luaHtmlPageFolderGuard.h"

#include "machining/mcTool.h"
#include "util/gui/utQtUiHooks.h"
#include "util/utDiagnostics.h"
#include "util/utFolderBrowser.h"
#include "util/utUiHooks.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <unistd.h>

namespace {
// The window's size before the page sets one, pixels.
constexpr int kDefaultWidthPx = 377;
constexpr int kDefaultHeightPx = 318;
// OK keeps the window's size only when it is larger than this, pixels.
constexpr int kLeastKeptSizePx = 10;

// Runs in its own world, in the top frame only: the page shares the elements but none of these
// names, so it cannot call the channel itself.
constexpr const char* kPageScript = R"JS(
(function () {
  if (window !== window.top) return;
  var bridge = null;
  var fields = {labels: {}, text: {}, double: {}, integer: {}, check: {}, radio: {}};
  var valueKinds = ['text', 'double', 'integer'];
  function byId(id) { return document.getElementById(id); }
  window.gravixWrite = function (values) {
    fields = values;
    for (var id in values.labels) { var e = byId(id); if (e) e.textContent = values.labels[id]; }
    valueKinds.forEach(function (kind) {
      for (var id in values[kind]) { var e = byId(id); if (e) e.value = values[kind][id]; }
    });
    for (var id in values.check) { var e = byId(id); if (e) e.checked = values.check[id]; }
    for (var name in values.radio) {
      var buttons = document.getElementsByName(name);
      for (var i = 0; i < buttons.length; ++i) buttons[i].checked = (i === values.radio[name]);
    }
  };
  function read() {
    var v = {text: {}, double: {}, integer: {}, check: {}, radio: {}};
    valueKinds.forEach(function (kind) {
      for (var id in fields[kind]) { var e = byId(id); if (e && 'value' in e) v[kind][id] = String(e.value); }
    });
    for (var id in fields.check) { var e = byId(id); if (e) v.check[id] = !!e.checked; }
    for (var name in fields.radio) {
      var buttons = document.getElementsByName(name), index = -1;
      for (var i = 0; i < buttons.length; ++i) if (buttons[i].checked) { index = i; break; }
      if (buttons.length) v.radio[name] = index;
    }
    return v;
  }
  function kindOf(e) {
    if (e.id === 'ButtonOK') return 'ok';
    if (e.id === 'ButtonCancel') return 'cancel';
    if (e.classList.contains('DirectoryPicker')) return 'folder';
    if (e.classList.contains('ToolPicker')) return 'tool';
    if (e.classList.contains('ToolEditor')) return 'editor';
    return '';
  }
  document.addEventListener('click', function (event) {
    if (!bridge) return;
    for (var e = event.target; e && e.nodeType === 1; e = e.parentElement) {
      var kind = kindOf(e);
      if (!kind) continue;
      event.preventDefault();
      bridge.clicked(kind, e.id, kind === 'cancel' ? {} : read());
      return;
    }
  }, true);
  new QWebChannel(qt.webChannelTransport, function (channel) {
    bridge = channel.objects.bridge;
    bridge.ready();
  });
})();
)JS";

// Qt's client library for web channels, from its built-in resource. If it cannot be opened the
// result is empty; the page script then finds no QWebChannel class, so ready() is never called and
// no values are written.
QString ChannelScript() {
    QFile file(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// A web address as given; anything else is a file, made absolute.
QUrl PageUrl(const QString& url) {
    // The length test tells a Windows drive from a scheme: "C:/g/page.html" parses with the
    // one-letter scheme "c" and is taken as a file, while "https" has five letters. A relative
    // path has no scheme and is resolved against the current directory.
    const QUrl asUrl(url);
    if (asUrl.scheme().size() > 1)
        return asUrl;
    return QUrl::fromLocalFile(QFileInfo(url).absoluteFilePath());
}

// A page reaches no file beyond its own folder, and nothing remote from a local page.  Local
// file access itself stays on: switched off, Qt WebEngine refuses a local page even the scripts
// and pictures beside it; the guard draws the line at the page's folder instead.
void KeepToItsFolder(QWebEngineProfile& profile, const QUrl& page) {
    profile.settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    profile.setUrlRequestInterceptor(new luaHtmlPageFolderGuard(page, &profile));
}

// Chromium's sandbox refuses to start as root.
void AllowWebEngineAsRoot() {
    // Chromium reads the variable when it starts, so this has to run before the first web view is
    // created. A value already set in the environment is kept, whatever it is.
    if (geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}
} // namespace

luaHtmlDialogBridge::luaHtmlDialogBridge(luaHtmlDialogWindow& window) : QObject(&window), m_window(window) {}

void luaHtmlDialogBridge::ready() {
    m_window.OnPageScriptReady();
}

// The page script walks from the clicked element up through its parents and stops at the first one
// with a kind, so a click on a picture inside a picker still carries the picker's id. For cancel
// the values are empty.
void luaHtmlDialogBridge::clicked(const QString& kind, const QString& id, const QVariantMap& values) {
    m_window.OnPageClicked(kind, id, values);
}

luaHtmlDialogWindow::luaHtmlDialogWindow(luaHtmlDialogPage& page, luaHtmlDialogServices services,
                                         QWidget* parent)
    : QDialog(parent), m_page(page), m_services(std::move(services)) {
    AllowWebEngineAsRoot();
    setWindowTitle(page.title.isEmpty() ? QStringLiteral("Dialog") : page.title);
    setSizeGripEnabled(true);
    // Both sizes must be positive: a stored 500 by 0 opens at 377 by 318.
    if (page.windowWidthPx > 0 && page.windowHeightPx > 0)
        resize(page.windowWidthPx, page.windowHeightPx);
    else
        resize(kDefaultWidthPx, kDefaultHeightPx);

    m_view = new QWebEngineView(this);
    m_view->setAcceptDrops(false);
    // A settings page keeps nothing between showings: no cookies, cache or storage on disk.
    // Made after the view, so that the view and its page go first.
    auto* profile = new QWebEngineProfile(this);
    // Without an address the guard gets an empty URL and lets through only inline content, and
    // nothing is loaded below.
    const QUrl pageUrl = page.url.isEmpty() ? QUrl() : PageUrl(page.url);
    KeepToItsFolder(*profile, pageUrl);
    m_view->setPage(new QWebEnginePage(profile, m_view));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);

    auto* channel = new QWebChannel(this);
    channel->registerObject(QStringLiteral("bridge"), new luaHtmlDialogBridge(*this));
    // The channel's transport object exists only in the world named here, so the script below and
    // the gravixWrite call in WriteValues must name the same world.
    m_view->page()->setWebChannel(channel, QWebEngineScript::ApplicationWorld);
    QWebEngineScript script;
    script.setName(QStringLiteral("gravix-html-dialog"));
    // The library comes first because the page script uses its QWebChannel class as soon as it
    // runs.
    script.setSourceCode(ChannelScript() + QString::fromLatin1(kPageScript));
    script.setWorldId(QWebEngineScript::ApplicationWorld);
    script.setInjectionPoint(QWebEngineScript::DocumentReady);
    script.setRunsOnSubFrames(false);
    m_view->page()->scripts().insert(script);
    if (!pageUrl.isEmpty())
        m_view->setUrl(pageUrl);
}

luaHtmlDialogWindow::~luaHtmlDialogWindow() = default;

void luaHtmlDialogWindow::OnPageScriptReady() {
    // Each showing writes the values once, into the first page loaded.
    if (m_valuesWritten)
        return;
    m_valuesWritten = true;
    WriteValues();
}

void luaHtmlDialogWindow::WriteValues() {
    // JSON is also a valid JavaScript expression, so the values go in as the argument, as in
    // gravixWrite({"text":{"a":"5"}}). The script keeps this object, and its read() later collects
    // just the ids named in it.
    const QString call =
        QStringLiteral("gravixWrite(%1);")
            .arg(QString::fromUtf8(QJsonDocument(m_page.PageValues()).toJson(QJsonDocument::Compact)));
    // runJavaScript returns at once and the callback comes after the call has run, so PageReady
    // follows the first write and is not repeated for the writes after a picker.
    m_view->page()->runJavaScript(call, QWebEngineScript::ApplicationWorld, [this](const QVariant&) {
        if (m_pageReady)
            return;
        m_pageReady = true;
        Q_EMIT PageReady();
    });
}

void luaHtmlDialogWindow::Say(const char* messageId, const QString& text) {
    utSinkOrLog(m_services.sink).Report({messageId, {}, text, MB_OK | MB_ICONEXCLAMATION});
}

// TakePageValues answers with an empty text when it took the values, otherwise with the text to
// show. On false the caller stops, so the window stays open.
bool luaHtmlDialogWindow::ReadValues(const QVariantMap& values) {
    const QString refusal = m_page.TakePageValues(values);
    if (refusal.isEmpty())
        return true;
    Say(kHtmlFieldNotANumberId, refusal);
    return false;
}

void luaHtmlDialogWindow::OnPageClicked(const QString& kind, const QString& id, const QVariantMap& values) {
    if (kind == QLatin1String("cancel")) {
        reject();
        return;
    }
    // Pickers need this as well as OK: WriteValues later overwrites the declared fields, so what
    // the user typed must be in m_page by then or it would be lost.
    if (!ReadValues(values))
        return;
    if (kind == QLatin1String("ok")) {
        // Both sides must pass: at 10 by 300 the stored size stays as it was.
        if (width() > kLeastKeptSizePx && height() > kLeastKeptSizePx) {
            m_page.windowWidthPx = width();
            m_page.windowHeightPx = height();
        }
        accept();
    } else if (kind == QLatin1String("folder"))
        PickFolder(id);
    else if (kind == QLatin1String("tool"))
        PickTool(id);
    else if (kind == QLatin1String("editor")) {
        const luaHtmlToolEditor* editor = m_page.FindToolEditor(id);
        if (!editor) {
            Say("HtmlToolEditorMissing",
                QStringLiteral("Failed to find entry for Tool Editor with id = %1").arg(id));
            return;
        }
        PickTool(editor->pickerId);
    }
}

void luaHtmlDialogWindow::PickFolder(const QString& id) {
    const luaHtmlDirectoryPicker* picker = m_page.FindDirectoryPicker(id);
    if (!picker) {
        Say("HtmlDirectoryPickerMissing",
            QStringLiteral("Failed to find entry for Directory Picker with id = %1").arg(id));
        return;
    }
    luaHtmlTextElement* field = m_page.FolderField(*picker);
    utFolderBrowseOptions options;
    // ReadValues ran before this, so browsing starts at what the page's field holds now. Without a
    // field the browser still opens, but the choice is dropped.
    options.startPath = field ? field->text : QString();
    const QString chosen = BrowseForFolder(this, options);
    if (chosen.isEmpty() || !field)
        return;
    field->text = chosen;
    WriteValues();
}

void luaHtmlDialogWindow::PickTool(const QString& pickerId) {
    luaHtmlToolPicker* picker = m_page.FindToolPicker(pickerId);
    if (!picker) {
        Say("HtmlToolPickerMissing",
            QStringLiteral("Failed to find entry for Tool Picker with id = %1").arg(pickerId));
        return;
    }
    // The chooser is optional, and a null answer keeps the tool the picker had.
    if (m_services.chooseTool)
        if (std::unique_ptr<mcTool> chosen = m_services.chooseTool(picker->validToolTypes))
            picker->tool = std::move(chosen);
    WriteValues();
}

extern "C" Q_DECL_EXPORT bool luaShowHtmlDialog(luaHtmlDialogPage& page,
                                                const luaHtmlDialogServices& services) {
    // The window works directly on the caller's page object, so the values are there after the
    // window is gone. Cancel reads nothing back, but does not undo what earlier picker clicks
    // stored.
    luaHtmlDialogWindow window(page, services, utOwnerWindow(nullptr));
    return utGetUiHooks().DoModal(&window) == QDialog::Accepted;
}
