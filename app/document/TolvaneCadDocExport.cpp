// The document's exports of the selected vectors: DXF (or DWG, for a name ending ".dwg") through
// the drawing exporter, EPS and Illustrator through the contour group's writers.
#include "app/document/TolvaneCadDoc.h"

#include "geometry/zdContourGroup.h"
#include "import/ioDxfExport.h"

bool TolvaneCadDoc::ExportSelectionToDxf(const QString& path, double tolerance, QString* error) {
    if (path.isEmpty())
        return false;
    ioDxfExportOptions options;
    options.version = QStringLiteral("ACAD12");
    options.tolerance = tolerance;
    options.jobInMM = IsJobInMM();
    options.selectedOnly = true;
    options.asDwg = path.endsWith(QStringLiteral(".dwg"), Qt::CaseInsensitive);
    const ioDxfExportResult result = ::ExportSelectionToDxf(path, options, *GetLayerManager());
    if (error)
        *error = result.error;
    return result.written;
}

bool TolvaneCadDoc::ExportSelectionToEps(const QString& path) {
    if (path.isEmpty())
        return false;
    const std::unique_ptr<zdContourGroup> group = GetSelectionContours(nullptr, true);
    return group && !group->IsEmpty() && group->WriteEps(path, IsJobInMM());
}

bool TolvaneCadDoc::ExportSelectionToAi(const QString& path) {
    if (path.isEmpty())
        return false;
    const std::unique_ptr<zdContourGroup> group = GetSelectionContours(nullptr, true);
    return group && !group->IsEmpty() && group->WriteIllustrator(path, IsJobInMM());
}
