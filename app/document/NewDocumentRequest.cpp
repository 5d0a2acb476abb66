/*
 * Tracks the latest request in a file-local pointer, set on construction and cleared on
 * destruction only while it still points at that object.
 */
#include "app/document/NewDocumentRequest.h"

namespace {
const NewDocumentRequest* g_pending = nullptr;
}

NewDocumentRequest::NewDocumentRequest(const QString& title, const mcMaterialBlock& block)
    : m_title(title), m_block(std::make_unique<mcMaterialBlock>(block)) {
    g_pending = this;
}

NewDocumentRequest::~NewDocumentRequest() {
    if (g_pending == this)
        g_pending = nullptr;
}

const NewDocumentRequest* NewDocumentRequest::Pending() {
    return g_pending;
}
