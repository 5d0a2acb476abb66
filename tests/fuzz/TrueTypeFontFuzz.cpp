// TrueType fonts made into Type 42 PostScript fonts: any bytes give a font or a reason, never
// both nor neither.  Seeds: a small font of two glyphs, whole and with its 'post' table naming
// the glyphs in the standard order.
#include "FuzzSupport.h"
#include "FuzzTarget.h"
#include "import/PScriptType42.h"
#include "tests/support/TrueTypeSample.h"

GRAVIX_FUZZ_TARGET(TrueTypeFont)(const uint8_t* data, size_t size) {
    gravixfuzz::Hooks();
    const PScriptType42Result made =
        MakeType42Font(GravixFuzzBytes(data, size), QStringLiteral("Fuzz"), QStringLiteral("Fuzz"));
    if (made.font.isEmpty() == made.error.isEmpty())
        GravixFuzzFail();
    return 0;
}

GRAVIX_FUZZ_SEEDS(TrueTypeFont) {
    const QByteArray font = truetypesample::Font();
    QByteArray named = font;
    // The 'post' table (the last) as format 1: the standard names by glyph index.
    const qsizetype post = qsizetype(uint8_t(named[truetypesample::Record(7) + 10])) << 8 |
                           uint8_t(named[truetypesample::Record(7) + 11]);
    truetypesample::Put32(named, post, 0x00010000);
    return {font, named};
}
