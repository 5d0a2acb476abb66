#pragma once
// Runs LinuxCNC's standalone G-code interpreter rs274 (Debian package linuxcnc-uspace) on a
// program and reads back its canonical machine calls: an independent check that a program is
// accepted, and of where it moves the tool.  Test support only.
#include <QString>

#include <vector>

// One motion of the canonical output, in the program's units.
struct Rs274Motion {
    enum Kind { traverse, feed, arc } kind;
    double x, y, z;
    double cx = 0, cy = 0;
    int rotation = 0;          // arcs: turns, positive anticlockwise, negative clockwise
    double midX = 0, midY = 0; // for callers that expect arcs: the point halfway along
    double feedRate = 0;       // the feed rate in force (program units per minute); 0 before any

    // An arc's start angle about its centre, from the point (x, y) where it starts, and its signed
    // sweep (positive anticlockwise), whole turns included.
    double StartAngleFrom(double x, double y) const;
    double SweepFrom(double x, double y) const;
};

class Rs274Runner {
public:
    // The canonical calls give positions with this many decimals, in the program's units: a
    // program written with more is read back rounded to these.
    static constexpr int kCanonicalDecimals = 4;

    // `home`: a folder of the caller's own (the interpreter keeps a file in the home folder, so
    // runs side by side need their own); `toolTable`: a LinuxCNC tool table file.
    Rs274Runner(QString home, QString toolTable);

    // Whether rs274 is on the path.
    bool Available() const { return !m_interpreter.isEmpty(); }

    struct Result {
        bool accepted = false; // ran and exited 0
        QString canonical;     // the canonical calls, when accepted
        QString messages;      // what the interpreter said, or why it could not run
    };
    // Interprets `program`, writing the canonical calls beside it (program + ".canon").
    Result Run(const QString& program) const;

    // The STRAIGHT_TRAVERSE, STRAIGHT_FEED and ARC_FEED calls of canonical output, in order, each
    // with the rate of the SET_FEED_RATE call before it.
    static std::vector<Rs274Motion> ParseCanonical(const QString& text);

private:
    QString m_interpreter;
    QString m_home;
    QString m_toolTable;
};
