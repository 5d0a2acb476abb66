#include "util/gui/uiTolvaneInfoTaskPanelPaintManager.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cstdlib>

namespace uiTolvaneInfoTaskPanelPaintManagerTest {

TEST(TaskPanelPaintManagers, AScrollBarMovesACentredFormLeftBy25Or27) {
    const int panel = 300, form = 200;
    const int infoWithout = uiTolvaneInfoTaskPanelPaintManager::FormGroupLeftMargin(panel, form, false);
    const int infoWith = uiTolvaneInfoTaskPanelPaintManager::FormGroupLeftMargin(panel, form, true);
    EXPECT_EQ(infoWithout, (300 - 200 - 2) / 2);
    EXPECT_EQ(infoWith, (300 - 200 - 27) / 2);
    const int startupWithout = StartupTaskPanelPaintManager::FormGroupLeftMargin(panel, 1, form, false);
    const int startupWith = StartupTaskPanelPaintManager::FormGroupLeftMargin(panel, 1, form, true);
    EXPECT_EQ(startupWithout, (300 - 2 - 200 - 2) / 2);
    EXPECT_EQ(startupWith, (300 - 2 - 200 - 2 - 25) / 2);
}

TEST(TaskPanelPaintManagers, AFormWiderThanThePanelGetsNoNegativeMargin) {
    EXPECT_EQ(uiTolvaneInfoTaskPanelPaintManager::FormGroupLeftMargin(200, 260, true), 0);
    EXPECT_EQ(StartupTaskPanelPaintManager::FormGroupLeftMargin(200, 2, 260, false), 0);
}

TEST(TaskPanelPaintManagers, ATabCaptionIsTwoPixelsHigher) {
    EXPECT_EQ(uiTolvaneInfoTaskPanelPaintManager::FormCaptionHeight(true, true, 220), 38);
    EXPECT_EQ(uiTolvaneInfoTaskPanelPaintManager::FormCaptionHeight(true, false, 220), 36);
    EXPECT_EQ(uiTolvaneInfoTaskPanelPaintManager::FormCaptionHeight(true, true, 0), 36);
    EXPECT_EQ(uiTolvaneInfoTaskPanelPaintManager::FormCaptionHeight(false, true, 220), 0);
}

TEST(TaskPanelPaintManagers, TheBackgroundIsTheBluePairItsAverageOrTheLooksColour) {
    const uiTolvaneInfoTaskPanelPaintManager gradient({true, false, 560, true});
    EXPECT_EQ(gradient.Background().light, QColor(215, 223, 249));
    EXPECT_EQ(gradient.Background().dark, QColor(83, 111, 211));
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
    gradient.FillPanel(painter, image.rect());
    painter.end();
    // The first and last rows sample the gradient half a pixel in.
    const auto near = [](QRgb pixel, QColor colour) {
        return std::abs(qRed(pixel) - colour.red()) <= 2 && std::abs(qGreen(pixel) - colour.green()) <= 2 &&
               std::abs(qBlue(pixel) - colour.blue()) <= 2;
    };
    EXPECT_TRUE(near(image.pixel(5, 0), QColor(215, 223, 249)));
    EXPECT_TRUE(near(image.pixel(5, 99), QColor(83, 111, 211)));
}

} // namespace uiTolvaneInfoTaskPanelPaintManagerTest
