// Start-up to the first window.  The baseline is a minimal Qt widgets program
// (startup_minimal_window): a QApplication and one empty 1280 x 800 QMainWindow, shown.  Against it
// runs the program itself (build/app/gravix) in a fresh home of its own, the splash switched off,
// so both end at the first expose of their main window.  Each run ends through the start-up probe
// (util/gui/utFirstWindowProbe.h), which writes the clock at the first painted expose, the peak
// resident memory (VmHWM), the number of shared objects mapped and the CPU time spent so far.
// Wall time runs from the process start to that expose.  The two programs run interleaved, after
// one unmeasured start of each (the program's first start seeds the user's folders; both warm the
// file cache), and the table gives min and median of each.  Needs an X server.
// Usage: bench_startup_gl [rounds] [other program ...]
// Other programs (another build of gravix, say) run in the same rounds, each in a home of its
// own, so that two builds are compared side by side under the same load; for each, the median of
// its round-by-round differences from the program is given too.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <optional>
#include <random>
#include <vector>

namespace {
constexpr int kDefaultRounds = 15;
constexpr int kRunLimitMs = 60000; // a start that takes longer has failed
constexpr int kResamples = 2000;
constexpr unsigned kResampleSeed = 87;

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

double MedianOf(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

template <typename Field> double Median(const QList<Run>& runs, Field field) {
    std::vector<double> values;
    for (const Run& run : runs)
        values.push_back(double(field(run)));
    return MedianOf(std::move(values));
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

// Another build against the program, round by round: the two ran in the same rounds, so each
// round's difference leaves out most of the load that changes from one round to the next, which
// the separate medians keep.  The interval holds the middle 95 % of the medians of resampled
// rounds (a fixed seed: the same runs give the same interval).
void PrintRoundByRound(const QString& name, const QList<Run>& runs, const QList<Run>& program) {
    std::vector<double> differences;
    int faster = 0;
    for (qsizetype i = 0; i < runs.size() && i < program.size(); ++i) {
        differences.push_back(runs[i].wallMs - program[i].wallMs);
        faster += differences.back() < 0;
    }
    if (differences.empty())
        return;
    std::mt19937 random(kResampleSeed);
    std::uniform_int_distribution<size_t> pick(0, differences.size() - 1);
    std::vector<double> medians;
    std::vector<double> resample(differences.size());
    for (int i = 0; i < kResamples; ++i) {
        for (double& value : resample)
            value = differences[pick(random)];
        medians.push_back(MedianOf(resample));
    }
    std::sort(medians.begin(), medians.end());
    std::printf("%s - gravix, round by round: median %+.1f ms wall (95%% interval %+.1f to %+.1f), "
                "faster in %d of %zu rounds\n",
                qPrintable(name), MedianOf(differences), medians[size_t(kResamples * 0.025)],
                medians[size_t(kResamples * 0.975)], faster, differences.size());
}
} // namespace

int main(int argc, char* argv[]) {
    const int rounds = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : kDefaultRounds;
    struct Contender {
        QString name;
        std::unique_ptr<QTemporaryDir> home;
        std::unique_ptr<Starter> starter;
        QList<Run> runs;
    };
    QList<QString> programs{QStringLiteral(GRAVIX_MINIMAL_WINDOW), QStringLiteral(GRAVIX_PROGRAM)};
    QList<QString> names{QStringLiteral("minimal Qt window"), QStringLiteral("gravix")};
    for (int i = 2; i < argc; ++i) {
        programs.append(QString::fromLocal8Bit(argv[i]));
        names.append(QFileInfo(programs.back()).fileName());
    }
    std::vector<Contender> contenders;
    for (qsizetype i = 0; i < programs.size(); ++i) {
        auto home = std::make_unique<QTemporaryDir>();
        if (!home->isValid()) {
            std::fprintf(stderr, "no temporary folder\n");
            return 1;
        }
        auto starter = std::make_unique<Starter>(programs[i], home->path());
        if (i > 0)
            starter->SwitchSplashOff();
        contenders.push_back({names[i], std::move(home), std::move(starter), {}});
    }
    for (const Contender& contender : contenders)
        if (!contender.starter->Start())
            return 1;
    for (int round = 0; round < rounds; ++round)
        for (Contender& contender : contenders) {
            const std::optional<Run> run = contender.starter->Start();
            if (!run)
                return 1;
            contender.runs.append(*run);
        }
    std::printf("start-up to the first window, %d interleaved runs each\n", rounds);
    std::printf("%-22s %9s %9s %9s %9s %9s %9s %8s\n", "", "CPU min", "CPU med", "wall min", "wall med",
                "MB min", "MB med", "libs");
    for (const Contender& contender : contenders)
        PrintRow(qPrintable(contender.name), contender.runs);
    auto wall = [](const Run& r) { return r.wallMs; };
    auto memory = [](const Run& r) { return r.peakResidentMb; };
    auto cpu = [](const Run& r) { return r.cpuMs; };
    const QList<Run>& minimalRuns = contenders.front().runs;
    for (size_t i = 1; i < contenders.size(); ++i)
        std::printf("%s / minimal: %.2fx CPU time, %.2fx wall time, %.2fx memory (medians)\n",
                    qPrintable(contenders[i].name),
                    Median(contenders[i].runs, cpu) / Median(minimalRuns, cpu),
                    Median(contenders[i].runs, wall) / Median(minimalRuns, wall),
                    Median(contenders[i].runs, memory) / Median(minimalRuns, memory));
    for (size_t i = 2; i < contenders.size(); ++i)
        PrintRoundByRound(contenders[i].name, contenders[i].runs, contenders[1].runs);
    return 0;
}
