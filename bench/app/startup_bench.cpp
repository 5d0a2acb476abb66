// Start-up to the first window.  The baseline is a minimal Qt widgets program
// (startup_minimal_window): a QApplication and one empty 1280 x 800 QMainWindow, shown.  Against it
// runs the program itself (build/app/gravix) in a fresh home of its own, the splash switched off,
// so both end at the first expose of their main window.  Each run ends through the start-up probe
// (util/gui/utFirstWindowProbe.h), which writes the clock at the first painted expose, the peak
// resident memory (VmHWM), the number of shared objects mapped and the CPU time spent so far.
// Wall time runs from the process start to that expose.  The two programs run interleaved, after
// one unmeasured start of each (the program's first start seeds the user's folders; both warm the
// file cache), and the table gives min and median of each.  Needs an X server.
// Usage: bench_startup_gl [rounds]
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <optional>

namespace {
constexpr int kDefaultRounds = 15;
constexpr int kRunLimitMs = 60000; // a start that takes longer has failed

struct Run {
    double wallMs = 0;
    double cpuMs = 0;
    double peakResidentMb = 0;
    int sharedObjects = 0;
};

long long MonotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

class Starter {
public:
    Starter(QString program, const QString& home)
        : m_program(std::move(program)), m_probe(home + "/probe.txt") {
        m_environment = QProcessEnvironment::systemEnvironment();
        m_environment.insert("HOME", home);
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
            const QString folder = home + '/' + QString::fromLatin1(name).toLower();
            QDir().mkpath(folder);
            m_environment.insert(QString::fromLatin1(name), folder);
        }
        m_environment.insert("GRAVIX_FIRST_WINDOW_PROBE", m_probe);
    }

    std::optional<Run> Start() const {
        QFile::remove(m_probe);
        QProcess process;
        process.setProcessEnvironment(m_environment);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        const long long started = MonotonicNs();
        process.start(m_program, {});
        if (!process.waitForFinished(kRunLimitMs)) {
            process.kill();
            process.waitForFinished();
            std::fprintf(stderr, "%s did not reach its first window\n", qPrintable(m_program));
            return std::nullopt;
        }
        QFile probe(m_probe);
        if (!probe.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "%s ended without a report\n", qPrintable(m_program));
            return std::nullopt;
        }
        const QList<QByteArray> fields = probe.readLine().trimmed().split(' ');
        if (fields.size() != 4)
            return std::nullopt;
        return Run{double(fields[0].toLongLong() - started) / 1e6, fields[3].toDouble() / 1e3,
                   fields[1].toDouble() / 1024.0, fields[2].toInt()};
    }

    // The program's settings, where it looks for them in this home: the splash off.
    void SwitchSplashOff() const {
        const QString folder = m_environment.value("XDG_CONFIG_HOME") + "/Tolvane";
        QDir().mkpath(folder);
        QFile settings(folder + "/Gravix ProV6.ini");
        if (settings.open(QIODevice::Append))
            settings.write("[settings]\nshowsplashscreen=0\n");
    }

private:
    QString m_program;
    QString m_probe;
    QProcessEnvironment m_environment;
};

template <typename Field> double Median(QList<Run> runs, Field field) {
    std::sort(runs.begin(), runs.end(), [&](const Run& a, const Run& b) { return field(a) < field(b); });
    const qsizetype n = runs.size();
    return n % 2 ? double(field(runs[n / 2]))
                 : (double(field(runs[n / 2 - 1])) + double(field(runs[n / 2]))) / 2;
}

template <typename Field> double Least(const QList<Run>& runs, Field field) {
    double least = double(field(runs.front()));
    for (const Run& run : runs)
        least = std::min(least, double(field(run)));
    return least;
}

void PrintRow(const char* name, const QList<Run>& runs) {
    auto wall = [](const Run& r) { return r.wallMs; };
    auto cpu = [](const Run& r) { return r.cpuMs; };
    auto memory = [](const Run& r) { return r.peakResidentMb; };
    auto objects = [](const Run& r) { return r.sharedObjects; };
    std::printf("%-22s %9.1f %9.1f %9.1f %9.1f %9.1f %9.1f %8.0f\n", name, Least(runs, cpu),
                Median(runs, cpu), Least(runs, wall), Median(runs, wall), Least(runs, memory),
                Median(runs, memory), Median(runs, objects));
}
} // namespace

int main(int argc, char* argv[]) {
    const int rounds = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : kDefaultRounds;
    QTemporaryDir minimalHome;
    QTemporaryDir programHome;
    if (!minimalHome.isValid() || !programHome.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    const Starter minimal(QStringLiteral(GRAVIX_MINIMAL_WINDOW), minimalHome.path());
    const Starter program(QStringLiteral(GRAVIX_PROGRAM), programHome.path());
    program.SwitchSplashOff();
    if (!minimal.Start() || !program.Start())
        return 1;
    QList<Run> minimalRuns;
    QList<Run> programRuns;
    for (int round = 0; round < rounds; ++round) {
        const std::optional<Run> a = minimal.Start();
        const std::optional<Run> b = program.Start();
        if (!a || !b)
            return 1;
        minimalRuns.append(*a);
        programRuns.append(*b);
    }
    std::printf("start-up to the first window, %d interleaved runs each\n", rounds);
    std::printf("%-22s %9s %9s %9s %9s %9s %9s %8s\n", "", "CPU min", "CPU med", "wall min", "wall med",
                "MB min", "MB med", "libs");
    PrintRow("minimal Qt window", minimalRuns);
    PrintRow("gravix", programRuns);
    auto wall = [](const Run& r) { return r.wallMs; };
    auto memory = [](const Run& r) { return r.peakResidentMb; };
    auto cpu = [](const Run& r) { return r.cpuMs; };
    std::printf("gravix / minimal: %.2fx CPU time, %.2fx wall time, %.2fx memory (medians)\n",
                Median(programRuns, cpu) / Median(minimalRuns, cpu),
                Median(programRuns, wall) / Median(minimalRuns, wall),
                Median(programRuns, memory) / Median(minimalRuns, memory));
    return 0;
}
