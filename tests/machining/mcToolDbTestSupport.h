#pragma once
// Small builders and a recording sink shared by the tool database tests.
#include "machining/mcEndMillTool.h"
#include "machining/mcToolData.h"
#include "machining/mcToolGroupMarker.h"
#include "machining/mcToolGroups.h"
#include "util/utDiagnostics.h"

#include <QFile>
#include <string>
#include <vector>

namespace mcToolDbTestSupport {

class RecordingSink : public utDiagnosticSink {
public:
    void Report(const utDiagnostic& d) override {
        ids.push_back(d.messageId);
        texts.push_back(d.text);
    }
    bool Has(const std::string& id) const {
        for (const auto& seen : ids)
            if (seen == id)
                return true;
        return false;
    }
    std::vector<std::string> ids;
    std::vector<QString> texts;
};

inline mcToolData MillData(double diameterMM, int number) {
    mcToolData data;
    data.InMM = true;
    data.ToolDia = diameterMM;
    data.Stepdown = diameterMM / 2;
    data.Stepover = diameterMM * 0.4;
    data.FeedRate = 900;
    data.PlungeRate = 300;
    data.RateUnits = MM_MIN;
    data.SpindleSpeed = 18000;
    data.ToolNumber = number;
    return data;
}

inline std::unique_ptr<mcTool> Mill(double diameterMM, int number = 1) {
    return std::make_unique<mcEndMillTool>(MillData(diameterMM, number));
}

inline std::unique_ptr<mcTool> Start(const QString& name) {
    auto marker = std::make_unique<mcToolGroupMarker>(TOOL_GROUP_START, mcToolData());
    marker->SetName(name);
    return marker;
}

inline std::unique_ptr<mcTool> End() {
    return std::make_unique<mcToolGroupMarker>(TOOL_GROUP_END, mcToolData());
}

inline QByteArray FileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline bool WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace mcToolDbTestSupport
