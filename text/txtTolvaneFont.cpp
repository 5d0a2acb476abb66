/*
 * Loads, saves and lays out stroke fonts held as a table of 256 glyph slots in font units. Loading
 * and saving go through the same two Serialize methods, wrapped by ReadStream and WriteStream,
 * which open and close the storage around each stream. The info stream comes first in both
 * directions, and the glyph stream is skipped if it fails. CreateChar picks a glyph, has it make a
 * scaled copy, and then sets the kerning on the character before it.
 */
#include "text/txtTolvaneFont.h"

#include "geometry/zdContourGroup.h"
#include "platform/Archive.h"
#include "text/txtChar.h"
#include "util/utSSFile.h"

GX_IMPLEMENT_SERIAL(txtTolvaneChar, SerialObject, 1)

namespace {
constexpr int32_t kTolvaneCharVersion = 1;
constexpr int32_t kTolvaneInfoVersion = 1;
constexpr int32_t kTolvaneGlyphDataVersion = 1;
const QString kInfoStorage = QStringLiteral("TolvaneFontInfo");
const QString kInfoStream = QStringLiteral("Info");
const QString kGlyphStorage = QStringLiteral("TolvaneFontData");
const QString kGlyphStream = QStringLiteral("GLYPHS_0_255");

// Reads one stream of a storage through `read`; false for a missing element or a bad record.
template <class F> bool ReadStream(utSSFile& file, const QString& storage, const QString& stream, F&& read) {
    if (!file.OpenStorage(storage, STGM_READ | STGM_SHARE_EXCLUSIVE))
        return false;
    utSSStream s;
    bool ok = file.OpenStream(stream, &s, STGM_READ | STGM_SHARE_EXCLUSIVE);
    if (ok) {
        // The record readers report a bad version by throwing. Catching here turns that into a
        // false result and lets the stream and storage still be closed below.
        try {
            Archive ar(s.GetData(), Archive::Mode::Load);
            read(ar);
        } catch (const std::exception&) {
            ok = false;
        }
    }
    s.Close();
    file.CloseStorage();
    return ok;
}

template <class F>
bool WriteStream(utSSFile& file, const QString& storage, const QString& stream, F&& write) {
    if (!file.CreateStorage(storage, true, STGM_WRITE | STGM_SHARE_EXCLUSIVE))
        return false;
    utSSStream s;
    bool ok = file.CreateStream(stream, &s, STGM_WRITE | STGM_SHARE_EXCLUSIVE);
    if (ok) {
        Archive ar(s.Buffer(), Archive::Mode::Store);
        write(ar);
        // The result of closing the stream counts as part of the write, so a failed close makes
        // the save fail.
        ok = s.Close();
    }
    // CloseStorage stands first so that it runs even when ok is already false; the other order
    // would skip it.
    return file.CloseStorage() && ok;
}
} // namespace

txtTolvaneChar::txtTolvaneChar(int32_t code, double advance, std::unique_ptr<zdContourGroup> outline)
    : m_code(code), m_advance(advance), m_outline(std::move(outline)) {}

txtTolvaneChar::~txtTolvaneChar() = default;

void txtTolvaneChar::Serialize(Archive& ar) {
    if (ar.IsStoring()) {
        ar << kTolvaneCharVersion << m_code << m_advance;
        WriteContourGroup(ar, m_outline.get());
        return;
    }
    // Only the exact version is accepted here, unlike the font's own records, which also take
    // version 0.
    if (ar.Read<int32_t>() != kTolvaneCharVersion)
        ThrowWrongVersion("txtTolvaneChar::Serialize");
    ar >> m_code;
    m_advance = ar.ReadFinite("txtTolvaneChar::advance");
    m_outline = ReadContourGroup(ar);
}

// Works on a clone, so the font's glyph stays in font units and can be used again at another
// scale. An advance of 600 font units at scale 0.01 gives a character 6 model units wide.
std::unique_ptr<txtChar> txtTolvaneChar::CreateChar(double scale, const QString& descriptor) const {
    if (scale == 0.0)
        return nullptr;
    std::unique_ptr<zdContourGroup> group;
    if (m_outline) {
        group = m_outline->Clone();
        if (!group)
            return nullptr;
        group->Transform(ScalingMatrix2D(geVector2(scale, scale)));
    } else {
        // A glyph without strokes still yields a character with an empty group, so that a space
        // keeps its advance.
        group = std::make_unique<zdContourGroup>(true);
    }
    return std::make_unique<txtChar>(m_code, descriptor, std::move(group), scale * m_advance);
}

txtTolvaneFont::txtTolvaneFont(const QString& path, Parts parts) : txtFont(txtFontKind::SingleLine) {
    if (path.isEmpty() || !LoadFontFile(path, parts))
        m_failed = true;
    // The path is kept even when loading failed, so Path() still names the file that was asked
    // for.
    m_path = path;
}

txtTolvaneFont::txtTolvaneFont(const txtFontFields& fields, int32_t fontValue)
    : txtFont(txtFontKind::SingleLine), m_fontValue(fontValue) {
    m_fields = fields;
    // Copying the fields overwrites the kind set by the base constructor, so it is put back
    // whatever the caller passed.
    m_fields.kind = int32_t(txtFontKind::SingleLine);
}

txtTolvaneFont::~txtTolvaneFont() = default;

// Takes ownership and replaces the glyph already in the slot; null empties it. With a code outside
// 0 to 255 the glyph is destroyed on return.
void txtTolvaneFont::SetGlyph(int code, std::unique_ptr<txtTolvaneChar> glyph) {
    if (code >= 0 && code < kTxtTolvaneGlyphCount)
        m_glyphs[size_t(code)] = std::move(glyph);
}

const txtTolvaneChar* txtTolvaneFont::Glyph(int code) const {
    return code >= 0 && code < kTxtTolvaneGlyphCount ? m_glyphs[size_t(code)].get() : nullptr;
}

std::unique_ptr<txtChar> txtTolvaneFont::CreateChar(uint16_t code, txtChar* previous) {
    const txtTolvaneChar* glyph = Glyph(code);
    // The fallback character carries the code stored in the space glyph, not the requested one,
    // and kerning below uses that code too. If the space is missing as well, no character is made.
    if (!glyph)
        glyph = Glyph(kTxtSpaceCode);
    if (!glyph)
        return nullptr;
    if (m_cachedDescriptor.isEmpty())
        m_cachedDescriptor = GetDescriptor();
    std::unique_ptr<txtChar> c = glyph->CreateChar(m_fields.scale, m_cachedDescriptor);
    // A pair's gap is known only once its second character exists, so it is stored on the previous
    // one. Differing descriptors mean differing fonts or settings, for which this font's pairs do
    // not apply.
    if (c && previous && m_kerning && previous->Descriptor() == c->Descriptor())
        previous->SetExtraSpacing(m_kerning->GetKerning(uint16_t(previous->Code()), uint16_t(c->Code())) *
                                  m_fields.scale);
    return c;
}

QString txtTolvaneFont::GetDescriptor() const {
    return FormatDescriptor() + QStringLiteral("1,") + QString::asprintf("%d,", m_fontValue);
}

void txtTolvaneFont::SerializeVersionInfo(Archive& ar) {
    txtFont::SerializeVersionInfo(ar);
    if (ar.IsStoring()) {
        ar << kTolvaneInfoVersion << m_fontValue;
        return;
    }
    const int32_t version = ar.Read<int32_t>();
    if (version >= 2 || version < 0)
        ThrowWrongVersion("txtTolvaneFont::SerializeVersionInfo");
    ar >> m_fontValue;
}

void txtTolvaneFont::SerializeGlyphData(Archive& ar) {
    if (ar.IsStoring()) {
        ar << kTolvaneGlyphDataVersion;
        // Empty slots are written as null references, because the reader tells codes apart by
        // order alone.
        for (const auto& g : m_glyphs)
            ar.WriteObject(g.get());
        return;
    }
    const int32_t version = ar.Read<int32_t>();
    if (version > kTolvaneGlyphDataVersion || version < 0)
        ThrowWrongVersion("txtTolvaneFont::SerializeGlyphData");
    // Reading into a local array keeps the present glyphs intact if a record throws halfway.
    std::array<std::unique_ptr<txtTolvaneChar>, kTxtTolvaneGlyphCount> glyphs;
    for (auto& g : glyphs)
        g.reset(ar.ReadObject<txtTolvaneChar>());
    m_glyphs = std::move(glyphs);
}

bool txtTolvaneFont::LoadFontFile(const QString& path, Parts parts) {
    utSSFile file;
    if (!file.Open(path, STGM_READ | STGM_SHARE_EXCLUSIVE))
        return false;
    bool ok = ReadStream(file, kInfoStorage, kInfoStream, [&](Archive& ar) { SerializeVersionInfo(ar); });
    // With InfoOnly the glyph slots stay null, so CreateChar returns null until SetGlyph fills
    // them.
    if (ok && parts == Parts::InfoAndGlyphs)
        ok = ReadStream(file, kGlyphStorage, kGlyphStream, [&](Archive& ar) { SerializeGlyphData(ar); });
    file.Close();
    return ok;
}

bool txtTolvaneFont::SaveFontFile(const QString& path) {
    utSSFile file;
    if (!file.Create(path, STGM_WRITE | STGM_SHARE_EXCLUSIVE | STGM_CREATE))
        return false;
    bool ok = WriteStream(file, kInfoStorage, kInfoStream, [&](Archive& ar) { SerializeVersionInfo(ar); });
    ok = ok && WriteStream(file, kGlyphStorage, kGlyphStream, [&](Archive& ar) { SerializeGlyphData(ar); });
    return file.Close() && ok;
}
