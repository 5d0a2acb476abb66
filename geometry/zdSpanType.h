#pragma once
// Span kinds.  The kind lives in the low 8 bits of a span's 32-bit kind word; every kind test
// compares those 8 bits only.
#include <cstdint>

enum class zdSpanType : int {
    Undefined = -1, // default-constructed span
    Arc = 0,        // circular arc
    NormalLine = 1, // ordinary straight line
    TempLine1 = 2,  // straight lines made temporarily by the offset and corner code
    TempLine2 = 3,
    TempLine3 = 4,
    Point = 5,          // a single point: start equals end
    Bezier = 6,         // cubic Bezier
    TabLine = 7,        // straight line under a holding tab
    LeadInLine = 8,     // straight lead-in of a toolpath
    LeadOutLine = 9,    // straight lead-out
    OvercutLine = 10,   // straight overcut
    LeadInArc = 11,     // arc lead-in
    LeadOutArc = 12,    // arc lead-out
    OvercutArc = 13,    // arc overcut
    BridgeInLine = 14,  // line from a contour into an island contour joined into it
    BridgeOutLine = 15, // line leading back out of the joined contour
    TabArc = 16,        // arc under a holding tab
    PlungeLine = 17     // straight plunge between passes of one path, cut at the plunge rate
};

// Bit of the kind word marking a corner arc made by the offset clean-up's corner rounding.
inline constexpr int32_t kZdSpanCornerFlag = 0x100;
inline constexpr int32_t kZdSpanTypeMask = 0xFF;

// The kind in the low 8 bits of a kind word (0xFF reads as Undefined).
constexpr zdSpanType zdSpanTypeOf(int32_t kindWord) {
    return zdSpanType(int(int8_t(kindWord & kZdSpanTypeMask)));
}

constexpr bool zdIsLineType(zdSpanType t) {
    switch (t) {
    case zdSpanType::NormalLine:
    case zdSpanType::TempLine1:
    case zdSpanType::TempLine2:
    case zdSpanType::TempLine3:
    case zdSpanType::TabLine:
    case zdSpanType::LeadInLine:
    case zdSpanType::LeadOutLine:
    case zdSpanType::OvercutLine:
    case zdSpanType::BridgeInLine:
    case zdSpanType::BridgeOutLine:
    case zdSpanType::PlungeLine:
        return true;
    default:
        return false;
    }
}
constexpr bool zdIsArcType(zdSpanType t) {
    return t == zdSpanType::Arc || t == zdSpanType::LeadInArc || t == zdSpanType::LeadOutArc ||
           t == zdSpanType::OvercutArc || t == zdSpanType::TabArc;
}
// A span under a holding tab, straight or curved.
constexpr bool zdIsTabType(zdSpanType t) {
    return t == zdSpanType::TabLine || t == zdSpanType::TabArc;
}
constexpr bool zdIsBezierType(zdSpanType t) {
    return t == zdSpanType::Bezier;
}
constexpr bool zdIsLeadInType(zdSpanType t) {
    return t == zdSpanType::LeadInLine || t == zdSpanType::LeadInArc;
}
constexpr bool zdIsLeadOutType(zdSpanType t) {
    return t == zdSpanType::LeadOutLine || t == zdSpanType::LeadOutArc;
}
constexpr bool zdIsOvercutType(zdSpanType t) {
    return t == zdSpanType::OvercutLine || t == zdSpanType::OvercutArc;
}
