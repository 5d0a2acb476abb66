/*
 * Writes each span code of a table into a fresh zdSpan as a kind word and reads it back through
 * Type() and the six kind predicates. Every row runs twice, with the corner flag clear and set,
 * and both runs must give the same answers.
 */
#include "geometry/zdSpan.h"

#include <gtest/gtest.h>

namespace zdSpanTypeTest {

namespace {

struct KindCase {
    const char* name;
    int code;
    bool line, arc, bezier, leadIn, leadOut, overcut;
};

// Shape and role are separate answers: code 8 is both a line and a lead-in, code 11 both an arc
// and a lead-in. Tab and bridge kinds report only their shape, and Undefined and Point answer no
// to all six.
const KindCase kKindCases[] = {
    {"Undefined", -1, false, false, false, false, false, false},
    {"Arc", 0, false, true, false, false, false, false},
    {"NormalLine", 1, true, false, false, false, false, false},
    {"TempLine1", 2, true, false, false, false, false, false},
    {"TempLine2", 3, true, false, false, false, false, false},
    {"TempLine3", 4, true, false, false, false, false, false},
    {"Point", 5, false, false, false, false, false, false},
    {"Bezier", 6, false, false, true, false, false, false},
    {"TabLine", 7, true, false, false, false, false, false},
    {"LeadInLine", 8, true, false, false, true, false, false},
    {"LeadOutLine", 9, true, false, false, false, true, false},
    {"OvercutLine", 10, true, false, false, false, false, true},
    {"LeadInArc", 11, false, true, false, true, false, false},
    {"LeadOutArc", 12, false, true, false, false, true, false},
    {"OvercutArc", 13, false, true, false, false, false, true},
    {"BridgeInLine", 14, true, false, false, false, false, false},
    {"BridgeOutLine", 15, true, false, false, false, false, false},
    {"TabArc", 16, false, true, false, false, false, false},
};

} // namespace

TEST(zdSpanType, KindTestsFollowTheLowByte) {
    for (const KindCase& c : kKindCases) {
        SCOPED_TRACE(c.name);
        // The corner flag and any bits above the low byte take no part in the tests.
        for (int32_t flags : {0, int(kZdSpanCornerFlag)}) {
            zdSpan span;
            // Unmasked, -1 has every bit set, so the corner flag would be on even in the run meant
            // to have it clear. Type() must still give back -1 from the masked value.
            span.SetKindWord((c.code & kZdSpanTypeMask) | flags);
            EXPECT_EQ(int(span.Type()), c.code);
            EXPECT_EQ(span.IsLineType(), c.line);
            EXPECT_EQ(span.IsArcType(), c.arc);
            EXPECT_EQ(span.IsBezierType(), c.bezier);
            EXPECT_EQ(span.IsLeadInType(), c.leadIn);
            EXPECT_EQ(span.IsLeadOutType(), c.leadOut);
            EXPECT_EQ(span.IsOvercutType(), c.overcut);
        }
    }
}

} // namespace zdSpanTypeTest
