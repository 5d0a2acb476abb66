#pragma once
// One laid-out character: its glyph outline, scaled to the text height and centred so that its
// ink box is centred on x = 0, and the numbers that place it along a baseline (advance, extra
// spacing, centre offset, ink width).  No position is stored: lines place characters by walking
// their baseline (txtLine).  All lengths are model units.
//
// Archive form (class "txtChar", schema 1), version 3: int32 version, int32 code, string
// descriptor, double advance, object reference to the outline zdContourGroup (null allowed),
// doubles centre offset, extra spacing, x scale, y scale, spacing scale, ink width (version 2
// on; version 1 reads twice the centre offset), a double written 1.0 and ignored (version 3).
#include "platform/SerialObject.h"

#include <QString>
#include <cstdint>
#include <memory>

class zdContourGroup;

inline constexpr uint16_t kTxtSpaceCode = 32;
inline constexpr uint16_t kTxtIdeographicSpaceCode = 0x3000;
// Sampling tolerance (model units) for the ink box of an outline.
inline constexpr double kTxtInkBoxTolerance = 0.001;

// Factors of one scaling of laid-out text.
struct txtScaleFactors {
    double x = 1.0;       // ink width and horizontal outline scale
    double y = 1.0;       // vertical outline scale
    double spacing = 1.0; // extra spacing (kerning, letter spacing)
    double space = 1.0;   // spaces' width
    double advance = 1.0; // extra factor on advances and centre offsets of non-spaces
};

class txtChar : public SerialObject {
    GX_DECLARE_SERIAL(txtChar)
public:
    txtChar();
    // Takes the outline (may be null) and centres it.
    txtChar(int32_t code, const QString& descriptor, std::unique_ptr<zdContourGroup> outline, double advance);
    ~txtChar() override;

    void Serialize(Archive& ar) override;

    void CentreOutline();
    double GetAdvance() const { return m_advance + m_extraSpacing; }
    // The descriptor's height times the y scale; 1 when the descriptor cannot be read.
    double GetHeight() const;
    // Top of the ink box when above the baseline, else 0.
    double GetTop() const;
    void GetVerticalExtent(double& top, double& bottom) const;
    void Scale(const txtScaleFactors& f);
    bool IsSpace() const { return m_code == kTxtSpaceCode; }
    bool HasOutline() const { return m_outline != nullptr; }

    int32_t Code() const { return m_code; }
    const QString& Descriptor() const { return m_descriptor; }
    double CentreOffset() const { return m_centreOffset; }
    double InkWidth() const { return m_inkWidth; }
    double RawAdvance() const { return m_advance; }
    double ExtraSpacing() const { return m_extraSpacing; }
    void SetExtraSpacing(double s) { m_extraSpacing = s; }
    void AddExtraSpacing(double s) { m_extraSpacing += s; }
    double XScale() const { return m_xScale; }
    double YScale() const { return m_yScale; }
    double SpacingScale() const { return m_spacingScale; }
    const zdContourGroup* Outline() const { return m_outline.get(); }

private:
    int32_t m_code = 0;
    QString m_descriptor;
    double m_centreOffset = 0.0;
    double m_inkWidth = 0.0;
    double m_advance = 0.0;
    std::unique_ptr<zdContourGroup> m_outline;
    double m_extraSpacing = 0.0;
    double m_xScale = 1.0;
    double m_yScale = 1.0;
    double m_spacingScale = 1.0;
};
