#pragma once
// A picture kept as the pixels a pixmap of it holds, for the pictures every start shows (the
// program's icon at each size, the start-up panel's and the document area's pictures): the build
// decodes each PNG once and stores its pixels beside it (the PNG's name with ".pixels" for
// ".png"), so that a start copies them instead of decoding PNG, which took about a tenth of its
// time.  The pixels are the machine's own byte order, as the build that wrote them ran here.
//
// The file: "GXPX", then width, height, QImage format, bytes per line and the length of the colour
// space's ICC profile (each a 32-bit unsigned of this machine), then the rows, then the profile.
#include <QImage>
#include <QString>

class QIODevice;

// Writes `image` in the form above; false when it is null or the device fails.
bool utWritePicturePixels(const QImage& image, QIODevice& out);
// The picture stored at `path` (a file or a resource); null when there is none or it is not of the
// form above, whole.
QImage utReadPicturePixels(const QString& path);
// Where the stored pixels of the PNG picture at `pngPath` are; empty when it is not named ".png".
QString utPicturePixelsPath(const QString& pngPath);
