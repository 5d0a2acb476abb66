#pragma once
// The start-up probe: with GRAVIX_FIRST_WINDOW_PROBE=<file> set, the program writes to that file
// once its window is first on screen (exposed and painted) and ends there.  The first line is
//     <CLOCK_MONOTONIC nanoseconds> <peak resident memory VmHWM, kB> <shared objects mapped>
//     <CPU time of the process so far, user and system, microseconds>
// and each further line names one of those shared objects by its path.  The start-up benchmark
// reads the first line; the start-up check reads the objects.  Header only, on Qt alone, so that the
// benchmark's minimal Qt program reports through the same code.  Without the variable, Watch does nothing.
#include <QByteArray>
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QList>
#include <QSet>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <sys/resource.h>
#include <unistd.h>
#include <utility>

class utFirstWindowProbe : public QObject {
public:
    using WindowTest = std::function<bool(const QWindow*)>;

    // Watches every window of the application for the first one `isTheWindow` accepts to be
    // exposed; install before the window shows.
    static void Watch(WindowTest isTheWindow) {
        const QString path = qEnvironmentVariable(kVariable);
        if (path.isEmpty() || !QCoreApplication::instance())
            return;
        QCoreApplication::instance()->installEventFilter(
            new utFirstWindowProbe(path, std::move(isTheWindow)));
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Expose || m_fired)
            return false;
        auto* window = qobject_cast<QWindow*>(watched);
        if (!window || !m_isTheWindow(window))
            return false;
        // Reported after the expose has been painted and flushed: a zero timer runs once the
        // event is done.
        m_fired = true;
        QTimer::singleShot(0, this, [this] { ReportAndEnd(); });
        return false;
    }

    static constexpr const char* kVariable = "GRAVIX_FIRST_WINDOW_PROBE";

private:
    utFirstWindowProbe(QString path, WindowTest isTheWindow)
        : QObject(QCoreApplication::instance()), m_path(std::move(path)),
          m_isTheWindow(std::move(isTheWindow)) {}

    // Ends the process at once: the measurement is taken, and the rest of the start (a splash's
    // nested wait, say) must not run on into the program's normal life.
    void ReportAndEnd() const {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        const long long nanoseconds = static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
        const QList<QByteArray> objects = MappedSharedObjects();
        QFile report(m_path);
        if (report.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            report.write(QByteArray::number(nanoseconds) + ' ' + QByteArray::number(PeakResidentKb()) + ' ' +
                         QByteArray::number(objects.size()) + ' ' + QByteArray::number(CpuMicroseconds()) +
                         '\n');
            for (const QByteArray& object : objects)
                report.write(object + '\n');
        }
        report.close();
        std::fflush(nullptr);
        ::_exit(0);
    }

    // Every thread's, the loader's and the static initialisers' included.
    static long long CpuMicroseconds() {
        rusage usage{};
        if (getrusage(RUSAGE_SELF, &usage) != 0)
            return -1;
        return (static_cast<long long>(usage.ru_utime.tv_sec) + usage.ru_stime.tv_sec) * 1000000LL +
               usage.ru_utime.tv_usec + usage.ru_stime.tv_usec;
    }

    static long long PeakResidentKb() {
        QFile status(QStringLiteral("/proc/self/status"));
        if (!status.open(QIODevice::ReadOnly))
            return -1;
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("VmHWM:"))
                return line.mid(6).trimmed().split(' ').value(0).toLongLong();
        return -1;
    }

    // Distinct files ending in ".so" or ".so.<version>" in the address space, sorted.
    static QList<QByteArray> MappedSharedObjects() {
        QFile maps(QStringLiteral("/proc/self/maps"));
        if (!maps.open(QIODevice::ReadOnly))
            return {};
        QSet<QByteArray> objects;
        for (const QByteArray& line : maps.readAll().split('\n')) {
            const int slash = line.indexOf('/');
            if (slash < 0)
                continue;
            const QByteArray path = line.mid(slash);
            if (path.endsWith(".so") || path.contains(".so."))
                objects.insert(path);
        }
        QList<QByteArray> sorted(objects.begin(), objects.end());
        std::sort(sorted.begin(), sorted.end());
        return sorted;
    }

    QString m_path;
    WindowTest m_isTheWindow;
    bool m_fired = false;
};
