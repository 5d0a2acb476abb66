/*
 * Keeps a callback in the document's list for as long as it lives: the flag set by Register tells
 * the destructor whether to remove it and Reattach whether to retry.
 */
#include "app/document/gxdDrawDocEventCB.h"

#include "app/document/TolvaneCadDoc.h"

gxdDrawDocEventCB::gxdDrawDocEventCB() {
    Register();
}

gxdDrawDocEventCB::~gxdDrawDocEventCB() {
    if (!m_registered)
        return;
    if (TolvaneCadDoc* document = GetAppTolvaneCadDoc())
        if (document->RemoveDrawCallback(this))
            m_registered = false;
}

void gxdDrawDocEventCB::Reattach() {
    if (!m_registered)
        Register();
}

void gxdDrawDocEventCB::Register() {
    TolvaneCadDoc* document = GetAppTolvaneCadDoc();
    m_registered = document && document->AddDrawCallback(this);
}
