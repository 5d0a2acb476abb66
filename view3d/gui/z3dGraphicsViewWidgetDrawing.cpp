// The 3D view's drawing services: what drawables and the paint pass draw with, in OpenGL 1.x.
#include "view3d/gui/z3dGraphicsViewWidget.h"

#include "view3d/z3dSurfaceDetail.h"
#include "view3d/z3dViewDisplay.h"

#include <GL/gl.h>

#include <QGuiApplication>

#include <algorithm>

namespace {
// A z3dColour holds red in its low byte, then green, then blue: 0x00102030 gives red 48, green 32
// and blue 16.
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

// Sets only the colour that the next glClear of the colour buffer fills with; nothing is painted
// here. Each byte is scaled to 0..1, so 0x00FF8000 becomes red 0, green 128/255 and blue 1.
void z3dGraphicsViewWidget::ApplyColour(z3dColour colour) const {
    // Opaque: the window composites the framebuffer with its alpha, so 0 would show what lies
    // behind the view instead of the background.
    constexpr float kOpaque = 1.0f;
    glClearColor(Red(colour) / 255.0f, Green(colour) / 255.0f, Blue(colour) / 255.0f, kOpaque);
}

// ---- drawing services -----------------------------------------------------------------------------

bool z3dGraphicsViewWidget::DrawPolyline2D(const std::vector<gePoint2>& points, double z, int count) {
    // A count of zero or less means all the points, and a larger one is cut to what the vector
    // holds: with 5 points, 0 and 8 both give 5, and 3 gives 3.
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

// Unlike the vector overloads, this one has no size to check against: the caller must pass no more
// than the array holds, and a count of 0 draws nothing.
void z3dGraphicsViewWidget::DrawPolyline(const gePoint3* points, int count) {
    if (!points || count < 2)
        return;
    glColor4ub(GLubyte(Red(m_drawColour)), GLubyte(Green(m_drawColour)), GLubyte(Blue(m_drawColour)), 255);
    glEnableClientState(GL_VERTEX_ARRAY);
    // Client memory, no copy: the stride steps from point to point while x, y and z are read as
    // three consecutive doubles, so gePoint3 must keep that layout. The array is read during
    // glDrawArrays and need not outlive the call.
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
    // Both matrices are saved because the scene's own projection and model view must be back in
    // place for whatever is drawn next.
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0.0, width, height, 0.0, -1.0, 1.0); // top-left pixels, y down
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    // The state is asked of OpenGL, not taken from m_depthTest, so that what is really in force
    // comes back afterwards. With the test off, the markers show over the surfaces in front of
    // them.
    const GLboolean depth = glIsEnabled(GL_DEPTH_TEST);
    glDisable(GL_DEPTH_TEST);
    glColor4ub(GLubyte(Red(m_drawColour)), GLubyte(Green(m_drawColour)), GLubyte(Blue(m_drawColour)), 255);
    glBegin(GL_LINES);
    for (int i = 0; i < n; ++i) {
        int x = 0, y = 0;
        m_camera.ProjectToScreen(points[size_t(i)], x, y);
        // The half moves the stroke to the pixel's centre: for x = 10 and halfSize 3 the
        // horizontal stroke runs from 7.5 to 13.5.
        const double cx = x + 0.5, cy = y + 0.5;
        glVertex2d(cx - halfSize, cy);
        glVertex2d(cx + halfSize, cy);
        glVertex2d(cx, cy - halfSize);
        glVertex2d(cx, cy + halfSize);
    }
    glEnd();
    if (depth)
        glEnable(GL_DEPTH_TEST);
    // The model view is popped while it is still the current matrix mode, then the projection; the
    // last call leaves GL_MODELVIEW selected, as the other drawing methods here expect.
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    return true;
}

// Draws a shifted copy of the line in a fixed grey, ignoring SetDrawColour. With fewer than two
// points it returns early, and then neither touches `covered` nor asks for a repaint.
bool z3dGraphicsViewWidget::DrawOffsetPolyline(const std::vector<gePoint3>& points, int count,
                                               const geVector3& offset, z3dPixelRect* covered, bool toFront) {
    const int n = count <= 0 ? int(points.size()) : std::min(count, int(points.size()));
    if (n < 2)
        return true;
    // Sized to exactly n, so that the loop over the whole vector below sees no points left from a
    // longer earlier line.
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
        // The first point seeds the rectangle, so the minimum and maximum start from a real pixel
        // and not from 0, 0.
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

// Vertices are not shared between faces: face f owns `corners` consecutive entries, so quad 2
// reads vertices 8 to 11. There is one normal a face, which gives flat shading.
void z3dGraphicsViewWidget::DrawFaces(const z3dFaces& faces) {
    const int corners = faces.kind == z3dFaces::Kind::Quads ? 4 : 3;
    if (!faces.vertices || !faces.normals || faces.faceCount <= 0)
        return;
    const GLboolean depthWas = glIsEnabled(GL_DEPTH_TEST);
    faces.depthTest ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST);
    if (faces.lit) {
        glEnable(GL_LIGHTING);
        // Two-sided lighting turns the normal round for back faces, so a face seen from behind is
        // lit too.
        glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
        // With lighting on, glColor is ignored unless colour material feeds it into the material;
        // this is what makes faces.colour show on lit faces.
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
    // Fill mode, blending and lighting are put to fixed defaults, not to what they were before;
    // only the depth test is restored. A caller that had blending or lighting on must set it
    // again.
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

// Records the state as well as setting it, since DrawSurfaceGrid restores from m_depthTest. Code
// that switches the test directly must put it back itself, or the two drift apart.
void z3dGraphicsViewWidget::SetDepthTest(bool on) {
    m_depthTest = on;
    if (on)
        glEnable(GL_DEPTH_TEST);
    else
        glDisable(GL_DEPTH_TEST);
}

// Draws the grid as one triangle strip for each pair of sampled rows, broken at holes. Heights and
// colours are row by row, nx entries a row.
bool z3dGraphicsViewWidget::DrawSurfaceGrid(const z3dSurfaceGrid& grid) {
    if (grid.nx < 2 || grid.ny < 2 || !grid.heights || !grid.colours)
        return true;
    const bool depthWas = m_depthTest;
    SetDepthTest(true);
    glDisable(GL_LIGHTING); // the colours come lit
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    // Two vertices a column, three floats each: nx = 100 needs at most 600 floats and 200 colours.
    // Clearing keeps the capacity, so later strips do not allocate.
    m_stripVertices.reserve(size_t(grid.nx) * 6);
    m_stripColours.reserve(size_t(grid.nx) * 2);
    const auto flush = [this] {
        const int count = int(m_stripColours.size());
        // Four vertices are two columns, the least that makes a cell; a lone column between holes
        // is dropped.
        if (count >= 4) {
            glVertexPointer(3, GL_FLOAT, 0, m_stripVertices.data());
            // Takes the first three bytes of each colour in memory as red, green and blue, and
            // skips the fourth.
            glColorPointer(3, GL_UNSIGNED_BYTE, sizeof(uint32_t), m_stripColours.data());
            glDrawArrays(GL_TRIANGLE_STRIP, 0, count);
        }
        m_stripVertices.clear();
        m_stripColours.clear();
    };
    // About a grid point a pixel: finer detail would not show.
    const int step = z3dSurfaceGridStep(m_camera, grid);
    // Steps over the grid but always stops at the last index, so the far edge is kept whatever the
    // step: count 10 and step 4 visit 0, 4, 8, 9, then 10 ends the column loop. The row loop ends
    // at 9, which has no row after it.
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
            // A column needs a height in both rows. The comparison is exact, so holes must carry
            // the very value of noHeight.
            if (row0[i] == grid.noHeight || row1[i] == grid.noHeight) {
                flush(); // a hole ends the strip
                continue;
            }
            const float x = float(grid.originX + i * grid.cellX);
            // The far row goes in first, at the same x as the near one; with positive cell sizes
            // this makes the triangles counter-clockwise seen from +Z. Colours below must be
            // pushed in the same order.
            m_stripVertices.insert(m_stripVertices.end(), {x, y1, float(grid.originZ + row1[i]), x, y0,
                                                           float(grid.originZ + row0[i])});
            m_stripColours.push_back(colours1[i]);
            m_stripColours.push_back(colours0[i]);
        }
        flush();
    }
    // OpenGL leaves the current colour undefined after a draw with the colour array on, so
    // whatever is drawn next has to set its own.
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

// True means only that a material source exists; whether the fill colour applies is for
// IsGlobalFillMode to tell. Without a source `colour` is left as it was.
bool z3dGraphicsViewWidget::GetGlobalFillColour(z3dColour& colour) const {
    if (!m_materialSource)
        return false;
    colour = m_materialSource().globalFillColour;
    return true;
}

// Always overwrites `path`, with an empty string when there is no source or no texture.
bool z3dGraphicsViewWidget::GetSimulationTextureFile(QString& path) const {
    path = m_materialSource ? m_materialSource().textureFile : QString();
    return !path.isEmpty();
}

// For 12.5 and -3 without Z the text is "X: 12.5000 Y: -3.0000 ". The second signal still carries
// c then, so receivers must look at the flag before using it.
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
    // Asks the window system for the keys held now; keyboardModifiers() would give the state as of
    // the last event received.
    const Qt::KeyboardModifiers held = QGuiApplication::queryKeyboardModifiers();
    return {held.testFlag(Qt::ShiftModifier), held.testFlag(Qt::ControlModifier),
            held.testFlag(Qt::AltModifier)};
}
