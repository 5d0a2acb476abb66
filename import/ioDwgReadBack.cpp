#include "import/ioDwgReadBack.h"

#include "cad/gxCadContour.h"
#include "cad/gxCadLayer.h"
#include "cad/gxCadLayerManager.h"
#include "geometry/zdArcSpan.h"
#include "geometry/zdContour.h"
#include "import/odaAuditReport.h"
#include "import/odaDwgImporter.h"
#include "util/utPrivateWorkFolder.h"

#include <QFile>

#include <algorithm>
#include <cmath>

namespace {
bool Near(double a, double b) {
    return std::fabs(a - b) <= kIoDwgReadBackTolerance * std::max({1.0, std::fabs(a), std::fabs(b)});
}

const gxCadLayer* FindLayer(const gxCadLayerManager& manager, const QString& name) {
    for (const auto& layer : manager.Layers())
        if (layer->GetName() == name)
            return layer.get();
    return nullptr;
}

QString ComparePolyline(const zdContour& read, const ioExportPolyline& written) {
    const int spans = int(written.points.size()) - (written.closed ? 0 : 1);
    if (read.IsClosed() != written.closed)
        return written.closed ? QStringLiteral("a closed polyline came back open")
                              : QStringLiteral("an open polyline came back closed");
    if (read.Count() != spans)
        return QStringLiteral("a polyline of %1 segments came back with %2").arg(spans).arg(read.Count());
    QString problem;
    int k = 0;
    read.ForEachSpan([&](const zdSpan& span) {
        if (!problem.isEmpty())
            return;
        const gePoint2& p = written.points[size_t(k)];
        if (!Near(span.StartPoint3D().x, p.x) || !Near(span.StartPoint3D().y, p.y))
            problem = QStringLiteral("vertex %1 moved from (%2, %3) to (%4, %5)")
                          .arg(k)
                          .arg(p.x, 0, 'g', 17)
                          .arg(p.y, 0, 'g', 17)
                          .arg(span.StartPoint3D().x, 0, 'g', 17)
                          .arg(span.StartPoint3D().y, 0, 'g', 17);
        const double bulge = span.IsArcType() ? static_cast<const zdArcSpan&>(span).Bulge() : 0.0;
        if (problem.isEmpty() && !Near(bulge, written.bulges[size_t(k)]))
            problem = QStringLiteral("the bulge of segment %1 changed from %2 to %3")
                          .arg(k)
                          .arg(written.bulges[size_t(k)], 0, 'g', 17)
                          .arg(bulge, 0, 'g', 17);
        ++k;
    });
    const gePoint2& end = written.points.back();
    if (problem.isEmpty() && !written.closed &&
        (!Near(read.EndPoint3D().x, end.x) || !Near(read.EndPoint3D().y, end.y)))
        problem = QStringLiteral("the end moved from (%1, %2) to (%3, %4)")
                      .arg(end.x, 0, 'g', 17)
                      .arg(end.y, 0, 'g', 17)
                      .arg(read.EndPoint3D().x, 0, 'g', 17)
                      .arg(read.EndPoint3D().y, 0, 'g', 17);
    return problem;
}
} // namespace

QString ioDwgReadBack::Compare(const gxCadLayerManager& read, const ioExportDrawing& written) {
    for (const ioExportLayer& layer : written.layers) {
        const QString name = QString::fromStdString(layer.name);
        const gxCadLayer* readLayer = FindLayer(read, name);
        if (!readLayer)
            return QStringLiteral("the layer \"%1\" is missing").arg(name);
        std::vector<const zdContour*> contours;
        for (const gxCadObject* object : readLayer->Objects())
            if (const auto* contour = dynamic_cast<const gxCadContour*>(object))
                contours.push_back(contour->GetContour());
        if (contours.size() != layer.polylines.size())
            return QStringLiteral("the layer \"%1\" holds %2 polylines instead of %3")
                .arg(name)
                .arg(contours.size())
                .arg(layer.polylines.size());
        for (size_t k = 0; k < contours.size(); ++k) {
            const QString problem = ComparePolyline(*contours[k], layer.polylines[k]);
            if (!problem.isEmpty())
                return QStringLiteral("on the layer \"%1\", polyline %2: %3")
                    .arg(name)
                    .arg(k + 1)
                    .arg(problem);
        }
    }
    return {};
}

QString ioDwgReadBack::Check(const std::vector<uint8_t>& dwg, const ioExportDrawing& drawing) const {
    utPrivateWorkFolder work;
    const QString path = work.FilePath(QStringLiteral("export.dwg"));
    QFile file(path);
    if (!work.IsValid() || !file.open(QIODevice::WriteOnly) ||
        file.write(reinterpret_cast<const char*>(dwg.data()), qint64(dwg.size())) != qint64(dwg.size())) {
        return QStringLiteral("the file could not be written for the check: %1")
            .arg(work.IsValid() ? file.errorString() : work.ErrorText());
    }
    file.close();
    odaDwgImporter importer;
    odaImportOptions options;
    options.converterDir = m_converterDir;
    options.recover = true; // every finding of the converter and the reader is listed
    if (!importer.Import(path, options) || !importer.GetLayerManager())
        return importer.ErrorText().isEmpty() ? QStringLiteral("it could not be read") : importer.ErrorText();
    for (const odaAuditReport& report : importer.AuditReports())
        if (report.error)
            return QStringLiteral("the import found a fault: %1 %2, %3")
                .arg(report.name, report.value, report.validation)
                .trimmed();
    return Compare(*importer.GetLayerManager(), drawing);
}
