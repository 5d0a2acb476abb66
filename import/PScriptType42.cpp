/*
 * Turns a TrueType font held in memory into the text of a PostScript Type 42 font, which carries
 * the TrueType tables as hex strings together with a dictionary from glyph names to glyph indices.
 * MakeType42Font drives it: TrueTypeReader checks the tables and finds the names, BuildSfnt
 * assembles a smaller font from the tables worth keeping, and AppendHexStrings cuts that font into
 * strings PostScript can hold. The reader's steps run in a fixed order, because later ones use the
 * offset format and glyph count found by earlier ones. A font that cannot be used throws a Refusal
 * from wherever the problem is met, and MakeType42Font turns it into the error text of the result.
 */
#include "import/PScriptType42.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace {

// A string of the /sfnts array holds at most 65,535 bytes; we keep them even (the interpreter
// drops the last byte of an odd one).
constexpr qint64 kMaxSfntsString = 65534;
// Bounds the directory loop in ReadDirectory; a font that claims more tables than this is refused
// before any record is read.
constexpr int kMaxTables = 256;
// Gives 72 hex digits to a line. PostScript ignores line breaks inside a hex string, so the value
// affects the layout of the text and not the font data.
constexpr qint64 kHexBytesPerLine = 36;

// The position of an entry in the table below is its glyph index in a 'post' table, so entries
// must not be reordered. The character is needed only when names come from 'cmap' instead.
struct GlyphName {
    const char* name;
    char16_t unicode;
};

// The 258 glyph names of the standard Macintosh order that 'post' tables index into, with the
// Unicode character each stands for (0 for the three that have none).  Indices 3 to 97 are the
// printable ASCII characters.
constexpr std::array<GlyphName, 258> kMacGlyphNames = {{
    {".notdef", 0},
    {".null", 0},
    {"nonmarkingreturn", 0},
    {"space", 0x20},
    {"exclam", 0x21},
    {"quotedbl", 0x22},
    {"numbersign", 0x23},
    {"dollar", 0x24},
    {"percent", 0x25},
    {"ampersand", 0x26},
    {"quotesingle", 0x27},
    {"parenleft", 0x28},
    {"parenright", 0x29},
    {"asterisk", 0x2A},
    {"plus", 0x2B},
    {"comma", 0x2C},
    {"hyphen", 0x2D},
    {"period", 0x2E},
    {"slash", 0x2F},
    {"zero", 0x30},
    {"one", 0x31},
    {"two", 0x32},
    {"three", 0x33},
    {"four", 0x34},
    {"five", 0x35},
    {"six", 0x36},
    {"seven", 0x37},
    {"eight", 0x38},
    {"nine", 0x39},
    {"colon", 0x3A},
    {"semicolon", 0x3B},
    {"less", 0x3C},
    {"equal", 0x3D},
    {"greater", 0x3E},
    {"question", 0x3F},
    {"at", 0x40},
    {"A", 0x41},
    {"B", 0x42},
    {"C", 0x43},
    {"D", 0x44},
    {"E", 0x45},
    {"F", 0x46},
    {"G", 0x47},
    {"H", 0x48},
    {"I", 0x49},
    {"J", 0x4A},
    {"K", 0x4B},
    {"L", 0x4C},
    {"M", 0x4D},
    {"N", 0x4E},
    {"O", 0x4F},
    {"P", 0x50},
    {"Q", 0x51},
    {"R", 0x52},
    {"S", 0x53},
    {"T", 0x54},
    {"U", 0x55},
    {"V", 0x56},
    {"W", 0x57},
    {"X", 0x58},
    {"Y", 0x59},
    {"Z", 0x5A},
    {"bracketleft", 0x5B},
    {"backslash", 0x5C},
    {"bracketright", 0x5D},
    {"asciicircum", 0x5E},
    {"underscore", 0x5F},
    {"grave", 0x60},
    {"a", 0x61},
    {"b", 0x62},
    {"c", 0x63},
    {"d", 0x64},
    {"e", 0x65},
    {"f", 0x66},
    {"g", 0x67},
    {"h", 0x68},
    {"i", 0x69},
    {"j", 0x6A},
    {"k", 0x6B},
    {"l", 0x6C},
    {"m", 0x6D},
    {"n", 0x6E},
    {"o", 0x6F},
    {"p", 0x70},
    {"q", 0x71},
    {"r", 0x72},
    {"s", 0x73},
    {"t", 0x74},
    {"u", 0x75},
    {"v", 0x76},
    {"w", 0x77},
    {"x", 0x78},
    {"y", 0x79},
    {"z", 0x7A},
    {"braceleft", 0x7B},
    {"bar", 0x7C},
    {"braceright", 0x7D},
    {"asciitilde", 0x7E},
    {"Adieresis", 0xC4},
    {"Aring", 0xC5},
    {"Ccedilla", 0xC7},
    {"Eacute", 0xC9},
    {"Ntilde", 0xD1},
    {"Odieresis", 0xD6},
    {"Udieresis", 0xDC},
    {"aacute", 0xE1},
    {"agrave", 0xE0},
    {"acircumflex", 0xE2},
    {"adieresis", 0xE4},
    {"atilde", 0xE3},
    {"aring", 0xE5},
    {"ccedilla", 0xE7},
    {"eacute", 0xE9},
    {"egrave", 0xE8},
    {"ecircumflex", 0xEA},
    {"edieresis", 0xEB},
    {"iacute", 0xED},
    {"igrave", 0xEC},
    {"icircumflex", 0xEE},
    {"idieresis", 0xEF},
    {"ntilde", 0xF1},
    {"oacute", 0xF3},
    {"ograve", 0xF2},
    {"ocircumflex", 0xF4},
    {"odieresis", 0xF6},
    {"otilde", 0xF5},
    {"uacute", 0xFA},
    {"ugrave", 0xF9},
    {"ucircumflex", 0xFB},
    {"udieresis", 0xFC},
    {"dagger", 0x2020},
    {"degree", 0xB0},
    {"cent", 0xA2},
    {"sterling", 0xA3},
    {"section", 0xA7},
    {"bullet", 0x2022},
    {"paragraph", 0xB6},
    {"germandbls", 0xDF},
    {"registered", 0xAE},
    {"copyright", 0xA9},
    {"trademark", 0x2122},
    {"acute", 0xB4},
    {"dieresis", 0xA8},
    {"notequal", 0x2260},
    {"AE", 0xC6},
    {"Oslash", 0xD8},
    {"infinity", 0x221E},
    {"plusminus", 0xB1},
    {"lessequal", 0x2264},
    {"greaterequal", 0x2265},
    {"yen", 0xA5},
    {"mu", 0xB5},
    {"partialdiff", 0x2202},
    {"summation", 0x2211},
    {"product", 0x220F},
    {"pi", 0x3C0},
    {"integral", 0x222B},
    {"ordfeminine", 0xAA},
    {"ordmasculine", 0xBA},
    {"Omega", 0x2126},
    {"ae", 0xE6},
    {"oslash", 0xF8},
    {"questiondown", 0xBF},
    {"exclamdown", 0xA1},
    {"logicalnot", 0xAC},
    {"radical", 0x221A},
    {"florin", 0x192},
    {"approxequal", 0x2248},
    {"Delta", 0x2206},
    {"guillemotleft", 0xAB},
    {"guillemotright", 0xBB},
    {"ellipsis", 0x2026},
    {"nonbreakingspace", 0xA0},
    {"Agrave", 0xC0},
    {"Atilde", 0xC3},
    {"Otilde", 0xD5},
    {"OE", 0x152},
    {"oe", 0x153},
    {"endash", 0x2013},
    {"emdash", 0x2014},
    {"quotedblleft", 0x201C},
    {"quotedblright", 0x201D},
    {"quoteleft", 0x2018},
    {"quoteright", 0x2019},
    {"divide", 0xF7},
    {"lozenge", 0x25CA},
    {"ydieresis", 0xFF},
    {"Ydieresis", 0x178},
    {"fraction", 0x2044},
    {"currency", 0xA4},
    {"guilsinglleft", 0x2039},
    {"guilsinglright", 0x203A},
    {"fi", 0xFB01},
    {"fl", 0xFB02},
    {"daggerdbl", 0x2021},
    {"periodcentered", 0xB7},
    {"quotesinglbase", 0x201A},
    {"quotedblbase", 0x201E},
    {"perthousand", 0x2030},
    {"Acircumflex", 0xC2},
    {"Ecircumflex", 0xCA},
    {"Aacute", 0xC1},
    {"Edieresis", 0xCB},
    {"Egrave", 0xC8},
    {"Iacute", 0xCD},
    {"Icircumflex", 0xCE},
    {"Idieresis", 0xCF},
    {"Igrave", 0xCC},
    {"Oacute", 0xD3},
    {"Ocircumflex", 0xD4},
    {"apple", 0xF8FF},
    {"Ograve", 0xD2},
    {"Uacute", 0xDA},
    {"Ucircumflex", 0xDB},
    {"Ugrave", 0xD9},
    {"dotlessi", 0x131},
    {"circumflex", 0x2C6},
    {"tilde", 0x2DC},
    {"macron", 0xAF},
    {"breve", 0x2D8},
    {"dotaccent", 0x2D9},
    {"ring", 0x2DA},
    {"cedilla", 0xB8},
    {"hungarumlaut", 0x2DD},
    {"ogonek", 0x2DB},
    {"caron", 0x2C7},
    {"Lslash", 0x141},
    {"lslash", 0x142},
    {"Scaron", 0x160},
    {"scaron", 0x161},
    {"Zcaron", 0x17D},
    {"zcaron", 0x17E},
    {"brokenbar", 0xA6},
    {"Eth", 0xD0},
    {"eth", 0xF0},
    {"Yacute", 0xDD},
    {"yacute", 0xFD},
    {"Thorn", 0xDE},
    {"thorn", 0xFE},
    {"minus", 0x2212},
    {"multiply", 0xD7},
    {"onesuperior", 0xB9},
    {"twosuperior", 0xB2},
    {"threesuperior", 0xB3},
    {"onehalf", 0xBD},
    {"onequarter", 0xBC},
    {"threequarters", 0xBE},
    {"franc", 0x20A3},
    {"Gbreve", 0x11E},
    {"gbreve", 0x11F},
    {"Idotaccent", 0x130},
    {"Scedilla", 0x15E},
    {"scedilla", 0x15F},
    {"Cacute", 0x106},
    {"cacute", 0x107},
    {"Ccaron", 0x10C},
    {"ccaron", 0x10D},
    {"dcroat", 0x111},
}};

// Packs four characters into the big-endian number the file stores, so "glyf" becomes 0x676C7966.
// The text must have four characters, which is why "cvt " is spelled with its trailing space. The
// casts through uint8_t keep a negative char from spreading its sign bits over the other bytes.
uint32_t Tag(const char* text) {
    return uint32_t(uint8_t(text[0])) << 24 | uint32_t(uint8_t(text[1])) << 16 |
           uint32_t(uint8_t(text[2])) << 8 | uint32_t(uint8_t(text[3]));
}

// Gives a tag for an error message. The tag comes from the file and may hold any bytes, so those
// outside printable ASCII show as "?".
QString TagText(uint32_t tag) {
    QString text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = char((tag >> shift) & 0xFF);
        text += (c >= 0x20 && c < 0x7F) ? QChar::fromLatin1(c) : QChar(u'?');
    }
    return text;
}

// Big-endian reads from a byte range whose bounds the caller has checked.
class BigEndian {
public:
    // Keeps a bare pointer into the array, which must stay alive and unmodified for as long as the
    // reader is used.
    explicit BigEndian(const QByteArray& bytes)
        : m_data(reinterpret_cast<const uint8_t*>(bytes.constData())) {}
    uint16_t U16(qint64 at) const { return uint16_t(m_data[at] << 8 | m_data[at + 1]); }
    int16_t I16(qint64 at) const { return int16_t(U16(at)); }
    uint32_t U32(qint64 at) const { return uint32_t(U16(at)) << 16 | U16(at + 2); }

private:
    const uint8_t* m_data;
};

// One entry of the table directory. The offset counts from the start of the file. Both numbers are
// 32-bit in the file and held in 64 bits here, so adding them cannot overflow.
struct TableRecord {
    uint32_t tag = 0;
    qint64 offset = 0;
    qint64 length = 0;
};

// Thrown when the font cannot be converted; the text is the message the caller of MakeType42Font
// receives.
struct Refusal {
    QString text;
};

// Reads and checks the parts of the font the Type 42 program needs.
class TrueTypeReader {
public:
    explicit TrueTypeReader(const QByteArray& bytes) : m_bytes(bytes), m_be(bytes) {}

    // The order matters: the directory must come first because the others look tables up in it,
    // ReadHead supplies the offset format that the glyph offsets are read with, and ReadMetrics
    // compares against the glyph count. The accessors and GlyphNames are meaningful only after
    // this has returned.
    void Read() {
        ReadDirectory();
        ReadHead();
        ReadGlyphCountAndOffsets();
        ReadMetrics();
    }

    // Glyph index by glyph name.
    std::map<QByteArray, int> GlyphNames() const;

    const std::vector<TableRecord>& Tables() const { return m_tables; }
    const std::vector<qint64>& GlyphOffsets() const { return m_glyphOffsets; }
    int UnitsPerEm() const { return m_unitsPerEm; }
    const std::array<int, 4>& Box() const { return m_box; }
    int GlyphCount() const { return m_glyphCount; }

private:
    // Returns the first table with the tag. BuildSfnt also keeps the first of duplicates, so the
    // table checked here is the one that is written.
    const TableRecord* Find(const char* tag) const {
        for (const TableRecord& table : m_tables)
            if (table.tag == Tag(tag))
                return &table;
        return nullptr;
    }
    // The minimum length is what makes the fixed-offset reads after the call stay inside the
    // table: ReadHead asks for 54 bytes and then reads no further than byte 51. ReadDirectory has
    // already shown that the whole table lies inside the file.
    const TableRecord& Require(const char* tag, qint64 minimumLength) const {
        const TableRecord* table = Find(tag);
        if (!table)
            throw Refusal{QStringLiteral("The font has no '%1' table").arg(QString::fromLatin1(tag))};
        if (table->length < minimumLength)
            throw Refusal{QStringLiteral("The font's '%1' table is too short").arg(QString::fromLatin1(tag))};
        return *table;
    }
    void ReadDirectory();
    void ReadHead();
    void ReadGlyphCountAndOffsets();
    void ReadMetrics();
    bool NamesFromPost(std::map<QByteArray, int>& names) const;
    void NamesFromCmap(std::map<QByteArray, int>& names) const;
    int CmapGlyph(qint64 subtable, qint64 end, uint32_t code) const;
    void AddName(std::map<QByteArray, int>& names, const QByteArray& name, int glyph) const;

    // A reference to the caller's array, not a copy, so the reader must not outlive it.
    const QByteArray& m_bytes;
    BigEndian m_be;
    std::vector<TableRecord> m_tables;
    // Start of each glyph within 'glyf' plus one final end, so there is one more entry than there
    // are glyphs. Values do not decrease, and two equal neighbours mean a glyph without an
    // outline.
    std::vector<qint64> m_glyphOffsets;
    int m_unitsPerEm = 0;
    // 0 when 'loca' holds 16-bit halved offsets, 1 when it holds 32-bit ones.
    int m_locaFormat = 0;
    int m_glyphCount = 0;
    // Smallest x, smallest y, largest x and largest y over the font, in font units.
    std::array<int, 4> m_box{};
};

void TrueTypeReader::ReadDirectory() {
    const qint64 size = m_bytes.size();
    if (size < 12)
        throw Refusal{QStringLiteral("The font file is truncated")};
    // The first four bytes tell the kinds of font file apart. CFF fonts and collections get
    // messages of their own, since they are valid fonts that merely do not fit this conversion.
    const uint32_t version = m_be.U32(0);
    if (version == Tag("OTTO"))
        throw Refusal{QStringLiteral("The font has PostScript (CFF) outlines, not TrueType outlines")};
    if (version == Tag("ttcf"))
        throw Refusal{QStringLiteral("The file is a font collection, not a single TrueType font")};
    if (version != 0x00010000u && version != Tag("true"))
        throw Refusal{QStringLiteral("The file is not a TrueType font")};
    const int count = m_be.U16(4);
    if (count == 0 || count > kMaxTables)
        throw Refusal{QStringLiteral("The font claims %1 tables").arg(count)};
    if (12 + 16 * qint64(count) > size)
        throw Refusal{QStringLiteral("The font file is truncated in its table directory")};
    // A record is 16 bytes: tag, checksum, offset and length. The checksum at byte 4 is passed
    // over, because BuildSfnt computes fresh ones for the tables it writes.
    for (int k = 0; k < count; ++k) {
        const qint64 at = 12 + 16 * qint64(k);
        TableRecord table{m_be.U32(at), qint64(m_be.U32(at + 8)), qint64(m_be.U32(at + 12))};
        if (table.offset + table.length > size)
            throw Refusal{
                QStringLiteral("The font's '%1' table lies outside the file").arg(TagText(table.tag))};
        m_tables.push_back(table);
    }
}

void TrueTypeReader::ReadHead() {
    const TableRecord& head = Require("head", 54);
    // This is the fixed magic number every 'head' table carries; another value means that the
    // offset does not lead to a real 'head' table.
    if (m_be.U32(head.offset + 12) != 0x5F0F3CF5u)
        throw Refusal{QStringLiteral("The font's 'head' table is damaged")};
    // The format allows 16 to 16384 units. Refusing the rest also rules out zero, by which
    // MakeType42Font would otherwise divide the bounding box.
    m_unitsPerEm = m_be.U16(head.offset + 18);
    if (m_unitsPerEm < 16 || m_unitsPerEm > 16384)
        throw Refusal{QStringLiteral("The font has %1 units per em").arg(m_unitsPerEm)};
    for (int k = 0; k < 4; ++k)
        m_box[size_t(k)] = m_be.I16(head.offset + 36 + 2 * k);
    m_locaFormat = m_be.I16(head.offset + 50);
    if (m_locaFormat != 0 && m_locaFormat != 1)
        throw Refusal{QStringLiteral("The font's glyph offsets have an unknown format")};
}

void TrueTypeReader::ReadGlyphCountAndOffsets() {
    const TableRecord& maxp = Require("maxp", 6);
    m_glyphCount = m_be.U16(maxp.offset + 4);
    if (m_glyphCount == 0)
        throw Refusal{QStringLiteral("The font has no glyphs")};
    const qint64 entry = m_locaFormat == 0 ? 2 : 4;
    // The offsets must be in the file: this bounds the glyph count by the file's size.
    const TableRecord& loca = Require("loca", 0);
    // There is one offset more than there are glyphs, because the end of a glyph is the start of
    // the next. A font of 100 glyphs in the 16-bit format therefore needs 101 * 2 = 202 bytes.
    if (loca.length < (m_glyphCount + 1) * entry)
        throw Refusal{
            QStringLiteral("The font claims %1 glyphs but holds offsets for fewer").arg(m_glyphCount)};
    const TableRecord& glyf = Require("glyf", 0);
    m_glyphOffsets.reserve(size_t(m_glyphCount) + 1);
    qint64 previous = 0;
    for (int k = 0; k <= m_glyphCount; ++k) {
        const qint64 at = loca.offset + k * entry;
        // The 16-bit format stores half the offset, so a stored 300 means byte 600 of 'glyf'.
        // Offsets must not go backwards or pass the end of the table, since BuildSfnt later uses
        // them as places where the data may be cut.
        const qint64 offset = entry == 2 ? qint64(m_be.U16(at)) * 2 : qint64(m_be.U32(at));
        if (offset < previous || offset > glyf.length)
            throw Refusal{QStringLiteral("The font's glyph %1 lies outside its 'glyf' table").arg(k)};
        m_glyphOffsets.push_back(offset);
        previous = offset;
    }
}

// Only checks, storing nothing: the two tables are copied unchanged into the new font, whose
// interpreter will rely on the count in 'hhea' matching what 'hmtx' holds.
void TrueTypeReader::ReadMetrics() {
    const TableRecord& hhea = Require("hhea", 36);
    const int metrics = m_be.U16(hhea.offset + 34);
    const TableRecord& hmtx = Require("hmtx", 0);
    if (metrics == 0 || metrics > m_glyphCount || hmtx.length < 4 * qint64(metrics))
        throw Refusal{QStringLiteral("The font's horizontal metrics are damaged")};
}

// Adds a name unless it could not stand in the CharStrings dictionary. Names over 127 characters
// exceed PostScript's limit for names, and a glyph index beyond the font's count, which 'cmap' can
// yield, is dropped. Bytes from 0x80 up are refused whether char is signed or not: they are either
// negative, and so below 0x20, or above 0x7F.
void TrueTypeReader::AddName(std::map<QByteArray, int>& names, const QByteArray& name, int glyph) const {
    if (name.isEmpty() || name.size() > 127 || glyph < 0 || glyph >= m_glyphCount)
        return;
    // Only names that read back as one PostScript name token.
    for (char c : name)
        if (c <= 0x20 || c >= 0x7F || QByteArrayView("()<>[]{}/%").contains(c))
            return;
    names.emplace(name, glyph); // the first glyph of a name keeps it
}

// Takes the names from 'post' and returns false when it gives nothing useful, so that GlyphNames
// turns to 'cmap'. Format 1 means the glyphs follow the standard order exactly; format 2 gives an
// index for each glyph. Other formats count as having no names.
bool TrueTypeReader::NamesFromPost(std::map<QByteArray, int>& names) const {
    const TableRecord* post = Find("post");
    if (!post || post->length < 32)
        return false;
    const uint32_t format = m_be.U32(post->offset);
    if (format == 0x00010000u) {
        for (int k = 0; k < std::min<int>(m_glyphCount, int(kMacGlyphNames.size())); ++k)
            AddName(names, kMacGlyphNames[size_t(k)].name, k);
        return true;
    }
    if (format != 0x00020000u || post->length < 34)
        return false;
    const qint64 end = post->offset + post->length;
    const int count = std::min<int>(m_be.U16(post->offset + 32), m_glyphCount);
    const qint64 indices = post->offset + 34;
    // A cut index array refuses the whole font, unlike a missing table or another format, which
    // only leads to the 'cmap' fallback.
    if (indices + 2 * qint64(count) > end)
        throw Refusal{QStringLiteral("The font's 'post' table is truncated")};
    // The Pascal strings of the font's own names, after the indices.
    std::vector<QByteArray> own;
    // Each string is a length byte followed by that many characters. One that would run past the
    // table ends the list, and those before it stay usable.
    for (qint64 at = indices + 2 * qint64(count); at < end;) {
        const int length = uint8_t(m_bytes[at]);
        if (at + 1 + length > end)
            break;
        own.push_back(m_bytes.mid(at + 1, length));
        at += 1 + length;
    }
    for (int glyph = 0; glyph < count; ++glyph) {
        // Indices below 258 select a standard name, and the rest count through the font's own
        // strings: 260 is own[2]. An index beyond the strings that were read leaves its glyph
        // unnamed.
        const int index = m_be.U16(indices + 2 * glyph);
        if (index < int(kMacGlyphNames.size()))
            AddName(names, kMacGlyphNames[size_t(index)].name, glyph);
        else if (size_t(index - int(kMacGlyphNames.size())) < own.size())
            AddName(names, own[size_t(index) - kMacGlyphNames.size()], glyph);
    }
    // A single name, typically just ".notdef", would make a font that can show no text, so it
    // counts as failure.
    return names.size() > 1;
}

// Looks a character up in a format 4 subtable and returns 0, the missing glyph, when it is not
// mapped. The caller must have checked that the subtable's 14 header bytes lie before the end.
int TrueTypeReader::CmapGlyph(qint64 subtable, qint64 end, uint32_t code) const {
    const int segments = m_be.U16(subtable + 6) / 2;
    // Four parallel arrays follow the header, with two bytes of padding after the first. With 3
    // segments the ends start at byte 14, the starts at 22, the deltas at 28 and the ranges at 34.
    // They lie in this order, so checking the end of the last one covers them all.
    const qint64 ends = subtable + 14, starts = ends + 2 * segments + 2;
    const qint64 deltas = starts + 2 * segments, ranges = deltas + 2 * segments;
    if (ranges + 2 * segments > end)
        return 0;
    for (int k = 0; k < segments; ++k) {
        // Segments are sorted by their last character, so the first one that ends at or after the
        // code is the only candidate. If it starts after the code, the code falls in a gap.
        if (code > m_be.U16(ends + 2 * k))
            continue;
        const uint32_t start = m_be.U16(starts + 2 * k);
        if (code < start)
            return 0;
        const int range = m_be.U16(ranges + 2 * k);
        // Without a range offset the glyph is the code plus the delta, modulo 65536, which lets a
        // delta act as negative: code 65 with delta 65508 gives 65573, which wraps to glyph 37.
        if (range == 0)
            return (code + m_be.U16(deltas + 2 * k)) & 0xFFFF;
        // The range offset counts from its own position in the array, not from the start of the
        // subtable. The sum can point anywhere ahead, so it needs a bounds check of its own.
        const qint64 at = ranges + 2 * k + range + 2 * qint64(code - start);
        if (at + 2 > end)
            return 0;
        const int glyph = m_be.U16(at);
        // A stored 0 means no glyph and must stay 0; adding the delta would turn it into some
        // unrelated glyph.
        return glyph == 0 ? 0 : (glyph + m_be.U16(deltas + 2 * k)) & 0xFFFF;
    }
    return 0;
}

// Works backwards from the standard names: each one's Unicode character is looked up, and the
// glyph found receives the name. Glyphs for characters outside that list stay unnamed and cannot
// be reached by name.
void TrueTypeReader::NamesFromCmap(std::map<QByteArray, int>& names) const {
    const TableRecord* cmap = Find("cmap");
    if (!cmap || cmap->length < 4)
        return;
    const qint64 end = cmap->offset + cmap->length;
    const int count = m_be.U16(cmap->offset + 2);
    qint64 chosen = -1;
    int chosenRank = 0;
    for (int k = 0; k < count; ++k) {
        const qint64 record = cmap->offset + 4 + 8 * qint64(k);
        if (record + 8 > end)
            break;
        const int platform = m_be.U16(record), encoding = m_be.U16(record + 2);
        const qint64 subtable = cmap->offset + m_be.U32(record + 4);
        if (subtable + 14 > end || m_be.U16(subtable) != 4)
            continue;
        // Windows Unicode is preferred, then any subtable of the Unicode platform. The others rank
        // 0 and cannot beat the starting rank, and between equals the first is kept.
        const int rank = platform == 3 && encoding == 1 ? 2 : platform == 0 ? 1 : 0;
        if (rank > chosenRank) {
            chosen = subtable;
            chosenRank = rank;
        }
    }
    if (chosen < 0)
        return;
    for (const GlyphName& glyph : kMacGlyphNames)
        if (glyph.unicode != 0)
            if (const int index = CmapGlyph(chosen, end, glyph.unicode); index > 0)
                AddName(names, glyph.name, index);
}

// Falls back on 'cmap' with an emptied map, so that leftovers of a failed 'post' reading do not
// mix in. The entry for ".notdef" is assigned last and overwrites whatever was there, because a
// Type 42 font must have that name and glyph 0 is the missing glyph. The result is thus not empty.
std::map<QByteArray, int> TrueTypeReader::GlyphNames() const {
    std::map<QByteArray, int> names;
    if (!NamesFromPost(names)) {
        names.clear();
        NamesFromCmap(names);
    }
    names[".notdef"] = 0;
    return names;
}

void Append32(QByteArray& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.append(char((value >> shift) & 0xFF));
}

// Sums the table as big-endian 32-bit words, wrapping on overflow as the format prescribes. A
// length that is no multiple of 4 reads into the padding, so BuildSfnt must append the zero bytes
// before calling this.
uint32_t Checksum(const QByteArray& padded, qint64 from, qint64 length) {
    const BigEndian be(padded);
    uint32_t sum = 0;
    for (qint64 at = from; at < from + length; at += 4)
        sum += be.U32(at);
    return sum;
}

// The tables an interpreter needs to render TrueType glyphs; layout and naming tables stay out.
bool KeptTable(uint32_t tag) {
    for (const char* name : {"cvt ", "fpgm", "glyf", "head", "hhea", "hmtx", "loca", "maxp", "prep"})
        if (tag == Tag(name))
            return true;
    return false;
}

// The rebuilt font and its cutting places. BuildSfnt leaves the cuts even and ascending, ending
// with the size of the data; the same place may occur more than once.
struct Sfnt {
    QByteArray bytes;
    std::vector<qint64> cuts; // where a string may end: table and glyph starts, and the end
};

Sfnt BuildSfnt(const QByteArray& source, const TrueTypeReader& reader) {
    std::vector<TableRecord> kept;
    for (const TableRecord& table : reader.Tables())
        if (KeptTable(table.tag) &&
            std::none_of(kept.begin(), kept.end(), [&](const TableRecord& k) { return k.tag == table.tag; }))
            kept.push_back(table);
    // The directory of an sfnt file must be in ascending tag order, since readers may search it by
    // halving.
    std::sort(kept.begin(), kept.end(),
              [](const TableRecord& a, const TableRecord& b) { return a.tag < b.tag; });
    const int count = int(kept.size());
    int power = 1, log2 = 0;
    // The header repeats the table count in forms meant for a binary search. For 9 tables the
    // largest power of two is 8, so the fields are 8 * 16 = 128, the exponent 3, and the rest 9 *
    // 16 - 128 = 16.
    while (power * 2 <= count) {
        power *= 2;
        ++log2;
    }
    Sfnt sfnt;
    QByteArray& out = sfnt.bytes;
    Append32(out, 0x00010000u);
    Append32(out, uint32_t(count) << 16 | uint32_t(power * 16));
    Append32(out, uint32_t(log2) << 16 | uint32_t(count * 16 - power * 16));
    // Reserves the directory as zeros, because offsets and checksums are known only once each
    // table has been appended. With 9 tables the first one starts at byte 12 + 144 = 156.
    out.resize(12 + 16 * count, '\0');
    for (int k = 0; k < count; ++k) {
        const TableRecord& table = kept[size_t(k)];
        const qint64 offset = out.size();
        sfnt.cuts.push_back(offset);
        out.append(source.mid(table.offset, table.length));
        // Pads to a multiple of 4: a length of 10 gets 2 bytes and a length of 8 gets none. This
        // keeps every table start aligned, while the record below states the length without
        // padding.
        out.append(int((4 - table.length % 4) % 4), '\0');
        // Cuts between glyphs let 'glyf' span many strings. Table starts are multiples of 4, so
        // skipping odd glyph offsets is enough to keep the strings even.
        if (table.tag == Tag("glyf"))
            for (qint64 glyph : reader.GlyphOffsets())
                if (glyph % 2 == 0)
                    sfnt.cuts.push_back(offset + glyph);
        QByteArray record;
        Append32(record, table.tag);
        Append32(record, Checksum(out, offset, table.length));
        Append32(record, uint32_t(offset));
        Append32(record, uint32_t(table.length));
        // Replaces 16 bytes by 16, so nothing behind the directory moves and the offsets already
        // recorded stay right.
        out.replace(12 + 16 * k, 16, record);
    }
    sfnt.cuts.push_back(out.size());
    std::sort(sfnt.cuts.begin(), sfnt.cuts.end());
    return sfnt;
}

// Makes each string as long as the limit allows while ending it on a cut. With cuts at 156, 40000,
// 65000 and 70000 the first string ends at 65000, because 70000 is beyond 65534, and the second
// holds the remaining 5000 bytes.
void AppendHexStrings(QByteArray& text, const Sfnt& sfnt) {
    qint64 start = 0;
    size_t next = 0;
    while (start < sfnt.bytes.size()) {
        qint64 end = start;
        while (next < sfnt.cuts.size() && sfnt.cuts[next] - start <= kMaxSfntsString) {
            end = std::max(end, sfnt.cuts[next]);
            ++next;
        }
        // No progress means that the next cut is more than one string away. Tables other than
        // 'glyf' have no cuts inside, so this also refuses a 'loca' with 32-bit offsets for 16384
        // glyphs: 16385 * 4 = 65540 bytes.
        if (end == start)
            throw Refusal{QStringLiteral("A table or glyph of the font is too large for a Type 42 font")};
        text += '<';
        for (qint64 at = start; at < end; at += kHexBytesPerLine)
            text += sfnt.bytes.mid(at, std::min(kHexBytesPerLine, end - at)).toHex() + '\n';
        text += ">\n";
        start = end;
    }
}

// Fixed notation with a decimal point whatever the locale, so that PostScript can read the number
// back.
QByteArray Number(double value) {
    return QByteArray::number(value, 'f', 6);
}

} // namespace

// Writes bytes as a parenthesized PostScript string. Parentheses and backslashes get a backslash,
// and control characters become octal escapes: a line feed is \012. The escape is filled up to
// three digits so that a digit following it in the text is not taken as part of it.
QByteArray PScriptStringLiteral(const QByteArray& bytes) {
    QByteArray out = "(";
    for (char c : bytes) {
        if (c == '(' || c == ')' || c == '\\')
            out += '\\';
        if (uint8_t(c) < 0x20)
            out += '\\' + QByteArray::number(uint8_t(c), 8).rightJustified(3, '0');
        else
            out += c;
    }
    return out + ')';
}

// Returns either the font text or an error, not both.
PScriptType42Result MakeType42Font(const QByteArray& trueType, const QString& postScriptName,
                                   const QString& familyName) {
    PScriptType42Result result;
    try {
        if (trueType.size() > kPScriptMaxTrueTypeBytes)
            throw Refusal{
                QStringLiteral("The font file is larger than %1 MB").arg(kPScriptMaxTrueTypeBytes >> 20)};
        TrueTypeReader reader(trueType);
        reader.Read();
        const std::map<QByteArray, int> names = reader.GlyphNames();
        const Sfnt sfnt = BuildSfnt(trueType, reader);
        const double em = reader.UnitsPerEm();
        const std::array<int, 4>& box = reader.Box();
        const QByteArray name = postScriptName.toLatin1();

        QByteArray& text = result.font;
        // An estimate to spare repeated growth: two hex digits per byte, a line break per line,
        // about 24 characters per glyph name, and room for the fixed text.
        text.reserve(sfnt.bytes.size() * 2 + sfnt.bytes.size() / kHexBytesPerLine +
                     qsizetype(names.size()) * 24 + 1024);
        text += "%!PS-TrueTypeFont-65536-65536\n";
        text += "%%Title: " + name + "\n";
        // The text defines nine entries, and definefont adds an FID entry of its own, so the
        // dictionary needs room beyond the nine.
        text += "11 dict begin\n";
        text += "/FontName /" + name + " def\n";
        text += "/FontType 42 def\n/PaintType 0 def\n";
        text += "/FontMatrix [1 0 0 1 0 0] def\n";
        // TrueType glyphs are scaled to an em of 1 in a Type 42 font, hence the identity matrix
        // above and the division here: 1434 units of a 2048-unit em become 0.700195.
        text += "/FontBBox [" + Number(box[0] / em) + ' ' + Number(box[1] / em) + ' ' + Number(box[2] / em) +
                ' ' + Number(box[3] / em) + "] readonly def\n";
        text += "/FontInfo 2 dict dup begin\n/FullName " + PScriptStringLiteral(postScriptName.toLatin1()) +
                " def\n/FamilyName " + PScriptStringLiteral(familyName.toLatin1()) +
                " def\nend readonly def\n";
        text += "/Encoding StandardEncoding def\n";
        text += "/CharStrings " + QByteArray::number(qsizetype(names.size())) + " dict dup begin\n";
        for (const auto& [glyphName, index] : names)
            text += '/' + glyphName + ' ' + QByteArray::number(index) + " def\n";
        text += "end readonly def\n";
        text += "/sfnts [\n";
        AppendHexStrings(text, sfnt);
        text += "] def\n";
        text += "FontName currentdict end definefont pop\n";
    } catch (const Refusal& refusal) {
        // The refusal can come from AppendHexStrings, when much of the text is already written, so
        // the partial font is discarded.
        result.font.clear();
        result.error = refusal.text;
    }
    return result;
}
