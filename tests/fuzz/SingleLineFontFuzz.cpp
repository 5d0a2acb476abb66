// Single-line fonts: the version record and the 256 glyph records, each read from its own
// stream.  Any bytes give a font or an archive error, and the glyphs read make characters.  The
// input's first byte chooses the record.  Seeds: both records of a font of two glyphs.
#include "FuzzSupport.h"
#include "FuzzTarget.h"
#include "geometry/zdContour.h"
#include "geometry/zdContourGroup.h"
#include "platform/Archive.h"
#include "text/txtChar.h"
#include "text/txtTolvaneFont.h"

namespace SingleLineFontFuzz {
txtFontFields Fields() {
    txtFontFields fields;
    fields.scale = 1.0;
    return fields;
}
} // namespace SingleLineFontFuzz

GRAVIX_FUZZ_TARGET(SingleLineFont)(const uint8_t* data, size_t size) {
    gravixfuzz::Hooks();
    if (size == 0)
        return 0;
    txtTolvaneFont font(SingleLineFontFuzz::Fields(), 1);
    try {
        Archive ar(GravixFuzzBytes(data + 1, size - 1), Archive::Mode::Load);
        if (data[0] & 1)
            font.SerializeGlyphData(ar);
        else
            font.SerializeVersionInfo(ar);
    } catch (const std::exception&) {
        return 0;
    }
    for (uint16_t code : {uint16_t('A'), uint16_t(' '), uint16_t(0xFF)})
        font.CreateChar(code, nullptr);
    return 0;
}

GRAVIX_FUZZ_SEEDS(SingleLineFont) {
    txtTolvaneFont font(SingleLineFontFuzz::Fields(), 7);
    for (int code : {'A', ' '}) {
        auto group = std::make_unique<zdContourGroup>(true);
        auto stroke = std::make_unique<zdContour>(-1, 0.001);
        stroke->AddLine(gePoint3(0, 0, 0), gePoint3(0.5, 1, 0));
        stroke->AddArc(gePoint3(0.5, 1, 0), gePoint3(1, 0, 0), 0.3, 0.0);
        group->AddTail(std::move(stroke));
        font.SetGlyph(code, std::make_unique<txtTolvaneChar>(code, 1.2, std::move(group)));
    }
    QByteArray info("\0", 1), glyphs("\1", 1);
    {
        Archive ar(info, Archive::Mode::Store);
        font.SerializeVersionInfo(ar);
    }
    {
        Archive ar(glyphs, Archive::Mode::Store);
        font.SerializeGlyphData(ar);
    }
    return {info, glyphs};
}
