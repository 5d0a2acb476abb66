#pragma once
// Shared helpers of the drawing-object tests: hex fixtures, a canvas that records what is drawn,
// simple contours, a document made of a layer manager and a selection, and a drawing object that
// counts its deletions.
#include "cad/gxCadContour.h"
#include "cad/gxCadDocument.h"
#include "cad/gxCadLayerManager.h"
#include "cad/gxCadObject.h"
#include "cad/gxCanvas.h"
#include "cad/gxSelectionList.h"
#include "geometry/zdContour.h"
#include "platform/Archive.h"
#include "support/ArchiveLoadError.h"
#include "support/ByteFixture.h"
#include "util/utUuid.h"

#include <QByteArray>
#include <QString>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace cadtest {

// A class seen before, by its map index.
inline QByteArray ClassTag(uint16_t index) {
    const uint16_t tag = uint16_t(0x8000 | index);
    QByteArray b;
    b += char(tag & 0xFF);
    b += char(tag >> 8);
    return b;
}

inline UUID Uuid(const char* text) {
    UUID id;
    EXPECT_TRUE(utUuidFromString(text, &id)) << text;
    return id;
}

inline QByteArray Store(SerialObject& object) {
    QByteArray bytes;
    Archive ar(bytes, Archive::Mode::Store);
    object.Serialize(ar);
    return bytes;
}

// Loads bytes into the object through its Serialize and expects every byte to be read.
inline void Load(SerialObject& object, const QByteArray& bytes) {
    Archive ar(bytes, Archive::Mode::Load);
    object.Serialize(ar);
    EXPECT_EQ(ar.BytesLeft(), 0u);
}

// An open polyline contour through the points (tolerance 0.001).
inline std::unique_ptr<zdContour> Polyline(std::initializer_list<gePoint2> points) {
    auto c = std::make_unique<zdContour>(-1, 0.001);
    const gePoint2* previous = nullptr;
    for (const gePoint2& p : points) {
        if (previous) {
            EXPECT_TRUE(c->AddLine(*previous, p));
        }
        previous = &p;
    }
    return c;
}

// The closed square of side `size` with its lower left corner at (x, y), anticlockwise.
inline std::unique_ptr<zdContour> Square(double x, double y, double size) {
    return Polyline({{x, y}, {x + size, y}, {x + size, y + size}, {x, y + size}, {x, y}});
}

inline std::unique_ptr<gxCadContour> ContourObject(std::unique_ptr<zdContour> contour) {
    return std::make_unique<gxCadContour>(std::move(contour));
}

// A drawing object that records its deletion in a counter it is given.
class CountedObject : public gxCadObject {
public:
    explicit CountedObject(int* deletions) : m_deletions(deletions) {}
    ~CountedObject() override {
        if (m_deletions)
            ++*m_deletions;
    }

private:
    int* m_deletions;
};

// What a canvas was asked to draw.
struct CanvasCall {
    explicit CanvasCall(const char* kind) : what(kind) {}
    std::string what; // "pen", "polyline", "arc", "rect", "polygon", "image", "text"
    COLORREF colour = 0;
    gxPenStyle style = gxPenStyle::Solid;
    gxRasterMode mode = gxRasterMode::Copy;
    std::vector<QPointF> points;
    QString text;
    std::vector<uint8_t> image;    // the indices of a drawn image
    std::vector<COLORREF> palette; // its palette
    int imageWidth = 0;
};

class RecordingCanvas : public gxCanvas {
public:
    void SetPen(COLORREF colour, gxPenStyle style) override {
        CanvasCall c("pen");
        c.colour = colour;
        c.style = style;
        calls.push_back(c);
    }
    void DrawPolyline(const QPointF* points, int count, gxRasterMode mode) override {
        CanvasCall c("polyline");
        c.mode = mode;
        c.points.assign(points, points + count);
        calls.push_back(c);
    }
    void DrawArc(const QPointF& centre, double, double, double, gxRasterMode mode) override {
        CanvasCall c("arc");
        c.mode = mode;
        c.points.push_back(centre);
        calls.push_back(c);
    }
    void FillRect(const QRectF& rect, COLORREF fill, gxRasterMode mode) override {
        CanvasCall c("rect");
        c.colour = fill;
        c.mode = mode;
        c.points = {rect.topLeft(), rect.bottomRight()};
        calls.push_back(c);
    }
    void FillPolygon(const QPointF* points, int count, COLORREF fill) override {
        CanvasCall c("polygon");
        c.colour = fill;
        c.points.assign(points, points + count);
        calls.push_back(c);
    }
    void DrawImage(const QRectF& target, const gxCanvasImage& image) override {
        CanvasCall c("image");
        c.points = {target.topLeft(), target.bottomRight()};
        c.image.assign(image.indices, image.indices + size_t(image.width) * size_t(image.height));
        c.palette.assign(image.palette, image.palette + 256);
        c.imageWidth = image.width;
        calls.push_back(c);
    }
    void DrawText(const QString& text, const QPointF& anchor, gxTextAlignment, COLORREF colour,
                  QRectF* bounds) override {
        CanvasCall c("text");
        c.colour = colour;
        c.text = text;
        c.points.push_back(anchor);
        calls.push_back(c);
        if (bounds)
            *bounds = QRectF(anchor, QSizeF(10, 10));
    }

    int Count(const std::string& what) const {
        int n = 0;
        for (const CanvasCall& c : calls)
            n += c.what == what ? 1 : 0;
        return n;
    }
    // The colours of the pens set, in order.
    std::vector<COLORREF> PenColours() const {
        std::vector<COLORREF> colours;
        for (const CanvasCall& c : calls) {
            if (c.what == "pen")
                colours.push_back(c.colour);
        }
        return colours;
    }

    std::vector<CanvasCall> calls;
};

// A document of one layer manager and one selection.
class TestDocument : public gxCadDocument {
public:
    gxCadLayerManager* GetLayerManager() override { return &manager; }
    gxSelectionList* GetSelectionList() override { return &selection; }

    gxCadLayerManager manager;
    gxSelectionList selection;
};

} // namespace cadtest
