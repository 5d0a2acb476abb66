/*
 * Checks labels and check boxes that take their font from the dialog they sit in and then set or
 * clear styles such as bold. The tests give a plain QWidget a known font, place controls in it and
 * read the resulting fonts back. The widget owns its controls through Qt's parent link, so nothing
 * is deleted by hand.
 */
#include "util/gui/CBoldCtrl.h"
#include "support/utGuiTestApp.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>

namespace CBoldCtrlTest {

TEST(BoldCtrl, TakesTheDialogsFaceAndSizeInBold) {
    utEnsureTestApp();
    QWidget dialog;
    QFont dialogFont(QStringLiteral("DejaVu Sans"));
    dialogFont.setPointSize(8);
    dialog.setFont(dialogFont);
    auto* bold = new CBoldCtrl<QLabel>(QStringLiteral("Cutting Depths"), &dialog);
    auto* check = new CBoldCtrl<QCheckBox>(QStringLiteral("Add tabs"), &dialog);
    auto* plain = new CFontCtrl<QLabel>(QStringLiteral("plain"), &dialog);
    for (const QFont& font : {bold->font(), check->font()}) {
        EXPECT_EQ(font.family(), dialogFont.family());
        EXPECT_EQ(font.pointSize(), 8);
        EXPECT_EQ(font.weight(), QFont::Bold);
    }
    EXPECT_EQ(plain->font(), dialog.font()) << "no flags: the dialog's font unchanged";
}

TEST(BoldCtrl, ClearFlagsWinOverSetFlagsAndHeightReplacesTheSize) {
    utEnsureTestApp();
    QWidget dialog;
    QFont italic = dialog.font();
    italic.setItalic(true);
    dialog.setFont(italic);
    auto* label = new CFontCtrl<QLabel>(&dialog);
    // Bold is in both the set and the clear flags and ends up cleared. Italic comes from the
    // dialog and is cleared too. The height of 20 is read back in pixels, not points.
    label->SetFontFlags(kFontBold | kFontUnderline, kFontBold | kFontItalic, 20);
    EXPECT_EQ(label->font().weight(), QFont::Normal);
    EXPECT_TRUE(label->font().underline());
    EXPECT_FALSE(label->font().italic());
    EXPECT_EQ(label->font().pixelSize(), 20);
}

TEST(BoldCtrl, MadeWithoutParentTakesTheDialogFontWhenPlaced) {
    utEnsureTestApp();
    QWidget dialog;
    QFont big = dialog.font();
    big.setPointSize(14);
    dialog.setFont(big);
    auto* label = new CBoldCtrl<QLabel>(QStringLiteral("Heading"));
    // The label had no dialog to ask when it was made, so the size of 14 can only arrive with this
    // call.
    label->setParent(&dialog);
    EXPECT_EQ(label->font().pointSize(), 14);
    EXPECT_EQ(label->font().weight(), QFont::Bold);
}

} // namespace CBoldCtrlTest
