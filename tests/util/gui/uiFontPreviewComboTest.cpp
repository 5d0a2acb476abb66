// The font list with previews: which families it lists and how, the heights of its entries and
// the columns of its texts.
#include "util/gui/uiFontPreviewCombo.h"
#include "support/utGuiTestApp.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QFontInfo>
#include <QFontMetrics>
#include <QStyleOptionViewItem>

namespace uiFontPreviewComboTest {

namespace {
// The order is unsorted and "alpha Serif" starts in lower case, so finding it before "Device
// Stroke" proves a sort that ignores case. "Fixed Bitmap" is the one raster entry and must not be
// listed.
std::vector<uiFontFamily> FakeFamilies() {
    return {
        {QStringLiteral("Zeta Sans"), kFontTypeTrueType, true},
        {QStringLiteral("@Vertical Mincho"), kFontTypeTrueType, true},
        {QStringLiteral("Fixed Bitmap"), kFontTypeRaster, false},
        {QStringLiteral("alpha Serif"), kFontTypeTrueType, true},
        {QStringLiteral("Device Stroke"), kFontTypeDevice, true},
    };
}

QStringList Names(const uiFontPreviewCombo& combo) {
    QStringList names;
    for (int i = 0; i < combo.count(); ++i)
        names << combo.itemText(i);
    return names;
}
} // namespace

TEST(FontPreviewCombo, ListsOutlineFamiliesSortedAndVerticalOnesOnlyWhenAsked) {
    utEnsureTestApp();
    for (bool vertical : {false, true}) {
        uiFontPreviewCombo combo;
        // A fixed source makes the list independent of the fonts installed on the machine. Refill
        // comes last, so that it sees both the source and the vertical flag.
        combo.SetFamilySource(FakeFamilies);
        combo.SetListVerticalFonts(vertical);
        combo.Refill();
        QStringList expected{QStringLiteral("alpha Serif"), QStringLiteral("Device Stroke"),
                             QStringLiteral("Zeta Sans")};
        // The leading @ marks a vertical family, and it sorts ahead of the letters.
        if (vertical)
            expected.prepend(QStringLiteral("@Vertical Mincho"));
        EXPECT_EQ(Names(combo), expected) << vertical;
        EXPECT_EQ(combo.currentIndex(), 0);
        // Entries are looked up by name because their indexes move by one when the vertical family
        // is listed. The font type travels as the item's data.
        const int device = combo.findText(QStringLiteral("Device Stroke"));
        EXPECT_EQ(combo.itemData(device).toInt(), kFontTypeDevice);
        EXPECT_EQ(combo.itemData(combo.findText(QStringLiteral("Zeta Sans"))).toInt(), kFontTypeTrueType);
    }
}

TEST(FontPreviewCombo, SameHeightDoesNotRefillAndANewOneDoes) {
    utEnsureTestApp();
    int fills = 0;
    uiFontPreviewCombo combo;
    // The source is called once for each refill, so counting its calls counts the refills.
    combo.SetFamilySource([&fills] {
        ++fills;
        return FakeFamilies();
    });
    // The default height is already in force, so even a call that asks for a refill does nothing.
    combo.SetFontHeight(uiFontPreviewCombo::kDefaultPreviewHeight, true);
    EXPECT_EQ(fills, 0);
    combo.SetFontHeight(25, true);
    EXPECT_EQ(fills, 1);
    combo.SetFontHeight(25, true);
    EXPECT_EQ(fills, 1);
    // With false the new height is stored but the list is left alone: the count stays at 1 while
    // GetFontHeight answers 30.
    combo.SetFontHeight(30, false);
    EXPECT_EQ(fills, 1);
    EXPECT_EQ(combo.GetFontHeight(), 30);
}

TEST(FontPreviewCombo, InstalledFamiliesPreviewInTheirOwnFaceAtThePreviewHeight) {
    utEnsureTestApp();
    uiFontPreviewCombo combo;
    // No source is set here, so the change of height fills the list from the installed fonts.
    combo.SetFontHeight(25, true);
    const QString family = QStringLiteral("Liberation Sans");
    const int index = combo.findText(family);
    // Stops the test if the family is not installed, since the lines below need a valid index.
    ASSERT_GE(index, 0);
    EXPECT_TRUE(combo.itemData(index).toInt() & kFontTypeTrueType);
    const QFont* preview = combo.PreviewFont(family);
    ASSERT_NE(preview, nullptr);
    // QFontInfo names the font that was really matched, whereas QFont would only repeat the
    // requested name and hide a substitute.
    EXPECT_EQ(QFontInfo(*preview).family(), family);
    EXPECT_EQ(preview->pixelSize(), 25);
    // A 25-pixel preview makes every entry 29 pixels high.
    QStyleOptionViewItem option;
    EXPECT_EQ(combo.view()->itemDelegate()->sizeHint(option, combo.model()->index(index, 0)).height(), 29);
    const QFont* mono = combo.PreviewFont(QStringLiteral("Liberation Mono"));
    ASSERT_NE(mono, nullptr);
    // The same sample has different widths in a proportional and a fixed-pitch face. Equal widths
    // would mean that both previews had ended up in one font.
    EXPECT_NE(QFontMetrics(*preview).horizontalAdvance(combo.GetSampleText()),
              QFontMetrics(*mono).horizontalAdvance(combo.GetSampleText()));
}

TEST(FontPreviewCombo, SamplesShareAColumnInTheListButFollowTheNameInTheClosedBox) {
    utEnsureTestApp();
    uiFontPreviewCombo combo;
    combo.SetFamilySource([] {
        return std::vector<uiFontFamily>{{QStringLiteral("Liberation Sans"), kFontTypeTrueType, true},
                                         {QStringLiteral("Liberation Serif"), kFontTypeTrueType, true}};
    });
    combo.Refill();
    // Every entry has to be measured before the widest name and sample are read, because one
    // shared column depends on all of them.
    for (int i = 0; i < combo.count(); ++i)
        combo.MeasureItem(i);
    const QFontMetrics names(combo.font());
    const int widest =
        std::max(names.horizontalAdvance(combo.itemText(0)), names.horizontalAdvance(combo.itemText(1)));
    EXPECT_EQ(combo.WidestName(), widest);
    for (int i = 0; i < combo.count(); ++i) {
        // With names 90 and 95 pixels wide, both samples start 115 pixels after the icon area in
        // the list, but 110 and 115 pixels after it in the closed box.
        EXPECT_EQ(combo.SecondTextX(i, false), uiFontPreviewCombo::kIconAreaWidth + 20 + widest);
        EXPECT_EQ(combo.SecondTextX(i, true),
                  uiFontPreviewCombo::kIconAreaWidth + 20 + names.horizontalAdvance(combo.itemText(i)));
    }
    EXPECT_EQ(combo.DropDownTextWidth(), combo.WidestSample() + widest + 35);
    // Styles that show one text measure nothing.
    combo.SetPreviewStyle(uiFontPreviewStyle::SampleOnly);
    // Measuring after the change of style must also clear the widths gathered above, so nonzero
    // values here would be stale ones.
    combo.MeasureItem(0);
    EXPECT_EQ(combo.WidestName(), 0);
    EXPECT_EQ(combo.WidestSample(), 0);
}

TEST(FontPreviewCombo, NameOnlyStyleMakesNoPreviewFonts) {
    utEnsureTestApp();
    uiFontPreviewCombo combo;
    combo.SetPreviewStyle(uiFontPreviewStyle::NameOnly);
    combo.SetFamilySource(FakeFamilies);
    combo.Refill();
    // Null is the answer even for a family that the source supplies, so callers must test the
    // pointer before using it.
    EXPECT_EQ(combo.PreviewFont(QStringLiteral("Zeta Sans")), nullptr);
}

} // namespace uiFontPreviewComboTest
