#include "machining/mcMachineController.h"

#include "util/utDiagnostics.h"
#include "util/utUiHooks.h"

namespace {

// No automation driver exists on this platform.
class mcUnavailableMachineController : public mcMachineController {
public:
    bool IsConnected() const override { return false; }
    void Prepare() override {}
    void LoadFile(const QString&) override {}
};

} // namespace

std::unique_ptr<mcMachineController> mcCreatePlatformMachineController(const QString& name,
                                                                       utDiagnosticSink* diagnostics) {
    utDiagnostic d;
    d.messageId = kMcControllerNotInstalledId;
    d.arguments << (name.isEmpty() ? QString::fromLatin1(kMcControllerProgramId) : name);
    d.text = QString::fromLatin1(kMcControllerNotInstalledText);
    d.style = MB_OK | MB_ICONEXCLAMATION;
    utSinkOrLog(diagnostics).Report(d);
    return std::make_unique<mcUnavailableMachineController>();
}
