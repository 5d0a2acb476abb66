#pragma once
// The check every exported DWG file passes before it is kept: the bytes are read back through the
// program's own DWG import (the converter child process, then the DXF reader) and compared with
// the drawing they were written from (a read that reports any fault fails), layer by layer and
// polyline by polyline in order: each closed or open alike, with the same segments, vertices and
// bulges (within kIoDwgReadBackTolerance relative to the coordinates' size, as the converter
// prints 16 significant digits).  The import continues an open polyline with the next open one
// that starts where it ends, so one contour read may stand for several polylines written.
#include "import/ioExportDrawing.h"
#include "import/odaDwgImporter.h"

#include <QString>

#include <cstdint>
#include <vector>

class gxCadLayerManager;

inline constexpr double kIoDwgReadBackTolerance = 1e-12;

class ioDwgReadBack {
public:
    // converterDir: as for ioDwgConverter (empty: its default).
    explicit ioDwgReadBack(QString converterDir = {}) : m_converterDir(std::move(converterDir)) {}

    // Empty when the bytes read back as the drawing; otherwise why not.
    QString Check(const std::vector<uint8_t>& dwg, const ioExportDrawing& drawing) const;
    // What differs between a drawing as read and the drawing written; empty when nothing does.
    static QString Compare(const gxCadLayerManager& read, const ioExportDrawing& written);
    // How the bytes are read back: in recover mode, so that every finding of the converter and the
    // reader is listed.
    static odaImportOptions ImportOptions(const QString& converterDir);
    // The verdict on the read-back import once it has run (`imported`: what it returned): empty
    // when it read the drawing without a fault; otherwise why not.  The converter's DXF text is
    // judged here in-process, so it is also what the fuzz target of the read-back reads.
    static QString Verdict(const odaDwgImporter& importer, bool imported, const ioExportDrawing& written);

private:
    QString m_converterDir;
};
