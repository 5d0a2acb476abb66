#pragma once
// One finding of a recovered (audited) drawing read: an error with the faulty item, the value
// found, the rule it breaks and the value put in its place, or an informational message (only
// the name is filled).  Texts stay UTF-16 end to end: a finding about a layer named in Greek
// must read back in Greek.
#include <QString>

#include <memory>
#include <vector>

struct odaAuditReport {
    bool error = false;   // an error row (else a summary message)
    QString name;         // the faulty item, or the whole text of a message
    QString value;        // the invalid value found
    QString validation;   // the rule the value breaks
    QString defaultValue; // the value that replaced it

    static odaAuditReport Error(QString name, QString value, QString validation, QString defaultValue);
    static odaAuditReport Info(QString text);
};

using odaAuditReportList = std::vector<odaAuditReport>;
