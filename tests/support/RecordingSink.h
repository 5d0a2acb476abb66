#pragma once
// A diagnostics sink that keeps what core code reports, with the thread it reported on, so that
// a test can check the message ids, arguments and texts and that no window was asked for.
#include "util/utDiagnostics.h"

#include <QStringList>

#include <mutex>
#include <thread>
#include <vector>

class RecordingSink : public utDiagnosticSink {
public:
    void Report(const utDiagnostic& diagnostic) override {
        const std::lock_guard<std::mutex> lock(m_mutex);
        reports.push_back(diagnostic);
        threads.push_back(std::this_thread::get_id());
    }

    bool Has(const char* id) const { return Ids().contains(QString::fromLatin1(id)); }

    QStringList Texts() const {
        QStringList texts;
        for (const utDiagnostic& report : reports)
            texts << report.text;
        return texts;
    }

    QStringList Ids() const {
        QStringList ids;
        for (const utDiagnostic& report : reports)
            ids << QString::fromLatin1(report.messageId);
        return ids;
    }

    std::vector<utDiagnostic> reports;
    std::vector<std::thread::id> threads;

private:
    std::mutex m_mutex;
};
