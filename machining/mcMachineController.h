#pragma once
// The link to a running machine-control program that takes the output file straight from the
// saver: asked to prepare before the file is written, and to load it afterwards.  LinuxCNC is
// driven through its "axis-remote" program; "Mach" has no driver on this platform, so its
// controller reports that the program cannot be found and stays unconnected (an unconnected
// controller makes no calls).  Tests supply their own through a factory.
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

// The target naming LinuxCNC, whose running user interface loads files through "axis-remote".
inline constexpr const char* kMcLinuxCncTarget = "LinuxCNC";
inline constexpr const char* kMcLinuxCncRemoteProgram = "axis-remote";

// LinuxCNC's controller: "axis-remote" found on PATH (else the not-installed message) and
// answering "--ping" (else the not-running message); loading runs "axis-remote <path>" with the
// path as one argument.  Preparing does nothing.
class mcMachineControllerDriver : public mcMachineController {
public:
    mcMachineControllerDriver(const QString& name, utDiagnosticSink* diagnostics);
    bool IsConnected() const override { return m_connected; }
    void Prepare() override {}
    void LoadFile(const QString& path) override;

private:
    bool Connect();

    QString m_name;
    QString m_program; // the remote program's full path once found
    utDiagnosticSink* m_diagnostics;
    bool m_connected = false;
};

// This platform's controller for the target `name`: the LinuxCNC driver for its target; for any
// other never connected, after reporting that the program is not installed.
std::unique_ptr<mcMachineController> mcCreatePlatformMachineController(const QString& name,
                                                                       utDiagnosticSink* diagnostics);
