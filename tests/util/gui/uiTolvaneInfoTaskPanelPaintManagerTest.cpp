/*
 * Checks the layout arithmetic and the painting of the task panel paint managers. Margins, caption
 * heights and text positions come from static functions and are compared as plain numbers.
 * Colours, frames, pictures and captions come from manager objects, which paint into a QImage
 * through FillPanel or FillFormCaption so that single pixels can be compared. What an object
 * paints follows from its constructor options and from later calls to RefreshMetrics or
 * SetCaptionColours, which must come before the painting.
 */
#include "util/gui/uiTolvaneInfoTaskPanelPaintManager.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QImage>
#include <QPainter>

#include <cstdlib>

namespace uiTolvaneInfoTaskPanelPaintManagerTest {

TEST(TaskPanelPaintManagers, AScrollBarMovesACentredFormLeftBy25Or27) {
    const int panel = 300, form = 200;
    const int infoWithout = uiTolvaneInfoTaskPanelPaintManager::FormGroupLeftMargin(panel, form, false);
    const int infoWith = uiTolvaneInfoTaskPanelPaintManager::FormGroupLeftMargin(panel, form, true);
    // The division drops the remainder: 98 / 2 is 49 without a scroll bar, and 73 / 2 is 36 with
    // one. The form moves by about half of the 25 pixels because the space is shared between both
    // sides.
    EXPECT_EQ(infoWithout, (300 - 200 - 2) / 2);
    EXPECT_EQ(infoWith, (300 - 200 - 27) / 2);
    const int startupWithout = StartupTaskPanelPaintManager::FormGroupLeftMargin(panel, 1, form, false);
    const int startupWith = StartupTaskPanelPaintManager::FormGroupLeftMargin(panel, 1, form, true);
    // The start-up panel gives up 2 more pixels than the information panel, so the margins are 96
    // / 2 = 48 and 71 / 2 = 35.
    EXPECT_EQ(startupWithout, (300 - 2 - 200 - 2) / 2);
    EXPECT_EQ(startupWith, (300 - 2 - 200 - 2 - 25) / 2);
}

TEST(TaskPanelPaintManagers, AFormWiderThanThePanelGetsNoNegativeMargin) {
    // Unclamped, the first call would work out 200 - 260 - 27 = -87 before halving and push the
    // form off the panel's left side.
    EXPECT_EQ(uiTolvaneInfoTaskPanelPaintManager::FormGroupLeftMargin(200, 260, true), 0);
    EXPECT_EQ(StartupTaskPanelPaintManager::FormGroupLeftMargin(200, 2, 260, false), 0);
}

TEST(TaskPanelPaintManagers, TheGroupsTopsAndThePanelsMarginsFollowTheScrollBarAndTheForm) {
    // For the first group the scroll bar and the form work together: both give 0, neither gives 6
    // and either one alone gives 3. The later groups get 3 in both rows.
    const struct {
        bool first;
        bool scrollBar;
        bool form;
        int top;
    } cases[] = {{true, true, true, 0},  {true, false, false, 6}, {true, true, false, 3},
                 {true, false, true, 3}, {false, true, true, 3},  {false, false, false, 3}};
    for (const auto& c : cases)
        EXPECT_EQ(uiTolvaneInfoTaskPanelPaintManager::GroupInnerTopMargin(c.first, c.scrollBar, c.form),
                  c.top)
            << c.first << c.scrollBar << c.form;
    // QMargins takes left, top, right and bottom, so the scroll bar only narrows the left margin,
    // from 5 to 3.
    EXPECT_EQ(uiTolvaneInfoTaskPanelPaintManager::PanelMargins(true), QMargins(3, 3, 5, 5));
    EXPECT_EQ(uiTolvaneInfoTaskPanelPaintManager::PanelMargins(false), QMargins(5, 3, 5, 5));
}

TEST(TaskPanelPaintManagers, ATabCaptionIsTwoPixelsHigher) {
    EXPECT_EQ(uiTolvaneInfoTaskPanelPaintManager::FormCaptionHeight(true, true, 220), 38);
    EXPECT_EQ(uiTolvaneInfoTaskPanelPaintManager::FormCaptionHeight(true, false, 220), 36);
    // A tab needs a form width: with 0 the height falls back to the plain 36. A false first
    // argument gives 0 even when a tab and a width are set.
    EXPECT_EQ(uiTolvaneInfoTaskPanelPaintManager::FormCaptionHeight(true, true, 0), 36);
    EXPECT_EQ(uiTolvaneInfoTaskPanelPaintManager::FormCaptionHeight(false, true, 220), 0);
}

TEST(TaskPanelPaintManagers, TheBackgroundIsTheBluePairItsAverageOrTheLooksColour) {
    const uiTolvaneInfoTaskPanelPaintManager gradient({true, false, 560, true});
    EXPECT_EQ(gradient.Background().light, QColor(215, 223, 249));
    EXPECT_EQ(gradient.Background().dark, QColor(83, 111, 211));
    // The average is taken for each channel: (215 + 83) / 2 = 149, (223 + 111) / 2 = 167 and (249
    // + 211) / 2 = 230.
    const uiTolvaneInfoTaskPanelPaintManager flat({true, true, 200, true});
    EXPECT_EQ(flat.Background().light, QColor(149, 167, 230));
    EXPECT_EQ(flat.Background().dark, QColor(149, 167, 230));
    // A themed look gives one colour at both ends; an invalid one the blue pair again.
    uiTolvaneInfoTaskPanelPaintManager themed({true, false, 560, true});
    themed.RefreshMetrics(QColor(44, 46, 50));
    EXPECT_EQ(themed.Background().light, QColor(44, 46, 50));
    EXPECT_EQ(themed.Background().dark, QColor(44, 46, 50));
    themed.RefreshMetrics(QColor());
    EXPECT_EQ(themed.Background().dark, QColor(83, 111, 211));

    QImage image(10, 100, QImage::Format_RGB32);
    QPainter painter(&image);
    // The last option asks for an information block, but empty groups suppress it, so the gradient
    // reaches the bottom row undisturbed.
    gradient.FillPanel(painter, image.rect(), uiTaskPanelGroups{});
    painter.end();
    // The first and last rows sample the gradient half a pixel in.
    const auto near = [](QRgb pixel, QColor colour) {
        // Red falls by 132 over 100 rows, so half a pixel shifts it by about 0.7, well within the
        // tolerance of 2.
        return std::abs(qRed(pixel) - colour.red()) <= 2 && std::abs(qGreen(pixel) - colour.green()) <= 2 &&
               std::abs(qBlue(pixel) - colour.blue()) <= 2;
    };
    EXPECT_TRUE(near(image.pixel(5, 0), QColor(215, 223, 249)));
    EXPECT_TRUE(near(image.pixel(5, 99), QColor(83, 111, 211)));
}

// The start-up panel's looks: the gradient switch and the start-up look choose the colours and
// whether the groups get a rounded frame of their face colour.
TEST(TaskPanelPaintManagers, TheStartupPanelsLooksFollowTheSwitchAndTheLook) {
    const uiTaskPanelGroups groups{QRect(10, 10, 200, 300), QColor(250, 250, 240), QColor()};
    const struct {
        bool gradientSwitch;
        bool startupLook;
        // In the last row the dark colour becomes 83 x 1.3 = 107.9, cut to 107, then 111 x 1.3 =
        // 144.3, cut to 144, and 211 x 1.3 = 274.3, limited to 255. All three light channels pass
        // 255 and end up white.
        QColor light, dark;
        // Only the row with both flags off has a frame. The groups cover columns 10 to 209 and
        // rows 10 to 309, so the frame reaches one pixel further on either side, three above and
        // eight below.
        QRect frame;
    } cases[] = {
        {true, true, {215, 223, 249}, {83, 111, 211}, {}},
        {true, false, {215, 223, 249}, {83, 111, 211}, {}},
        {false, false, {215, 223, 249}, {83, 111, 211}, QRect(QPoint(9, 7), QPoint(210, 317))},
        {false, true, {255, 255, 255}, {107, 144, 255}, {}}, // light x 1.25 and dark x 1.3, clipped
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.gradientSwitch << c.startupLook);
        StartupTaskPanelPaintManager::Options options;
        options.startupLook = c.startupLook;
        // The switch is a callable, not a plain flag. It captures its value by copy and so keeps
        // no reference to the table row.
        options.gradientSwitch = [on = c.gradientSwitch] { return on; };
        const StartupTaskPanelPaintManager manager(options);
        EXPECT_EQ(manager.Background().light, c.light);
        EXPECT_EQ(manager.Background().dark, c.dark);
        EXPECT_EQ(manager.GroupFrameRect(groups), c.frame);
        EXPECT_TRUE(manager.GroupFrameRect(uiTaskPanelGroups{}).isEmpty()) << "no groups, no frame";

        QImage image(240, 400, QImage::Format_RGB32);
        QPainter painter(&image);
        manager.FillPanel(painter, image.rect(), groups);
        painter.end();
        const bool framed = !c.frame.isEmpty();
        // The point lies inside the frame's area in every row, so it shows the groups' face colour
        // exactly when a frame is expected. Row 330 is below the frame's last row, 317, and must
        // show the background.
        EXPECT_EQ(QColor(image.pixel(100, 200)) == groups.client, framed);
        EXPECT_NE(QColor(image.pixel(100, 330)), groups.client) << "below the frame";
    }
}

// The pictures take the sizes the panel gives them, whatever their own: the top one its width
// and height, the bottom one its width with its own proportions.
TEST(TaskPanelPaintManagers, TheStartupPicturesTakeThePanelsSizes) {
    StartupTaskPanelPaintManager::Options options;
    options.topPicture = QPixmap(100, 40);
    options.topPicture.fill(Qt::red);
    options.bottomPicture = QPixmap(120, 30);
    options.bottomPicture.fill(Qt::green);
    const StartupTaskPanelPaintManager manager(options);
    const QSize panel(300, 800);
    // The 100 by 40 picture is stretched to 223 by 90 and centred: (300 - 223) / 2 is 38.
    EXPECT_EQ(manager.TopPictureRect(panel), QRect(38, 20, 223, 90));
    // The height follows the picture's own proportions: 240 x 30 / 120 = 60. The left edge is (300
    // - 240) / 2 = 30.
    EXPECT_EQ(manager.BottomPictureRect(panel), QRect(30, 800 - 351, 240, 60));
    QImage image(panel, QImage::Format_RGB32);
    QPainter painter(&image);
    manager.FillPanel(painter, image.rect(), uiTaskPanelGroups{});
    painter.end();
    // These points lie one pixel inside opposite corners, which proves that the picture fills its
    // whole rectangle and not just its own smaller size.
    for (const QPoint& corner : {QPoint(39, 21), QPoint(259, 108)})
        EXPECT_EQ(QColor(image.pixel(corner)), QColor(Qt::red)) << corner.x();
    for (const QPoint& corner : {QPoint(31, 450), QPoint(268, 507)})
        EXPECT_EQ(QColor(image.pixel(corner)), QColor(Qt::green)) << corner.x();
    EXPECT_NE(QColor(image.pixel(35, 60)), QColor(Qt::red)) << "nothing left of it";

    // Groups reaching past the picture's place push it below their foot, or out of a short panel.
    const struct {
        int groupsBottom;
        int pictureTop; // -1: left out
    } pushed[] = {{400, 800 - 351}, {460, 469}, {731, 740}, {732, -1}};
    for (const auto& row : pushed) {
        const QRect picture =
            manager.BottomPictureRect(panel, QRect(QPoint(20, 100), QPoint(280, row.groupsBottom)));
        if (row.pictureTop < 0)
            EXPECT_TRUE(picture.isEmpty()) << row.groupsBottom;
        else
            EXPECT_EQ(picture, QRect(30, row.pictureTop, 240, 60)) << row.groupsBottom;
    }

    StartupTaskPanelPaintManager::Options none;
    // Without pictures both rectangles are empty, so a caller can test for that instead of looking
    // at the options.
    EXPECT_TRUE(StartupTaskPanelPaintManager(none).TopPictureRect(panel).isEmpty());
    EXPECT_TRUE(StartupTaskPanelPaintManager(none).BottomPictureRect(panel).isEmpty());
}

namespace {
// Compares channel by channel and allows a small difference, because gradient colours are
// interpolated and rounded.
bool Near(const QColor& a, const QColor& b, int tolerance = 3) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

QImage Caption(const uiTaskPanelPaintManager& manager, const uiTaskPanelCaption& caption) {
    QImage image(300, 40, QImage::Format_RGB32);
    // Black is none of the caption's colours, so a pixel that is still black was never painted.
    image.fill(Qt::black);
    QPainter painter(&image);
    manager.FillFormCaption(painter, caption);
    return image;
}
} // namespace

// A form's caption: light from the left, fading into the dark colour from the gradient factor
// on; a tab-caption form gets a white rounded tab as wide as the form instead.
TEST(TaskPanelPaintManagers, AFormsCaptionIsAGradientOrATabAsWideAsTheForm) {
    TolvaneTaskPanelPaintManager manager;
    uiTaskPanelCaptionColours colours;
    colours.light = QColor(240, 240, 250);
    colours.dark = QColor(40, 60, 200);
    // The caption covers columns 10 to 209, so a factor of 0.5 keeps the light colour up to about
    // column 110. Column 160 is halfway through the fade, near (140, 150, 225), which satisfies
    // both loose limits below.
    colours.gradientFactor = 0.5;
    manager.SetCaptionColours(colours);
    const QRect rect(10, 2, 200, 36);

    const QImage gradient = Caption(manager, {rect, false, 180});
    EXPECT_EQ(gradient.pixelColor(11, 20), colours.light);
    EXPECT_EQ(gradient.pixelColor(105, 20), colours.light) << "light up to half the width";
    EXPECT_TRUE(Near(gradient.pixelColor(209, 20), colours.dark));
    const QColor middle = gradient.pixelColor(160, 20);
    EXPECT_LT(middle.blue(), 250);
    EXPECT_GT(middle.red(), 40) << "fading between the two";
    EXPECT_EQ(gradient.pixelColor(5, 20), QColor(Qt::black)) << "nothing outside the caption";
    EXPECT_EQ(gradient.pixelColor(215, 20), QColor(Qt::black));

    // The tab needs both the flag and a form width. With either one missing the gradient is
    // painted, and column 60 shows its light colour, (240, 240, 250), which is close to white but
    // not equal to it.
    const struct {
        bool tab;
        int formWidth;
        bool tabDrawn;
    } cases[] = {{true, 120, true}, {true, 0, false}, {false, 120, false}};
    for (const auto& c : cases) {
        const QImage image = Caption(manager, {rect, c.tab, c.formWidth});
        EXPECT_EQ(image.pixelColor(60, 20) == QColor(Qt::white), c.tabDrawn) << c.tab << c.formWidth;
        if (!c.tabDrawn)
            continue;
        const QRect tab = TolvaneTaskPanelPaintManager::TabRect({rect, c.tab, c.formWidth});
        // The tab stands one pixel inside the form on either side: left 10 + 1 = 11 and width 120
        // - 2 = 118, at the caption's full height. It ends at column 128, so column 140 below has
        // to stay black.
        EXPECT_EQ(tab, QRect(11, 2, 118, 36));
        EXPECT_EQ(image.pixelColor(140, 20), QColor(Qt::black)) << "as wide as the form, no wider";
        EXPECT_NE(image.pixelColor(tab.left(), 20), QColor(Qt::white)) << "a grey edge";
        EXPECT_EQ(image.pixelColor(tab.left(), tab.top()), QColor(Qt::black)) << "rounded corners";
    }

    // The start-up panel's plain caption: the light colour all over.
    StartupTaskPanelPaintManager startup(StartupTaskPanelPaintManager::Options{});
    startup.SetCaptionColours(colours);
    // The request for a tab and the gradient factor are both ignored here; either of them would
    // change one of the two sampled ends.
    const QImage plain = Caption(startup, {rect, true, 120});
    EXPECT_EQ(plain.pixelColor(11, 20), colours.light);
    EXPECT_EQ(plain.pixelColor(209, 20), colours.light);

    EXPECT_EQ(manager.FormCaptionTextColour(true), colours.text);
    EXPECT_NE(manager.FormCaptionTextColour(false), colours.text) << "grey for a disabled group";
}

TEST(TaskPanelPaintManagers, AFormCaptionsIconAndTitleStandClearOfEachOther) {
    // The text starts at 26, an icon adds 20 and a tab adds 4, so both together give 50. A tab
    // also moves the icon 4 pixels to the right and one pixel up. The other three text margins
    // stay the same throughout.
    const struct {
        bool icon, tab;
        int iconLeft, iconAboveFoot, textLeft;
    } cases[] = {
        {true, false, 2, 2, 46}, {false, false, 2, 2, 26}, {true, true, 6, 3, 50}, {false, true, 6, 3, 30}};
    for (const auto& c : cases) {
        const uiTaskPanelCaptionLayout place = uiTaskPanelPaintManager::FormCaptionLayout(c.icon, c.tab);
        EXPECT_EQ(place.iconLeft, c.iconLeft) << c.icon << c.tab;
        EXPECT_EQ(place.iconAboveFoot, c.iconAboveFoot) << c.icon << c.tab;
        EXPECT_EQ(place.text, QMargins(c.textLeft, 3, 13, 1)) << c.icon << c.tab;
    }
}

namespace {
// Records where it was asked to draw its block.
class RecordingInfoManager : public uiTolvaneInfoTaskPanelPaintManager {
public:
    using uiTolvaneInfoTaskPanelPaintManager::uiTolvaneInfoTaskPanelPaintManager;
    void DrawInfoBlock(QPainter& painter, const QRect& rect, const uiTaskPanelGroups& groups) const override {
        // The override is const, so the fields it writes to have to be mutable.
        ++calls;
        lastGroups = groups.frame;
        // The strip starts on the row after the groups' last one. For groups at top 3 and 100
        // high, bottom() is 102, so rows 103 to 112 turn red, and the test samples row 105.
        painter.fillRect(QRect(rect.left(), groups.frame.bottom() + 1, rect.width(), 10), Qt::red);
    }
    mutable int calls = 0;
    mutable QRect lastGroups;
};
} // namespace

// The information block is drawn over the background, below the groups, only when the panel has
// groups and the manager was made to draw one.
TEST(TaskPanelPaintManagers, TheInformationBlockIsDrawnBelowTheGroupsWhenAsked) {
    const struct {
        bool drawInfoBlock;
        QRect groups;
        int calls;
    } cases[] = {{true, QRect(5, 3, 200, 100), 1}, {true, QRect(), 0}, {false, QRect(5, 3, 200, 100), 0}};
    for (const auto& c : cases) {
        // These options give the flat averaged background, so row 200 has a known colour that does
        // not depend on its height in the panel.
        RecordingInfoManager manager({true, true, 200, c.drawInfoBlock});
        QImage image(240, 300, QImage::Format_RGB32);
        QPainter painter(&image);
        manager.FillPanel(painter, image.rect(), uiTaskPanelGroups{c.groups, Qt::white, Qt::black});
        painter.end();
        EXPECT_EQ(manager.calls, c.calls) << c.drawInfoBlock << c.groups.isEmpty();
        if (c.calls == 0)
            continue;
        // The override must receive the same frame that was passed to FillPanel, since it places
        // its strip by it.
        EXPECT_EQ(manager.lastGroups, c.groups);
        EXPECT_EQ(image.pixelColor(50, 105), QColor(Qt::red)) << "over the background";
        EXPECT_TRUE(Near(image.pixelColor(50, 200), QColor(149, 167, 230)));
    }
    EXPECT_EQ(uiTolvaneInfoTaskPanelPaintManager({}).InfoBlockHeight(QFont()), 0) << "the base takes no room";
}

} // namespace uiTolvaneInfoTaskPanelPaintManagerTest
