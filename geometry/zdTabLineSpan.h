#pragma once
// A straight span under a holding tab.
#include "geometry/zdLineSpan.h"
#include "geometry/zdTabSpan.h"

class zdTabLineSpan : public zdLineSpan, public zdTabSpan {
    GX_DECLARE_SERIAL(zdTabLineSpan)
public:
    zdTabLineSpan() = default;
    // Kind TabLine, both Z parameters 1.
    zdTabLineSpan(const gePoint3& start, const gePoint3& end, double thickness);

    void Serialize(Archive& ar) override;
    // Same ends and thickness, Z parameters reset to 1.
    std::unique_ptr<zdSpan> Clone() const override;
    bool TakeShapeOf(const zdSpan& other) override { return TakeShapeOfSameClass(*this, other); }
    bool SplitAtParameter(double t, std::unique_ptr<zdSpan>& first,
                          std::unique_ptr<zdSpan>& second) const override;
    void ApplyZParameters(bool absolute) override;
};
