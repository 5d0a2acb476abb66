/*
 * Turns an installed font face into laid-out characters. The constructor runs Create, which finds
 * the file, opens the face, derives the scale and stores the Face only after the last step.
 * CreateChar then loads, converts and scales one glyph per call and sets the gap on the character
 * before it. Values read from the face are in design units until multiplied by m_fields.scale. The
 * face's glyph slot and the shaping buffer are reused, so each call overwrites what the last one
 * left there.
 */
#include "text/txtTtfFont.h"

#include "geometry/zdContourGroup.h"
#include "text/txtChar.h"
#include "text/txtGlyphOutline.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_BBOX_H
#include FT_TRUETYPE_TABLES_H
#include <hb-ft.h>
#include <hb.h>

namespace {
// The ink height of "H" replaces the ascent as reference height only within these ratios of
// ascent to ink height.
constexpr double kMinAscentToCapRatio = 0.3;
constexpr double kMaxAscentToCapRatio = 3.0;
constexpr uint16_t kCapitalH = 72;

// Drops the '@' that marks a vertical face, since the family is installed under the plain name.
// Create reads the same mark into m_fields.vertical.
QString FamilyOf(const QString& faceName) {
    return faceName.startsWith(u'@') ? faceName.mid(1) : faceName;
}

// The file and face index of the installed family, or an empty path.
QString MatchFamily(const txtLogicalFont& lf, int& faceIndex) {
    faceIndex = 0;
    const QByteArray family = FamilyOf(lf.faceName).toUtf8();
    if (family.isEmpty())
        return {};
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.constData()));
    FcPatternAddInteger(pattern, FC_WEIGHT, lf.weight >= kTxtBoldWeight ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, lf.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_OUTLINE, FcTrue);
    // Configuration rules and defaults have to be filled in before FcFontMatch, which expects a
    // completed pattern.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match)
        return {};
    QString path;
    bool familyMatches = false;
    FcChar8* value = nullptr;
    // A face can carry several family names, so they are compared in turn, ignoring case. If none
    // fits, the match is a fallback face; the path stays empty and Create reports NotFound.
    for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &value) == FcResultMatch; ++i) {
        if (QString::fromUtf8(reinterpret_cast<const char*>(value))
                .compare(QString::fromUtf8(family), Qt::CaseInsensitive) == 0)
            familyMatches = true;
    }
    if (familyMatches && FcPatternGetString(match, FC_FILE, 0, &value) == FcResultMatch) {
        // The string belongs to the match pattern, so it is copied before the pattern is
        // destroyed.
        path = QString::fromUtf8(reinterpret_cast<const char*>(value));
        int index = 0;
        if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch)
            faceIndex = index;
    }
    FcPatternDestroy(match);
    return path;
}
} // namespace

const char* txtFontStatusMessageId(txtFontStatus status) {
    switch (status) {
    case txtFontStatus::Ok:
        return "";
    case txtFontStatus::NotFound:
        return "Font not found";
    case txtFontStatus::NoOutlines:
        return "Font has no outlines";
    case txtFontStatus::Unreadable:
        return "Font file cannot be read";
    }
    return "";
}

struct txtTtfFont::Face {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    hb_font_t* hbFont = nullptr;
    hb_buffer_t* hbBuffer = nullptr;
    bool postScriptOrientation = false;

    // Releases in reverse order of creation: the HarfBuzz font refers to the face, and the face
    // lives in the library. The null tests let Create drop a half-built Face on its early returns.
    ~Face() {
        if (hbBuffer)
            hb_buffer_destroy(hbBuffer);
        if (hbFont)
            hb_font_destroy(hbFont);
        if (face)
            FT_Done_Face(face);
        if (library)
            FT_Done_FreeType(library);
    }
};

txtTtfFont::txtTtfFont(const txtLogicalFont& font) : txtFont(txtFontKind::TrueType), m_logFont(font) {
    m_fields.name = font.faceName;
    m_fields.weight = font.weight;
    if (!Create())
        m_failed = true;
}

txtTtfFont::~txtTtfFont() = default;

int32_t txtTtfFont::UnitsPerEm() const {
    return m_face ? m_face->face->units_per_EM : 0;
}

bool txtTtfFont::Create() {
    m_kerning.reset();
    m_fields.vertical = m_logFont.faceName.startsWith(u'@');
    int faceIndex = 0;
    m_filePath = MatchFamily(m_logFont, faceIndex);
    if (m_filePath.isEmpty()) {
        m_status = txtFontStatus::NotFound;
        return false;
    }
    auto face = std::make_unique<Face>();
    if (FT_Init_FreeType(&face->library) != 0 ||
        FT_New_Face(face->library, m_filePath.toUtf8().constData(), faceIndex, &face->face) != 0) {
        m_status = txtFontStatus::Unreadable;
        return false;
    }
    FT_Face f = face->face;
    if (!FT_IS_SCALABLE(f) || f->units_per_EM == 0) {
        m_status = txtFontStatus::NoOutlines;
        return false;
    }
    const TT_OS2* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(f, FT_SFNT_OS2));
    const double textAscent = os2 && os2->usWinAscent ? os2->usWinAscent : f->ascender;
    // FreeType's descender is normally negative below the baseline while usWinDescent is positive,
    // so the sign is turned: -400 becomes 400.
    const double textDescent = os2 && os2->usWinDescent ? os2->usWinDescent : -f->descender;
    const double outlineAscent = os2 && os2->sTypoAscender > 0 ? os2->sTypoAscender : f->ascender;
    m_fields.ascent = textAscent;
    m_fields.descent = textDescent;
    m_fields.referenceHeight = outlineAscent;
    // Without scaling or hinting the outline of "H" comes in design units, the same units as the
    // ascent it is compared with.
    if (FT_Load_Char(f, kCapitalH, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) == 0 &&
        f->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
        FT_BBox box;
        FT_Outline_Get_BBox(&f->glyph->outline, &box);
        const double capHeight = double(box.yMax - box.yMin);
        if (capHeight > 0.0) {
            // With an ascent of 1500, an "H" 1400 tall gives 1.07 and becomes the reference
            // height; one 400 tall gives 3.75 and the ascent stays.
            const double ratio = outlineAscent / capHeight;
            if (ratio > kMinAscentToCapRatio && ratio < kMaxAscentToCapRatio)
                m_fields.referenceHeight = capHeight;
        }
    }
    // The reference height must be final before this call, and ascent and descent can be turned
    // into model units only after it, once the scale is set.
    SetHeight(m_fields.height);
    m_fields.ascent *= m_fields.scale;
    m_fields.descent *= m_fields.scale;

    face->hbFont = hb_ft_font_create_referenced(f);
    // A scale of units_per_EM makes HarfBuzz report positions in design units, as GetDesignKerning
    // promises.
    hb_font_set_scale(face->hbFont, f->units_per_EM, f->units_per_EM);
    hb_ft_font_set_load_flags(face->hbFont, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING);
    face->hbBuffer = hb_buffer_create();
    m_face = std::move(face);
    return true;
}

int32_t txtTtfFont::GetDesignKerning(uint16_t first, uint16_t second) const {
    if (!m_face)
        return 0;
    hb_buffer_t* buffer = m_face->hbBuffer;
    hb_buffer_clear_contents(buffer);
    const uint16_t text[2] = {first, second};
    hb_buffer_add_utf16(buffer, text, 2, 0, 2);
    hb_buffer_set_direction(buffer, HB_DIRECTION_LTR);
    hb_buffer_guess_segment_properties(buffer);
    // Ligatures are switched off so that a pair such as "fi" stays two glyphs and its gap can be
    // measured.
    static const hb_feature_t kOnlyKerning[] = {{HB_TAG('l', 'i', 'g', 'a'), 0, 0, ~0u},
                                                {HB_TAG('c', 'l', 'i', 'g'), 0, 0, ~0u}};
    hb_shape(m_face->hbFont, buffer, kOnlyKerning, 2);
    unsigned count = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &count);
    // Any other glyph count means the two characters were not shaped one to one, so no gap can be
    // assigned to the pair.
    if (count != 2)
        return 0;
    // Kerning shows up as the first glyph's advance differing from its nominal one, or as a shift
    // of the second glyph. A nominal 1400 shaped to 1300 with no shift gives -100.
    const hb_position_t nominal = hb_font_get_glyph_h_advance(m_face->hbFont, info[0].codepoint);
    return int32_t(pos[0].x_advance - nominal + pos[1].x_offset);
}

std::unique_ptr<txtChar> txtTtfFont::CreateChar(uint16_t code, txtChar* previous) {
    if (!m_face)
        return nullptr;
    FT_Face f = m_face->face;
    if (FT_Load_Char(f, code, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) != 0 ||
        f->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
        return nullptr;
    // TrueType and PostScript outlines wind their filled contours in opposite directions, so the
    // converter is told which one this glyph uses.
    const bool postScript = FT_Outline_Get_Orientation(&f->glyph->outline) == FT_ORIENTATION_POSTSCRIPT;
    std::unique_ptr<zdContourGroup> group =
        GlyphOutlineToContourGroup(f->glyph->outline, postScript, kTxtGlyphTolerance);
    if (!group)
        return nullptr;
    const bool isSpace = code == kTxtSpaceCode || code == kTxtIdeographicSpaceCode;
    // An empty outline is accepted only for a space the font really maps; glyph index 0 means the
    // character is missing.
    if (group->IsEmpty() && (!isSpace || FT_Get_Char_Index(f, code) == 0))
        return nullptr;
    group->Transform(ScalingMatrix2D(geVector2(m_fields.scale, m_fields.scale)));
    // The advance is read before the kerning call below, because shaping works on the same face
    // and may reload its glyph slot.
    const double advance = double(f->glyph->metrics.horiAdvance) * m_fields.scale;
    auto c = std::make_unique<txtChar>(code, GetDescriptor(), std::move(group), advance);
    if (previous && previous->Descriptor() == c->Descriptor())
        previous->SetExtraSpacing(GetDesignKerning(uint16_t(previous->Code()), code) * m_fields.scale);
    return c;
}

// The numeric fields are part of the descriptor, so fonts differing only in, say, italic get
// different descriptors and CreateChar does not kern between them.
QString txtTtfFont::GetDescriptor() const {
    const txtLogicalFont& lf = m_logFont;
    return FormatDescriptor() + QStringLiteral("1,") +
           QString::asprintf("%i,%i,%i,%i,%i,%i,%i,%i,%i,%i,%i,%i,%i", lf.height, lf.width, lf.escapement,
                             lf.orientation, lf.weight, lf.italic, lf.underline, lf.strikeOut, lf.charSet,
                             lf.outPrecision, lf.clipPrecision, lf.quality, lf.pitchAndFamily);
}
