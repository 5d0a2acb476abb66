// The OpenGL view on real pixels under the X server: background, fits and the simulated material.
#include "view3d/gui/z3dGraphicsViewWidget.h"

#include "geometry/z3dDrawableList.h"
#include "geometry/z3dPlane.h"
#include "machining/mcBallNoseTool.h"
#include "machining/mcEndMillTool.h"
#include "machining/mcMaterialBlock.h"
#include "machining/mcMoveRecord.h"
#include "machining/mcMoveWriter.h"
#include "machining/mcSimulationPostProcessor.h"
#include "machining/mcToolpath.h"
#include "machining/mcToolpathManager.h"
#include "machining/mcVBitTool.h"
#include "model/cmMeshModel.h"
#include "model/rlfDrawableRelief.h"
#include "support/utRecordingHooks.h"
#include "support/utTestFolders.h"
#include "util/AppDefaults.h"
#include "util/utAppServices.h"
#include "util/utProfile.h"
#include "view3d/z3dDrawableHeightGrid.h"
#include "view3d/z3dGifEncoder.h"
#include "view3d/z3dViewDisplay.h"

#include <gtest/gtest.h>

#include <cstring>

#include <QWheelEvent>

#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QSurfaceFormat>
#include <QTemporaryDir>
#include <QTimer>

#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <set>

namespace z3dGraphicsViewWidgetTest {

namespace {

// The expected columns and rows of the fit tests come from this 4:3 size. A 100 x 50 block is
// limited by its width here: 1.05 x 100 = 105 units over 400 columns leave 78.75 units over 300
// rows, more than the 50 it needs.
constexpr int kWidth = 400;
constexpr int kHeight = 300;
// How long a shown view may wait for the X server before the test gives up on it (ms), and how
// often the waiting loop wakes to look at the clock when no event comes (ms).
constexpr int kFirstSizeLimitMs = 60000;
constexpr int kWakeIntervalMs = 100;

// Runs the event loop until the view has had its first size.  show() only asks the X server to
// map the window: the expose and configure replies, and with them the GL context and the first
// resizeGL, arrive when the server (shared by every test process of the run) gets to them, so a
// fixed number of event-loop rounds may end before they come.  True once sized.
bool WaitForFirstSize(const z3dGraphicsViewWidget& view) {
    QTimer wake;
    // WaitForMoreEvents sleeps until something arrives, so without this timer a silent X server
    // would keep the loop from ever looking at the deadline again.
    wake.start(kWakeIntervalMs);
    const QDeadlineTimer limit(kFirstSizeLimitMs);
    while (!view.IsSizedOnce() && !limit.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    // The flag is asked again instead of the clock, so a size that comes in the very last round
    // still counts as success.
    return view.IsSizedOnce();
}

// A block outline in black, for the fit tests.
class BlockOutline : public z3dDrawable {
public:
    explicit BlockOutline(const geBox3& box) : m_box(box) {}
    bool Draw(z3dGraphicsView* view) override {
        // Black differs from both backgrounds, the shaded (180, 180, 255) and the white one, so
        // DrawnExtent finds every pixel of the outline.
        view->SetDrawColour(0x00000000);
        view->DrawBox(m_box);
        return true;
    }
    // The bounds are exactly the box, with no margin of their own, so the tests can compute the
    // fitted edges from the same numbers they construct the block with.
    bool CalculateBounds() override {
        m_bounds = m_box;
        return true;
    }

private:
    geBox3 m_box;
};

// Puts the settings and the process-wide display state back to a known start before each test,
// then offers the two steps the tests share: ShowView for a view that has its size, and Grab for
// its pixels. Tests that change a setting therefore need not restore it for the next one.
class GlViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The global environment creates the application only when DISPLAY is set, so its absence
        // means there is no X server. Skipping in SetUp also keeps the test body from running.
        if (!QCoreApplication::instance())
            GTEST_SKIP() << "OpenGL tests need an X server (run under xvfb-run)";
        utClearSettings();
        AppDefaults::ResetHeldValues();
        // Written after the settings are cleared, so that it stays. With the origin on, the axes
        // would add coloured pixels that DrawnExtent counts as part of the drawing.
        AppDefaults::Set3dViewDrawOrigin(false);
        // This object is shared by the whole process and ShowView writes to it, so a fresh value
        // keeps one test's projection out of the next. The background settings are applied to the
        // new value and so have to come after it.
        z3dViewDisplay::Global() = z3dViewDisplay();
        z3dViewDisplay::Global().ApplyBackgroundSettings();
    }

    // A shown view of the test size over `list`, sized once; the button bar only when asked.
    std::unique_ptr<z3dGraphicsViewWidget> ShowView(z3dDrawableList& list, bool orthographic,
                                                    bool withBar = false) {
        // Set before the view exists, so that its first fit already uses the projection asked for;
        // the tests measure that first fit without asking for another one.
        z3dViewDisplay::Global().orthographic = orthographic;
        // The view works on the caller's list, which has to outlive it. The tests declare the list
        // and the drawables before the view, so the view is destroyed first.
        auto view = std::make_unique<z3dGraphicsViewWidget>(&list);
        view->SetButtonBarShown(withBar);
        view->resize(kWidth, kHeight);
        view->show();
        // An EXPECT, because ASSERT macros need a function returning void. The caller gets the
        // view even when it was never sized, which is why some tests assert IsSizedOnce again.
        EXPECT_TRUE(WaitForFirstSize(*view)) << "the X server never showed the view";
        return view;
    }

    // RGB32 pixels read back with alpha 255, as qRgb() builds them, so the tests can compare whole
    // pixel values whatever alpha the framebuffer holds.
    static QImage Grab(z3dGraphicsViewWidget& view) {
        return view.grabFramebuffer().convertToFormat(QImage::Format_RGB32);
    }
};

bool IsBackground(const QImage& image, int x, int y, QRgb background) {
    return image.pixel(x, y) == background;
}

// The outermost columns and rows that differ from the background.
struct Extent {
    // The limits start inside out, so the first drawn pixel replaces all four. If nothing is
    // drawn, right stays -1, which the drag test uses to recognise an empty frame.
    int left = 1 << 30, right = -1, top = 1 << 30, bottom = -1;
};
// The pixel at (0, 0) is taken as the background, so the drawing must leave that corner free. The
// limits are inclusive: a single drawn pixel gives left == right.
Extent DrawnExtent(const QImage& image) {
    const QRgb background = image.pixel(0, 0);
    Extent e;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (!IsBackground(image, x, y, background)) {
                e.left = std::min(e.left, x);
                e.right = std::max(e.right, x);
                e.top = std::min(e.top, y);
                e.bottom = std::max(e.bottom, y);
            }
    return e;
}

// Unweighted sum of the channels, 0 to 765; the shaded background (180, 180, 255) gives 615. The
// thresholds of the material test are in this scale.
int Brightness(QRgb pixel) {
    return qRed(pixel) + qGreen(pixel) + qBlue(pixel);
}

} // namespace

TEST_F(GlViewTest, BackgroundIsTheTopColourAndWhiteWhenNotShaded) {
    z3dDrawableList list;
    auto view = ShowView(list, false);
    ASSERT_TRUE(view->IsSizedOnce());
    // Default top colour 0x00FFB4B4 (0x00BBGGRR): red 180, green 180, blue 255.
    QImage image = Grab(*view);
    ASSERT_EQ(image.size(), QSize(kWidth, kHeight));
    // Two opposite corners and the centre have to agree, so a gradient from the top colour to
    // another one would fail here.
    for (const auto& [x, y] : {std::pair{0, 0}, {kWidth / 2, kHeight / 2}, {kWidth - 1, kHeight - 1}})
        EXPECT_EQ(image.pixel(x, y), qRgb(180, 180, 255)) << x << "," << y;

    view->RunCommand(z3dViewCommand::ColourShaded);
    // Both start as the opposite of what an enabled, unchecked command reports, so a checked flag
    // that the call never wrote would fail the test below.
    bool enabled = false, checked = true;
    ASSERT_TRUE(view->UpdateCommand(z3dViewCommand::ColourShaded, enabled, checked));
    EXPECT_FALSE(checked);
    image = Grab(*view);
    EXPECT_EQ(image.pixel(kWidth / 2, kHeight / 2), qRgb(255, 255, 255));
    // ShowView was asked for perspective, so an orthographic camera here can only come from the
    // command.
    EXPECT_TRUE(view->Camera().IsOrthographic()) << "non-shaded mode is orthographic";
}

TEST_F(GlViewTest, BackgroundIsOpaqueInTheWindow) {
    // The window shows the framebuffer with its alpha: a clear alpha of 0 lets what lies behind
    // the view show through instead of the background colour.
    z3dDrawableList list;
    QWidget window;
    // Green is far from the view's background: if the window behind showed through, the centre
    // pixel would move towards (0, 128, 0).
    window.setStyleSheet(QStringLiteral("background: rgb(0, 128, 0)"));
    // The window is the parent and deletes the view. The list is declared before the window, so it
    // is still there when that happens.
    auto* view = new z3dGraphicsViewWidget(&list, &window);
    view->SetButtonBarShown(false);
    view->resize(kWidth, kHeight);
    window.resize(kWidth, kHeight);
    window.show();
    ASSERT_TRUE(WaitForFirstSize(*view));
    // Grabbing the window composes the view with what lies behind it. Grab() would read the
    // framebuffer alone and discard the alpha, which is what matters here.
    const QImage image = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(image.pixel(kWidth / 2, kHeight / 2), qRgb(180, 180, 255));
}

TEST_F(GlViewTest, ContextHasTheFixedFunctionPipelineAndADepthBuffer) {
    z3dDrawableList list;
    auto view = ShowView(list, false);
    ASSERT_TRUE(view->IsSizedOnce());
    const QSurfaceFormat format = view->context()->format();
    // A core profile has no fixed-function calls. The check is for "not core" because contexts
    // older than 3.2 report no profile at all.
    EXPECT_NE(format.profile(), QSurfaceFormat::CoreProfile);
    // The pairs compare by major version first, then minor: 3.0 passes and 2.0 fails.
    EXPECT_GE(format.version(), std::pair(2, 1));
    EXPECT_GE(format.depthBufferSize(), 24);
}

TEST_F(GlViewTest, StandardViewChosenBeforeTheFirstSizeIsKept) {
    z3dDrawableList list;
    auto shown = ShowView(list, true);
    ASSERT_TRUE(shown->IsSizedOnce()) << "the direction is only computed with a size";
    shown->ViewIso();
    // The reference direction comes from a view that already had its size when the command ran;
    // the early view has to end up with the same one.
    const geVector3 iso = shown->GetViewDirection();

    z3dGraphicsViewWidget early(&list);
    early.SetButtonBarShown(false);
    early.ViewIso(); // not shown yet: no size
    // Makes sure that the command above really ran without a size; otherwise the test would only
    // repeat the first case.
    ASSERT_FALSE(early.IsSizedOnce());
    early.resize(kWidth, kHeight);
    early.show();
    ASSERT_TRUE(WaitForFirstSize(early));
    EXPECT_NEAR(early.GetViewDirection().x, iso.x, 1e-12);
    EXPECT_NEAR(early.GetViewDirection().y, iso.y, 1e-12);
    EXPECT_NEAR(early.GetViewDirection().z, iso.z, 1e-12);
}

TEST_F(GlViewTest, DrawOriginShowsTheAxesInTheirColours) {
    z3dDrawableList list;
    // The block lies around the origin, so the fit puts the origin near the middle of the window
    // and leaves room for the axes on all sides.
    BlockOutline block(geBox3(gePoint3(-10, -10, 0), gePoint3(10, 10, 1)));
    list.Add(&block, true, false);
    auto view = ShowView(list, true);
    // Counts exact matches only; a pixel blended with its surroundings does not count, hence the
    // modest limit of 5 in the checks.
    const auto countColour = [](const QImage& image, QRgb colour) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += image.pixel(x, y) == colour;
        return n;
    };
    // SetUp turned the origin off, so no axis pixel may exist yet. This also shows that nothing
    // else in the scene uses the axis red.
    EXPECT_EQ(countColour(Grab(*view), qRgb(200, 0, 0)), 0);
    view->RunCommand(z3dViewCommand::DrawOrigin);
    EXPECT_TRUE(AppDefaults::Get3dViewDrawOrigin());
    const QImage axes = Grab(*view);
    EXPECT_GT(countColour(axes, qRgb(200, 0, 0)), 5) << "X in red";
    EXPECT_GT(countColour(axes, qRgb(0, 200, 0)), 5) << "Y in green";
    int x0 = 0, y0 = 0;
    view->Camera().ProjectToScreen(gePoint3(0, 0, 0), x0, y0);
    // In plan view X points right and Y up from the origin.
    int redRight = 0, greenUp = 0, redLeft = 0;
    for (int y = 0; y < axes.height(); ++y)
        for (int x = 0; x < axes.width(); ++x) {
            // Each condition adds 0 or 1. The band of two pixels around the origin is left out, so
            // that the thickness of the lines there does not count as a direction. Rows grow
            // downwards, so "up" is a smaller y.
            redRight += axes.pixel(x, y) == qRgb(200, 0, 0) && x > x0 + 2;
            redLeft += axes.pixel(x, y) == qRgb(200, 0, 0) && x < x0 - 2;
            greenUp += axes.pixel(x, y) == qRgb(0, 200, 0) && y < y0 - 2;
        }
    EXPECT_GT(redRight, 5);
    EXPECT_EQ(redLeft, 0);
    EXPECT_GT(greenUp, 5);
}

// Markers at chosen model points, drawn over whatever else the list holds.
class MarkerDrawable : public z3dDrawable {
public:
    explicit MarkerDrawable(std::vector<gePoint3> points) : m_points(std::move(points)) {}
    bool Draw(z3dGraphicsView* view) override {
        view->SetDrawColour(0x000000FF); // red
        view->DrawCrossMarkers(m_points, 4, 0);
        return true;
    }
    // Leaves m_bounds untouched, so the marker points themselves add nothing to the extent that a
    // view fits.
    bool CalculateBounds() override { return true; }

private:
    std::vector<gePoint3> m_points;
};

TEST_F(GlViewTest, ATranslucentPlaneBlendsOverTheBackgroundAndMarkersSitOnTheirPoints) {
    z3dDrawableList list;
    z3dPlane plane; // 100 x 100 from the origin, half opaque
    plane.colour = 0x00000000;
    // Added before the markers and lying at Z 0 below their Z 1, so the markers are drawn over the
    // plane and keep their pure red.
    list.Add(&plane, true, false);
    MarkerDrawable markers({gePoint3(25, 25, 1), gePoint3(75, 75, 1)});
    list.Add(&markers, true, false);
    auto view = ShowView(list, true);
    const QImage image = Grab(*view);
    int x = 0, y = 0;
    // A point inside the plane but away from both markers, so the pixel holds only the plane over
    // the background.
    view->Camera().ProjectToScreen(gePoint3(50, 60, 0), x, y);
    const QRgb blended = image.pixel(x, y);
    // Black at alpha 127 over the background (180, 180, 255), lit from the front.
    EXPECT_LT(qBlue(blended), 200);
    // Unlit black at alpha 127 leaves 255 x 128 / 255 = 128 of the background's blue. The limits
    // 60 and 200 allow for lighting and still exclude an opaque black plane (0) and the bare
    // background (255).
    EXPECT_GT(qBlue(blended), 60);
    for (const gePoint3& p : {gePoint3(25, 25, 1), gePoint3(75, 75, 1)}) {
        view->Camera().ProjectToScreen(p, x, y);
        // Three pixels out from the projected point, within the marker size of 4: one stroke must
        // run along the point's own row and, in the next check, the other along its own column.
        EXPECT_EQ(image.pixel(x + 3, y), qRgb(255, 0, 0)) << p.x;
        EXPECT_EQ(image.pixel(x, y - 3), qRgb(255, 0, 0)) << p.x;
    }
}

TEST_F(GlViewTest, ButtonBarShowsInTheCornerAndPostsItsCommands) {
    z3dDrawableList list;
    auto view = ShowView(list, true, true);
    const QImage image = Grab(*view);
    const QRgb background = qRgb(180, 180, 255);
    int barPixels = 0, elsewhere = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            // The bar is 125 x 20 pixels, 5 from the right edge and 7 from the top: columns 270 to
            // 394 and rows 7 to 26.
            const bool inBar = x >= kWidth - 5 - 125 && x < kWidth - 5 && y >= 7 && y < 27;
            (inBar ? barPixels : elsewhere) += image.pixel(x, y) != background;
        }
    // More than half of the bar's 2500 pixels must differ from the background; outside the bar the
    // empty scene allows no difference at all.
    EXPECT_GT(barPixels, 125 * 20 / 2);
    EXPECT_EQ(elsewhere, 0);

    std::vector<int> posted;
    // The poster only records the ids, so the test sees which button was hit without the commands
    // having to run.
    view->SetCommandPoster([&](int id) { posted.push_back(id); });
    // Columns 270, 320 and 395 at row 15: the first column of the bar, one 50 pixels further in,
    // and the one just past its last column 394. The third click must post nothing.
    for (int x : {kWidth - 130, kWidth - 130 + 50, kWidth - 5}) {
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(x, 15), QPointF(x, 15), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view.get(), &press);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(x, 15), QPointF(x, 15), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view.get(), &release);
    }
    EXPECT_EQ(posted, (std::vector<int>{z3dViewCommand::ZoomToDrawing, z3dViewCommand::ViewPlan}))
        << "the right edge belongs to no button";
}

TEST_F(GlViewTest, SaveShadedImageWritesTheTypeOfTheExtension) {
    utRecordingHooks hooks;
    QTemporaryDir folder;
    z3dDrawableList list;
    BlockOutline block(geBox3(gePoint3(0, 0, 0), gePoint3(100, 50, 10)));
    list.Add(&block, true, false);
    auto view = ShowView(list, true, true);
    // Taken before saving, as the source of the background colour that the written files are
    // compared with.
    const QImage frame = Grab(*view);
    struct Case {
        const char* name;
        const char* format; // as QImageReader names it
        int filterIndex;    // stored under "ImageType"
    };
    for (const Case& c :
         {Case{"shot.bmp", "bmp", 1}, Case{"SHOT.JPG", "jpeg", 2}, Case{"shot.gif", "gif", 3}}) {
        const QString path = folder.filePath(QLatin1String(c.name));
        // The file dialog takes its answer from this queue, so the path has to be there before the
        // command runs.
        hooks.fileAnswers.push_back(path);
        ASSERT_TRUE(view->RunCommand(z3dViewCommand::SaveShadedImage));
        Grab(*view); // the next paint writes the file
        QImageReader reader(path);
        EXPECT_EQ(reader.format(), QByteArray(c.format)) << c.name;
        const QImage written = reader.read();
        ASSERT_EQ(written.size(), QSize(kWidth, kHeight)) << c.name;
        // The fallback 0 is none of the expected indices, so a setting that was never stored fails
        // as well.
        EXPECT_EQ(utGetProfileInt(QStringLiteral("SaveImage"), QStringLiteral("ImageType"), 0),
                  c.filterIndex);
        // The scene without the button bar: the bar's corner shows the background (JPEG nearly).
        const QRgb corner = written.pixel(kWidth - 20, 15), background = frame.pixel(0, 0);
        // Column 380, row 15 lies inside the button bar of the live view, so a bar that got into
        // the file would show here. BMP and GIF must match exactly; JPEG may differ by 6 summed
        // over the three channels.
        EXPECT_LE(std::abs(qRed(corner) - qRed(background)) + std::abs(qGreen(corner) - qGreen(background)) +
                      std::abs(qBlue(corner) - qBlue(background)),
                  QByteArray(c.format) == "jpeg" ? 6 : 0)
            << c.name;
    }
    // A palettised picture: a global colour table, at most 256 colours in the pixels.
    QFile gifFile(folder.filePath(QStringLiteral("shot.gif")));
    ASSERT_TRUE(gifFile.open(QIODevice::ReadOnly));
    const QByteArray gifBytes = gifFile.readAll();
    // A GIF starts with a 6-byte signature and a 7-byte screen descriptor. The descriptor's flags
    // follow width and height, at byte 6 + 2 + 2 = 10, and their top bit announces a global colour
    // table.
    ASSERT_GT(gifBytes.size(), 13);
    EXPECT_TRUE(uint8_t(gifBytes[10]) & 0x80);
    const QImage gif = QImage::fromData(gifBytes, "GIF").convertToFormat(QImage::Format_RGB32);
    std::set<QRgb> colours;
    for (int y = 0; y < gif.height(); ++y)
        for (int x = 0; x < gif.width(); ++x)
            colours.insert(gif.pixel(x, y));
    EXPECT_LE(colours.size(), 256u);
    EXPECT_GE(colours.size(), 2u) << "background and the block";
    // None of the three supported types may have raised a message; the box counted below then
    // belongs to the PNG alone.
    EXPECT_TRUE(hooks.boxes.empty());

    // An extension outside the three types: the command has to end in exactly one message and
    // leave no file behind.
    hooks.fileAnswers.push_back(folder.filePath(QStringLiteral("shot.png")));
    view->RunCommand(z3dViewCommand::SaveShadedImage);
    Grab(*view);
    ASSERT_EQ(hooks.boxes.size(), 1u);
    EXPECT_EQ(hooks.boxes[0].text, QStringLiteral("Unknown image type selected"));
    EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("shot.png"))));
}

TEST(z3dGifEncoder, ManyColoursComeBackFromAPaletteOfAtMost256) {
    // This test does not use the fixture and so needs its own check for the application.
    if (!QCoreApplication::instance())
        GTEST_SKIP() << "needs the application for the image reader";
    constexpr int kSide = 64;
    std::vector<uint8_t> rgb(size_t(kSide) * kSide * 3);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            // Channels run from 0 to 252 in rows without padding. Red and green alone tell the 64
            // x 64 pixels apart, so there are 4096 different colours, sixteen times what the
            // palette can hold.
            uint8_t* p = &rgb[(size_t(y) * kSide + size_t(x)) * 3];
            p[0] = uint8_t(x * 4);
            p[1] = uint8_t(y * 4);
            p[2] = uint8_t((x + y) * 2);
        }
    const QByteArray gif = z3dGifEncoder::Encode(rgb.data(), kSide, kSide, kSide * 3);
    QImage image;
    ASSERT_TRUE(image.loadFromData(gif, "GIF"));
    ASSERT_EQ(image.size(), QSize(kSide, kSide));
    EXPECT_LE(image.colorCount(), 256);
    int worst = 0;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            const QRgb c = image.pixel(x, y);
            // Indexed as it was filled, top row first, so a flipped picture fails too: green is 0
            // in row 0 and 252 in row 63.
            const uint8_t* p = &rgb[(size_t(y) * kSide + size_t(x)) * 3];
            worst = std::max(
                {worst, std::abs(qRed(c) - p[0]), std::abs(qGreen(c) - p[1]), std::abs(qBlue(c) - p[2])});
        }
    EXPECT_LE(worst, 24) << "4096 colours in 256: each channel within a few octree steps";
}

TEST_F(GlViewTest, EmptySceneFitsTheHundredUnitCube) {
    z3dDrawableList list;
    auto view = ShowView(list, true);
    const z3dCamera& camera = view->Camera();
    EXPECT_EQ(camera.GetRotationCentre(), gePoint3(0, 0, 0));
    int left = 0, top = 0, right = 0, bottom = 0;
    // The upper left and lower right corners of the cube's plan; the projection rounds to whole
    // pixels, which the tolerances below allow for.
    camera.ProjectToScreen(gePoint3(-50, 50, 0), left, top);
    camera.ProjectToScreen(gePoint3(50, -50, 0), right, bottom);
    EXPECT_NEAR(right - left, bottom - top, 1) << "a square in plan";
    // 300 / 1.05 is about 286 rows. The square needs as many columns, well within 400, so the
    // height decides the fit.
    EXPECT_NEAR(bottom - top, kHeight / 1.05, 2) << "the cube fills the height by the fit margin";
}

TEST_F(GlViewTest, OrthographicFitOfABlockOnPixels) {
    z3dDrawableList list;
    BlockOutline block(geBox3(gePoint3(0, 0, 0), gePoint3(100, 50, 10)));
    list.Add(&block, true, false);
    auto view = ShowView(list, true);
    const Extent drawn = DrawnExtent(Grab(*view));
    // Visible width 1.05 x 100 over 400 pixels, height by the aspect: the plan spans
    // columns 9.5 .. 390.5 and rows 53.8 .. 244.2.
    const double width = 105.0, height = width * kHeight / kWidth;
    const double left = kWidth / 2.0 - 50.0 * kWidth / width, right = kWidth / 2.0 + 50.0 * kWidth / width;
    // Image rows count from the top and GL rows from the bottom, so a row is 299 - y. The block's
    // upper edge is at y = 150 + 95.2 = 245.2, which gives row 53.8; that is where the 1 comes
    // from.
    const double top = kHeight / 2.0 - 25.0 * kHeight / height - 1.0;
    const double bottom = kHeight / 2.0 + 25.0 * kHeight / height - 1.0;
    EXPECT_NEAR(drawn.left, left, 1.0);
    EXPECT_NEAR(drawn.right, right, 1.0);
    EXPECT_NEAR(drawn.top, top, 1.0);
    EXPECT_NEAR(drawn.bottom, bottom, 1.0);
}

TEST_F(GlViewTest, AReliefDrawsItselfIntoTheFrameInPlan) {
    z3dDrawableList list;
    rlfDrawableRelief relief(50, 25, 100.0, 50.0);
    // One height everywhere gives a flat top, so the centre pixel does not depend on which cell it
    // falls in.
    relief.FillHeights(5.0f);
    relief.SetSolidColour(0x00C02020); // red, as 0x00RRGGBB
    // Without lighting the colour reaches the frame unchanged and can be compared exactly. It is
    // given as 0x00RRGGBB, the reverse of the view's own colours, so swapped channels would show
    // as blue.
    relief.SetLighting(false);
    list.Add(&relief, true, false);
    auto view = ShowView(list, true);
    view->ViewPlan();
    const QImage image = Grab(*view);
    EXPECT_EQ(image.pixel(kWidth / 2, kHeight / 2), qRgb(0xC0, 0x20, 0x20)) << "the relief's top, unlit";
    EXPECT_EQ(image.pixel(2, 2), qRgb(180, 180, 255)) << "the background around it";
}

// The frame on screen is the relief's image, pixel for pixel: the frame image in full and, in the
// coarse frame of a navigating view, the block image, each of its pixels over a 2 x 2 block.
TEST_F(GlViewTest, TheScreenShowsTheReliefsFrameImageInFullAndInBlocks) {
    z3dDrawableList list;
    rlfDrawableRelief relief(40, 30, 100.0, 50.0);
    // The pattern makes neighbouring cells differ, for example 0, 7 and 3 in the first three
    // columns of row 0, so a shifted or mirrored picture does not match by chance.
    for (int r = 0; r < 30; ++r)
        for (int c = 0; c < 40; ++c)
            relief.SetHeight(c, r, float((c * 7 + r * 3) % 11));
    // Called once after the single SetHeight calls and before the first frame, so the relief draws
    // from the new heights.
    relief.HeightsChanged(false);
    list.Add(&relief, true, false);
    auto view = ShowView(list, true);
    view->ViewIso();
    for (const bool navigating : {false, true}) {
        view->SetNavigating(navigating);
        // A paint nobody asked for would keep the previous frame, so a new one is requested after
        // the mode changes.
        view->Invalidate();
        const QImage image = Grab(*view);
        z3dImageBuffer frame;
        ASSERT_TRUE(view->GetImageBuffer(frame));
        ASSERT_EQ(image.width(), frame.width);
        ASSERT_EQ(image.height(), frame.height);
        const int block = navigating ? 2 : 1;
        z3dImageBuffer shown = frame;
        // Asked for at the size the relief asked for, the block image keeps the relief's pixels.
        if (navigating) {
            // Rounded up so that an odd width or height still has a block for its last column or
            // row; 400 x 300 gives 200 x 150 blocks.
            ASSERT_TRUE(view->GetBlockImageBuffer((frame.width + 1) / 2, (frame.height + 1) / 2, shown));
        }
        int shades = 0;
        for (int y = 0; y < frame.height; ++y)
            for (int x = 0; x < frame.width; ++x) {
                // The buffer holds its bottom row first, 4 bytes to a pixel, while the image
                // starts at the top. In blocks of 2, image rows 0 and 1 both read buffer row 149,
                // and columns 0 and 1 both read column 0.
                const uint8_t* p =
                    shown.rgba +
                    (size_t(shown.height - 1 - y / block) * size_t(shown.width) + size_t(x / block)) * 4;
                ASSERT_EQ(image.pixel(x, y), qRgb(p[0], p[1], p[2])) << navigating << ": " << x << ", " << y;
                // Column 0 stands for the background of its row, so this counts the pixels the
                // relief covers. At least an eighth of the frame, 15000 pixels, keeps the
                // comparison above from passing on an empty picture.
                shades += image.pixel(x, y) != image.pixel(0, y) ? 1 : 0; // not the row's background
            }
        EXPECT_GT(shades, frame.width * frame.height / 8) << "the relief fills much of the view";
    }
    view->SetNavigating(false);
}

// Draws one window rectangle of a relief, as a simulation step redraws the box it changed.
class ReliefRectangle : public z3dDrawable {
public:
    // Refers to the caller's relief instead of owning it, so the relief has to outlive this
    // object. The rectangle includes its right and bottom pixels.
    ReliefRectangle(rlfDrawableRelief& relief, const z3dPixelRect& rect) : m_relief(relief), m_rect(rect) {}
    bool IsSurface() const override { return true; }
    bool Draw(z3dGraphicsView* view) override {
        return m_relief.DrawRect(m_rect.left, m_rect.top, m_rect.right, m_rect.bottom, *view, false);
    }
    // The bounds are those of the whole relief although only a part is drawn, so the camera is the
    // same for every rectangle.
    bool CalculateBounds() override {
        m_bounds = m_relief.GetBounds();
        return true;
    }

private:
    rlfDrawableRelief& m_relief;
    z3dPixelRect m_rect;
};

// A navigating view's coarse frame of part of the window: its blocks start at the rectangle's
// top-left corner, the blocks cut by its right and bottom edges end there, and the window around
// it keeps the background.
TEST_F(GlViewTest, ACoarseRectangleShowsItsBlocksFromItsCornerAndNothingAround) {
    rlfDrawableRelief relief(40, 30, 100.0, 50.0);
    for (int r = 0; r < 30; ++r)
        for (int c = 0; c < 40; ++c)
            relief.SetHeight(c, r, float((c * 5 + r * 7) % 13));
    relief.HeightsChanged(false);
    const struct {
        const char* name;
        z3dPixelRect rect;
    } rectangles[] = {
        {"odd corner, odd size", {101, 51, 251, 181}},
        {"even corner, even size, at the window's corner",
         {kWidth - 200, kHeight - 150, kWidth - 1, kHeight - 1}},
        {"odd size, even corner", {kWidth / 2 - 20, kHeight / 2 - 14, kWidth / 2 + 18, kHeight / 2 + 12}},
    };
    for (const auto& [name, rect] : rectangles) {
        SCOPED_TRACE(name);
        z3dDrawableList list;
        ReliefRectangle part(relief, rect);
        list.Add(&part, true, false);
        auto view = ShowView(list, true);
        view->ViewIso();
        view->SetNavigating(true);
        const QImage image = Grab(*view);
        // Right and bottom are inclusive. The first rectangle is 151 x 131 pixels and gets 150 / 2
        // + 1 = 76 columns and 130 / 2 + 1 = 66 rows, the last of each only one pixel wide.
        const int columns = (rect.right - rect.left) / 2 + 1, rows = (rect.bottom - rect.top) / 2 + 1;
        z3dImageBuffer blocks;
        ASSERT_TRUE(view->GetBlockImageBuffer(columns, rows, blocks));
        const z3dColour clear = view->GetClearColour();
        // The clear colour is 0x00BBGGRR, so red is the lowest byte: 0x00FFB4B4 gives (180, 180,
        // 255). The shifts bind tighter than the masks.
        const QRgb background = qRgb(int(clear & 0xFF), int(clear >> 8 & 0xFF), int(clear >> 16 & 0xFF));
        std::set<QRgb> colours;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                if (x < rect.left || x > rect.right || y < rect.top || y > rect.bottom) {
                    ASSERT_EQ(image.pixel(x, y), background) << "around it: " << x << ", " << y;
                    continue;
                }
                // Blocks are counted from the rectangle's corner, not the window's, and the
                // buffer's rows run upwards. In the first rectangle, image row 51 reads block row
                // 65 and image row 181 reads block row 0.
                const int column = (x - rect.left) / 2, row = rows - 1 - (y - rect.top) / 2;
                const uint8_t* p = blocks.rgba + (size_t(row) * size_t(columns) + size_t(column)) * 4;
                ASSERT_EQ(image.pixel(x, y), qRgb(p[0], p[1], p[2])) << x << ", " << y;
                colours.insert(image.pixel(x, y));
            }
        EXPECT_GT(colours.size(), 4u) << "a picture, not a fill";
        view->SetNavigating(false);
    }
}

TEST_F(GlViewTest, TheWheelZoomsAboutTheCursor) {
    z3dDrawableList list;
    // A flat block without height, so its plan outline is all there is to measure.
    BlockOutline block(geBox3(gePoint3(0, 0, 5), gePoint3(100, 50, 5)));
    list.Add(&block, true, false);
    auto view = ShowView(list, true);
    const Extent before = DrawnExtent(Grab(*view));
    // The wheel turned one notch forward over the block's top-left corner.
    const QPointF corner(before.left, before.top);
    // An angle of 120 is one notch of a common wheel. The position is the corner's pixel itself,
    // the one point that must not move when the zoom is about the cursor.
    QWheelEvent wheel(corner, view->mapToGlobal(corner), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view.get(), &wheel);
    QApplication::processEvents();
    const Extent after = DrawnExtent(Grab(*view));
    EXPECT_NEAR(after.left, before.left, 1.0) << "the corner under the cursor stays";
    EXPECT_NEAR(after.top, before.top, 1.0);
    // The far edge may leave the window, where the extent stops at column 399. That is still wider
    // than the roughly 381 columns of the first fit.
    EXPECT_GT(after.right - after.left, before.right - before.left) << "zoomed in";
}

TEST_F(GlViewTest, PerspectiveFitOfABlockOnPixels) {
    z3dDrawableList list;
    BlockOutline block(geBox3(gePoint3(0, 0, 0), gePoint3(100, 50, 10)));
    list.Add(&block, true, false);
    auto view = ShowView(list, false);
    const Extent drawn = DrawnExtent(Grab(*view));
    // Pinhole projection of the nearer top face (z = 10) for the perspective fit's eye distance.
    const double tanH = std::tan(15.0 * std::numbers::pi / 180.0);
    // The half angle of view across the width is 15 degrees, so 1.5 / 0.268 puts this plane at
    // 5.598, where the view is 3 units wide.
    const double nearDistance = 1.5 / tanH;
    // The side of a cube that starts at the near distance and is as wide as the view at its
    // middle: a = 2 tanH (near + a / 2), solved for a, gives 4.098.
    const double a = 2.0 * nearDistance * tanH / (1.0 - tanH);
    const double aspect = double(kWidth) / kHeight;
    // The smaller ratio wins so that both directions fit: 0.0410 for the width against 0.0615 for
    // the height. With the factor 1.2 the scale is 0.0492.
    const double scale = 1.2 * std::min(a / 100.0, (a / aspect) / 50.0);
    const double eye = nearDistance + a + 0.5 * 10.0 * scale;
    // The eye stands 9.942 from the block's centre. Its top face is half of the 10 units nearer,
    // 0.246 when scaled, which leaves 9.696. Being nearer, this face draws the outermost lines.
    const double depth = eye - scale * 5.0; // to the top face
    // Half the width, 2.459 scaled, over half the view's width at that depth, 2.598, times 200
    // columns gives 189.3: the block spans columns 10.7 to 389.3. The height works the same way,
    // with the aspect converting the horizontal angle.
    const double halfX = scale * 50.0 / (depth * tanH) * kWidth / 2.0;
    const double halfY = scale * 25.0 * aspect / (depth * tanH) * kHeight / 2.0;
    EXPECT_NEAR(drawn.left, kWidth / 2.0 - halfX, 1.0);
    EXPECT_NEAR(drawn.right, kWidth / 2.0 + halfX, 1.0);
    EXPECT_NEAR(drawn.top, kHeight / 2.0 - halfY - 1.0, 1.0);
    EXPECT_NEAR(drawn.bottom, kHeight / 2.0 + halfY - 1.0, 1.0);
}

TEST_F(GlViewTest, DragFramesReplayTheSceneAndSceneChangesStillShow) {
    z3dDrawableList list;
    BlockOutline block(geBox3(gePoint3(0, 0, 0), gePoint3(100, 50, 10)));
    list.Add(&block, true, false);
    auto view = ShowView(list, true);
    // Taken before navigation starts, so the recorded and the replayed frame are both compared
    // with an ordinary one.
    const QImage live = Grab(*view);
    view->SetNavigating(true);
    EXPECT_EQ(Grab(*view), live) << "the frame that records the display list";
    EXPECT_EQ(Grab(*view), live) << "a replayed frame";
    // The camera is changed directly, without touching the scene, so the next frame can still come
    // from the recording but has to use the new camera.
    view->Camera().Zoom(+1, 0.2);
    view->Camera().UpdateModelView();
    const Extent zoomed = DrawnExtent(Grab(*view));
    EXPECT_LT(zoomed.left, DrawnExtent(live).left) << "the replay follows the camera";
    block.SetVisible(false, true);
    const Extent hidden = DrawnExtent(Grab(*view));
    // -1 is DrawnExtent's start value: no pixel differs from the background, so the recording made
    // with the block was not replayed.
    EXPECT_EQ(hidden.right, -1) << "hiding a drawable mid-drag shows at once";
    view->SetNavigating(false);
    block.SetVisible(true, true);
    EXPECT_GE(DrawnExtent(Grab(*view)).right, 0);
}

// A paint nobody asked for (a grab, the tab shown again) keeps the frame in the framebuffer; the
// camera, a drawable shown or hidden, a repaint request and a new size each draw it afresh.
TEST_F(GlViewTest, UnaskedPaintsKeepTheFrameAndChangesDrawItAfresh) {
    z3dDrawableList list;
    BlockOutline block(geBox3(gePoint3(0, 0, 0), gePoint3(100, 50, 10)));
    list.Add(&block, true, false);
    auto view = ShowView(list, true);
    const QImage first = Grab(*view);
    // Read after the first Grab, so that a frame still due from showing the view is already in the
    // count.
    const int drawn = view->FramesDrawn();
    EXPECT_EQ(Grab(*view), first);
    EXPECT_EQ(view->FramesDrawn(), drawn) << "nothing changed: the frame is kept";

    struct Change {
        const char* what;
        std::function<void()> make;
    };
    // Clear of the first block, so adding it really alters the picture's content. It is declared
    // after the view and therefore destroyed before it.
    BlockOutline added(geBox3(gePoint3(-40, -40, 0), gePoint3(-20, -20, 5)));
    const Change changes[] = {
        {"the camera zoomed",
         [&] {
             view->Camera().Zoom(+1, 0.2);
             view->Camera().UpdateModelView();
         }},
        {"a drawable hidden without a repaint", [&] { block.SetVisible(false, false); }},
        {"a drawable shown again", [&] { block.SetVisible(true, false); }},
        {"a drawable added without a repaint", [&] { list.Add(&added, true, false); }},
        {"a repaint asked for", [&] { view->Invalidate(); }},
        {"a new size",
         [&] {
             // The events run here may already paint the frame at the new size. The Grab that
             // follows then keeps it, so the count rises by one either way.
             view->resize(kWidth - 40, kHeight - 20);
             QApplication::processEvents();
         }},
    };
    // The changes build on each other, hidden before shown again, so their order matters. Each
    // must cost exactly one frame, and a second Grab must return the same picture without drawing.
    for (const Change& change : changes) {
        const int before = view->FramesDrawn();
        change.make();
        const QImage image = Grab(*view);
        EXPECT_EQ(view->FramesDrawn(), before + 1) << change.what;
        const int after = view->FramesDrawn();
        EXPECT_EQ(Grab(*view), image) << change.what;
        EXPECT_EQ(view->FramesDrawn(), after) << change.what << ": kept again";
    }
    // The added block goes out of scope before the view and the list do, so the list has to let go
    // of it here.
    list.Remove(&added);
}

TEST_F(GlViewTest, CommandsTurnTheCameraAndSwitchTheMoveDisplay) {
    z3dDrawableList list;
    BlockOutline block(geBox3(gePoint3(0, 0, 0), gePoint3(100, 50, 10)));
    list.Add(&block, true, false);
    auto view = ShowView(list, true);
    struct Case {
        int id;
        geVector3 direction;
    };
    // The view starts in plan, so plan comes last: by then the camera has been turned away and the
    // command has something to do.
    for (const Case& c :
         {Case{z3dViewCommand::ViewAlongX, {1, 0, 0}}, Case{z3dViewCommand::ViewAlongY, {0, 1, 0}},
          Case{z3dViewCommand::ViewPlan, {0, 0, -1}}}) {
        ASSERT_TRUE(view->RunCommand(c.id));
        const geVector3& d = view->Camera().GetViewDirection();
        EXPECT_NEAR(d.x, c.direction.x, 1e-3) << c.id;
        EXPECT_NEAR(d.y, c.direction.y, 1e-3) << c.id;
        EXPECT_NEAR(d.z, c.direction.z, 1e-3) << c.id;
    }
    // Along X the block's 50 x 10 side fills the view: its drawing spans most of the width.
    view->RunCommand(z3dViewCommand::ViewAlongX);
    const Extent side = DrawnExtent(Grab(*view));
    // Fitted to the 50-unit side, the drawing spans 400 / 1.05, about 381 columns. At the plan's
    // scale it would span only about 190, so the limit of 320 shows that the command fits the view
    // anew.
    EXPECT_GT(side.right - side.left, kWidth * 8 / 10);

    for (int id : {z3dViewCommand::DrawRapids, z3dViewCommand::DrawPlunges, z3dViewCommand::DrawRetracts,
                   z3dViewCommand::DrawFeeds}) {
        bool enabled = false, checked = false;
        ASSERT_TRUE(view->UpdateCommand(id, enabled, checked));
        EXPECT_TRUE(enabled && checked) << id;
        // Each command is a toggle and all four displays start switched on, so running it once has
        // to clear its check mark.
        view->RunCommand(id);
        view->UpdateCommand(id, enabled, checked);
        EXPECT_FALSE(checked) << id;
    }
    EXPECT_FALSE(view->ShowRapidMoves() || view->ShowPlungeMoves() || view->ShowRetractMoves() ||
                 view->ShowFeedMoves());
    bool enabled = false, checked = false;
    EXPECT_FALSE(view->UpdateCommand(12345, enabled, checked)) << "not a command of the view";
    EXPECT_FALSE(view->RunCommand(12345));
}

namespace {

// Counts every call whatever its user data, next to the per-registration count kept through the
// user pointer.
int g_doubleClicks = 0;
bool CountDoubleClick(z3dGraphicsViewWidget*, unsigned, int, int, const z3dViewEventInfo*, void* user) {
    ++*static_cast<int*>(user);
    ++g_doubleClicks;
    return true;
}

// sendEvent delivers the event before it returns, so the counters can be read straight after.
void DoubleClick(z3dGraphicsViewWidget& view) {
    QMouseEvent event(QEvent::MouseButtonDblClick, QPointF(50, 60), QPointF(50, 60), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &event);
}

} // namespace

TEST_F(GlViewTest, DoubleClickCallbacksAreUniqueAndSilentWhileWorking) {
    z3dDrawableList list;
    auto view = ShowView(list, true);
    int mine = 0;
    // The counter outlives the test, so a repeated run in the same process would otherwise start
    // from the old count.
    g_doubleClicks = 0;
    EXPECT_TRUE(view->AddLButtonDblClkCallback(&CountDoubleClick, &mine));
    // The pair of function and user data identifies a registration. A second entry would make one
    // double click count twice.
    EXPECT_FALSE(view->AddLButtonDblClkCallback(&CountDoubleClick, &mine)) << "same callback and data";
    DoubleClick(*view);
    EXPECT_EQ(mine, 1);
    SetAppWorking(true);
    DoubleClick(*view);
    // The flag belongs to the whole application, so it is put back before anything else runs.
    SetAppWorking(false);
    EXPECT_EQ(mine, 1) << "no callback while the application works";
    EXPECT_EQ(g_doubleClicks, 1);
}

namespace {

// One straight move by its kind and end point; it starts where the previous move ended.
struct Move {
    int32_t kind;
    double x, y, z;
};

// The job the simulated toolpaths replay over: a 100 x 50 x 10 mm block, top at Z 0.
mcToolpathManager& SimulatedJob() {
    // Static because the toolpaths keep working with the manager, and the manager with the block.
    // The block is constructed first and so destroyed last.
    static mcMaterialBlock block;
    static mcToolpathManager manager;
    // The initialiser runs once, on the first call; later toolpaths share the job without setting
    // it up again.
    static const bool ready = [] {
        block.Setup(true, 100.0, 50.0, 10.0, BLC, gePoint2(0.0, 0.0), Z_TOP);
        manager.SetMaterialBlock(&block);
        return true;
    }();
    (void)ready;
    return manager;
}

// Turns a list of end points into a toolpath that can be simulated. The writer must get a start
// point, the chained lines and an end point; a failed build is reported with the writer's own
// error text.
std::unique_ptr<mcToolpath> MakeToolpath(std::unique_ptr<mcTool> tool, const std::vector<Move>& moves) {
    mcToolpathPosData position{utJobContext::FromApp()};
    position.InMM = true;
    position.HomeX = position.HomeY = 0.0f;
    position.HomeZ = 20.0f;
    auto toolpath =
        std::make_unique<mcToolpath>(QStringLiteral("Simulated"), std::move(tool), position, nullptr);
    toolpath->SetManager(&SimulatedJob());
    mcMoveBlock block;
    QString error;
    EXPECT_TRUE(mcMoveWriter::Build(
        [&](mcMoveWriter& w) {
            // Starts at the home position, Z 20, so the first move of the square profile runs from
            // (0, 0, 20) to (10, 10, 5).
            gePoint3 at(0.0, 0.0, 20.0);
            w.WritePoint(kMoveStart, at);
            for (const Move& m : moves) {
                const gePoint3 to(m.x, m.y, m.z);
                w.WriteLine(m.kind, at, to);
                at = to;
            }
            w.WritePoint(kMoveEnd, at);
        },
        block, &error))
        << error.toStdString();
    EXPECT_TRUE(toolpath->SetMoveData(std::move(block)));
    return toolpath;
}

mcToolData MMData(double diameter) {
    mcToolData data;
    data.InMM = true;
    data.ToolDia = diameter;
    data.Stepdown = 2.0;
    data.Stepover = diameter / 4.0;
    data.FeedRate = 1000.0;
    data.PlungeRate = 300.0;
    return data;
}

} // namespace

TEST_F(GlViewTest, SimulatedMaterialShowsItsCutsDarkerThanTheUntouchedTop) {
    // 100 x 50 material in cells of 0.5, top at Z 0: a square profile with an end mill and a
    // V-carved line whose depth grows along it.
    constexpr float kCell = 0.5f;
    // 200 x 100 cells of 0.5 make 100 x 50 units, the size of the job's block. Height 0 is the
    // untouched top; the cuts are negative.
    cmMeshModel grid(200, 100, 200 * double(kCell), 100 * double(kCell));
    grid.FillHeights(0.0f);
    // The first corner is repeated to close the square. The plunge already goes there, so the feed
    // moves start at index 1.
    const double square[5][2] = {{10, 10}, {45, 10}, {45, 40}, {10, 40}, {10, 10}};
    std::vector<Move> profile = {{kMoveRapid, 10, 10, 5}, {kMovePlunge, 10, 10, -3}};
    for (int k = 1; k < 5; ++k)
        profile.push_back({kMoveFeed, square[k][0], square[k][1], -3});
    profile.push_back({kMoveRetract, 10, 10, 5});
    // With a radius of 3 the tool cuts 3 units to each side of the path, down to Z -3: the left
    // side takes x 7 to 13 and the right side ends at x 48.
    ASSERT_TRUE(MakeToolpath(std::make_unique<mcEndMillTool>(MMData(6)), profile)
                    ->Simulate(grid, mcSimulationOptions{}));
    const std::vector<Move> carve = {{kMoveRapid, 60, 25, 5},
                                     {kMovePlunge, 60, 25, -1},
                                     {kMoveFeed, 90, 25, -4},
                                     {kMoveRetract, 90, 25, 5}};
    // Cuts into the same grid as the profile. The carving starts at x 60, clear of x 48, so
    // neither disturbs the other. Along it the tip falls from -1 to -4 over 30 units and is at -3
    // where x is 80.
    ASSERT_TRUE(MakeToolpath(std::make_unique<mcVBitTool>(90.0, MMData(12)), carve)
                    ->Simulate(grid, mcSimulationOptions{}));

    z3dDrawableList list;
    // Made after both simulations, so it shows the finished heights. It draws from the grid, which
    // therefore has to outlive it.
    z3dDrawableHeightGrid material(&grid);
    list.Add(&material, true, false);
    auto view = ShowView(list, true);
    const QImage image = Grab(*view);
    const z3dCamera& camera = view->Camera();
    const auto pixelAt = [&](double x, double y, double z) {
        int px = 0, py = 0;
        camera.ProjectToScreen(gePoint3(x, y, z), px, py);
        return image.pixel(px, py);
    };
    // Inside the square but beyond the cutter's reach, which ends at x 13 and 42 and y 13 and 37.
    // The point compared next lies outside both cuts, so the two must show the same colour.
    const QRgb top = pixelAt(30, 25, 0);
    EXPECT_EQ(pixelAt(55, 45, 0), top) << "untouched top is one colour";
    EXPECT_NE(top, image.pixel(0, 0)) << "the material shows over the background";

    // Across the profile's groove (x 7 .. 13 at y = 25) and the V groove (y 21 .. 29 at x = 80).
    struct Section {
        const char* name;
        double x0, y0, x1, y1;
    };
    // The end points lie a little inside the profile's groove, so that rounding to pixels does not
    // land on the untouched top.
    for (const Section& s : {Section{"profile", 7.2, 25, 12.8, 25}, Section{"v-carve", 80, 21.5, 80, 28.5}}) {
        int count = 0, darker = 0;
        long sum = 0;
        // Adding 0.05 repeatedly is not exact, so whether t reaches the far end depends on
        // rounding. The checks below use the counted samples instead of a fixed 21.
        for (double t = 0.0; t <= 1.0; t += 0.05) {
            const double x = s.x0 + t * (s.x1 - s.x0), y = s.y0 + t * (s.y1 - s.y0);
            // The point is projected at the height the grid has there, so it lies on the cut
            // surface itself.
            const QRgb p = pixelAt(x, y, grid.GetHeightAt(x, y));
            // No sample may be brighter than the top, apart from 3 steps of rounding, while the
            // mean and most of the samples must be more than 30 steps darker.
            EXPECT_LE(Brightness(p), Brightness(top) + 3) << s.name << " at " << x << "," << y;
            sum += Brightness(p);
            darker += Brightness(p) < Brightness(top) - 30;
            ++count;
        }
        EXPECT_LT(double(sum) / count, Brightness(top) - 30) << s.name;
        // Integer arithmetic: 20 or 21 samples both require 16 dark ones, which leaves a few for
        // the edges of the groove.
        EXPECT_GE(darker, count * 8 / 10) << s.name;
    }
}

} // namespace z3dGraphicsViewWidgetTest
