#pragma once
// Tells a picture's format from its first bytes, so that only the raster decoders named here ever
// see outside bytes.  The image library would otherwise pick its decoder from the bytes itself
// and hand PostScript or PDF to Ghostscript (which a `{} loop` keeps busy for ever), let an SVG,
// MVG or MSL file open the local files it names, or run other delegate programs.  Anything else
// is refused with what it looks like.
#include <QByteArray>
#include <QString>

enum class ioPictureFormat { Unknown, Png, Jpeg, Bmp, Tiff, Gif, Icon, Pcx, Netpbm };

// How many leading bytes ioPictureFormatOf and ioDescribeContent look at.
inline constexpr qsizetype kPictureSignatureBytes = 4096;

// The format whose signature `head` (the file's first bytes) starts with; Unknown for anything
// else.
ioPictureFormat ioPictureFormatOf(const QByteArray& head);
// The image library's coder of a known format ("PNG", "JPEG", ...); null for Unknown.
const char* ioPictureCoderName(ioPictureFormat format);
// What bytes that are no picture read here hold, for the refusal: "PostScript", "PDF", "SVG",
// "XML", "MVG drawing commands", "a Windows metafile", "text", "nothing" or "data of an
// unknown kind".
QString ioDescribeContent(const QByteArray& head);
// The refusal of a file (`name`, or "The picture" when empty) that holds no picture read here.
QString ioNotAPictureText(const QString& name, const QByteArray& head);
