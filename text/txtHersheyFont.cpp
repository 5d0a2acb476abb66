/*
 * Parses a whole ".jhf" text into glyph records, then builds a txtTolvaneFont from them.
 * RecordReader hands out records until the data end or a record is malformed; both give nullopt,
 * and only the bad flag tells them apart. All records are read before any glyph is built, because
 * the record for H supplies the baseline and capital height that the others are measured against.
 */
#include "text/txtHersheyFont.h"

#include "geometry/zdContour.h"
#include "geometry/zdContourGroup.h"
#include "text/txtTolvaneFont.h"

#include <optional>

namespace {
constexpr int kFirstHersheyCode = 32;
constexpr char kCoordinateOrigin = 'R';
// Tolerance (font units) of the stroke contours; Hershey coordinates are whole units.
constexpr double kHersheyStrokeTolerance = 0.01;
constexpr int kNumberWidth = 5;
constexpr int kCountWidth = 3;

struct HersheyGlyph {
    int left = 0;
    int right = 0;
    std::vector<std::vector<std::pair<int, int>>> strokes; // file coordinates, y down
};

// Holds a reference to the data, so the array must outlive the reader.
class RecordReader {
public:
    explicit RecordReader(const QByteArray& data) : m_data(data) {}

    // The next record; nullopt at the end, `bad` set for a malformed one.
    std::optional<HersheyGlyph> Next(bool& bad) {
        while (m_pos < m_data.size() && (m_data[m_pos] == '\n' || m_data[m_pos] == '\r'))
            ++m_pos;
        if (m_pos >= m_data.size())
            return std::nullopt;
        if (m_pos + kNumberWidth + kCountWidth > m_data.size()) {
            bad = true;
            return std::nullopt;
        }
        bool ok = false;
        const int count = m_data.mid(m_pos + kNumberWidth, kCountWidth).trimmed().toInt(&ok);
        m_pos += kNumberWidth + kCountWidth;
        // The count includes the edge pair, so even a glyph without strokes has a count of 1.
        if (!ok || count < 1) {
            bad = true;
            return std::nullopt;
        }
        HersheyGlyph g;
        std::vector<std::pair<int, int>> stroke;
        for (int i = 0; i < count; ++i) {
            char a = 0, b = 0;
            if (!Take(a) || !Take(b)) {
                bad = true;
                return std::nullopt;
            }
            if (i == 0) {
                // The letter minus 'R' is the signed coordinate: 'M' gives 77 - 82 = -5 and 'W'
                // gives 87 - 82 = 5, a glyph 10 units wide.
                g.left = a - kCoordinateOrigin;
                g.right = b - kCoordinateOrigin;
            } else if (a == ' ' && b == kCoordinateOrigin) {
                // Repeated pen lifts add no empty strokes.
                if (!stroke.empty())
                    g.strokes.push_back(std::move(stroke));
                stroke.clear();
            } else {
                stroke.emplace_back(a - kCoordinateOrigin, b - kCoordinateOrigin);
            }
        }
        if (!stroke.empty())
            g.strokes.push_back(std::move(stroke));
        return g;
    }

private:
    // Skips line ends before each character, so a record may wrap even between the two letters of
    // a pair. False at the end of the data makes the record malformed.
    bool Take(char& c) {
        while (m_pos < m_data.size() && (m_data[m_pos] == '\n' || m_data[m_pos] == '\r'))
            ++m_pos;
        if (m_pos >= m_data.size())
            return false;
        c = m_data[m_pos++];
        return true;
    }
    const QByteArray& m_data;
    qsizetype m_pos = 0;
};
} // namespace

std::unique_ptr<txtTolvaneFont> ConvertHersheyFont(const QByteArray& jhf, const QString& name) {
    RecordReader reader(jhf);
    std::vector<HersheyGlyph> glyphs;
    bool bad = false;
    while (auto g = reader.Next(bad))
        glyphs.push_back(std::move(*g));
    // 'H' is code 72, so its index is 72 - 32 = 40 and at least 41 records are needed.
    const size_t hIndex = size_t('H' - kFirstHersheyCode);
    if (bad || glyphs.size() <= hIndex || glyphs[hIndex].strokes.empty())
        return nullptr;
    int top = 0, baseline = 0;
    bool first = true;
    for (const auto& s : glyphs[hIndex].strokes)
        for (const auto& [x, y] : s) {
            // File y grows downwards, so the top of H is its smallest y and the baseline its
            // largest.
            top = first ? y : std::min(top, y);
            baseline = first ? y : std::max(baseline, y);
            first = false;
        }
    const double capHeight = baseline - top;
    // A flat H would make the divisions below divide by zero.
    if (capHeight <= 0.0)
        return nullptr;
    int lowest = baseline, highest = top;
    for (const auto& g : glyphs)
        for (const auto& s : g.strokes)
            for (const auto& p : s) {
                lowest = std::max(lowest, p.second);
                highest = std::min(highest, p.second);
            }
    txtFontFields fields;
    fields.name = name;
    fields.referenceHeight = capHeight;
    fields.height = 1.0;
    // With H from y = -12 to 9 the capital height is 21 and the scale 1/21; a lowest point at 16
    // gives a descent of (16 - 9) / 21 = 1/3.
    fields.scale = 1.0 / capHeight;
    fields.ascent = (baseline - highest) / capHeight;
    fields.descent = (lowest - baseline) / capHeight;
    auto font = std::make_unique<txtTolvaneFont>(fields, 0);
    for (size_t i = 0; i < glyphs.size() && kFirstHersheyCode + int(i) < kTxtTolvaneGlyphCount; ++i) {
        const HersheyGlyph& g = glyphs[i];
        std::unique_ptr<zdContourGroup> outline;
        for (const auto& s : g.strokes) {
            if (s.size() < 2)
                continue;
            auto c = std::make_unique<zdContour>(kHersheyStrokeTolerance);
            // Moves the left edge to x = 0 and flips y about the baseline: with baseline 9, y =
            // -12 becomes 21.
            c->AppendPoint(double(s[0].first - g.left), double(baseline - s[0].second));
            for (size_t k = 1; k < s.size(); ++k)
                c->LineTo(double(s[k].first - g.left), double(baseline - s[k].second));
            if (!outline)
                outline = std::make_unique<zdContourGroup>(true);
            outline->AddTail(std::move(c));
        }
        const int code = kFirstHersheyCode + int(i);
        // A glyph without strokes is still set, with a null outline, so that it keeps its width.
        font->SetGlyph(code,
                       std::make_unique<txtTolvaneChar>(code, double(g.right - g.left), std::move(outline)));
    }
    return font;
}
