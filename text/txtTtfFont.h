#pragma once
// A TrueType or OpenType face installed on the system, through fontconfig (finding the face by
// family name), FreeType (metrics and outlines in design units) and HarfBuzz (kerning, from the
// 'kern' table or GPOS).  Outlines are converted by GlyphOutlineToContourGroup and scaled so
// that a capital letter is `height` model units tall: the reference height is the ink height
// of "H" when that is plausible (between 0.3 and 3 times the outline ascent), else the ascent.
//
// A face that cannot be had sets the failed flag with a status saying why; fontconfig always
// answers with some fallback face, so a family is found only when the match carries its name.
#include "text/txtFont.h"

#include <QString>
#include <memory>

// The logical-font record the descriptor carries (the platform's thirteen numeric fields).
struct txtLogicalFont {
    int32_t height = 16;
    int32_t width = 0;
    int32_t escapement = 0;
    int32_t orientation = 0;
    int32_t weight = kTxtRegularWeight;
    uint8_t italic = 0;
    uint8_t underline = 0;
    uint8_t strikeOut = 0;
    uint8_t charSet = 1;        // default character set
    uint8_t outPrecision = 0;   // default
    uint8_t clipPrecision = 0;  // default
    uint8_t quality = 4;        // antialiased
    uint8_t pitchAndFamily = 0; // default pitch and family
    QString faceName;
};

enum class txtFontStatus { Ok, NotFound, NoOutlines, Unreadable };
// The message id of a status ("Font not found" and so on); empty for Ok.
const char* txtFontStatusMessageId(txtFontStatus status);

class txtTtfFont : public txtFont {
public:
    explicit txtTtfFont(const txtLogicalFont& font);
    ~txtTtfFont() override;

    std::unique_ptr<txtChar> CreateChar(uint16_t code, txtChar* previous) override;
    QString GetDescriptor() const override;

    txtFontStatus Status() const { return m_status; }
    const QString& FilePath() const { return m_filePath; }
    // Kerning of a pair in design units (negative closes the gap); 0 without a pair.
    int32_t GetDesignKerning(uint16_t first, uint16_t second) const;
    int32_t UnitsPerEm() const;

private:
    struct Face;
    bool Create();

    txtLogicalFont m_logFont;
    txtFontStatus m_status = txtFontStatus::Ok;
    QString m_filePath;
    std::unique_ptr<Face> m_face;
};
