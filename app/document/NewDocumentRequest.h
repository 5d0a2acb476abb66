#pragma once
// A new job asked for by a script before it creates the document: its title and material
// block.  While one exists it is the application's pending new-document request, which the next new
// document takes its set-up from (instead of showing the job-setup form).
#include "machining/mcMaterialBlock.h"

#include <QString>
#include <memory>

class NewDocumentRequest {
public:
    // Becomes the pending request (replacing, not deleting, an earlier one).
    NewDocumentRequest(const QString& title, const mcMaterialBlock& block);
    // Clears the pending pointer when it is this one.
    ~NewDocumentRequest();
    NewDocumentRequest(const NewDocumentRequest&) = delete;
    NewDocumentRequest& operator=(const NewDocumentRequest&) = delete;

    const QString& GetTitle() const { return m_title; }
    const mcMaterialBlock& GetMaterialBlock() const { return *m_block; }
    int GetFlags() const { return m_flags; }

    // The pending request, or null.
    static const NewDocumentRequest* Pending();

private:
    QString m_title;
    std::unique_ptr<mcMaterialBlock> m_block;
    int m_flags = 0;
};
