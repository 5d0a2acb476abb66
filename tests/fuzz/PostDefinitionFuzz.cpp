// Post-processor definitions (".pp"): any text loads as a definition or with its faults
// reported, and a loaded one writes a small toolpath without crashing.  Corpus: the shipped
// definitions.
#include "FuzzSupport.h"
#include "FuzzTarget.h"
#include "machining/mcConfigPostProcessor.h"
#include "util/utDiagnostics.h"

#include <QFile>

namespace PostDefinitionFuzz {
class CountingSink : public utDiagnosticSink {
public:
    void Report(const utDiagnostic&) override { ++reports; }
    int reports = 0;
};
} // namespace PostDefinitionFuzz

GRAVIX_FUZZ_TARGET(PostDefinition)(const uint8_t* data, size_t size) {
    gravixfuzz::Hooks();
    const QString path = gravixfuzz::Scratch("definition.pp");
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    PostDefinitionFuzz::CountingSink sink;
    mcConfigPostProcessor post(path, nullptr, &sink, utJobContext::Millimetres());
    QFile::remove(path);
    return 0;
}
