#pragma once
// A raster picture placed on the drawing (a tracing background, the base of component
// previews).  The picture is an 8-bit palette image; a closed rectangle contour, the frame,
// gives its place and size in drawing units.  While unselected it shows faded (every palette
// byte below 230 pushed towards white by the brightness), selected in its true colours; only
// the 256-entry palette changes, never the pixels.
//
// Archive form (class "gxCadBitmap", schema 1): the gxCadObject record, then uint32 version 5;
// byte imported; the frame (object reference, may be null); byte has-image; when it has one,
// the image block: int32 format 1 (an 8-bit BMP file), int32 byte count N, then N bytes, or
// for N = 0 the LZMA form: int32 unpacked size U, int32 properties length 5, the 5 properties
// bytes, int32 packed length C and C bytes.  Then the true palette (1024 bytes), int32 palette
// state, int32 brightness, source file (string, from 2), int32 transparent index (from 3), byte
// draw-frame (from 4).  Reading bounds every length by the bytes left and U by the largest
// image, checks that the LZMA stream gives exactly U bytes and that those decode as a BMP
// file; anything else fails the load with "gxCadBitmap::Serialize - failed to decode bitmap".
#include "cad/gxBitmapImage.h"
#include "cad/gxCadBoundedObject.h"

#include <QString>
#include <functional>
#include <memory>

class gxCadContour;

class gxCadBitmap : public gxCadBoundedObject {
    GX_DECLARE_SERIAL(gxCadBitmap)
public:
    static constexpr uint32_t kVersion = 5;
    static constexpr int32_t kBmpFormat = 1;
    static constexpr int32_t kDefaultBrightness = 120;
    static constexpr int32_t kMaxBrightness = 255;
    // Palette bytes at or above this are left as they are by fading.
    static constexpr int kFadeCeiling = 230;
    // The largest stored image: the largest picture's BMP file.
    static constexpr int64_t kMaxEncodedBytes = gxBitmapImage::kMaxPixels + (int64_t(1) << 20);
    enum PaletteState : int32_t { kFaded = 0, kTrueColours = 1, kTrueColoursNoFrame = 2 };

    gxCadBitmap();
    // Brightness 120, not imported, frame drawn; then SetImage.
    gxCadBitmap(std::unique_ptr<gxBitmapImage> image, const gePoint2& origin, double width, double height,
                double frameTolerance, const QString& sourceFile);
    ~gxCadBitmap() override;

    void Serialize(Archive& ar) override;
    // A copy with an id of its own: picture, frame, palettes and brightness as the file keeps them.
    std::unique_ptr<gxCadObject> Clone() const override;

    // Keeps the image (its palette becomes the true palette) and frames it from `origin`
    // (lower left) by width x height drawing units; `frameTolerance` is the job's contour
    // tolerance.  False (image dropped, no frame) for null or a size not above 0.
    bool SetImage(std::unique_ptr<gxBitmapImage> image, const gePoint2& origin, double width, double height,
                  double frameTolerance);
    // New pixels and palette for the picture, which keeps its frame, place and brightness (a
    // height grid redrawn into it).  False (nothing changed) without a picture, for null or for an
    // image of another width or height.
    bool ReplaceImage(std::unique_ptr<gxBitmapImage> image);
    // Clamped to 0..255; the faded palette is rebuilt.  Nothing without an image.
    void SetBrightness(int value);
    // The properties dialog (its fading), which the drawing forms register; empty: none.
    static void SetPropertiesEditor(std::function<void(gxCadBitmap&)> editor);
    // True while a properties dialog is registered.
    bool HasProperties() const override;
    void EditProperties() override;
    int GetBrightness() const { return m_brightness; }
    const gxBitmapImage* GetImage() const { return m_image.get(); }
    int GetImageWidth() const { return m_image ? m_image->GetWidth() : 0; }
    int GetImageHeight() const { return m_image ? m_image->GetHeight() : 0; }
    const gxPalette& GetSavedPalette() const { return m_savedPalette; }
    const gxCadContour* GetFrame() const { return m_frame.get(); }
    int GetPaletteState() const { return m_paletteState; }
    const QString& GetSourceFile() const { return m_sourceFile; }

    // Display palettes of the tracing form; the pixels and the saved palette never change.
    // ReduceColours shows the picture in `colours` colours (clamped to 2..256) found by the octree
    // quantiser over its pixels: each saved entry shows as the nearest of them.  Answers the
    // colours used (fewer when the picture has fewer), 1 for 256 (the true palette back), 0
    // without an image.
    int ReduceColours(int colours);
    // Entries whose luminance (306 R + 601 G + 117 B) / 1024 exceeds trunc(fraction * 256) show
    // white, all others in the grey level `grey`.
    void ShowThreshold(double fraction, uint8_t grey);
    // Any display palette (the tracing form's linked colours); nothing without an image.
    void ShowPalette(const gxPalette& palette);

    bool IsBitmap() const override { return true; }
    bool CanTransform(int kind) const override;
    void Transform(const geMatrix3& m) override;
    void Draw(gxViewCanvas& view, const gxCadLayer* layer, const gxCadObject* parent) const override;
    // While selected the picture follows the transform being dragged: turned (through the
    // rotated copy, kept until the turn drops below kMinCachedTurnDegrees or ReleaseDrawCache)
    // at the scale PrepareDraw measured, else stretched over the transformed frame's box.  The
    // frame follows when it is drawn.
    void DrawTransformed(gxViewCanvas& view, const geMatrix3& m, COLORREF colour) const override;
    // Measures the picture's scale on screen for DrawTransformed.
    void PrepareDraw(gxViewCanvas& view) override;
    void ReleaseDrawCache(gxViewCanvas& view) override;
    const gxBitmapImage* GetRotatedCache() const { return m_rotatedCache.get(); }
    bool HitTest(gxHitTestRequest& request) const override;
    void RecalcBounds() const override;

    // Turns closer than this to none (degrees, either way) draw the picture unturned.
    static constexpr double kMinCachedTurnDegrees = 1.0;

protected:
    gxBitmapImage* MutableImage() { return m_image.get(); }
    void SetImported(bool imported) { m_imported = imported; }

private:
    // The true palette while selected, the faded one otherwise: the image's palette is what is
    // shown, so drawing may switch it.
    void UpdatePalette() const;
    void ApplyFadedPalette() const;
    // The image block to store: the one last packed or read when it holds the same BMP file,
    // else a new one.
    QByteArray PackImage() const;
    static QByteArray PackImage(const QByteArray& bmp, bool quick);
    // Reads an image block (and keeps it as the last one read when it is packed).
    std::unique_ptr<gxBitmapImage> ReadImageBlock(Archive& ar) const;

    // The image block last packed or read, and a digest of the BMP file it holds: a picture
    // stored again unchanged (an undo snapshot stores every picture a paste or a delete takes
    // away) reuses the block instead of packing the picture again.  Files take only a block
    // packed here at their own level (`thorough`); undo snapshots take any.
    struct PackedBlock {
        QByteArray bmpDigest;
        QByteArray block;
        bool thorough = false;
    };
    mutable PackedBlock m_packed;

    std::unique_ptr<gxBitmapImage> m_image;
    std::unique_ptr<gxCadContour> m_frame;
    bool m_imported = true;
    mutable int32_t m_paletteState = kFaded; // which palette the image shows now
    int32_t m_brightness = kDefaultBrightness;
    gxPalette m_savedPalette{};
    QString m_sourceFile;
    bool m_drawFrame = true;
    // Drawing caches, not stored.
    mutable std::unique_ptr<gxBitmapImage> m_rotatedCache;
    double m_scaleX = 1.0; // screen pixels per image pixel
    double m_scaleY = 1.0;
};
