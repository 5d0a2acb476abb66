/*
 * Runs the rs274 interpreter as a child process on a program file and turns the canonical calls it
 * writes into a list of motions. Run yields the raw canonical text only for an accepted program,
 * and ParseCanonical, which needs no process, reads that text. Motions hold only end points, so a
 * caller walking the list passes each arc the previous motion's end as its start.
 */
#include "Rs274Runner.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringList>

#include <cmath>
#include <cstdlib>
#include <numbers>

namespace {
// An interpreter that has not finished by then has hung.
constexpr int kRunTimeoutMs = 60000;
} // namespace

// The path is searched once, here: an rs274 installed later is not seen by this object.
Rs274Runner::Rs274Runner(QString home, QString toolTable)
    : m_interpreter(QStandardPaths::findExecutable(QStringLiteral("rs274"))), m_home(std::move(home)),
      m_toolTable(std::move(toolTable)) {}

Rs274Runner::Result Rs274Runner::Run(const QString& program) const {
    Result result;
    if (!Available()) {
        result.messages =
            QStringLiteral("rs274 not found: install linuxcnc-uspace (scripts/gravix.sh installs it)");
        return result;
    }
    const QString canonical = program + QStringLiteral(".canon");
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), m_home);
    process.setProcessEnvironment(environment);
    process.start(m_interpreter,
                  {QStringLiteral("-t"), m_toolTable, QStringLiteral("-g"), program, canonical});
    if (!process.waitForFinished(kRunTimeoutMs)) {
        // kill() only requests the end; the second wait lets the process go before its QProcess is
        // destroyed.
        process.kill();
        process.waitForFinished();
        result.messages = QStringLiteral("rs274 did not finish");
        return result;
    }
    result.messages =
        QString::fromLocal8Bit(process.readAllStandardOutput() + process.readAllStandardError());
    // A refusal keeps the interpreter's messages and leaves accepted false and canonical empty.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return result;
    QFile file(canonical);
    if (!file.open(QIODevice::ReadOnly)) {
        result.messages += QStringLiteral("\nno canonical output at ") + canonical;
        return result;
    }
    result.canonical = QString::fromUtf8(file.readAll());
    result.accepted = true;
    return result;
}

std::vector<Rs274Motion> Rs274Runner::ParseCanonical(const QString& text) {
    std::vector<Rs274Motion> motions;
    static const QRegularExpression call(
        QStringLiteral("(STRAIGHT_TRAVERSE|STRAIGHT_FEED|ARC_FEED|SET_FEED_RATE)\\(([^)]*)\\)"));
    // Carried from call to call, so a rate set once marks every later motion, traverses included,
    // until the next SET_FEED_RATE.
    double feedRate = 0.0;
    for (const QRegularExpressionMatch& match : call.globalMatch(text)) {
        const QStringList values = match.captured(2).split(QLatin1Char(','));
        std::vector<double> v;
        for (const QString& value : values)
            v.push_back(value.trimmed().toDouble());
        const QString name = match.captured(1);
        if (name == QLatin1String("SET_FEED_RATE")) {
            if (!v.empty())
                feedRate = v[0];
            continue;
        }
        if (name == QLatin1String("ARC_FEED")) {
            if (v.size() < 6)
                continue;
            // ARC_FEED gives end x, end y, centre x, centre y, rotation, end z, hence v[5] before
            // v[2].
            motions.push_back({Rs274Motion::arc, v[0], v[1], v[5], v[2], v[3], int(v[4])});
        } else {
            if (v.size() < 3)
                continue;
            motions.push_back(
                {name == QLatin1String("STRAIGHT_FEED") ? Rs274Motion::feed : Rs274Motion::traverse, v[0],
                 v[1], v[2]});
        }
        motions.back().feedRate = feedRate;
    }
    return motions;
}

double Rs274Motion::StartAngleFrom(double x, double y) const {
    return std::atan2(y - cy, x - cx);
}

double Rs274Motion::SweepFrom(double x, double y) const {
    const bool ccw = rotation > 0;
    double sweep = std::atan2(this->y - cy, this->x - cx) - StartAngleFrom(x, y);
    // An end angle equal to the start counts as a full turn, not as no motion. From (1, 0) to (0,
    // 1) about the origin the difference is pi/2: kept for rotation 1, turned into -3pi/2 for
    // rotation -1.
    if (ccw && sweep <= 0)
        sweep += 2 * std::numbers::pi;
    if (!ccw && sweep >= 0)
        sweep -= 2 * std::numbers::pi;
    // The first turn is already in sweep, so rotation 2 adds one more: pi/2 becomes 5pi/2.
    return sweep + (ccw ? 1 : -1) * 2 * std::numbers::pi * (std::abs(rotation) - 1);
}
