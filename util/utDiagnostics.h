#pragma once
// How core code (geometry, offset, machining) tells its caller what went wrong, and asks when a
// calculation needs a choice, without opening anything itself: a calculation may run on a worker
// thread, where no window may be made.
//
// The code reports a utDiagnostic (a message id, its arguments and the text as the program shows
// it) to a utDiagnosticSink the caller supplies.  A form or the application shows the text; a
// test or a batch run records it.  Core libraries never show anything themselves: without a sink
// from their caller they only log (utSinkOrLog).  The application's edge passes
// utDefaultDiagnosticSink(), which shows the text as a message box on the GUI thread and hands it
// to the GUI thread from any other.
#include <QString>
#include <QStringList>

struct utDiagnostic {
    // Stable name of the message (the name of its text constant without the "k").
    const char* messageId = "";
    // What was filled into the text, in order (counts, file names).
    QStringList arguments;
    // The finished text as the program shows it (HTML), and the message-box style.
    QString text;
    unsigned style = 0;
    // A question the user may silence ("Do not show this message again"): the number its answer
    // is kept under by the message box (utMessageBoxRemembered); 0: asked every time.
    int rememberedAs = 0;
};

class utDiagnosticSink {
public:
    virtual ~utDiagnosticSink() = default;
    virtual void Report(const utDiagnostic& diagnostic) = 0;
    // A choice inside a calculation ("ask, then go on"): answers a button id (utButtonId).  A
    // caller that cannot ask answers the style's default button, which is what this does.
    virtual int Ask(const utDiagnostic& diagnostic);
};

// The sink used when a caller gives none: message boxes through utMessageBox on the GUI thread;
// from another thread the box is queued to the GUI thread (or, without an application object,
// only logged) and Ask answers the default button.
utDiagnosticSink& utDefaultDiagnosticSink();
// The sink for a caller that has no sink of its own: writes each report to the log (a warning)
// and answers every question with the style's default button.  Shows nothing.
utDiagnosticSink& utLogDiagnosticSink();
// `sink`, or the log sink when null: what core code reports through.
inline utDiagnosticSink& utSinkOrLog(utDiagnosticSink* sink) {
    return sink ? *sink : utLogDiagnosticSink();
}
// `sink`, or the default sink (message boxes) when null: for the application's edge only
// (scripts run from the program's window).
inline utDiagnosticSink& utSinkOrDefault(utDiagnosticSink* sink) {
    return sink ? *sink : utDefaultDiagnosticSink();
}

// True on the thread that may show windows: the application object's thread, or without one the
// thread that started the program.
bool utIsGuiThread();
