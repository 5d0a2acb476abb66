// Laying out and outlining 1,000 characters: 20 lines of 50 in a TrueType face (Liberation
// Sans, with kerning) and in a single-line font converted from the Hershey data, placed at an
// anchor, then every character's placed outline exported.
#include "geometry/zdContourGroup.h"
#include "text/txtAutoLayoutData.h"
#include "text/txtBlock.h"
#include "text/txtFontList.h"
#include "text/txtHersheyFont.h"
#include "text/txtTolvaneFont.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {
// Times text layout followed by outline export in one shared loop, which both cases enter with
// their own layout data and font source. The text and the font list are prepared before the loop,
// so their cost stays out of the timing. A layout that yields no block ends the run as a skipped
// benchmark carrying the result's message.
constexpr int kLines = 20;
constexpr int kCharsPerLine = 50;

QString ThousandCharacters() {
    const QString pattern = QStringLiteral("The quick brown fox jumps over the lazy dog. AVATAR ");
    QString text;
    for (int l = 0; l < kLines; ++l) {
        if (l)
            text += u'\n';
        // The pattern has 52 characters, so the cut to 50 ends each line in "AVATA"; with the 19
        // breaks the string holds 1,019 characters.
        text += pattern.left(kCharsPerLine);
    }
    return text;
}

void LayOutAndOutline(benchmark::State& state, const txtAutoLayoutData& d,
                      const txtSingleLineFontSource* fonts) {
    const QString text = ThousandCharacters();
    for (auto _ : state) {
        txtCreateResult r = d.CreateTextBlock(text, utJobContext::Millimetres(), fonts);
        if (!r.block) {
            state.SkipWithError(r.messageId);
            return;
        }
        // A fresh list per pass keeps outlines from piling up across iterations.
        txtCharGroupList groups;
        r.block->GetCharacterOutlines(groups);
        benchmark::DoNotOptimize(groups.size());
    }
    // Counts 20 x 50 = 1,000 items per iteration: spaces are included, line breaks are not.
    state.SetItemsProcessed(state.iterations() * kLines * kCharsPerLine);
}

void BM_TrueTypeThousandCharacters(benchmark::State& state) {
    txtAutoLayoutData d;
    d.fontName = QStringLiteral("Liberation Sans");
    d.height = 10.0;
    d.textAnchor = gePoint2(0.0, 0.0);
    LayOutAndOutline(state, d, nullptr);
}
BENCHMARK(BM_TrueTypeThousandCharacters)->Unit(benchmark::kMillisecond);

void BM_SingleLineThousandCharacters(benchmark::State& state) {
    QTemporaryDir dir;
    QFile jhf(QStringLiteral("/usr/share/hershey-fonts/futural.jhf"));
    if (!jhf.open(QIODevice::ReadOnly)) {
        state.SkipWithError("no Hershey data");
        return;
    }
    auto font = ConvertHersheyFont(jhf.readAll(), QStringLiteral("Hershey Sans"));
    // The list is filled by a folder scan, so the converted font has to be on disk before it. The
    // temporary directory goes when the function returns.
    font->SaveFontFile(dir.filePath(QStringLiteral("HersheySans.zfont")));
    txtFontList list;
    list.ScanFontFolder(dir.path(), false);
    txtAutoLayoutData d;
    d.useTrueTypeFont = false;
    d.fontName = QStringLiteral("Hershey Sans");
    d.height = 10.0;
    d.textAnchor = gePoint2(0.0, 0.0);
    LayOutAndOutline(state, d, &list);
}
BENCHMARK(BM_SingleLineThousandCharacters)->Unit(benchmark::kMillisecond);
} // namespace
