#pragma once
// The size of input the offsets take.  The diagrams and the polygon offset hold one to two and a
// half kilobytes a span and take seconds per hundred thousand spans; a million-span trace ran for
// a minute and took gigabytes before it failed.  Larger input is refused up front, before any
// costly work, with a message saying how large it is.
class utDiagnosticSink;
class zdContourGroup;

// The most spans (lines and arcs of every contour together) an offset or a diagram takes.
inline constexpr long kZdMostOffsetSpans = 250000;

// Message reported when a group has too many spans: %1 the group's spans, %2 the limit.
extern const char* const kZdTooManySpansText;

class zdOffsetInputLimit {
public:
    // The group's spans, counted no further than one past the limit.
    static long SpansUpToLimit(const zdContourGroup& group);
    // Whether the group is too large to offset; reports the message to `diagnostics` (or the log)
    // when it is.
    static bool Refuses(const zdContourGroup& group, utDiagnosticSink* diagnostics);
};
