#pragma once
// The link to a running machine-control program that takes the output file straight from the
// saver: asked to prepare before the file is written, and to load it afterwards.  The program's
// automation interface exists only on the original's platform; here there is no driver, so the
// default controller reports that the program cannot be found and stays unconnected (an
// unconnected controller makes no calls).  Tests and future drivers supply their own through a
// factory.
#include <QString>

#include <functional>
#include <memory>

class utDiagnosticSink;

// The program id the controller attaches to, and the name a controller gets when none is given.
inline constexpr const char* kMcControllerProgramId = "Mach4.Document";

inline constexpr const char* kMcControllerNotInstalledId = "ControllerNotInstalled";
inline constexpr const char* kMcControllerNotInstalledText =
    "failed to find data on installed version of Mach";
inline constexpr const char* kMcControllerNotRunningId = "ControllerNotRunning";
inline constexpr const char* kMcControllerNotRunningText = "Failed to attach to Mach";

class mcMachineController {
public:
    virtual ~mcMachineController() = default;
    virtual bool IsConnected() const = 0;
    // Before the file is written.
    virtual void Prepare() = 0;
    // After it was written: the full path.
    virtual void LoadFile(const QString& path) = 0;
};

using mcMachineControllerFactory =
    std::function<std::unique_ptr<mcMachineController>(const QString& name, utDiagnosticSink* diagnostics)>;

// This platform's controller: never connected, after reporting that the program is not installed.
std::unique_ptr<mcMachineController> mcCreatePlatformMachineController(const QString& name,
                                                                       utDiagnosticSink* diagnostics);
