#pragma once
// The program's own single-line fonts: glyphs of open or closed strokes, meant to be engraved
// along their centre line, read from ".zfont" files.  A ".zfont" is a compound file (utSSFile):
//   storage "TolvaneFontInfo", stream "Info": the txtFont base fields (txtFont::
//     SerializeVersionInfo), then int32 own version (1) and int32 font value;
//   storage "TolvaneFontData", stream "GLYPHS_0_255": int32 version (1), then 256 object
//     references, codes 0 to 255, each a txtTolvaneChar or null.
// A txtTolvaneChar record is int32 version (1), int32 code, double advance (font units), and
// the outline zdContourGroup as an object reference (null for a glyph without strokes).
//
// Glyphs are in font units; the font's scale (stored in the file until SetHeight changes it)
// turns them into model units.  A code above 255 or without glyph falls back to the space.
#include "platform/SerialObject.h"
#include "text/txtFont.h"

#include <array>
#include <memory>

class zdContourGroup;

class txtTolvaneChar : public SerialObject {
    GX_DECLARE_SERIAL(txtTolvaneChar)
public:
    txtTolvaneChar() = default;
    txtTolvaneChar(int32_t code, double advance, std::unique_ptr<zdContourGroup> outline);
    ~txtTolvaneChar() override;

    void Serialize(Archive& ar) override;
    // A laid-out character at `scale` (model units per font unit); null for scale 0 or a failed copy.
    std::unique_ptr<txtChar> CreateChar(double scale, const QString& descriptor) const;

    int32_t Code() const { return m_code; }
    double Advance() const { return m_advance; }
    const zdContourGroup* Outline() const { return m_outline.get(); }

private:
    int32_t m_code = 0;
    double m_advance = 0.0; // font units
    std::unique_ptr<zdContourGroup> m_outline;
};

inline constexpr int kTxtTolvaneGlyphCount = 256;

class txtTolvaneFont : public txtFont {
public:
    enum class Parts { InfoOnly, InfoAndGlyphs };

    // Reads the file; the failed flag is set for an empty path or an unreadable file.
    txtTolvaneFont(const QString& path, Parts parts);
    // A font being made (the font converter): fields and font value given, no glyphs yet.
    txtTolvaneFont(const txtFontFields& fields, int32_t fontValue);
    ~txtTolvaneFont() override;

    std::unique_ptr<txtChar> CreateChar(uint16_t code, txtChar* previous) override;
    QString GetDescriptor() const override;

    void SetGlyph(int code, std::unique_ptr<txtTolvaneChar> glyph);
    const txtTolvaneChar* Glyph(int code) const;
    void SetKerning(std::unique_ptr<txtKerningPairs> kerning) { m_kerning = std::move(kerning); }
    void SerializeVersionInfo(Archive& ar);
    void SerializeGlyphData(Archive& ar);
    // Writes the font as a ".zfont" file; false when the file cannot be written.
    bool SaveFontFile(const QString& path);
    const QString& Path() const { return m_path; }
    int32_t FontValue() const { return m_fontValue; }

private:
    bool LoadFontFile(const QString& path, Parts parts);

    QString m_path;
    mutable QString m_cachedDescriptor;
    int32_t m_fontValue = 0;
    std::array<std::unique_ptr<txtTolvaneChar>, kTxtTolvaneGlyphCount> m_glyphs;
};
