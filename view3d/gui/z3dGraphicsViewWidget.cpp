#include "view3d/gui/z3dGraphicsViewWidget.h"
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

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Windows key-state flags of mouse messages, as the callbacks receive them.
constexpr unsigned kMkLButton = 0x0001;
constexpr unsigned kMkRButton = 0x0002;
constexpr unsigned kMkShift = 0x0004;
constexpr unsigned kMkControl = 0x0008;
constexpr unsigned kMkMButton = 0x0010;

constexpr z3dColour kWhite = 0x00FFFFFF;
// The pen the paint pass starts with: red 150, green 150, blue 50.
constexpr z3dColour kPaintStartColour = 0x00329696;
// The origin axes' size: this share of the larger visible extent.
constexpr double kOriginAxesShare = 0.04;

constexpr int Red(z3dColour c) {
    return int(c & 0xFF);
}
constexpr int Green(z3dColour c) {
    return int((c >> 8) & 0xFF);
}
constexpr int Blue(z3dColour c) {
    return int((c >> 16) & 0xFF);
}

} // namespace

z3dGraphicsViewWidget::z3dGraphicsViewWidget(z3dDrawableList* list, QWidget* parent)
    : QOpenGLWidget(parent), m_list(list) {
    // The framebuffer keeps its frame between paints, for the paints that can show it again.
    setUpdateBehavior(QOpenGLWidget::PartialUpdate);
    z3dViewDisplay& display = z3dViewDisplay::Global();
    display.ResetFromSettings();
    m_savedOrthographic = display.orthographic;
    m_camera.SetOrthographic(display.orthographic);
    m_barPixels = MakeButtonBarImage().mirrored(false, true);
    setMouseTracking(true); // the cursor read-out follows the mouse without a button
    setFocusPolicy(Qt::StrongFocus);
    if (m_list)
        m_list->SetView(this);
}

z3dGraphicsViewWidget::~z3dGraphicsViewWidget() {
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
    ++m_frameRequests;
    update();
}

namespace {
// Mixes a word into a running key (the finaliser of splitmix64).
uint64_t FrameKeyMix(uint64_t key, uint64_t word) {
    uint64_t z = key ^ (word + 0x9E3779B97F4A7C15ULL + (key << 6) + (key >> 2));
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}
} // namespace

uint64_t z3dGraphicsViewWidget::FrameKey() const {
    uint64_t key = FrameKeyMix(0, m_frameRequests);
    const auto mixDouble = [&key](double value) {
        uint64_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        key = FrameKeyMix(key, bits);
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
        key = FrameKeyMix(key, word);
    if (m_list)
        for (const z3dDrawable* drawable : m_list->GetDrawables()) {
            key = FrameKeyMix(key, uint64_t(reinterpret_cast<uintptr_t>(drawable)));
            key = FrameKeyMix(key, uint64_t(drawable->IsVisibleFlagSet()));
        }
    return key;
}

void z3dGraphicsViewWidget::initializeGL() {
    ++m_frameRequests; // a new context: nothing of an earlier frame is left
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

void z3dGraphicsViewWidget::ApplyColour(z3dColour colour) const {
    // Opaque: the window composites the framebuffer with its alpha, so 0 would show what lies
    // behind the view instead of the background.
    constexpr float kOpaque = 1.0f;
    glClearColor(Red(colour) / 255.0f, Green(colour) / 255.0f, Blue(colour) / 255.0f, kOpaque);
}

bool z3dGraphicsViewWidget::GetImageBuffer(z3dImageBuffer& buffer) {
    const int width = m_camera.GetWidth(), height = m_camera.GetHeight();
    if (width <= 0 || height <= 0)
        return false;
    m_frameImage.resize(size_t(width) * size_t(height) * 4);
    buffer = {m_frameImage.data(), width, height};
    return true;
}

void z3dGraphicsViewWidget::BlitImageBuffer(int left, int top, int right, int bottom) {
    const int width = m_camera.GetWidth(), height = m_camera.GetHeight();
    ClampSpan(left, top, right, bottom);
    if (m_frameImage.size() != size_t(width) * size_t(height) * 4 || left > right || top > bottom)
        return;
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

void z3dGraphicsViewWidget::BlitImageBlocks(int left, int top, int right, int bottom, int block) {
    const int width = m_camera.GetWidth(), height = m_camera.GetHeight();
    if (block < 1 || left < 0 || top < 0 || right >= width || bottom >= height || left > right ||
        top > bottom)
        return;
    const int columns = (right - left) / block + 1, rows = (bottom - top) / block + 1;
    if (m_blockImage.size() != size_t(columns) * size_t(rows) * 4)
        return;
    // One texture the window's blocks fit in, made once a size: each frame only replaces its
    // pixels, a quarter of the window's at blocks of 2.
    const int textureWidth = (width + block - 1) / block, textureHeight = (height + block - 1) / block;
    glPushAttrib(GL_ENABLE_BIT | GL_TEXTURE_BIT);
    if (!m_blockTexture)
        glGenTextures(1, &m_blockTexture);
    glBindTexture(GL_TEXTURE_2D, m_blockTexture);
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
    const GLboolean depth = glIsEnabled(GL_DEPTH_TEST);
    glDisable(GL_DEPTH_TEST);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, rowLength);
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
    top = GetClearColour();
    bottom = m_shaded ? z3dViewDisplay::Global().bottomColour : top;
}

void z3dGraphicsViewWidget::resizeGL(int w, int h) {
    ++m_frameRequests; // the framebuffer was made anew
    const int width = int(std::lround(w * devicePixelRatioF()));
    const int height = int(std::lround(h * devicePixelRatioF()));
    if (width == m_camera.GetWidth() && height == m_camera.GetHeight())
        return;
    m_camera.SetWindowSize(width, height);
    if (width <= 0 || height <= 0)
        return; // minimised: no fit, the camera keeps its transforms
    if (!m_sizedOnce) {
        m_sizedOnce = true;
        ApplyStandardView(m_firstView);
    }
    ZoomToFit();
}

void z3dGraphicsViewWidget::paintGL() {
    const uint64_t key = FrameKey();
    if (m_frameShown && key == m_shownFrameKey && m_exportType == 0)
        return; // the framebuffer still holds this very frame
    m_frameShown = true;
    m_shownFrameKey = key;
    ++m_framesDrawn;
    ApplyColour(GetClearColour());
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (!m_sizedOnce || !m_list || !m_camera.HasArea())
        return;
    double matrix[16];
    glMatrixMode(GL_PROJECTION);
    m_camera.GetProjectionGL(matrix);
    glLoadMatrixd(matrix);
    glMatrixMode(GL_MODELVIEW);
    // The light is placed with an identity model-view, so it stays fixed relative to the eye.
    glLoadIdentity();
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
    return type == kTypeBmp ? 1 : type == kTypeJpeg ? 2 : 3;
}

} // namespace

void z3dGraphicsViewWidget::OnSaveShadedImage() {
    const int filterIndex =
        utGetProfileInt(QLatin1String(kSaveImageSection), QLatin1String(kImageTypeKey), 1);
    utFileDialogOptions options;
    options.mode = utFileDialogOptions::Mode::Save;
    options.filter = QStringLiteral("Windows Bitmap (*.bmp);;JPEG Image (*.jpg);;GIF Image (*.gif)");
    options.defaultSuffix = filterIndex == 1   ? QStringLiteral("bmp")
                            : filterIndex == 2 ? QStringLiteral("jpg")
                            : filterIndex == 3 ? QStringLiteral("gif")
                                               : QString();
    const QString path = utGetUiHooks().ChooseFile(this, options);
    if (path.isEmpty())
        return;
    RequestImageExport(path);
}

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
    m_exportType = 0;
    const int width = m_camera.GetWidth(), height = m_camera.GetHeight();
    if (path.isEmpty() || width <= 0 || height <= 0)
        return;
    glFinish();
    QImage image(width, height, QImage::Format_RGB888);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    std::vector<uint8_t> rows(size_t(width) * size_t(height) * 3);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, rows.data());
    for (int y = 0; y < height; ++y) // OpenGL's rows run bottom up
        std::memcpy(image.scanLine(y), rows.data() + size_t(height - 1 - y) * size_t(width) * 3,
                    size_t(width) * 3);
    // Failures are silent: the frame is shown all the same.
    if (type == kTypeGif) {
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
    QImage image(z3dButtonBar::kWidth, z3dButtonBar::kHeight, QImage::Format_RGBA8888);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor face(235, 235, 235, 215), ink(40, 40, 60);
    const QPen pen(ink, 1.2);
    for (int b = 0; b < z3dButtonBar::kButtons; ++b) {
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
                    const QPointF corner(c.x() + sx * 8, c.y() + sy * 6);
                    p.drawLine(corner, corner - QPointF(sx * 3, 0));
                    p.drawLine(corner, corner - QPointF(0, sy * 3));
                }
            break;
        }
        case 1: { // iso: a cube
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
    if (m_barPixels.isNull() || width < z3dButtonBar::kWidth || height < z3dButtonBar::kHeight)
        return;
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

void z3dGraphicsViewWidget::PostCommand(int id) {
    if (m_commandPoster) {
        m_commandPoster(id);
        return;
    }
    QMetaObject::invokeMethod(
        this, [this, id] { RunCommand(id); }, Qt::QueuedConnection);
}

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
        glNewList(m_sceneList, GL_COMPILE_AND_EXECUTE);
        m_list->DrawOthers(this);
        glEndList();
        m_sceneListValid = m_sceneList != 0;
        SetDepthTest(false);
    }
    if (AppDefaults::Get3dViewDrawOrigin()) {
        const double s = kOriginAxesShare * std::max(m_camera.GetVisibleWidth(), m_camera.GetVisibleHeight());
        DrawOriginAxes(0.15 * s, 0.6 * s, 0.15 * s, 0.3 * s);
    }
}

void z3dGraphicsViewWidget::Invalidate() {
    m_sceneListValid = false;
    RequestFrame();
}

void z3dGraphicsViewWidget::SetNavigating(bool on) {
    m_navigating = on;
    if (!on)
        m_sceneListValid = false; // draw live again: the list may be stale by the next change
}

void z3dGraphicsViewWidget::Redraw(bool) {
    RequestFrame();
}

// ---- drawing services -----------------------------------------------------------------------------

bool z3dGraphicsViewWidget::DrawPolyline2D(const std::vector<gePoint2>& points, double z, int count) {
    const int n = count <= 0 ? int(points.size()) : std::min(count, int(points.size()));
    if (n < 2)
        return true;
    glColor4ub(GLubyte(Red(m_drawColour)), GLubyte(Green(m_drawColour)), GLubyte(Blue(m_drawColour)), 255);
    glBegin(GL_LINE_STRIP);
    for (int i = 0; i < n; ++i)
        glVertex3d(points[size_t(i)].x, points[size_t(i)].y, z);
    glEnd();
    return true;
}

void z3dGraphicsViewWidget::DrawPolyline(const gePoint3* points, int count) {
    if (!points || count < 2)
        return;
    glColor4ub(GLubyte(Red(m_drawColour)), GLubyte(Green(m_drawColour)), GLubyte(Blue(m_drawColour)), 255);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_DOUBLE, sizeof(gePoint3), &points[0].x);
    glDrawArrays(GL_LINE_STRIP, 0, count);
    glDisableClientState(GL_VERTEX_ARRAY);
}

bool z3dGraphicsViewWidget::DrawCrossMarkers(const std::vector<gePoint3>& points, int halfSize, int count) {
    const int n = count <= 0 ? int(points.size()) : std::min(count, int(points.size()));
    const int width = m_camera.GetWidth(), height = m_camera.GetHeight();
    if (n < 2 || width <= 0 || height <= 0)
        return true;
    // Plus signs in window pixels: a screen projection for the strokes, then back.
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0.0, width, height, 0.0, -1.0, 1.0); // top-left pixels, y down
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    const GLboolean depth = glIsEnabled(GL_DEPTH_TEST);
    glDisable(GL_DEPTH_TEST);
    glColor4ub(GLubyte(Red(m_drawColour)), GLubyte(Green(m_drawColour)), GLubyte(Blue(m_drawColour)), 255);
    glBegin(GL_LINES);
    for (int i = 0; i < n; ++i) {
        int x = 0, y = 0;
        m_camera.ProjectToScreen(points[size_t(i)], x, y);
        const double cx = x + 0.5, cy = y + 0.5;
        glVertex2d(cx - halfSize, cy);
        glVertex2d(cx + halfSize, cy);
        glVertex2d(cx, cy - halfSize);
        glVertex2d(cx, cy + halfSize);
    }
    glEnd();
    if (depth)
        glEnable(GL_DEPTH_TEST);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    return true;
}

bool z3dGraphicsViewWidget::DrawOffsetPolyline(const std::vector<gePoint3>& points, int count,
                                               const geVector3& offset, z3dPixelRect* covered, bool toFront) {
    const int n = count <= 0 ? int(points.size()) : std::min(count, int(points.size()));
    if (n < 2)
        return true;
    m_offsetPoints.resize(size_t(n));
    for (int i = 0; i < n; ++i)
        m_offsetPoints[size_t(i)] = points[size_t(i)] + offset;
    glColor4d(0.4, 0.4, 0.4, 1.0);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_DOUBLE, sizeof(gePoint3), &m_offsetPoints[0].x);
    glDrawArrays(GL_LINE_STRIP, 0, n);
    glDisableClientState(GL_VERTEX_ARRAY);
    if (covered) {
        int x = 0, y = 0;
        m_camera.ProjectToScreen(m_offsetPoints[0], x, y);
        *covered = z3dPixelRect{x, y, x, y};
        for (const gePoint3& p : m_offsetPoints) {
            m_camera.ProjectToScreen(p, x, y);
            covered->left = std::min(covered->left, x);
            covered->right = std::max(covered->right, x);
            covered->top = std::min(covered->top, y);
            covered->bottom = std::max(covered->bottom, y);
        }
        ClampRect(*covered); // what a later blit of the frame image restores
    }
    if (toFront)
        update();
    return true;
}

void z3dGraphicsViewWidget::DrawFaces(const z3dFaces& faces) {
    const int corners = faces.kind == z3dFaces::Kind::Quads ? 4 : 3;
    if (!faces.vertices || !faces.normals || faces.faceCount <= 0)
        return;
    const GLboolean depthWas = glIsEnabled(GL_DEPTH_TEST);
    faces.depthTest ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST);
    if (faces.lit) {
        glEnable(GL_LIGHTING);
        glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
        glEnable(GL_COLOR_MATERIAL);
        glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    }
    if (faces.alpha < 255) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
    glPolygonMode(GL_FRONT_AND_BACK, faces.wireframe ? GL_LINE : GL_FILL);
    glColor4ub(GLubyte(Red(faces.colour)), GLubyte(Green(faces.colour)), GLubyte(Blue(faces.colour)),
               faces.alpha);
    glBegin(faces.kind == z3dFaces::Kind::Quads ? GL_QUADS : GL_TRIANGLES);
    for (int f = 0; f < faces.faceCount; ++f) {
        const geVector3& n = faces.normals[f];
        glNormal3d(n.x, n.y, n.z);
        for (int c = 0; c < corners; ++c) {
            const gePoint3& p = faces.vertices[f * corners + c];
            glVertex3d(p.x, p.y, p.z);
        }
    }
    glEnd();
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glDisable(GL_BLEND);
    if (faces.lit) {
        glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_FALSE);
        glDisable(GL_COLOR_MATERIAL);
        glDisable(GL_LIGHTING);
    }
    depthWas ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST);
    glColor4ub(255, 255, 255, 255);
}

void z3dGraphicsViewWidget::SetDepthTest(bool on) {
    m_depthTest = on;
    if (on)
        glEnable(GL_DEPTH_TEST);
    else
        glDisable(GL_DEPTH_TEST);
}

bool z3dGraphicsViewWidget::DrawSurfaceGrid(const z3dSurfaceGrid& grid) {
    if (grid.nx < 2 || grid.ny < 2 || !grid.heights || !grid.colours)
        return true;
    const bool depthWas = m_depthTest;
    SetDepthTest(true);
    glDisable(GL_LIGHTING); // the colours come lit
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    m_stripVertices.reserve(size_t(grid.nx) * 6);
    m_stripColours.reserve(size_t(grid.nx) * 2);
    const auto flush = [this] {
        const int count = int(m_stripColours.size());
        if (count >= 4) {
            glVertexPointer(3, GL_FLOAT, 0, m_stripVertices.data());
            glColorPointer(3, GL_UNSIGNED_BYTE, sizeof(uint32_t), m_stripColours.data());
            glDrawArrays(GL_TRIANGLE_STRIP, 0, count);
        }
        m_stripVertices.clear();
        m_stripColours.clear();
    };
    // About a grid point a pixel: finer detail would not show.
    const int step = z3dSurfaceGridStep(m_camera, grid);
    const auto next = [step](int at, int count) {
        return at + 1 == count ? count : std::min(at + step, count - 1);
    };
    for (int j = 0; j + 1 < grid.ny; j = next(j, grid.ny)) {
        const int k = next(j, grid.ny);
        const float y0 = float(grid.originY + j * grid.cellY);
        const float y1 = float(grid.originY + k * grid.cellY);
        const float* row0 = grid.heights + size_t(j) * size_t(grid.nx);
        const float* row1 = grid.heights + size_t(k) * size_t(grid.nx);
        const uint32_t* colours0 = grid.colours + size_t(j) * size_t(grid.nx);
        const uint32_t* colours1 = grid.colours + size_t(k) * size_t(grid.nx);
        for (int i = 0; i < grid.nx; i = next(i, grid.nx)) {
            if (row0[i] == grid.noHeight || row1[i] == grid.noHeight) {
                flush(); // a hole ends the strip
                continue;
            }
            const float x = float(grid.originX + i * grid.cellX);
            m_stripVertices.insert(m_stripVertices.end(), {x, y1, float(grid.originZ + row1[i]), x, y0,
                                                           float(grid.originZ + row0[i])});
            m_stripColours.push_back(colours1[i]);
            m_stripColours.push_back(colours0[i]);
        }
        flush();
    }
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    SetDepthTest(depthWas);
    return true;
}

bool z3dGraphicsViewWidget::GetPixelRay(int x, int y, gePoint3& from, geVector3& direction) const {
    return m_camera.PixelRay(x, y, from, direction);
}

bool z3dGraphicsViewWidget::IsLightFollowingViewer() const {
    return z3dViewDisplay::Global().lightFollowsViewer;
}

bool z3dGraphicsViewWidget::GetGlobalFillColour(z3dColour& colour) const {
    if (!m_materialSource)
        return false;
    colour = m_materialSource().globalFillColour;
    return true;
}

bool z3dGraphicsViewWidget::GetSimulationTextureFile(QString& path) const {
    path = m_materialSource ? m_materialSource().textureFile : QString();
    return !path.isEmpty();
}

void z3dGraphicsViewWidget::ShowCoordinates(double a, double b, double c, bool withoutZ) {
    const QString text = withoutZ ? QString::asprintf("X:%8.4f Y:%8.4f ", a, b)
                                  : QString::asprintf("X:%8.4f Y:%8.4f Z:%8.4f", a, b, c);
    Q_EMIT coordinatesChanged(text);
    Q_EMIT cursorPositionChanged(true, a, b, c, withoutZ);
}

void z3dGraphicsViewWidget::ClearCoordinates() {
    Q_EMIT coordinatesChanged(QStringLiteral(" "));
    Q_EMIT cursorPositionChanged(false, 0.0, 0.0, 0.0, false);
}

z3dModifierKeys z3dGraphicsViewWidget::GetModifierKeys() const {
    const Qt::KeyboardModifiers held = QGuiApplication::queryKeyboardModifiers();
    return {held.testFlag(Qt::ShiftModifier), held.testFlag(Qt::ControlModifier),
            held.testFlag(Qt::AltModifier)};
}

// ---- camera commands ------------------------------------------------------------------------------

void z3dGraphicsViewWidget::ZoomToFit() {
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
    m_camera.SetStandardView(view);
    ZoomToFit();
}

void z3dGraphicsViewWidget::ToggleShaded(bool zoom) {
    m_shaded = !m_shaded;
    Invalidate();
    const bool zoomNow = zoom || !m_savedOrthographic;
    if (m_shaded) {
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

bool z3dGraphicsViewWidget::RunCommand(int id) {
    namespace cmd = z3dViewCommand;
    MoveDisplay moves = GetMoveDisplay();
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
        Redraw(true);
        return true;
    case cmd::LightFollowsViewer:
        z3dViewDisplay::Global().lightFollowsViewer = !z3dViewDisplay::Global().lightFollowsViewer;
        if (m_list)
            m_list->Invalidate();
        return true;
    case cmd::DrawOrigin:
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

// ---- event callbacks ------------------------------------------------------------------------------

bool z3dGraphicsViewWidget::AddMouseCallback(MouseEvent event, z3dViewEventCB callback, void* userData) {
    std::vector<MouseRecord>& list = m_mouseCallbacks[int(event)];
    for (const MouseRecord& record : list)
        if (record.callback == callback && record.userData == userData)
            return false;
    list.push_back({callback, userData});
    return true;
}

bool z3dGraphicsViewWidget::AddKeyCallback(z3dViewKeyEventCB callback, void* userData) {
    for (const KeyRecord& record : m_keyCallbacks)
        if (record.callback == callback && record.userData == userData)
            return false;
    m_keyCallbacks.push_back({callback, userData});
    return true;
}

bool z3dGraphicsViewWidget::DispatchEvent(MouseEvent event, unsigned flags, int x, int y,
                                          const z3dViewEventInfo& info) {
    if (IsAppWorking())
        return false;
    for (const MouseRecord& record : m_mouseCallbacks[int(event)])
        if (record.callback(this, flags, x, y, &info, record.userData))
            return true;
    return false;
}

// ---- mouse and keys -------------------------------------------------------------------------------

int z3dGraphicsViewWidget::PixelX(double logicalX) const {
    return int(std::floor(logicalX * devicePixelRatioF()));
}
int z3dGraphicsViewWidget::PixelY(double logicalY) const {
    return int(std::floor(logicalY * devicePixelRatioF()));
}

unsigned z3dGraphicsViewWidget::KeyStateFlags(Qt::MouseButtons buttons,
                                              Qt::KeyboardModifiers modifiers) const {
    unsigned flags = 0;
    if (buttons.testFlag(Qt::LeftButton))
        flags |= kMkLButton;
    if (buttons.testFlag(Qt::RightButton))
        flags |= kMkRButton;
    if (buttons.testFlag(Qt::MiddleButton))
        flags |= kMkMButton;
    if (modifiers.testFlag(Qt::ShiftModifier))
        flags |= kMkShift;
    if (modifiers.testFlag(Qt::ControlModifier))
        flags |= kMkControl;
    return flags;
}

void z3dGraphicsViewWidget::mousePressEvent(QMouseEvent* event) {
    const int x = PixelX(event->position().x());
    const int y = PixelY(event->position().y());
    if (event->button() == Qt::LeftButton) {
        int command = 0;
        if (m_showBar && z3dButtonBar::HitTest(m_camera.GetWidth(), x, y, command)) {
            PostCommand(command);
            return;
        }
        if (DispatchEvent(MouseEvent::LButtonDown, KeyStateFlags(event->buttons(), event->modifiers()), x, y,
                          {}))
            return;
        m_navigator.LeftDown(x, y);
        SetNavigating(true);
    } else if (event->button() == Qt::RightButton) {
        m_navigator.RightDown(x, y);
        SetNavigating(true);
    }
}

void z3dGraphicsViewWidget::mouseReleaseEvent(QMouseEvent* event) {
    const int x = PixelX(event->position().x());
    const int y = PixelY(event->position().y());
    if (event->button() == Qt::LeftButton) {
        if (DispatchEvent(MouseEvent::LButtonUp, KeyStateFlags(event->buttons(), event->modifiers()), x, y,
                          {}))
            return;
        const bool moved = m_navigator.LeftUp();
        SetNavigating(m_navigator.IsRightDown());
        if (moved)
            Redraw(true);
        else
            RequestFrame(); // the model-view was rebuilt
    } else if (event->button() == Qt::RightButton) {
        const bool redraw = m_navigator.RightUp(x, y);
        SetNavigating(m_navigator.IsRotating());
        if (redraw)
            Redraw(true);
    }
}

void z3dGraphicsViewWidget::mouseMoveEvent(QMouseEvent* event) {
    const int x = PixelX(event->position().x());
    const int y = PixelY(event->position().y());
    const Qt::MouseButtons buttons = event->buttons();
    if (DispatchEvent(MouseEvent::MouseMove, KeyStateFlags(buttons, event->modifiers()), x, y, {}))
        return;
    const z3dMouseState mouse{buttons.testFlag(Qt::LeftButton), buttons.testFlag(Qt::RightButton),
                              buttons.testFlag(Qt::MiddleButton),
                              event->modifiers().testFlag(Qt::ControlModifier)};
    const geBox3 scene = m_list ? m_list->GetBounds(m_shaded) : geBox3();
    if (m_navigator.Move(mouse, x, y, scene) == z3dDragMode::None) {
        if (m_list)
            m_list->PickPoint(this, x, y, nullptr);
        return;
    }
    Redraw(true);
}

void z3dGraphicsViewWidget::mouseDoubleClickEvent(QMouseEvent* event) {
    const int x = PixelX(event->position().x());
    const int y = PixelY(event->position().y());
    const unsigned flags = KeyStateFlags(event->buttons(), event->modifiers());
    if (event->button() == Qt::LeftButton)
        DispatchEvent(MouseEvent::LButtonDblClk, flags, x, y, {});
    else if (event->button() == Qt::RightButton)
        DispatchEvent(MouseEvent::RButtonDblClk, flags, x, y, {});
}

void z3dGraphicsViewWidget::wheelEvent(QWheelEvent* event) {
    const int delta = event->angleDelta().y();
    const z3dViewEventInfo info{int16_t(std::clamp(delta, -32768, 32767)), 1.0f};
    const int x = PixelX(event->position().x());
    const int y = PixelY(event->position().y());
    event->accept();
    if (DispatchEvent(MouseEvent::MouseWheel, KeyStateFlags(event->buttons(), event->modifiers()), x, y,
                      info))
        return;
    if (delta == 0)
        return;
    m_navigator.Wheel(delta, event->modifiers().testFlag(Qt::ControlModifier), x, y);
    Redraw(true);
}

void z3dGraphicsViewWidget::keyPressEvent(QKeyEvent* event) {
    for (const KeyRecord& record : m_keyCallbacks)
        if (record.callback(this, int(event->nativeVirtualKey()), event->isAutoRepeat() ? 2 : 1,
                            unsigned(event->nativeScanCode()), record.userData))
            break;
    QOpenGLWidget::keyPressEvent(event);
}
