/*
 * Moves the two tracing settings between a record and the settings store as text, with loading and
 * saving sharing one section and one pair of key names.
 */
#include "import/trace/imgTraceSettingsStore.h"

#include "util/utProfile.h"
#include "util/utSettings.h"

namespace {
const QString kTraceSection = QStringLiteral("TraceBitmap");
const QString kCornerLimitKey = QStringLiteral("CornerLimit");
const QString kPixelToleranceKey = QStringLiteral("PixelTolerance");

// Parses into a local first, so text that is not a number leaves the caller's default in place.
void ReadDouble(const utSettings& store, const QString& key, double& value) {
    const QVariant stored = store.Value(kTraceSection, key);
    double read = 0.0;
    if (stored.isValid() && utParseLeadingDouble(stored.toString(), &read))
        value = read;
}

// Ten fixed decimals: 0.25 is stored as "0.2500000000", and a magnitude below 0.00000000005 as
// zero.
void WriteDouble(utSettings& store, const QString& key, double value) {
    store.SetValue(kTraceSection, key, QString::asprintf("%1.10f", value));
}
} // namespace

imgTraceSettings imgLoadTraceSettings(const utSettings& store, const imgTraceSettings& defaults) {
    imgTraceSettings settings = defaults;
    ReadDouble(store, kCornerLimitKey, settings.cornerLimit);
    ReadDouble(store, kPixelToleranceKey, settings.pixelTolerance);
    return settings;
}

void imgSaveTraceSettings(utSettings& store, const imgTraceSettings& settings) {
    WriteDouble(store, kCornerLimitKey, settings.cornerLimit);
    WriteDouble(store, kPixelToleranceKey, settings.pixelTolerance);
}
