#pragma once
// Extra drawing into the 2D view for forms that show previews without being drawing objects
// (envelope distortion, toolpath tiling).  A callback registers with the open document when
// it is made and unregisters when destroyed; the document calls it before and after it draws
// its objects, newest callback first.  The document never owns a callback.  Defined with the
// document's list of callbacks (TolvaneCadDoc.cpp).
class TolvaneCadDoc;
class gxViewCanvas;

class gxdDrawDocEventCB {
public:
    // Registers with the open document; stays unregistered when none is open or it refuses.
    gxdDrawDocEventCB();
    // Unregisters from the open document.
    virtual ~gxdDrawDocEventCB();
    gxdDrawDocEventCB(const gxdDrawDocEventCB&) = delete;
    gxdDrawDocEventCB& operator=(const gxdDrawDocEventCB&) = delete;

    // before: true for the call before the document's objects, false after them.  True stops
    // the rest of that sweep.
    virtual bool OnDrawDocument(TolvaneCadDoc* document, gxViewCanvas* view, bool before) = 0;

    // Registers again when not registered (a form shown again).
    void Reattach();
    bool IsRegistered() const { return m_registered; }

private:
    friend class TolvaneCadDoc;
    void Register();
    bool m_registered = false;
};
