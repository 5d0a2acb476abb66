#pragma once
// A machining job kept as files for regression cases: the vectors (shape.json: `loops`, closed
// loops of [x, y, bulge] vertices in millimetres, bulge the tangent of a quarter of the sweep of the
// span starting at the vertex) and the toolpath's settings (settings.json, lengths in millimetres,
// `inMM` the job's units).  The folders live in tests/data/machining.
#include "geometry/zdContour.h"
#include "geometry/zdContourGroup.h"
#include "util/utUuid.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <memory>
#include <optional>

struct MachiningFixture {
    QJsonArray loops;
    QJsonObject settings;

    double Number(const char* key) const { return settings.value(QLatin1String(key)).toDouble(); }
    bool Flag(const char* key) const { return settings.value(QLatin1String(key)).toBool(); }
    bool InMM() const { return Flag("inMM"); }
    // A length of the settings in the job's units.
    double Length(const char* key) const { return InMM() ? Number(key) : Number(key) / 25.4; }

    // The loops as closed contours in the job's units, each with an id of its own.
    std::unique_ptr<zdContourGroup> Contours(double tolerance) const {
        auto group = std::make_unique<zdContourGroup>(true);
        const double scale = InMM() ? 1.0 : 1.0 / 25.4;
        for (const QJsonValue& loopValue : loops) {
            const QJsonArray loop = loopValue.toArray();
            auto contour = std::make_unique<zdContour>(tolerance);
            const auto point = [&](int k) {
                const QJsonArray v = loop[k % loop.size()].toArray();
                return gePoint2(v[0].toDouble() * scale, v[1].toDouble() * scale);
            };
            contour->AppendPoint(point(0));
            for (int k = 0; k < loop.size(); ++k) {
                const double bulge = loop[k].toArray()[2].toDouble();
                if (bulge != 0.0)
                    contour->ArcTo(gePoint3(point(k + 1), 0.0), bulge);
                else
                    contour->LineTo(point(k + 1));
            }
            GUID id;
            utUuidCreate(&id);
            contour->SetUuid(id);
            group->AddTail(std::move(contour));
        }
        return group;
    }
};

inline std::optional<MachiningFixture> LoadMachiningFixture(const char* name) {
    const QString folder = QStringLiteral(GRAVIX_TEST_DATA_DIR "/machining/") + QLatin1String(name);
    const auto read = [&](const char* file) {
        QFile f(folder + QLatin1Char('/') + QLatin1String(file));
        return f.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(f.readAll()).object() : QJsonObject();
    };
    MachiningFixture fixture;
    fixture.loops = read("shape.json").value(QLatin1String("loops")).toArray();
    fixture.settings = read("settings.json");
    if (fixture.loops.isEmpty() || fixture.settings.isEmpty())
        return std::nullopt;
    return fixture;
}
