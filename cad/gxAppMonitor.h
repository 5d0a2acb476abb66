#pragma once
// Observers of the open job's life: the application and the document tell every live monitor
// when a document is made, opened, about to be saved, saved, starts closing and is gone.  Forms
// that follow documents derive from it.  Monitors join a list from construction to destruction,
// the newest first; all calls come from the GUI thread.
#include <QString>

class gxCadDocument;

class gxAppMonitor {
public:
    enum Event : int {
        kDocumentCreated = 0,
        kDocumentOpened = 1,
        kDocumentSaving = 2,
        kDocumentSaved = 3,
        kDocumentClosing = 4,
        kDocumentClosed = 5
    };

    gxAppMonitor();
    virtual ~gxAppMonitor();
    gxAppMonitor(const gxAppMonitor&) = delete;
    gxAppMonitor& operator=(const gxAppMonitor&) = delete;

    virtual void OnDocumentCreated(gxCadDocument*) {}
    virtual void OnDocumentOpened(gxCadDocument*, const QString& /*path*/) {}
    virtual void OnDocumentSaving(gxCadDocument*, const QString& /*path*/) {}
    virtual void OnDocumentSaved(gxCadDocument*, const QString& /*path*/) {}
    virtual void OnDocumentClosing(gxCadDocument*) {}
    virtual void OnDocumentClosed() {}

    // Tells every monitor, in list order; an event outside 0..5 tells nobody.
    static void NotifyAll(int event, gxCadDocument* document, const QString& path = {});

private:
    gxAppMonitor* m_next = nullptr;
};
