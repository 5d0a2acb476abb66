#pragma once
// The program's own pictures (the resource bundle's, the command buttons', the splash) are PNG
// files.  Read by name alone, Qt asks every image format plug-in whether it knows the format and
// so loads them all, with their codec libraries; read as PNG, none is loaded.
#include <QPixmap>
#include <QString>

// The PNG picture at `path` (a file or a resource); null when it is missing or not a PNG.  Its
// stored pixels beside it (utPicturePixels.h), when there, are taken instead of decoding it.
QPixmap utLoadPngPicture(const QString& path);
