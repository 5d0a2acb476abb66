/*
 * Proves an exported drawing by importing its bytes again and comparing the result with the
 * source. Check puts the bytes into a work folder and runs the importer, Verdict judges the
 * outcome, and Compare walks layers, polylines and segments up to the first difference. All three
 * answer with a string, where empty means agreement and anything else is the reason. Each stage is
 * reached only when the one before it found nothing wrong.
 */
#include "import/ioDwgReadBack.h"

#include "cad/gxCadContour.h"
#include "cad/gxCadLayer.h"
#include "cad/gxCadLayerManager.h"
#include "geometry/zdArcSpan.h"
#include "geometry/zdContour.h"
#include "import/odaAuditReport.h"
#include "util/utPrivateWorkFolder.h"

#include <QFile>

#include <algorithm>
#include <cmath>

namespace {
// The margin is relative with a floor: it grows with the larger value above 1 and stays at the
// bare tolerance below. Around 5000 two values may differ by 5e-9, a bulge near 0 by 1e-12. A NaN
// on either side is never near, so it is reported as a difference.
bool Near(double a, double b) {
    return std::fabs(a - b) <= kIoDwgReadBackTolerance * std::max({1.0, std::fabs(a), std::fabs(b)});
}

const gxCadLayer* FindLayer(const gxCadLayerManager& manager, const QString& name) {
    for (const auto& layer : manager.Layers())
        if (layer->GetName() == name)
            return layer.get();
    return nullptr;
}

struct Span {
    gePoint2 from, to;
    double bulge = 0.0;
};

// Adds the segments behind those already in out, so that several polylines can be chained. Segment
// k takes the bulge of its start point. Four points give 4 segments when closed, the last from
// point 3 to (3 + 1) % 4 = 0, and 3 when open, leaving the last bulge unused.
void AppendSpans(const ioExportPolyline& polyline, std::vector<Span>& out) {
    const size_t n = polyline.points.size();
    const size_t spans = polyline.closed ? n : n - 1;
    for (size_t k = 0; k < spans; ++k)
        out.push_back({polyline.points[k], polyline.points[(k + 1) % n], polyline.bulges[k]});
}

QString Point(const gePoint2& p) {
    // 17 significant digits tell any two different doubles apart, so a message about a moved point
    // does not show the same numbers twice.
    return QStringLiteral("(%1, %2)").arg(p.x, 0, 'g', 17).arg(p.y, 0, 'g', 17);
}

// Needs as many written spans as the contour holds, because both are walked in step by index;
// Compare checks the counts before calling.
QString CompareSpans(const zdContour& read, const std::vector<Span>& written) {
    QString problem;
    size_t k = 0;
    // The lambda returns nothing that could end the walk, so once a problem is set it skips the
    // remaining spans and the earliest difference is kept.
    read.ForEachSpan([&](const zdSpan& span) {
        if (!problem.isEmpty())
            return;
        const Span& w = written[k];
        const gePoint2 from = span.StartPoint3D().XY(), to = span.EndPoint3D().XY();
        const double bulge = span.IsArcType() ? static_cast<const zdArcSpan&>(span).Bulge() : 0.0;
        if (!Near(from.x, w.from.x) || !Near(from.y, w.from.y))
            problem = QStringLiteral("vertex %1 moved from %2 to %3").arg(k).arg(Point(w.from), Point(from));
        else if (!Near(to.x, w.to.x) || !Near(to.y, w.to.y))
            problem = QStringLiteral("the end of segment %1 moved from %2 to %3")
                          .arg(k)
                          .arg(Point(w.to), Point(to));
        else if (!Near(bulge, w.bulge))
            problem = QStringLiteral("the bulge of segment %1 changed from %2 to %3")
                          .arg(k)
                          .arg(w.bulge, 0, 'g', 17)
                          .arg(bulge, 0, 'g', 17);
        ++k;
    });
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
        // Serves both mismatches: contours remaining when the written polylines are used up, and
        // polylines remaining after the last contour.
        auto tooFew = [&] {
            return QStringLiteral("the layer \"%1\" holds %2 polylines instead of %3")
                .arg(name)
                .arg(contours.size())
                .arg(layer.polylines.size());
        };
        // The import continues an open polyline with the next one that starts where it ends: a
        // contour read may hold several open polylines written one after the other.
        size_t next = 0;
        for (size_t k = 0; k < contours.size(); ++k) {
            if (next == layer.polylines.size())
                return tooFew();
            const zdContour& contour = *contours[k];
            const ioExportPolyline& first = layer.polylines[next++];
            std::vector<Span> spans;
            AppendSpans(first, spans);
            // Takes in further open polylines until the contour's segment count is reached. For a
            // contour of 5 segments and open polylines of 2 and 3, the first gives 2, the second
            // makes it 5 and the loop ends. A closed polyline is never joined to another, and a
            // sum that misses the count is reported below.
            while (int(spans.size()) < contour.Count() && !first.closed && next < layer.polylines.size() &&
                   !layer.polylines[next].closed)
                AppendSpans(layer.polylines[next++], spans);
            // True when the contour stands for one written polyline. Only then is the closed state
            // compared, as a chain has no single flag to compare with.
            const bool single = spans.size() == first.points.size() - (first.closed ? 0 : 1);
            QString problem;
            if (single && contour.IsClosed() != first.closed)
                problem = first.closed ? QStringLiteral("a closed polyline came back open")
                                       : QStringLiteral("an open polyline came back closed");
            else if (int(spans.size()) != contour.Count())
                problem = QStringLiteral("a polyline of %1 segments came back with %2")
                              .arg(spans.size())
                              .arg(contour.Count());
            else
                problem = CompareSpans(contour, spans);
            // The number counts contours as read, so after a joined chain it is lower than the
            // polyline's position among those written.
            if (!problem.isEmpty())
                return QStringLiteral("on the layer \"%1\", polyline %2: %3")
                    .arg(name)
                    .arg(k + 1)
                    .arg(problem);
        }
        if (next != layer.polylines.size())
            return tooFew();
    }
    return {};
}

QString ioDwgReadBack::Check(const std::vector<uint8_t>& dwg, const ioExportDrawing& drawing) const {
    utPrivateWorkFolder work;
    const QString path = work.FilePath(QStringLiteral("export.dwg"));
    QFile file(path);
    // Without a valid folder the file is not even opened, and a write that takes fewer bytes than
    // given counts as a failure. The message comes from whichever of the two failed.
    if (!work.IsValid() || !file.open(QIODevice::WriteOnly) ||
        file.write(reinterpret_cast<const char*>(dwg.data()), qint64(dwg.size())) != qint64(dwg.size())) {
        return QStringLiteral("the file could not be written for the check: %1")
            .arg(work.IsValid() ? file.errorString() : work.ErrorText());
    }
    // Closing flushes the buffered bytes, so that the importer, which is given only the path,
    // finds the whole file.
    file.close();
    odaDwgImporter importer;
    const bool imported = importer.Import(path, ImportOptions(m_converterDir));
    return Verdict(importer, imported, drawing);
}

odaImportOptions ioDwgReadBack::ImportOptions(const QString& converterDir) {
    odaImportOptions options;
    options.converterDir = converterDir;
    options.recover = true;
    return options;
}

QString ioDwgReadBack::Verdict(const odaDwgImporter& importer, bool imported,
                               const ioExportDrawing& written) {
    if (!imported || !importer.GetLayerManager())
        return importer.ErrorText().isEmpty() ? QStringLiteral("it could not be read") : importer.ErrorText();
    // A reported error fails the drawing even when the import itself succeeded. The first one is
    // named; reports not marked as errors are passed over.
    for (const odaAuditReport& report : importer.AuditReports())
        if (report.error)
            return QStringLiteral("the import found a fault: %1 %2, %3")
                .arg(report.name, report.value, report.validation)
                .trimmed();
    return Compare(*importer.GetLayerManager(), written);
}
