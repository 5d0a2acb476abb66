#pragma once
// Writes the packed move records of one toolpath build from a current tool position.  A build
// runs twice with the same code: a sizing run without a buffer that only adds up record sizes,
// then a writing run into a buffer of exactly that size.  Every write of the second run is
// checked against the buffer's capacity: a build that asks for more than the sizing run
// reserved fails with an error instead of writing past the end.
//
// Failures stick: once a write fails every later one is refused, so a builder can check the
// result once at the end.
#include "machining/mcMovePoint.h"

#include <QString>
#include <cstddef>
#include <cstdint>

class zdArcSpan;
class zdContour;

// Heights and tolerances a build works with, all in the toolpath's units.
struct mcMoveFrame {
    mcMovePoint home;            // start and end of every toolpath
    float safeZ = 0.0f;          // absolute Z of rapid moves
    double moveTolerance = 0.0;  // point tolerance of the links
};

// How AppendArc handled a span.
enum class mcArcResult {
    Written,     // arc header and its pieces
    Straight,    // too flat for an arc record: the caller writes it as a line
    Failed,      // the span could not be flattened; nothing was written
};

// Squared distance below which a retract or rapid is not worth writing.
inline constexpr double kMoveNegligibleSq = 1e-11;
// Z difference below which AppendLink writes no plunge after its rapid.
inline constexpr double kMoveLinkPlungeZ = 0.00001;
// Bulge magnitude below which an arc is written as a line.
inline constexpr double kMoveFlatBulge = 1e-6;
// Radians to degrees, as the arc records store their sweep.
inline constexpr double kMoveDegreesPerRadian = 57.29577951308232;

class mcMoveBuilder {
public:
    // `buffer` null: a sizing run.  Otherwise `capacity` is the size the sizing run gave.
    mcMoveBuilder(uint8_t* buffer, size_t capacity, const mcMoveFrame& frame);

    const mcMoveFrame& Frame() const { return m_frame; }
    const mcMovePoint& Current() const { return m_current; }
    void SetCurrent(const mcMovePoint& p) { m_current = p; }
    bool IsSizing() const { return m_buffer == nullptr; }

    // A record of `kind` from the current point to `to`, which becomes current.
    bool Line(int32_t kind, const mcMovePoint& to);
    // A marker record (start, end, segment start and end) at the current point.
    bool Marker(int32_t kind);
    // Straight up to the safe Z unless already there.
    bool AppendRetract();
    // From the end of one cut to the start of the next: a plunge in place when the target lies
    // below in the same XY, else retract, rapid at the safe Z and plunge.
    bool AppendLink(const mcMovePoint& target);
    // The arc span from the current point to `end` as an arc header and its feed pieces, flattened
    // at `tolerance`.  With `flatAtStartZ` every piece lies at the current Z (the centre and mid
    // point too); otherwise each lies at zOffset plus the arc point's own Z.
    mcArcResult AppendArc(const zdArcSpan& arc, const mcMovePoint& end, double tolerance, bool flatAtStartZ,
                          double zOffset);

    // Plunge records along the portion's span ends (forward) or starts (backward), descending
    // from startZ by `descent` over `length` of path and never below a point's own Z.  Points
    // within the move tolerance of the current point are left out.
    void RampAlong(const zdContour& portion, bool forward, float startZ, float descent, double length);
    // `count` times forward and back along the portion, each half descending drop / (2 count).
    void ZigZag(const zdContour& portion, int count, double drop, double length);

    // Bytes written (or, sizing, needed) so far.
    size_t Size() const { return m_offset; }
    bool Failed() const { return !m_error.isEmpty(); }
    const QString& Error() const { return m_error; }
    // Records a failure of the caller's own (the first one wins).
    void Fail(const QString& error);
    // The writing run's final check: true when it filled its buffer exactly.
    bool Finish();

private:
    // Room for `bytes` more; a writing run without it fails.
    bool Reserve(size_t bytes);

    uint8_t* m_buffer;
    size_t m_capacity;
    mcMoveFrame m_frame;
    mcMovePoint m_current;
    size_t m_offset = 0;
    QString m_error;
};
