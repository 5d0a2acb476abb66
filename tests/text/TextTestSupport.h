#pragma once
// A font of box glyphs for layout tests: every non-space code is a closed square from
// x = 10% to 90% of the advance, from the baseline up to the height; a space has no contours.
#include "geometry/zdContour.h"
#include "geometry/zdContourGroup.h"
#include "text/txtChar.h"
#include "text/txtFont.h"

#include <gtest/gtest.h>

namespace texttest {

class BoxFont : public txtFont {
public:
    // advance: model units per character.
    explicit BoxFont(double height = 1.0, double advance = 1.0)
        : txtFont(txtFontKind::SingleLine), m_advance(advance) {
        m_fields.name = QStringLiteral("Box");
        SetHeight(height);
        m_fields.ascent = height;
    }
    std::unique_ptr<txtChar> CreateChar(uint16_t code, txtChar* /*previous*/) override {
        if (code == m_failingCode)
            return nullptr;
        auto group = std::make_unique<zdContourGroup>(true);
        if (code != kTxtSpaceCode) {
            auto c = std::make_unique<zdContour>(0.001);
            const double l = 0.1 * m_advance, r = 0.9 * m_advance, h = Height();
            c->AppendPoint(l, 0.0);
            c->LineTo(r, 0.0);
            c->LineTo(r, h);
            c->LineTo(l, h);
            c->LineTo(l, 0.0);
            group->AddTail(std::move(c));
        }
        return std::make_unique<txtChar>(code, GetDescriptor(), std::move(group), m_advance);
    }
    QString GetDescriptor() const override { return FormatDescriptor() + QStringLiteral("1,0,"); }
    void FailOn(uint16_t code) { m_failingCode = code; }

private:
    double m_advance;
    uint16_t m_failingCode = 0;
};

} // namespace texttest
