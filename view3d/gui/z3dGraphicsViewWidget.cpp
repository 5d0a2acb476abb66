/*
 * Shows a list of drawables in an OpenGL widget and runs the view's commands. Changes to the
 * camera, the display settings or the list end in RequestFrame, and paintGL redraws only when
 * FrameKey differs from the key of the frame last drawn. A pass draws the surfaces, then the other
 * drawables (from a display list while navigating), then the origin axes, a pending image export
 * and the button bar. The camera works in device pixels and gets its size from resizeGL, which
 * also applies the first standard view.
 */
#include "view3d/gui/z3dGraphicsViewWidget.h"
#include "util/utFileDialogFolders.h"
#include "util/utKeyMix.h"
#include "view3d/z3dSurfaceDetail.h"

#include "geometry/z3dDrawable.h"
#include "geometry/z3dDrawableList.h"
#include "util/AppDefaults.h"
#include "util/utAppServices.h"
#include "util/utMessageBox.h"
#include "util/utProfile.h"
#include "util/utUiHooks.h"
#include "view3d/z3dButtonBar.h"
#include "view3d/z3dGifEncoder.h"
#include "view3d/z3dViewDisplay.h"

#include <GL/gl.h>
#include <QOpenGLContext>
#include <QOpenGLFunctions>

#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr z3dColour kWhite = 0x00FFFFFF;
// The pen the paint pass starts with: red 150, green 150, blue 50.
constexpr z3dColour kPaintStartColour = 0x00329696;
// The origin axes' size: this share of the larger visible extent.
constexpr double kOriginAxesShare = 0.04;
} // namespace

z3dGraphicsViewWidget::z3dGraphicsViewWidget(z3dDrawableList* list, QWidget* parent)
    : QOpenGLWidget(parent), m_list(list) {
    // The framebuffer keeps its frame between paints, for the paints that can show it again.
    setUpdateBehavior(QOpenGLWidget::PartialUpdate);
    z3dViewDisplay& display = z3dViewDisplay::Global();
    display.ResetFromSettings();
    m_savedOrthographic = display.orthographic;
    m_camera.SetOrthographic(display.orthographic);
    // glDrawPixels takes rows from the bottom up while QImage stores them top down, so the bar is
    // flipped once here.
    m_barPixels = MakeButtonBarImage().mirrored(false, true);
    setMouseTracking(true); // the cursor read-out follows the mouse without a button
    setFocusPolicy(Qt::StrongFocus);
    if (m_list)
        m_list->SetView(this);
}

z3dGraphicsViewWidget::~z3dGraphicsViewWidget() {
    // The list may have been given another view since; only a link to this widget is cleared.
    if (m_list && m_list->GetView() == this)
        m_list->SetView(nullptr);
    if (m_sceneList && context()) {
        makeCurrent();
        glDeleteLists(m_sceneList, 1);
        glDeleteTextures(1, &m_blockTexture);
        doneCurrent();
    }
}

// ---- window and paint -----------------------------------------------------------------------------

void z3dGraphicsViewWidget::RequestFrame() {
    // The counter is part of FrameKey, so a requested frame is really drawn even when the camera
    // and settings are unchanged. A bare update() with nothing changed would only show the old
    // frame again.
    ++m_frameRequests;
    update();
}

// Hashes what decides the picture: the request count, both camera matrices, the window size, the
// display flags and the identity, order and visibility of the drawables. A change inside a
// drawable does not alter the key, so whoever makes one has to ask for a frame.
uint64_t z3dGraphicsViewWidget::FrameKey() const {
    uint64_t key = utKeyMix(0, m_frameRequests);
    const auto mixDouble = [&key](double value) {
        uint64_t bits = 0;
        // Mixes the exact bits of the value, so the smallest camera movement gives a new key.
        std::memcpy(&bits, &value, sizeof bits);
        key = utKeyMix(key, bits);
    };
    double matrix[16];
    m_camera.GetProjectionGL(matrix);
    for (const double m : matrix)
        mixDouble(m);
    m_camera.GetModelViewGL(matrix);
    for (const double m : matrix)
        mixDouble(m);
    for (const uint64_t word :
         {uint64_t(m_camera.GetWidth()), uint64_t(m_camera.GetHeight()), uint64_t(GetClearColour()),
          uint64_t(m_shaded), uint64_t(m_showBar), uint64_t(m_sizedOnce),
          uint64_t(AppDefaults::Get3dViewDrawOrigin()), uint64_t(reinterpret_cast<uintptr_t>(m_list))})
        key = utKeyMix(key, word);
    if (m_list)
        for (const z3dDrawable* drawable : m_list->GetDrawables()) {
            key = utKeyMix(key, uint64_t(reinterpret_cast<uintptr_t>(drawable)));
            key = utKeyMix(key, uint64_t(drawable->IsVisibleFlagSet()));
        }
    return key;
}

void z3dGraphicsViewWidget::initializeGL() {
    ++m_frameRequests; // a new context: nothing of an earlier frame is left
    // A texture name belongs to the context that made it; zeroing it and its size makes
    // BlitImageBlocks create a fresh one.
    m_blockTexture = 0;
    m_blockTextureWidth = m_blockTextureHeight = 0;
    ApplyColour(GetClearColour());
    glClearDepth(1.0);
    glDisable(GL_DEPTH_TEST);
    m_depthTest = false;
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_FALSE);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_PACK_SWAP_BYTES, GL_FALSE);
    glPixelStorei(GL_UNPACK_SWAP_BYTES, GL_FALSE);
}

z3dColour z3dGraphicsViewWidget::GetClearColour() const {
    return m_shaded ? z3dViewDisplay::Global().topColour : kWhite;
}

bool z3dGraphicsViewWidget::GetImageBuffer(z3dImageBuffer& buffer) {
    const int width = m_camera.GetWidth(), height = m_camera.GetHeight();
    if (width <= 0 || height <= 0)
        return false;
    // The buffer handed out points into m_frameImage, four bytes a pixel, and holds until the next
    // resize of that vector. At an unchanged size the old pixels are still in it.
    m_frameImage.resize(size_t(width) * size_t(height) * 4);
    buffer = {m_frameImage.data(), width, height};
    return true;
}

void z3dGraphicsViewWidget::BlitImageBuffer(int left, int top, int right, int bottom) {
    const int width = m_camera.GetWidth(), height = m_camera.GetHeight();
    ClampSpan(left, top, right, bottom);
    // An image made for another window size no longer matches in byte count and is not drawn.
    if (m_frameImage.size() != size_t(width) * size_t(height) * 4 || left > right || top > bottom)
        return;
    // The rectangle has inclusive edges and y down, but the image rows run bottom up. In a window
    // 100 high, top 20 and bottom 79 start at image row 100 - 1 - 79 = 20 and take 60 rows.
    DrawWindowPixels(left, height - 1 - bottom, right - left + 1, bottom - top + 1,
                     m_frameImage.data() + (size_t(height - 1 - bottom) * size_t(width) + size_t(left)) * 4,
                     width);
}

bool z3dGraphicsViewWidget::GetBlockImageBuffer(int columns, int rows, z3dImageBuffer& buffer) {
    if (columns <= 0 || rows <= 0 || columns > m_camera.GetWidth() || rows > m_camera.GetHeight())
        return false;
    m_blockImage.resize(size_t(columns) * size_t(rows) * 4);
    buffer = {m_blockImage.data(), columns, rows};
    return true;
}

// Stretches the small image from GetBlockImageBuffer over the rectangle, each of its pixels
// covering block x block window pixels. Unlike BlitImageBuffer it refuses a rectangle that leaves
// the window instead of clamping it.
void z3dGraphicsViewWidget::BlitImageBlocks(int left, int top, int right, int bottom, int block) {
    const int width = m_camera.GetWidth(), height = m_camera.GetHeight();
    if (block < 1 || left < 0 || top < 0 || right >= width || bottom >= height || left > right ||
        top > bottom)
        return;
    // Rounds up to whole blocks: 5 pixels at blocks of 2 give 4 / 2 + 1 = 3 columns, the last one
    // cut. The size test then makes sure the image was requested for this same division.
    const int columns = (right - left) / block + 1, rows = (bottom - top) / block + 1;
    if (m_blockImage.size() != size_t(columns) * size_t(rows) * 4)
        return;
    // One texture the window's blocks fit in, made once a size: each frame only replaces its
    // pixels, a quarter of the window's at blocks of 2.
    const int textureWidth = (width + block - 1) / block, textureHeight = (height + block - 1) / block;
    // Brings back the enable flags, the texture binding and the texture environment at
    // glPopAttrib. Pixel store settings are client state and are not covered by it.
    glPushAttrib(GL_ENABLE_BIT | GL_TEXTURE_BIT);
    if (!m_blockTexture)
        glGenTextures(1, &m_blockTexture);
    glBindTexture(GL_TEXTURE_2D, m_blockTexture);
    // Storage is allocated again only when the window size or block size changes the texture size.
    // Nearest filtering keeps the blocks hard edged and stops texels outside the uploaded part
    // from bleeding in.
    if (textureWidth != m_blockTextureWidth || textureHeight != m_blockTextureHeight) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, textureWidth, textureHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     nullptr);
        m_blockTextureWidth = textureWidth;
        m_blockTextureHeight = textureHeight;
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, columns, rows, GL_RGBA, GL_UNSIGNED_BYTE, m_blockImage.data());
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glEnable(GL_TEXTURE_2D);
    // Like the full frame's pixels: under whatever the other drawables draw next, no depth written.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_BLEND);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0.0, width, 0.0, height, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    // Window y runs up here.  The image's top row of blocks starts at the rectangle's top edge, so
    // a cut row of blocks ends at its bottom edge; a cut column likewise at its right edge.
    const double x0 = left, x1 = right + 1, y0 = height - 1 - bottom, y1 = height - top;
    // Texture coordinates count texels over the whole texture, of which only columns x rows are
    // filled. For 5 pixels at blocks of 2 the span is 2.5 texels: s runs from 0 to 2.5, while t
    // ends at row 3 and starts at 0.5, which cuts the bottom row in half.
    const double s1 = (x1 - x0) / block / textureWidth;
    const double t1 = double(rows) / textureHeight, t0 = t1 - (y1 - y0) / block / textureHeight;
    glBegin(GL_QUADS);
    glTexCoord2d(0.0, t0);
    glVertex2d(x0, y0);
    glTexCoord2d(s1, t0);
    glVertex2d(x1, y0);
    glTexCoord2d(s1, t1);
    glVertex2d(x1, y1);
    glTexCoord2d(0.0, t1);
    glVertex2d(x0, y1);
    glEnd();
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopAttrib();
}

void z3dGraphicsViewWidget::DrawWindowPixels(int x, int y, int columns, int rows, const uint8_t* pixels,
                                             int rowLength) {
    const int width = m_camera.GetWidth(), height = m_camera.GetHeight();
    // Window pixels straight onto the frame, under whatever the other drawables draw next.
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0.0, width, 0.0, height, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    // m_depthTest is not touched here, so the real GL state has to be put back as it was found for
    // the two to keep agreeing.
    const GLboolean depth = glIsEnabled(GL_DEPTH_TEST);
    glDisable(GL_DEPTH_TEST);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // With the full image width as row length, GL steps over the pixels beside the rectangle;
    // without it, a part narrower than the window would come out sheared.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, rowLength);
    // A raster position outside the view volume is invalid and makes glDrawPixels draw nothing, so
    // x and y must lie within the window.
    glRasterPos2i(x, y);
    glDrawPixels(columns, rows, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    if (depth)
        glEnable(GL_DEPTH_TEST);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
}

void z3dGraphicsViewWidget::GetBackgroundColours(z3dColour& top, z3dColour& bottom) const {
    // Outside shaded mode both colours are white, so a gradient between them is plain white.
    top = GetClearColour();
    bottom = m_shaded ? z3dViewDisplay::Global().bottomColour : top;
}

void z3dGraphicsViewWidget::resizeGL(int w, int h) {
    ++m_frameRequests; // the framebuffer was made anew
    // Qt passes logical sizes, while the camera and the GL calls here count device pixels: 801 at
    // a ratio of 1.25 becomes 1001.
    const int width = int(std::lround(w * devicePixelRatioF()));
    const int height = int(std::lround(h * devicePixelRatioF()));
    // With the pixel size unchanged there is no new fit, so the user's zoom survives; the count
    // raised above still forces a redraw into the new framebuffer.
    if (width == m_camera.GetWidth() && height == m_camera.GetHeight())
        return;
    m_camera.SetWindowSize(width, height);
    if (width <= 0 || height <= 0)
        return; // minimised: no fit, the camera keeps its transforms
    // The first real size applies the view chosen while the widget had none. The flag is set
    // before that call, since paintGL draws nothing and ApplyStandardView only keeps storing its
    // choice until it is true.
    if (!m_sizedOnce) {
        m_sizedOnce = true;
        ApplyStandardView(m_firstView);
    }
    ZoomToFit();
}

void z3dGraphicsViewWidget::paintGL() {
    const uint64_t key = FrameKey();
    // An export needs a full pass, because WriteShadedImage is called only further down.
    if (m_frameShown && key == m_shownFrameKey && m_exportType == 0)
        return; // the framebuffer still holds this very frame
    m_frameShown = true;
    // The key was taken before drawing, so a request made during this pass changes the next key
    // and is not lost.
    m_shownFrameKey = key;
    ++m_framesDrawn;
    ApplyColour(GetClearColour());
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Only the background is shown in these cases. A pending export stays set and is written by a
    // later pass that gets past this point.
    if (!m_sizedOnce || !m_list || !m_camera.HasArea())
        return;
    double matrix[16];
    glMatrixMode(GL_PROJECTION);
    m_camera.GetProjectionGL(matrix);
    glLoadMatrixd(matrix);
    glMatrixMode(GL_MODELVIEW);
    // The light is placed with an identity model-view, so it stays fixed relative to the eye.
    glLoadIdentity();
    // The fourth component is 0, which makes this a directional light without a position.
    const GLfloat lightPosition[4] = {1.0f, 1.0f, -100.0f, 0.0f};
    glLightfv(GL_LIGHT0, GL_POSITION, lightPosition);
    glEnable(GL_LIGHT0);
    m_camera.GetModelViewGL(matrix);
    glLoadMatrixd(matrix);
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    m_depthTest = false;

    m_painting = true;
    m_drawColour = kPaintStartColour;
    DrawScene();
    // Reads the frame back before the button bar is drawn, so the bar does not appear in the saved
    // image.
    if (m_exportType != 0)
        WriteShadedImage();
    if (m_showBar)
        DrawButtonBar();
    m_painting = false;
}

namespace {

// Image types as the image library numbers them, and the save dialog's filter order.
constexpr int kTypeBmp = 1;
constexpr int kTypeGif = 2;
constexpr int kTypeJpeg = 3;

// Decides by extension alone, in either case: A.JPG is a JPEG. Other endings, jpeg spelled in full
// included, give 0, which RequestImageExport reports as unknown.
int TypeOfExtension(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("bmp"))
        return kTypeBmp;
    if (suffix == QLatin1String("jpg"))
        return kTypeJpeg;
    if (suffix == QLatin1String("gif"))
        return kTypeGif;
    return 0;
}

// The save dialog lists BMP, JPEG, GIF: its filter index (1-based) of a type.
int FilterIndexOfType(int type) {
    // The two numberings differ: GIF is type 2 but third in the dialog, JPEG is type 3 but second.
    // The settings hold the dialog index, so a type has to pass through here before it is stored.
    return type == kTypeBmp ? 1 : type == kTypeJpeg ? 2 : 3;
}

} // namespace

void z3dGraphicsViewWidget::OnSaveShadedImage() {
    const int filterIndex =
        utGetProfileInt(QLatin1String(kSaveImageSection), QLatin1String(kImageTypeKey), 1);
    utFileDialogOptions options;
    options.mode = utFileDialogOptions::Mode::Save;
    options.filter = QStringLiteral("Windows Bitmap (*.bmp);;JPEG Image (*.jpg);;GIF Image (*.gif)");
    // The stored index picks the suffix used last time; a value outside 1 to 3 leaves the suffix
    // empty.
    options.defaultSuffix = filterIndex == 1   ? QStringLiteral("bmp")
                            : filterIndex == 2 ? QStringLiteral("jpg")
                            : filterIndex == 3 ? QStringLiteral("gif")
                                               : QString();
    const QString path = utChooseFile(this, utFileKind::kImages, options);
    if (path.isEmpty())
        return;
    RequestImageExport(path);
}

// Only queues the export: the next full paint writes the file. True therefore means the extension
// was accepted, not that an image was saved. An unknown extension leaves an earlier queued export
// as it was.
bool z3dGraphicsViewWidget::RequestImageExport(const QString& path) {
    const int type = TypeOfExtension(path);
    if (type == 0) {
        utMessageBox(QLatin1String(kUnknownImageTypeText), MB_USERICON);
        return false;
    }
    m_exportPath = path;
    m_exportType = type;
    utWriteProfileInt(QLatin1String(kSaveImageSection), QLatin1String(kImageTypeKey),
                      FilterIndexOfType(type));
    RequestFrame();
    return true;
}

void z3dGraphicsViewWidget::WriteShadedImage() {
    const int type = m_exportType;
    const QString path = m_exportPath;
    // Cleared before anything can fail, so one request gives one attempt and later paints are not
    // forced into full passes.
    m_exportType = 0;
    const int width = m_camera.GetWidth(), height = m_camera.GetHeight();
    if (path.isEmpty() || width <= 0 || height <= 0)
        return;
    glFinish();
    QImage image(width, height, QImage::Format_RGB888);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // Pixels are read tightly packed, but QImage pads its lines to four bytes: a width of 5 takes
    // 15 bytes here and 16 there. That is why pack alignment is 1 and the rows are copied one at a
    // time.
    std::vector<uint8_t> rows(size_t(width) * size_t(height) * 3);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, rows.data());
    for (int y = 0; y < height; ++y) // OpenGL's rows run bottom up
        std::memcpy(image.scanLine(y), rows.data() + size_t(height - 1 - y) * size_t(width) * 3,
                    size_t(width) * 3);
    // Failures are silent: the frame is shown all the same.
    if (type == kTypeGif) {
        // The line length is passed along so that the encoder can step over the padding at the end
        // of each line.
        const QByteArray gif =
            z3dGifEncoder::Encode(image.constBits(), width, height, int(image.bytesPerLine()));
        QFile file(path);
        if (!gif.isEmpty() && file.open(QIODevice::WriteOnly))
            file.write(gif);
    } else {
        image.save(path, type == kTypeBmp ? "BMP" : "JPG");
    }
}

QImage z3dGraphicsViewWidget::MakeButtonBarImage() {
    // This format stores bytes in the order GL_RGBA expects and does not premultiply alpha, which
    // suits the blend function in DrawButtonBar. The transparent fill lets the scene show between
    // the buttons.
    QImage image(z3dButtonBar::kWidth, z3dButtonBar::kHeight, QImage::Format_RGBA8888);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor face(235, 235, 235, 215), ink(40, 40, 60);
    const QPen pen(ink, 1.2);
    for (int b = 0; b < z3dButtonBar::kButtons; ++b) {
        // Insetting each cell by 1.5 on both sides leaves a gap of 3 pixels between neighbours.
        const QRectF cell(b * z3dButtonBar::kButtonWidth + 1.5, 1.5, z3dButtonBar::kButtonWidth - 3.0,
                          z3dButtonBar::kHeight - 3.0);
        p.setPen(QPen(QColor(120, 120, 140, 230), 1.0));
        p.setBrush(face);
        p.drawRoundedRect(cell, 3, 3);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        const QPointF c = cell.center();
        switch (b) {
        case 0: { // zoom to fit: a frame with four corner marks
            p.drawRect(QRectF(c.x() - 4, c.y() - 3, 8, 6));
            for (int sx : {-1, 1})
                for (int sy : {-1, 1}) {
                    // Each mark starts at an outer corner and runs 3 pixels towards the centre
                    // both ways; for sx = -1, subtracting sx * 3 moves right.
                    const QPointF corner(c.x() + sx * 8, c.y() + sy * 6);
                    p.drawLine(corner, corner - QPointF(sx * 3, 0));
                    p.drawLine(corner, corner - QPointF(0, sy * 3));
                }
            break;
        }
        case 1: { // iso: a cube
            // The front face is a 7 pixel square at f; the path adds the same square's edges
            // shifted by (3, -3), leaving out the hidden ones.
            const QPointF f(c.x() - 5, c.y() - 2);
            p.drawRect(QRectF(f, QSizeF(7, 7)));
            QPainterPath back;
            back.moveTo(f);
            back.lineTo(f + QPointF(3, -3));
            back.lineTo(f + QPointF(10, -3));
            back.lineTo(f + QPointF(10, 4));
            back.lineTo(f + QPointF(7, 7));
            back.moveTo(f + QPointF(7, 0));
            back.lineTo(f + QPointF(10, -3));
            p.drawPath(back);
            break;
        }
        case 2: // plan: a square seen from above with its centre
            p.drawRect(QRectF(c.x() - 6, c.y() - 5, 12, 10));
            p.drawPoint(c);
            break;
        default: { // along X, along Y: the axis letter
            QFont font = p.font();
            font.setPixelSize(12);
            font.setBold(true);
            p.setFont(font);
            p.drawText(cell, Qt::AlignCenter, b == 3 ? QStringLiteral("X") : QStringLiteral("Y"));
            break;
        }
        }
    }
    return image;
}

void z3dGraphicsViewWidget::DrawButtonBar() {
    const int width = m_camera.GetWidth(), height = m_camera.GetHeight();
    // In a window smaller than the bar its corner could fall outside the view, where the raster
    // position is invalid, so the bar is left out.
    if (m_barPixels.isNull() || width < z3dButtonBar::kWidth || height < z3dButtonBar::kHeight)
        return;
    // With identity matrices, coordinates run from -1 to 1. If margin and bar height add up to 30
    // in a window 400 high, the bottom edge lies at (1 - 0.075) * 2 - 1 = 0.85.
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    SetDepthTest(false);
    // The bar's bottom-left corner in normalised coordinates.
    glRasterPos2d(double(z3dButtonBar::Left(width)) / width * 2.0 - 1.0,
                  (1.0 - double(z3dButtonBar::kTopMargin + z3dButtonBar::kHeight) / height) * 2.0 - 1.0);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDrawPixels(m_barPixels.width(), m_barPixels.height(), GL_RGBA, GL_UNSIGNED_BYTE,
                 m_barPixels.constBits());
    glDisable(GL_BLEND);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
}

void z3dGraphicsViewWidget::SetButtonBarShown(bool on) {
    m_showBar = on;
    RequestFrame();
}

// Hands the command to the poster when one is set. Otherwise it is queued to the event loop, so it
// runs after the current handler has returned, and Qt drops it if the widget is destroyed first.
void z3dGraphicsViewWidget::PostCommand(int id) {
    if (m_commandPoster) {
        m_commandPoster(id);
        return;
    }
    QMetaObject::invokeMethod(
        this, [this, id] { RunCommand(id); }, Qt::QueuedConnection);
}

// Surfaces are drawn live in each pass; the other drawables are recorded on the first navigating
// frame and replayed until m_sceneListValid is cleared. When DrawSurfaces returns false, the
// others and the axes are left out and nothing is recorded.
void z3dGraphicsViewWidget::DrawScene() {
    if (!m_list->DrawSurfaces(this))
        return; // a surface ended the pass
    if (!m_navigating) {
        m_list->DrawOthers(this);
    } else if (m_sceneListValid) {
        glCallList(m_sceneList);
        SetDepthTest(false);
    } else {
        if (!m_sceneList)
            m_sceneList = glGenLists(1);
        // Compile and execute draws while recording, so the frame that builds the list is already
        // complete.
        glNewList(m_sceneList, GL_COMPILE_AND_EXECUTE);
        m_list->DrawOthers(this);
        glEndList();
        // glGenLists returns 0 on failure; the list then never counts as valid, and each
        // navigating frame runs DrawOthers again.
        m_sceneListValid = m_sceneList != 0;
        SetDepthTest(false);
    }
    if (AppDefaults::Get3dViewDrawOrigin()) {
        // Sized from the visible extent, the axes keep their share of the window at each zoom.
        // With 200 x 100 visible, s is 0.04 * 200 = 8 and the lengths passed are 1.2, 4.8, 1.2 and
        // 2.4.
        const double s = kOriginAxesShare * std::max(m_camera.GetVisibleWidth(), m_camera.GetVisibleHeight());
        DrawOriginAxes(0.15 * s, 0.6 * s, 0.15 * s, 0.3 * s);
    }
}

// For changes to what the drawables show: the recorded list is dropped as well. Redraw is enough
// when only the camera, background or axes change, since none of these is recorded.
void z3dGraphicsViewWidget::Invalidate() {
    m_sceneListValid = false;
    RequestFrame();
}

// Asks for no frame itself, so a caller that wants the live drawing back at once has to request
// one. Switching on again while already navigating keeps the recorded list.
void z3dGraphicsViewWidget::SetNavigating(bool on) {
    m_navigating = on;
    if (!on)
        m_sceneListValid = false; // draw live again: the list may be stale by the next change
}

// The argument has no effect; a recorded scene list stays valid.
void z3dGraphicsViewWidget::Redraw(bool) {
    RequestFrame();
}

// ---- camera commands ------------------------------------------------------------------------------

void z3dGraphicsViewWidget::ZoomToFit() {
    // The bounds depend on the shading mode, so the same list can fit differently after
    // ToggleShaded. Without a list the camera gets a default-constructed box.
    if (m_list)
        m_camera.ZoomToFit(m_list->GetBounds(m_shaded));
    else
        m_camera.ZoomToFit(geBox3());
    Redraw(true);
}

void z3dGraphicsViewWidget::ApplyStandardView(z3dStandardView view) {
    // Before the first size (a view that has not shown yet) the choice waits for that size,
    // which would otherwise put the plan view over it.
    if (!m_sizedOnce)
        m_firstView = view;
    // Set at once even without a size; resizeGL applies m_firstView again when the first size
    // arrives.
    m_camera.SetStandardView(view);
    ZoomToFit();
}

void z3dGraphicsViewWidget::ToggleShaded(bool zoom) {
    m_shaded = !m_shaded;
    Invalidate();
    // With a perspective setting each toggle changes the projection, so a new fit is needed
    // whatever the caller asked. With an orthographic setting the projection stays the same and
    // the zoom can be kept.
    const bool zoomNow = zoom || !m_savedOrthographic;
    if (m_shaded) {
        // Shaded mode returns to the projection read from the settings at construction, while the
        // other mode is orthographic throughout. The global display setting is written along with
        // the camera so that both agree.
        m_camera.SetOrthographic(m_savedOrthographic);
        z3dViewDisplay::Global().orthographic = m_savedOrthographic;
    } else {
        m_camera.SetOrthographic(true);
        z3dViewDisplay::Global().orthographic = true;
    }
    if (zoomNow) {
        // Twice: the second fit is tightened by the projection of the first.
        ZoomToFit();
        ZoomToFit();
    }
}

// Gives the menu state of a command. It knows the same ids as RunCommand, so a new command has to
// be added to both. For an unknown id it returns false with enabled true and checked false already
// set.
bool z3dGraphicsViewWidget::UpdateCommand(int id, bool& enabled, bool& checked) const {
    namespace cmd = z3dViewCommand;
    enabled = true;
    checked = false;
    const MoveDisplay moves = GetMoveDisplay();
    switch (id) {
    case cmd::ZoomToDrawing:
    case cmd::ZoomWorkpiece:
    case cmd::ViewPlan:
    case cmd::ViewIso:
    case cmd::ViewAlongX:
    case cmd::ViewAlongY:
        return true;
    case cmd::ColourShaded:
        checked = m_shaded;
        return true;
    case cmd::ShadedBackground:
        checked = z3dViewDisplay::Global().HasGradient();
        return true;
    case cmd::LightFollowsViewer:
        checked = z3dViewDisplay::Global().lightFollowsViewer;
        return true;
    case cmd::DrawOrigin:
        checked = AppDefaults::Get3dViewDrawOrigin();
        return true;
    case cmd::DrawRapids:
        checked = moves.rapids;
        return true;
    case cmd::DrawPlunges:
        checked = moves.plunges;
        return true;
    case cmd::DrawRetracts:
        checked = moves.retracts;
        return true;
    case cmd::DrawFeeds:
        checked = moves.feeds;
        return true;
    case cmd::SaveShadedImage:
        return true; // the view is always double buffered
    default:
        return false;
    }
}

// Runs a command and returns whether the id is known, not whether anything came of it: a cancelled
// save dialog also gives true.
bool z3dGraphicsViewWidget::RunCommand(int id) {
    namespace cmd = z3dViewCommand;
    MoveDisplay moves = GetMoveDisplay();
    // Captures moves by reference, so it stores the copy after the case has flipped its flag. The
    // list is invalidated because the set of moves to draw has changed.
    const auto setMoves = [&] {
        SetMoveDisplay(moves);
        if (m_list)
            m_list->Invalidate();
    };
    switch (id) {
    case cmd::ZoomToDrawing:
    case cmd::ZoomWorkpiece:
        ZoomToFit();
        return true;
    case cmd::ViewPlan:
        ViewPlan();
        return true;
    case cmd::ViewIso:
        ViewIso();
        return true;
    case cmd::ViewAlongX:
        ViewAlongX();
        return true;
    case cmd::ViewAlongY:
        ViewAlongY();
        return true;
    case cmd::ColourShaded:
        ToggleShaded(true);
        return true;
    case cmd::ShadedBackground:
        z3dViewDisplay::Global().ToggleGradient();
        // The bottom colour is not part of FrameKey, so a change to it alone shows up only through
        // this request.
        Redraw(true);
        return true;
    case cmd::LightFollowsViewer:
        z3dViewDisplay::Global().lightFollowsViewer = !z3dViewDisplay::Global().lightFollowsViewer;
        if (m_list)
            m_list->Invalidate();
        return true;
    case cmd::DrawOrigin:
        // The axes are drawn outside the recorded list, so no Invalidate is needed.
        AppDefaults::Set3dViewDrawOrigin(!AppDefaults::Get3dViewDrawOrigin());
        Redraw(!AppDefaults::Get3dViewDrawOrigin());
        return true;
    case cmd::DrawRapids:
        moves.rapids = !moves.rapids;
        setMoves();
        return true;
    case cmd::DrawPlunges:
        moves.plunges = !moves.plunges;
        setMoves();
        return true;
    case cmd::DrawRetracts:
        moves.retracts = !moves.retracts;
        setMoves();
        return true;
    case cmd::DrawFeeds:
        moves.feeds = !moves.feeds;
        setMoves();
        return true;
    case cmd::SaveShadedImage:
        OnSaveShadedImage();
        return true;
    default:
        return false;
    }
}

// Gives no value before the widget has a context, and an empty string when GL returns no name. It
// ends with no context current, so calling it in the middle of a paint would cut the drawing off
// from its context.
std::optional<QString> z3dGraphicsViewWidget::RendererName() {
    if (!context())
        return std::nullopt;
    makeCurrent();
    const auto* renderer = reinterpret_cast<const char*>(context()->functions()->glGetString(GL_RENDERER));
    doneCurrent();
    return renderer ? QString::fromLatin1(renderer) : QString();
}

// The connection ends when either this view or the context object is destroyed, so the slot may
// use the context without unhooking itself.
void z3dGraphicsViewWidget::OnCursorPosition(QObject* context, CursorPositionSlot slot) {
    connect(this, &z3dGraphicsViewWidget::cursorPositionChanged, context, std::move(slot));
}

// C linkage and default visibility keep the name plain and exported, so it can be found by symbol
// lookup. The widget has no parent: the caller has to give it one or delete it.
extern "C" __attribute__((visibility("default"))) z3dGraphicsViewWidget*
z3dMakeGraphicsViewWidget(z3dDrawableList* list) {
    return new z3dGraphicsViewWidget(list);
}
