// The program: a Qt application around the one TolvaneApp.
#include "app/AppFontWarmUp.h"
#include "app/AppHeapWarmUp.h"
#include "app/AppHtmlDialogLibrary.h"
#include "app/AppScriptRunner.h"
#include "app/AppSessionBusWarmUp.h"
#include "app/AppThreadPoolWarmUp.h"
#include "app/MainFrame.h"
#include "app/TolvaneApp.h"
#include "app/document/TolvaneCadDoc.h"
#include "cad/gxGeometryFilter.h"
#include "forms/drawing/uiDrawingForms.h"
#include "forms/drawing/uiGeometrySelectorDialog.h"
#include "forms/toolpath/uiMachiningTemplateDialog.h"
#include "forms/toolpath/uiToolpathForms.h"
#include "forms/tools/uiToolDatabaseCommands.h"
#include "util/gui/utDeferredIconStyle.h"
#include "util/gui/utFirstWindowProbe.h"
#include "util/gui/utQtUiHooks.h"
#include "util/utAppServices.h"
#include "util/utCrashDumpHandler.h"
#include "util/utUiHooks.h"
#include "view3d/gui/z3dSurfaceFormat.h"

#include <QApplication>
#include <QThreadPool>
#include <QTimer>
#include <QWidget>
#include <clocale>

namespace {
// GRAVIX_SCREENSHOT=<file.png>: the window saves a picture of itself once it shows, then the
// program ends (for documentation and checks on machines without a screen grabber).
// GRAVIX_SCREENSHOT_COMMANDS=<id,id...> posts those commands first (57600: a new job), one at a
// time, so that each finds the windows the one before opened laid out.
constexpr int kScreenshotCommandSpacingMs = 300;
constexpr int kScreenshotSettleMs = 1500;

void ScheduleScreenshot(QWidget* window, MainFrame* frame) {
    const QString path = qEnvironmentVariable("GRAVIX_SCREENSHOT");
    if (path.isEmpty() || !window)
        return;
    const QStringList commands =
        qEnvironmentVariable("GRAVIX_SCREENSHOT_COMMANDS").split(QLatin1Char(','), Qt::SkipEmptyParts);
    int delayMs = 0;
    for (const QString& command : commands) {
        const int id = command.trimmed().toInt();
        if (!frame || id <= 0)
            continue;
        QTimer::singleShot(delayMs, frame, [frame, id] { frame->PostCommand(id); });
        delayMs += kScreenshotCommandSpacingMs;
    }
    QTimer::singleShot(delayMs + kScreenshotSettleMs, window, [window, path] {
        window->grab().save(path);
        QCoreApplication::quit();
    });
}
} // namespace

int main(int argc, char* argv[]) {
    // Before any thread: it may set an environment variable.
    AppSessionBusWarmUp::SkipFailingAutolaunch();
    AppHeapWarmUp heap;
    heap.Start();
    // The 3D view's OpenGL 1.x code needs the compatibility profile, set before the application.
    z3dSetDefaultSurfaceFormat();

    AppFontWarmUp fonts;
    // Made while the application connects to the display, the pool's threads wait for the first paint.
    AppThreadPoolWarmUp::Start(*QThreadPool::globalInstance());
    QApplication application(argc, argv);
    fonts.ApplicationMade();
    AppSessionBusWarmUp sessionBus;
    // Qt adopts the user's locale: numbers in files and scripts must never get decimal commas.
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setQuitOnLastWindowClosed(false);
    utDeferredIconStyle::Install();
    utInstallQtUiHooks();

    // A fatal signal writes the report and ends the process; the report is offered next time.
    utCrashDumpHandler crashHandler(GetProductName());

    TolvaneAppOptions options;
    options.arguments = QApplication::arguments().mid(1);
    TolvaneApp app(options);
    utFirstWindowProbe::Watch([&app](const QWindow* window) {
        const QWidget* frame = app.GetMainWindow();
        return frame && frame->windowHandle() == window;
    });
    int result = 1;
    // The start asks fontconfig first in its PostScript font check.
    fonts.WaitForConfiguration();
    if (app.InitInstance()) {
        uiRegisterToolDatabaseCommands(TolvaneApp::FormHost());
        uiRegisterToolpathForms(TolvaneApp::FormHost());
        uiRegisterDrawingForms(TolvaneApp::FormHost());
        SetAppHtmlDialog(AppHtmlDialogFromLibrary());
        // The toolpath forms' "Selector ..." buttons: the vector selector with its association box.
        uiSetVectorSelectorDialog([&app](gxGeometryFilter& filter) {
            TolvaneCadDoc* document = app.GetTolvaneCadDoc();
            if (!document)
                return filter.FilterUsed;
            uiGeometrySelectorDialog dialog(*document, filter, true, app.GetMainFrame());
            utGetUiHooks().DoModal(&dialog);
            return dialog.IsAssociated();
        });
        QObject::connect(app.GetMainFrame(), &MainFrame::closed, &application, &QApplication::quit);
        crashHandler.OfferPendingReport();
        ScheduleScreenshot(app.GetMainWindow(), app.GetMainFrame());
        result = QApplication::exec();
    }
    fonts.Finish();
    sessionBus.Finish();
    heap.Finish();
    const int exitResult = app.ExitInstance();
    return result != 0 ? result : exitResult;
}
