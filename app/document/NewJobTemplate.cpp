/*
 * Sets a file-local pending pointer on construction and clears it on destruction if it still holds
 * that object.
 */
#include "app/document/NewJobTemplate.h"

namespace {
const NewJobTemplate* g_pending = nullptr;
}

NewJobTemplate::NewJobTemplate(const QString& title, const mcMaterialBlock& block)
    : m_title(title), m_block(std::make_unique<mcMaterialBlock>(block)) {
    g_pending = this;
}

NewJobTemplate::~NewJobTemplate() {
    if (g_pending == this)
        g_pending = nullptr;
}

const NewJobTemplate* NewJobTemplate::Pending() {
    return g_pending;
}
