/*
 * Reports and questions are routed by the calling thread, which utIsGuiThread identifies. The
 * default sink opens a box directly on the GUI thread and otherwise passes the call to the
 * application object's thread, waiting for it only on a background worker. The log sink shows
 * nothing and inherits the base class's Ask.
 */
#include "util/utDiagnostics.h"

#include "util/utBackgroundWork.h"
#include "util/utMessageBox.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <QtGlobal>

#include <thread>

namespace {
// Static initialisation runs on the thread that starts the program.
const std::thread::id kStartThread = std::this_thread::get_id();

class DefaultSink : public utDiagnosticSink {
public:
    void Report(const utDiagnostic& diagnostic) override {
        if (utIsGuiThread()) {
            utMessageBox(diagnostic.text, diagnostic.style);
            return;
        }
        // The call below copies text and style, because a queued box may open after the caller's
        // diagnostic is gone.
        QCoreApplication* app = QCoreApplication::instance();
        if (!app) {
            qWarning("%s", qUtf8Printable(diagnostic.text));
            return;
        }
        // A background run's GUI thread waits in an event loop: the message is shown before the
        // work goes on, in order with its questions.
        QMetaObject::invokeMethod(
            app, [text = diagnostic.text, style = diagnostic.style] { utMessageBox(text, style); },
            utBackgroundWork::OnWorker() ? Qt::BlockingQueuedConnection : Qt::QueuedConnection);
    }

    int Ask(const utDiagnostic& diagnostic) override {
        if (utIsGuiThread())
            return Show(diagnostic);
        QCoreApplication* app = QCoreApplication::instance();
        // Only a worker may block for the answer, since the GUI thread then runs an event loop;
        // elsewhere the wait might never end.
        if (!app || !utBackgroundWork::OnWorker())
            return utDiagnosticSink::Ask(diagnostic);
        // The default stands if the call cannot be delivered. The lambda may refer to locals
        // because the blocking call keeps this frame alive until it has run.
        int answer = utDefaultButton(diagnostic.style);
        QMetaObject::invokeMethod(
            app, [&] { answer = Show(diagnostic); }, Qt::BlockingQueuedConnection);
        return answer;
    }

private:
    static int Show(const utDiagnostic& diagnostic) {
        return diagnostic.rememberedAs > 0
                   ? utMessageBoxRemembered(diagnostic.text, diagnostic.style, diagnostic.rememberedAs)
                   : utMessageBox(diagnostic.text, diagnostic.style);
    }
};
class LogSink : public utDiagnosticSink {
public:
    void Report(const utDiagnostic& diagnostic) override {
        // messageId is printed as a C string, so it must not be null.
        qWarning("%s: %s", diagnostic.messageId, qUtf8Printable(diagnostic.text));
    }
};
} // namespace

utDiagnosticSink& utLogDiagnosticSink() {
    // Built on first use, which C++ makes thread-safe; the sink has no fields, so threads can
    // share it.
    static LogSink sink;
    return sink;
}

int utDiagnosticSink::Ask(const utDiagnostic& diagnostic) {
    return utDefaultButton(diagnostic.style);
}

utDiagnosticSink& utDefaultDiagnosticSink() {
    static DefaultSink sink;
    return sink;
}

bool utIsGuiThread() {
    // The application object decides when there is one, as it may have been created on a thread
    // other than the starting one.
    if (const QCoreApplication* app = QCoreApplication::instance())
        return QThread::currentThread() == app->thread();
    return std::this_thread::get_id() == kStartThread;
}
