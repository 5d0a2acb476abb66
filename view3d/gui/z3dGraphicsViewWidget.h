#pragma once
// The 3D view: a QOpenGLWidget on a compatibility-profile context that shows the drawable list
// with fixed-function OpenGL, implements the drawing interface drawables see (z3dGraphicsView),
// and turns mouse input into camera moves (z3dNavigator over z3dCamera, both plain C++).
//
// The program makes it through the loaded 3D view library (z3dMakeGraphicsViewWidget), which
// alone links Qt's OpenGL widgets: what the application calls on a view is virtual or inline, so
// the program needs none of the library's symbols.  Tests and benchmarks link the library's
// code directly.
//
// Pixels are top-left with y down at this interface, as Qt gives them; the camera maps them.
// The window surface is sized in resizeGL; the first size with area applies the plan view (or
// the standard view chosen before it) and fits the scene.  Strokes that the original drew straight into the
// front buffer are repaints here, and no swap-hint extension is used.  Commands are handled by id
// (UpdateCommand / RunCommand) so that the application's router can offer them.
//
// A paint that nothing asked for (the tab coming forward again, the window exposed, a grab) keeps
// the frame already in the framebuffer when neither the camera, the size, the drawables nor any
// repaint request changed since it was drawn: a software renderer takes a large part of a second
// over a big simulation.
#include "geometry/z3dGraphicsView.h"
#include "view3d/z3dCamera.h"
#include "view3d/z3dNavigator.h"

#include <QImage>
#include <QOpenGLWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class z3dDrawableList;
class z3dGraphicsViewWidget;

// Command ids of the view.
namespace z3dViewCommand {
enum : int {
    ZoomToDrawing = 32800,
    ZoomWorkpiece = 33047,
    ViewPlan = 32978,
    ViewIso = 32977,
    ViewAlongX = 33045,
    ViewAlongY = 33046,
    ColourShaded = 32869,
    ShadedBackground = 32870,
    LightFollowsViewer = 32889,
    DrawOrigin = 32916,
    DrawRapids = 32906,
    DrawPlunges = 32907,
    DrawRetracts = 32908,
    DrawFeeds = 32909,
    SaveShadedImage = 33122,
};
}

// What a mouse callback is told besides the position.
struct z3dViewEventInfo {
    int16_t wheelDelta = 0; // 0 except for the wheel
    float factor = 1.0f;
};
// Mouse callbacks: view, MK_* key-state flags, top-left pixel, info, user data; true consumes.
using z3dViewEventCB = bool (*)(z3dGraphicsViewWidget* view, unsigned flags, int x, int y,
                                const z3dViewEventInfo* info, void* userData);
// Key callbacks: view, virtual-key code, repeat count, key flags, user data; true consumes.
using z3dViewKeyEventCB = bool (*)(z3dGraphicsViewWidget* view, int key, int repeat, unsigned flags,
                                   void* userData);

// The simulation's look as software-shaded surfaces take it; the application answers it from its
// simulation settings.  Colours are 0x00BBGGRR.
struct z3dViewMaterialSettings {
    bool globalFillMode = false;
    z3dColour globalFillColour = 0;
    QString textureFile; // empty: no simulation texture chosen
};

class z3dGraphicsViewWidget : public QOpenGLWidget, public z3dGraphicsView {
    Q_OBJECT
public:
    enum class MouseEvent { LButtonDown, LButtonUp, MouseMove, MouseWheel, LButtonDblClk, RButtonDblClk };

    // Attaches itself to `list` (not owned) and detaches when destroyed.
    explicit z3dGraphicsViewWidget(z3dDrawableList* list, QWidget* parent = nullptr);
    ~z3dGraphicsViewWidget() override;

    // ---- z3dGraphicsView -----------------------------------------------------------------------
    void SetDrawColour(z3dColour colour) override { m_drawColour = colour; }
    bool DrawPolyline2D(const std::vector<gePoint2>& points, double z, int count) override;
    void DrawPolyline(const gePoint3* points, int count) override;
    bool DrawCrossMarkers(const std::vector<gePoint3>& points, int halfSize, int count) override;
    // The front buffer is the widget's frame here: `toFront` asks for the frame to be shown now.
    bool DrawOffsetPolyline(const std::vector<gePoint3>& points, int count, const geVector3& offset,
                            z3dPixelRect* covered, bool toFront) override;
    void DrawFaces(const z3dFaces& faces) override;
    void SetDepthTest(bool on) override;
    // The scene changed: drop the navigation cache and repaint.
    void Invalidate() override;
    bool DrawSurfaceGrid(const z3dSurfaceGrid& grid) override;
    bool IsShaded() const override { return m_shaded; }
    geVector3 GetViewDirection() const override { return m_camera.GetViewDirection(); }
    bool GetPixelRay(int x, int y, gePoint3& from, geVector3& direction) const override;
    bool ProjectBoxToScreen(const geBox3& box, z3dPixelRect& rect, bool clip) const override {
        return m_camera.HasArea() && m_camera.ProjectBoxToScreen(box, rect, clip);
    }
    // The frame image of the software-drawn surfaces (the window's size in device pixels),
    // copied into the frame with glDrawPixels.
    int GetPixelWidth() const override { return m_camera.GetWidth(); }
    int GetPixelHeight() const override { return m_camera.GetHeight(); }
    bool GetImageBuffer(z3dImageBuffer& buffer) override;
    void BlitImageBuffer(int left, int top, int right, int bottom) override;
    // The block image is drawn as a texture scaled up without filtering, so that each block
    // shows its one pixel; asked for again at the same size, it keeps its pixels.
    bool GetBlockImageBuffer(int columns, int rows, z3dImageBuffer& buffer) override;
    void BlitImageBlocks(int left, int top, int right, int bottom, int block) override;
    void GetBackgroundColours(z3dColour& top, z3dColour& bottom) const override;
    bool IsLightFollowingViewer() const override;
    gePoint3 WindowToModel(double x, double y, double depth) const override {
        return m_camera.WindowToModel(x, y, depth);
    }
    // Without a material source: no fill mode, no fill colour, no texture.
    bool IsGlobalFillMode() const override { return m_materialSource && m_materialSource().globalFillMode; }
    bool GetGlobalFillColour(z3dColour& colour) const override;
    bool GetSimulationTextureFile(QString& path) const override;
    void ShowCoordinates(double a, double b, double c, bool withoutZ) override;
    void ClearCoordinates() override;
    z3dModifierKeys GetModifierKeys() const override;

    // ---- view services -------------------------------------------------------------------------
    // The whole window is repainted soon (the camera moved; the scene is unchanged).
    void Redraw(bool erase);
    // While navigating (a mouse drag turns, pans or zooms the camera) the drawables other than
    // surfaces are drawn once into a display list and replayed for every further frame of the
    // drag: a million toolpath moves are then not decoded again each frame.  The list is dropped
    // when the drag ends and whenever the scene changes.
    void SetNavigating(bool on);
    bool IsNavigating() const override { return m_navigating; }
    virtual void ZoomToFit();
    void ViewPlan() { ApplyStandardView(z3dStandardView::Plan); }
    void ViewIso() { ApplyStandardView(z3dStandardView::Iso); }
    void ViewAlongX() { ApplyStandardView(z3dStandardView::AlongX); }
    void ViewAlongY() { ApplyStandardView(z3dStandardView::AlongY); }
    // Shaded on: the saved projection and the background colour; off: white and orthographic.
    void ToggleShaded(bool zoom);
    z3dColour GetDrawColour() const { return m_drawColour; }
    z3dColour GetClearColour() const;

    // Image export: asks for a file (BMP, JPEG or GIF by its extension) and writes the next
    // painted frame, scene and axes without the button bar.
    virtual void OnSaveShadedImage();
    // Writes the next frame to `path`; false (with the message) for an extension other than bmp,
    // jpg or gif.
    bool RequestImageExport(const QString& path);
    static constexpr const char* kUnknownImageTypeText = "Unknown image type selected";
    static constexpr const char* kSaveImageSection = "SaveImage";
    static constexpr const char* kImageTypeKey = "ImageType";

    // False when `id` is not a command of the view; else its state.
    virtual bool UpdateCommand(int id, bool& enabled, bool& checked) const;
    // False when `id` is not a command of the view.
    virtual bool RunCommand(int id);

    // False when the same callback and user data are already in that list.
    virtual bool AddMouseCallback(MouseEvent event, z3dViewEventCB callback, void* userData);
    bool AddLButtonDblClkCallback(z3dViewEventCB callback, void* userData) {
        return AddMouseCallback(MouseEvent::LButtonDblClk, callback, userData);
    }
    bool AddRButtonDblClkCallback(z3dViewEventCB callback, void* userData) {
        return AddMouseCallback(MouseEvent::RButtonDblClk, callback, userData);
    }
    bool AddKeyCallback(z3dViewKeyEventCB callback, void* userData);
    // Offers an event to a list: false at once while the application works, else true at the
    // first callback that consumes it.
    bool DispatchEvent(MouseEvent event, unsigned flags, int x, int y, const z3dViewEventInfo& info);

    // The button bar in the top right corner (zoom to fit, iso, plan, along X, along Y).
    void SetButtonBarShown(bool on);
    bool IsButtonBarShown() const { return m_showBar; }
    // How a bar click posts its command (the application's router); without one the view runs
    // the command itself once the click's event has been handled.
    void SetCommandPoster(std::function<void(int id)> poster) { m_commandPoster = std::move(poster); }
    // Asked on every software-shaded draw.
    void SetMaterialSource(std::function<z3dViewMaterialSettings()> source) {
        m_materialSource = std::move(source);
    }
    // The bar's picture, our own art: RGBA, top row first.
    static QImage MakeButtonBarImage();

    // The OpenGL renderer's name as the driver gives it (empty when it gives none); none before
    // the view has its context.
    virtual std::optional<QString> RendererName();
    // Calls `slot` with each cursorPositionChanged while `context` lives.
    using CursorPositionSlot = std::function<void(bool show, double x, double y, double z, bool omitZ)>;
    virtual void OnCursorPosition(QObject* context, CursorPositionSlot slot);

    z3dCamera& Camera() { return m_camera; }
    const z3dCamera& Camera() const { return m_camera; }
    z3dDrawableList* GetDrawableList() const { return m_list; }
    bool IsSizedOnce() const { return m_sizedOnce; }
    // Frames drawn afresh so far (paints that kept the frame do not count).
    int FramesDrawn() const { return m_framesDrawn; }

Q_SIGNALS:
    // The status bar's coordinate read-out ("X:%8.4f Y:%8.4f Z:%8.4f"; a blank when cleared).
    void coordinatesChanged(const QString& text);
    // The same read-out as numbers for the main frame's status bar: show false clears it; omitZ
    // when only x and y are known (the nearest point of a surface, not an exact hit).
    void cursorPositionChanged(bool show, double x, double y, double z, bool omitZ);

protected:
    void DrawScene();
    void initializeGL() override;
    void resizeGL(int w, int h) override;
    void paintGL() override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct MouseRecord {
        z3dViewEventCB callback;
        void* userData;
    };
    struct KeyRecord {
        z3dViewKeyEventCB callback;
        void* userData;
    };

    void ApplyStandardView(z3dStandardView view);
    void DrawButtonBar();
    void WriteShadedImage();
    void PostCommand(int id);
    void ApplyColour(z3dColour colour) const;
    // Draws rows of RGBA pixels (rowLength apart, bottom row first) with their bottom-left at
    // window point (x, y up).
    void DrawWindowPixels(int x, int y, int columns, int rows, const uint8_t* pixels, int rowLength);
    int PixelX(double logicalX) const;
    int PixelY(double logicalY) const;
    unsigned KeyStateFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) const;
    // Asks for a frame drawn afresh at the next paint.
    void RequestFrame();
    // What the frame shown depends on: the repaint requests, the camera, the size, the
    // background, the drawables shown and the display switches.
    uint64_t FrameKey() const;

    z3dDrawableList* m_list;
    z3dCamera m_camera;
    z3dNavigator m_navigator{m_camera};
    z3dColour m_drawColour = 0;
    bool m_shaded = true;
    bool m_savedOrthographic = false;
    bool m_sizedOnce = false;
    z3dStandardView m_firstView = z3dStandardView::Plan; // applied at the first size
    bool m_painting = false;
    bool m_depthTest = false;
    bool m_navigating = false;
    unsigned m_sceneList = 0; // display list of the non-surface drawables, 0: none yet
    bool m_sceneListValid = false;
    bool m_showBar = true;
    QImage m_barPixels; // bottom row first, as glDrawPixels reads them
    std::function<void(int id)> m_commandPoster;
    std::function<z3dViewMaterialSettings()> m_materialSource;
    // Image export of the next paint: the path and its type (1 BMP, 2 GIF, 3 JPEG), 0 none.
    QString m_exportPath;
    int m_exportType = 0;
    std::vector<MouseRecord> m_mouseCallbacks[6];
    std::vector<KeyRecord> m_keyCallbacks;
    // Reused between surface strips.
    std::vector<uint8_t> m_frameImage; // RGBA, bottom row first
    std::vector<uint8_t> m_blockImage; // one pixel a block of a coarse frame, the same way
    unsigned m_blockTexture = 0;       // the block image's texture, 0: none yet
    int m_blockTextureWidth = 0, m_blockTextureHeight = 0;
    std::vector<float> m_stripVertices;
    std::vector<uint32_t> m_stripColours;
    std::vector<gePoint3> m_offsetPoints; // reused by DrawOffsetPolyline
    // The frame in the framebuffer and what it was drawn for.
    uint64_t m_frameRequests = 0;
    uint64_t m_shownFrameKey = 0;
    bool m_frameShown = false;
    int m_framesDrawn = 0;
};

// The loaded library's entry, C linkage: a new view over `list`, as the constructor makes it.
inline constexpr const char* kMakeGraphicsViewWidgetEntry = "z3dMakeGraphicsViewWidget";
using z3dMakeGraphicsViewWidgetEntry = z3dGraphicsViewWidget* (*)(z3dDrawableList* list);
