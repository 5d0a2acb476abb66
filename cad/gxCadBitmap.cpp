/*
 * Keeps a palette picture inside a frame contour, draws it faded or in true colours, and stores it
 * as a BMP block, packed where possible. m_savedPalette holds the true colours, while the palette
 * inside m_image is what is shown; the display methods derive the second from the first, and
 * UpdatePalette settles it before drawing. For a drag, PrepareDraw measures the screen scale that
 * DrawTransformed then applies to turned pictures. Storing and loading share the block cached in
 * m_packed, which is recognised by a digest of the BMP bytes.
 */
#include "cad/gxCadBitmap.h"
#include "cad/gxPicturePacking.h"

#include "cad/gxArchiveSupport.h"
#include "cad/gxCadContour.h"
#include "cad/gxFramedPicture.h"
#include "cad/gxHitTestRequest.h"
#include "cad/gxViewCanvas.h"
#include "cad/zCursorHitInfo.h"
#include "platform/Archive.h"
#include "platform/LzmaCodec.h"
#include "util/utCQuantizer.h"
#include "util/utNearestColour.h"

#include <QCryptographicHash>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

GX_IMPLEMENT_SERIAL(gxCadBitmap, gxCadObject, 1)

namespace {
constexpr double kBitmapDegreesPerRadian = 180.0 / std::numbers::pi;
constexpr double kBitmapFullTurnDegrees = 360.0;
// The compressor settings of stored pictures: level 5, 1 MiB dictionary, lc 3, lp 0, pb 2,
// 32 fast bytes.
constexpr int kBitmapLzmaLevel = 5;
// The quick packing's level: the fast encoder with a hash-chain match finder.
constexpr int kQuickBitmapLzmaLevel = 1;
constexpr unsigned kBitmapLzmaDictionary = 1u << 20;
constexpr int kBitmapLzmaLc = 3;
constexpr int kBitmapLzmaLp = 0;
constexpr int kBitmapLzmaPb = 2;
constexpr int kBitmapLzmaFastBytes = 32;
constexpr int kBitmapLzmaThreads = 2;
// Stored as the length field of a packed block; reading refuses any other value.
constexpr int32_t kBitmapLzmaPropsLength = 5;
// Pictures show in 2 colours at least; 256 is the true palette.
constexpr int kFewestReducedColours = 2;
const char* const kDecodeFailure = "gxCadBitmap::Serialize - failed to decode bitmap";

// Counts the live gxQuickPicturePacking objects of this thread, so they can be nested and do not
// affect pictures packed on other threads.
thread_local int t_quickPacking = 0;

// Adds the brightness but stops at the ceiling, and leaves bytes at or above it alone, so fading
// never darkens. With brightness 120, 50 becomes 170, 150 becomes 230 rather than 270, and 240
// stays 240.
uint8_t Faded(uint8_t c, int brightness) {
    return c < gxCadBitmap::kFadeCeiling ? uint8_t(std::min(gxCadBitmap::kFadeCeiling, c + brightness)) : c;
}
} // namespace

gxCadBitmap::gxCadBitmap() = default;

gxCadBitmap::gxCadBitmap(std::unique_ptr<gxBitmapImage> image, const gePoint2& origin, double width,
                         double height, double frameTolerance, const QString& sourceFile)
    : m_imported(false), m_sourceFile(sourceFile) {
    SetImage(std::move(image), origin, width, height, frameTolerance);
}

gxCadBitmap::~gxCadBitmap() = default;

bool gxCadBitmap::SetImage(std::unique_ptr<gxBitmapImage> image, const gePoint2& origin, double width,
                           double height, double frameTolerance) {
    // The old picture goes first, so a failure leaves neither image nor frame instead of a picture
    // that no longer matches its frame.
    m_image.reset();
    InvalidateBounds();
    m_frame = image ? gxFramedPicture::MakeFrame(origin, width, height, frameTolerance) : nullptr;
    if (!m_frame)
        return false;
    m_image = std::move(image);
    // The true colours must be copied before SetBrightness, which overwrites the image's palette
    // with the faded one.
    m_savedPalette = m_image->GetPalette();
    SetBrightness(m_brightness);
    return true;
}

bool gxCadBitmap::ReplaceImage(std::unique_ptr<gxBitmapImage> image) {
    // The frame's proportions and the scale per image pixel both rest on the pixel size, so only
    // an image of equal size can slip in without touching them.
    if (!m_image || !image || image->GetWidth() != m_image->GetWidth() ||
        image->GetHeight() != m_image->GetHeight())
        return false;
    m_image = std::move(image);
    // The rotated copy was made from the old pixels.
    m_rotatedCache.reset();
    m_savedPalette = m_image->GetPalette();
    SetBrightness(m_brightness);
    return true;
}

namespace {
// One editor serves all pictures. The function static is built on first use, so registering is
// possible even while other statics are being initialised.
std::function<void(gxCadBitmap&)>& BitmapPropertiesEditor() {
    static std::function<void(gxCadBitmap&)> editor;
    return editor;
}
} // namespace

void gxCadBitmap::SetPropertiesEditor(std::function<void(gxCadBitmap&)> editor) {
    BitmapPropertiesEditor() = std::move(editor);
}

bool gxCadBitmap::HasProperties() const {
    return bool(BitmapPropertiesEditor());
}

void gxCadBitmap::EditProperties() {
    if (BitmapPropertiesEditor())
        BitmapPropertiesEditor()(*this);
}

void gxCadBitmap::SetBrightness(int value) {
    if (!m_image)
        return;
    m_brightness = std::clamp(value, 0, kMaxBrightness);
    ApplyFadedPalette();
}

// Feeds the quantiser one true colour per pixel, then maps each palette entry to the nearest
// colour found, so the pixels keep their indices. It works from the saved palette, which makes
// repeated calls independent of each other.
int gxCadBitmap::ReduceColours(int colours) {
    if (!m_image)
        return 0;
    int n = std::clamp(colours, kFewestReducedColours, utCQuantizer::kMaxColours);
    m_image->SetPalette(m_savedPalette);
    if (n == utCQuantizer::kMaxColours)
        return 1;
    // Finer colour bits for few colours, where each one matters more.
    constexpr int kFewColours = 17;
    // 16 colours or fewer use 8 bits, 17 or more use 7.
    utCQuantizer quantizer(n, n < kFewColours ? 8 : 7);
    for (uint8_t index : m_image->Pixels()) {
        const gxRgbQuad& c = m_savedPalette[index];
        quantizer.AddColour(c.red, c.green, c.blue);
    }
    std::vector<utRgbQuad> found = quantizer.FillPalette();
    // Becomes the number of colours found, but never more than asked for nor fewer than 2: a
    // request for 16 with 5 found gives 5, with 1 found gives 2.
    n = std::max(std::min(n, int(found.size())), kFewestReducedColours);
    // Pads the list when fewer than two colours were found, so that taking the first n entries
    // stays in range.
    found.resize(size_t(std::max(n, int(found.size()))));
    const std::vector<utRgbQuad> choices(found.begin(), found.begin() + n);
    gxPalette shown{};
    for (size_t i = 0; i < shown.size(); ++i) {
        const gxRgbQuad& c = m_savedPalette[i];
        const utRgbQuad& nearest = choices[size_t(utNearestPaletteIndex(choices, c.red, c.green, c.blue))];
        shown[i] = {nearest.blue, nearest.green, nearest.red, 0};
    }
    m_image->SetPalette(shown);
    return n;
}

void gxCadBitmap::ShowThreshold(double fraction, uint8_t grey) {
    if (!m_image)
        return;
    // The luminance weights add up to 1024, so the shift by 10 gives 0 to 255. A fraction of 0.5
    // gives threshold 128: luminance 128 shows grey and 129 white. A fraction of 1.0 gives 256,
    // which no entry exceeds.
    const int threshold = int(fraction * 256.0);
    gxPalette shown{};
    for (size_t i = 0; i < shown.size(); ++i) {
        const gxRgbQuad& c = m_savedPalette[i];
        const int luminance = (306 * c.red + 601 * c.green + 117 * c.blue) >> 10;
        const uint8_t level = luminance > threshold ? 255 : grey;
        shown[i] = {level, level, level, 0};
    }
    m_image->SetPalette(shown);
}

// The palette state is not changed here, nor by the other two display methods, so draws leave the
// palette in place until UpdatePalette finds that the state no longer fits the selection.
void gxCadBitmap::ShowPalette(const gxPalette& palette) {
    if (m_image)
        m_image->SetPalette(palette);
}

// Starts from the saved palette each time, so repeated fading does not build up. The callers make
// sure that there is an image.
void gxCadBitmap::ApplyFadedPalette() const {
    gxPalette faded = m_savedPalette;
    for (gxRgbQuad& q : faded) {
        q.blue = Faded(q.blue, m_brightness);
        q.green = Faded(q.green, m_brightness);
        q.red = Faded(q.red, m_brightness);
    }
    m_image->SetPalette(faded);
}

// Rewrites the palette only when the recorded state disagrees with the selection, so repeated
// draws do no palette work. A selected picture in kTrueColoursNoFrame is left as it is, while an
// unselected one goes to faded from either true-colour state.
void gxCadBitmap::UpdatePalette() const {
    if (!m_image)
        return;
    if (IsSelected()) {
        if (m_paletteState == kFaded) {
            m_paletteState = kTrueColours;
            m_image->SetPalette(m_savedPalette);
        }
    } else if (m_paletteState != kFaded) {
        ApplyFadedPalette();
        m_paletteState = kFaded;
    }
}

// ---- Geometry -----------------------------------------------------------------------------------

bool gxCadBitmap::CanTransform(int kind) const {
    return (kind & (kGxTransformStretch | kGxTransformRotate)) == 0;
}

// The frame carries place and size, so it takes the matrix, and the cached bounds are dropped
// because they came from it. The pixels hold no position and go through MirrorLike instead.
void gxCadBitmap::Transform(const geMatrix3& m) {
    if (m_frame)
        m_frame->Transform(m);
    InvalidateBounds();
    IncrementModificationCount();
    if (m_image)
        gxFramedPicture::MirrorLike(*m_image, m);
}

// Without a frame the bounds stay invalid, which Draw and PrepareDraw test before they use the
// box.
void gxCadBitmap::RecalcBounds() const {
    m_bounds.SetInvalid();
    if (m_frame)
        m_bounds = m_frame->GetBoundingBox();
}

void gxCadBitmap::Draw(gxViewCanvas& view, const gxCadLayer* layer, const gxCadObject* parent) const {
    gxCanvas* canvas = view.GetCanvas();
    // At full brightness nothing is drawn, not even the frame of a selected picture.
    if (!m_image || !m_frame || m_brightness >= kMaxBrightness || !canvas)
        return;
    const geBox2& box = GetBoundingBox();
    if (box.IsInvalid())
        return;
    // Must come before the draw call, which is handed the image's current palette.
    UpdatePalette();
    gxFramedPicture::Draw(view, *m_image, m_image->GetPalette(), box);
    // After UpdatePalette this state implies that the picture is selected, so an unselected one
    // shows no frame.
    if (m_paletteState == kTrueColours && layer && m_drawFrame) {
        m_frame->SetSelected(true);
        m_frame->Draw(view, layer, parent ? parent : this);
    }
}

void gxCadBitmap::PrepareDraw(gxViewCanvas& view) {
    // Reset first, so a picture without image or valid box does not keep the scale of an earlier
    // view.
    m_scaleX = m_scaleY = 1.0;
    const geBox2& box = GetBoundingBox();
    if (!m_image || box.IsInvalid())
        return;
    const QRectF rect(view.WorldToScreen(gePoint2(box.min.x, box.max.y)),
                      view.WorldToScreen(gePoint2(box.max.x, box.min.y)));
    // A picture 200 pixels wide that spans 400 screen pixels gets a scale of 2.
    m_scaleX = std::fabs(rect.width()) / m_image->GetWidth();
    m_scaleY = std::fabs(rect.height()) / m_image->GetHeight();
}

void gxCadBitmap::ReleaseDrawCache(gxViewCanvas&) {
    m_rotatedCache.reset();
}

void gxCadBitmap::DrawTransformed(gxViewCanvas& view, const geMatrix3& m, COLORREF colour) const {
    if (IsSelected() && m_image && m_frame) {
        const geBox2& box = GetBoundingBox();
        geBox2 moved;
        moved.SetInvalid();
        // All four corners are transformed, because after a turn any of them can give an extreme
        // of the new box.
        for (const gePoint2& corner :
             {box.min, gePoint2(box.max.x, box.min.y), box.max, gePoint2(box.min.x, box.max.y)})
            moved.Merge(gePoint2(m.m[0][0] * corner.x + m.m[0][1] * corner.y + m.m[0][2],
                                 m.m[1][0] * corner.x + m.m[1][1] * corner.y + m.m[1][2]));
        const QRectF rect = QRectF(view.WorldToScreen(gePoint2(moved.min.x, moved.max.y)),
                                   view.WorldToScreen(gePoint2(moved.max.x, moved.min.y)))
                                .normalized();
        UpdatePalette();
        // The turn of the drawing's x axis, anticlockwise, 0 to 360.
        double turn = std::atan2(m.m[1][0], m.m[0][0]) * kBitmapDegreesPerRadian;
        // atan2 answers -180 to 180, so a clockwise quarter turn of -90 becomes 270.
        if (turn < 0.0)
            turn += kBitmapFullTurnDegrees;
        // Turns of 0.5 or 359.5 degrees count as none, as does a plain move; these take the
        // cheaper path without a rotated copy.
        if (turn > kMinCachedTurnDegrees && turn < kBitmapFullTurnDegrees - kMinCachedTurnDegrees) {
            m_rotatedCache = m_image->RotatedCopy(turn);
            // The copy is null when it would exceed the pixel limit; the picture is then left out
            // and the frame alone can follow the drag.
            if (m_rotatedCache) {
                // The rotated copy has a box of its own, so its screen size comes from its own
                // pixel counts: at scale 2, a copy of 300 x 300 covers 600 x 600 screen pixels,
                // centred on the moved box.
                const QSizeF size(m_rotatedCache->GetWidth() * m_scaleX,
                                  m_rotatedCache->GetHeight() * m_scaleY);
                QRectF target(QPointF(0, 0), size);
                target.moveCenter(rect.center());
                gxFramedPicture::DrawInScreenRect(view, *m_rotatedCache, m_image->GetPalette(), target);
            }
        } else {
            m_rotatedCache.reset();
            gxFramedPicture::DrawInScreenRect(view, *m_image, m_image->GetPalette(), rect);
        }
    }
    // Outside the selection test above, so the frame follows the drag even when the picture itself
    // is not selected.
    if (m_frame && m_drawFrame) {
        m_frame->SetSelected(true);
        m_frame->DrawTransformed(view, m, colour);
    }
}

// Needs an opaque pixel under the cursor, so the transparent parts of a picture do not answer.
bool gxCadBitmap::HitTest(gxHitTestRequest& request) const {
    if (!m_image || !m_frame ||
        !gxFramedPicture::IsOnOpaquePixel(*m_image, GetBoundingBox(), request.cursor,
                                          gxFramedPicture::FarEdge::Outside))
        return false;
    request.hit = std::make_unique<zCursorHitInfo>(zHitKind::Area, this, request.cursor, request.cursor, 0.0);
    return true;
}

// ---- Archive form -------------------------------------------------------------------------------

gxQuickPicturePacking::gxQuickPicturePacking() {
    ++t_quickPacking;
}
gxQuickPicturePacking::~gxQuickPicturePacking() {
    --t_quickPacking;
}
bool gxQuickPicturePacking::Active() {
    return t_quickPacking > 0;
}

namespace {
// Stands for the BMP bytes in comparisons, so the cache need not hold an unpacked copy of the
// picture.
QByteArray BmpDigest(const QByteArray& bmp) {
    return QCryptographicHash::hash(bmp, QCryptographicHash::Blake2b_256);
}

// The packed form of an image block: a BMP file of `unpackedBytes` as LZMA properties and stream.
QByteArray LzmaImageBlock(int32_t unpackedBytes, QByteArrayView props, QByteArrayView stream) {
    QByteArray block;
    Archive ar(block, Archive::Mode::Store);
    // The zero sits where the plain form has its byte count, and ReadImageBlock takes it as the
    // mark of the packed form.
    ar << gxCadBitmap::kBmpFormat << int32_t(0) << unpackedBytes << kBitmapLzmaPropsLength;
    ar.Write(props.data(), size_t(props.size()));
    ar << int32_t(stream.size());
    ar.Write(stream.data(), size_t(stream.size()));
    return block;
}
} // namespace

// The BMP is built and hashed on each call, as no flag tracks pixel changes; a match saves just
// the packing. The palette is part of the BMP, so a changed display palette also leads to a new
// block.
QByteArray gxCadBitmap::PackImage() const {
    const QByteArray bmp = m_image->ToBmp();
    const bool quick = gxQuickPicturePacking::Active();
    const QByteArray digest = BmpDigest(bmp);
    // A thorough block serves both uses, while a quick one, or one read from an archive, serves
    // only while quick packing is active.
    if (digest == m_packed.bmpDigest && (quick || m_packed.thorough))
        return m_packed.block;
    QByteArray block = PackImage(bmp, quick);
    m_packed = {digest, block, !quick};
    return block;
}

QByteArray gxCadBitmap::PackImage(const QByteArray& bmp, bool quick) {
    // Leaves room for data that does not shrink: 10000 BMP bytes get a buffer of 21024.
    // LzmaCompress then sets streamSize to the length really used.
    QByteArray stream(bmp.size() * 2 + 1024, '\0');
    size_t streamSize = size_t(stream.size());
    unsigned char props[kLzmaPropsSize];
    size_t propsSize = kLzmaPropsSize;
    const int result =
        LzmaCompress(reinterpret_cast<unsigned char*>(stream.data()), &streamSize,
                     reinterpret_cast<const unsigned char*>(bmp.constData()), size_t(bmp.size()), props,
                     &propsSize, quick ? kQuickBitmapLzmaLevel : kBitmapLzmaLevel, kBitmapLzmaDictionary,
                     kBitmapLzmaLc, kBitmapLzmaLp, kBitmapLzmaPb, kBitmapLzmaFastBytes, kBitmapLzmaThreads);
    if (result == 0 && propsSize == kLzmaPropsSize)
        return LzmaImageBlock(int32_t(bmp.size()), QByteArrayView(props, qsizetype(kLzmaPropsSize)),
                              QByteArrayView(stream.constData(), qsizetype(streamSize)));
    // The picture is kept uncompressed rather than lost.
    QByteArray block;
    Archive ar(block, Archive::Mode::Store);
    // The byte count is not zero here, which tells the reader that plain BMP bytes follow.
    ar << kBmpFormat << int32_t(bmp.size());
    ar.Write(bmp.constData(), size_t(bmp.size()));
    return block;
}

std::unique_ptr<gxBitmapImage> gxCadBitmap::ReadImageBlock(Archive& ar) const {
    if (ar.Read<int32_t>() != kBmpFormat)
        throw ArchiveError(kDecodeFailure);
    const int32_t byteCount = ar.Read<int32_t>();
    QByteArray bmp;
    std::optional<PackedBlock> packedBlock;
    if (byteCount != 0) {
        // Tested before reading, so a damaged count cannot ask for more than the archive still
        // holds.
        if (byteCount < 0 || size_t(byteCount) > ar.BytesLeft())
            throw ArchiveError(kDecodeFailure);
        bmp = ar.ReadBytes(size_t(byteCount));
    } else {
        const int32_t unpacked = ar.Read<int32_t>();
        const int32_t propsLength = ar.Read<int32_t>();
        // The unpacked size may rightly exceed the bytes left, so the largest picture's file
        // bounds it instead.
        if (unpacked <= 0 || unpacked > kMaxEncodedBytes || propsLength != kBitmapLzmaPropsLength)
            throw ArchiveError(kDecodeFailure);
        QByteArray packed = ar.ReadBytes(kLzmaPropsSize);
        const int32_t packedLength = ar.Read<int32_t>();
        if (packedLength < 0 || size_t(packedLength) > ar.BytesLeft())
            throw ArchiveError(kDecodeFailure);
        // LzmaUnpack takes properties and stream as one run of bytes; they are split again below
        // to rebuild the block for the cache.
        packed += ar.ReadBytes(size_t(packedLength));
        // The picture's headers must agree with the size before more than they are unpacked.
        std::optional<QByteArray> raw = LzmaUnpack(
            packed, size_t(unpacked), {gxBitmapImage::kBmpHeadersBytes, gxBitmapImage::BmpHeaderFitsLength});
        if (!raw)
            throw ArchiveError(kDecodeFailure);
        bmp = std::move(*raw);
        // Marked as not thorough because the block does not record the level it was packed at.
        // Quick packing can reuse it, while a thorough save packs the picture again.
        packedBlock = PackedBlock{BmpDigest(bmp),
                                  LzmaImageBlock(unpacked, QByteArrayView(packed).first(kLzmaPropsSize),
                                                 QByteArrayView(packed).sliced(kLzmaPropsSize)),
                                  false};
    }
    std::unique_ptr<gxBitmapImage> image = gxBitmapImage::FromBmp(bmp);
    if (!image)
        throw ArchiveError(kDecodeFailure);
    // Cached only now that the bytes have proved to be a picture.
    if (packedBlock)
        m_packed = std::move(*packedBlock);
    return image;
}

// Copies by way of the archive form, so the copy has what a file would keep and none of the
// drawing caches. A failure while storing or loading gives null instead of an exception.
std::unique_ptr<gxCadObject> gxCadBitmap::Clone() const {
    QByteArray bytes;
    auto copy = std::make_unique<gxCadBitmap>();
    try {
        {
            // The inner scope ends the storing archive before its bytes are read back.
            Archive out(bytes, Archive::Mode::Store);
            const_cast<gxCadBitmap*>(this)->Serialize(out);
        }
        Archive in(std::as_const(bytes), Archive::Mode::Load);
        copy->Serialize(in);
    } catch (const std::exception&) {
        return nullptr;
    }
    copy->CreateNewId();
    copy->CopyAttributes(this);
    return copy;
}

// Both halves must handle the fields in the same order. A new field belongs at the end, with a
// higher kVersion and a version test when loading.
void gxCadBitmap::Serialize(Archive& ar) {
    gxCadObject::Serialize(ar);
    if (ar.IsStoring()) {
        ar << kVersion << m_imported;
        ar.WriteObject(m_frame.get());
        ar << bool(m_image);
        if (m_image) {
            const QByteArray block = PackImage();
            ar.Write(block.constData(), size_t(block.size()));
        }
        // The palette inside the image block is the one on display, so the true colours are stored
        // separately.
        ar.Write(m_savedPalette.data(), sizeof(gxPalette));
        ar << m_paletteState << m_brightness << m_sourceFile;
        ar << int32_t(m_image ? m_image->GetTransparentIndex() : -1) << m_drawFrame;
        return;
    }
    const int32_t version = ar.ReadVersion(int32_t(kVersion), "gxCadBitmap::Serialize");
    bool imported = false;
    ar >> imported;
    std::unique_ptr<gxCadContour> frame(ar.ReadObject<gxCadContour>());
    bool hasImage = false;
    ar >> hasImage;
    std::unique_ptr<gxBitmapImage> image;
    if (hasImage)
        image = ReadImageBlock(ar);
    gxPalette saved;
    ar.Read(saved.data(), sizeof(gxPalette));
    const int32_t state = ar.Read<int32_t>();
    const int32_t brightness = ar.Read<int32_t>();
    QString source;
    // Older records end sooner; the fields they lack default to no source file, no transparent
    // index and a drawn frame.
    if (version >= 2)
        ar >> source;
    int32_t transparent = -1;
    if (version >= 3)
        ar >> transparent;
    bool drawFrame = true;
    if (version >= 4)
        ar >> drawFrame;
    // -1 stands for no transparent index, and 255 is the last palette entry.
    if (transparent < -1 || transparent > 255)
        throw ArchiveError("gxCadBitmap::Serialize - transparent index out of range");
    // These members are set only after the reads and checks above, so a load that throws leaves
    // the former picture, frame and palette together.
    m_imported = imported;
    m_frame = std::move(frame);
    m_image = std::move(image);
    m_savedPalette = saved;
    // Palette state and brightness are pulled into range instead of failing the load: a stored
    // brightness of 300 becomes 255.
    m_paletteState = std::clamp<int32_t>(state, kFaded, kTrueColoursNoFrame);
    m_brightness = std::clamp<int32_t>(brightness, 0, kMaxBrightness);
    m_sourceFile = source;
    m_drawFrame = drawFrame;
    if (m_image) {
        // The index comes from the record, not from the image block.
        m_image->SetTransparentIndex(transparent);
        // The image's palette as stored is what is shown until the next draw settles it.
        m_paletteState = kFaded;
        ApplyFadedPalette();
    }
    // The bounds belonged to the former frame.
    InvalidateBounds();
}
