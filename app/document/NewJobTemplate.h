#pragma once
// A new job asked for by a script before it creates the document: its title and material
// block.  While one exists it is the application's pending template, which the next new
// document takes its set-up from (instead of showing the job-setup form).
#include "machining/mcMaterialBlock.h"

#include <QString>
#include <memory>

class NewJobTemplate {
public:
    // Becomes the pending template (replacing, not deleting, an earlier one).
    NewJobTemplate(const QString& title, const mcMaterialBlock& block);
    // Clears the pending pointer when it is this one.
    ~NewJobTemplate();
    NewJobTemplate(const NewJobTemplate&) = delete;
    NewJobTemplate& operator=(const NewJobTemplate&) = delete;

    const QString& GetTitle() const { return m_title; }
    const mcMaterialBlock& GetMaterialBlock() const { return *m_block; }
    int GetFlags() const { return m_flags; }

    // The pending template, or null.
    static const NewJobTemplate* Pending();

private:
    QString m_title;
    std::unique_ptr<mcMaterialBlock> m_block;
    int m_flags = 0;
};
