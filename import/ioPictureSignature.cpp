/*
 * Classifies a picture by its leading bytes alone and words the refusal of anything else.
 * Detection is a chain of tests in which the first match wins, with the fixed signatures ahead of
 * the looser checks on header fields. Describing unrecognised content is a second, separate chain,
 * used for the refusal text. No state is kept between calls.
 */
#include "import/ioPictureSignature.h"

#include <array>

namespace {

// The length is passed in because some signatures contain zero bytes, where strlen would stop. A
// head shorter than the signature does not match, so nothing is read past its end.
bool StartsWith(const QByteArray& head, const char* signature, qsizetype length) {
    return head.size() >= length && std::equal(signature, signature + length, head.constData());
}

// Gives 0 past the end, so callers can test a byte without checking the size first; a head of just
// "P" fails the Netpbm test this way.
uint8_t Byte(const QByteArray& head, qsizetype at) {
    return at < head.size() ? uint8_t(head[at]) : 0;
}

// An icon directory: reserved 0, type 1, at least one picture.
bool IsIcon(const QByteArray& head) {
    return head.size() >= 6 && StartsWith(head, "\0\0\1\0", 4) && (Byte(head, 4) | Byte(head, 5)) != 0;
}

// PCX: the manufacturer byte 10, a known version, run-length encoding and a usual sample depth.
bool IsPcx(const QByteArray& head) {
    // The first byte, 0x0A, is also a line feed, so text opening with an empty line would match on
    // it alone. A whole 128-byte header and plausible fields are asked for as well.
    if (head.size() < 128 || Byte(head, 0) != 0x0A || Byte(head, 2) != 1)
        return false;
    const uint8_t version = Byte(head, 1), bits = Byte(head, 3);
    return (version == 0 || version == 2 || version == 3 || version == 4 || version == 5) &&
           (bits == 1 || bits == 2 || bits == 4 || bits == 8);
}

// Netpbm: "P1" to "P7" and white space.
bool IsNetpbm(const QByteArray& head) {
    const uint8_t kind = Byte(head, 1), space = Byte(head, 2);
    return Byte(head, 0) == 'P' && kind >= '1' && kind <= '7' &&
           (space == ' ' || space == '\n' || space == '\r' || space == '\t');
}

// The head with a leading UTF-8 byte order mark and white space left out, in lower case.
QByteArray TextStart(const QByteArray& head) {
    QByteArray text = head.startsWith("\xEF\xBB\xBF") ? head.mid(3) : head;
    return text.trimmed().toLower();
}

// One control character outside the four listed makes the data binary. Bytes from 0x80 up pass, so
// accented text in UTF-8 or Latin-1 still counts as text.
bool LooksLikeText(const QByteArray& head) {
    for (const char c : head) {
        const uint8_t u = uint8_t(c);
        if (u < 0x20 && c != '\n' && c != '\r' && c != '\t' && c != '\f')
            return false;
    }
    return true;
}

} // namespace

ioPictureFormat ioPictureFormatOf(const QByteArray& head) {
    if (StartsWith(head, "\x89PNG\r\n\x1A\n", 8))
        return ioPictureFormat::Png;
    if (StartsWith(head, "\xFF\xD8\xFF", 3))
        return ioPictureFormat::Jpeg;
    // Ordinary text may begin with these two letters, so there must also be room for the 14-byte
    // file header and the smallest, 12-byte, information header.
    if (StartsWith(head, "BM", 2) && head.size() >= 26)
        return ioPictureFormat::Bmp;
    // Both byte orders of classic TIFF (42, the character *) and of BigTIFF (43, the character +).
    if (StartsWith(head, "II*\0", 4) || StartsWith(head, "MM\0*", 4) || StartsWith(head, "II+\0", 4) ||
        StartsWith(head, "MM\0+", 4))
        return ioPictureFormat::Tiff;
    if (StartsWith(head, "GIF87a", 6) || StartsWith(head, "GIF89a", 6))
        return ioPictureFormat::Gif;
    if (IsIcon(head))
        return ioPictureFormat::Icon;
    if (IsPcx(head))
        return ioPictureFormat::Pcx;
    if (IsNetpbm(head))
        return ioPictureFormat::Netpbm;
    return ioPictureFormat::Unknown;
}

const char* ioPictureCoderName(ioPictureFormat format) {
    switch (format) {
    case ioPictureFormat::Png:
        return "PNG";
    case ioPictureFormat::Jpeg:
        return "JPEG";
    case ioPictureFormat::Bmp:
        return "BMP";
    case ioPictureFormat::Tiff:
        return "TIFF";
    case ioPictureFormat::Gif:
        return "GIF";
    case ioPictureFormat::Icon:
        return "ICO";
    case ioPictureFormat::Pcx:
        return "PCX";
    case ioPictureFormat::Netpbm:
        return "PNM";
    case ioPictureFormat::Unknown:
        break;
    }
    return nullptr;
}

QString ioDescribeContent(const QByteArray& head) {
    if (head.isEmpty())
        return QStringLiteral("nothing");
    if (StartsWith(head, "%!", 2) || StartsWith(head, "\xC5\xD0\xD3\xC6", 4) || StartsWith(head, "\x04%!", 3))
        return QStringLiteral("PostScript");
    // Searched for rather than expected at the start, since a PDF header may stand behind other
    // leading bytes.
    if (head.left(1024).contains("%PDF-"))
        return QStringLiteral("PDF");
    if (StartsWith(head, "\xD7\xCD\xC6\x9A", 4) || StartsWith(head, "\x01\0\x09\0", 4) ||
        StartsWith(head, "\x02\0\x09\0", 4))
        return QStringLiteral("a Windows metafile");
    const QByteArray text = TextStart(head);
    // Asked before the XML test: an SVG that opens with an XML declaration also starts with an
    // angle bracket and would be called XML.
    if (text.contains("<svg"))
        return QStringLiteral("SVG");
    if (text.startsWith('<'))
        return QStringLiteral("XML");
    for (const char* command : {"push graphic-context", "viewbox", "image over", "fill ", "stroke "})
        if (text.startsWith(command))
            return QStringLiteral("MVG drawing commands");
    if (LooksLikeText(head))
        return QStringLiteral("text");
    return QStringLiteral("data of an unknown kind");
}

QString ioNotAPictureText(const QString& name, const QByteArray& head) {
    const QString subject = name.isEmpty() ? QStringLiteral("The picture") : name;
    return QStringLiteral("%1 holds %2, not a picture this program reads (PNG, JPEG, BMP, TIFF, GIF, ICO, "
                          "PCX or Netpbm)")
        .arg(subject, ioDescribeContent(head));
}
