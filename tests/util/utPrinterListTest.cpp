/*
 * Checks the look-up of a printer's name by its driver, in a list built from pairs of name and
 * driver.
 */
#include "util/utPrinterList.h"

#include <gtest/gtest.h>

namespace utPrinterListTest {

TEST(utPrinterList, FindsThePrinterByItsDriverExactly) {
    // Two printers share a driver, so the look-up has to settle on one: the earlier in the list,
    // "Router".
    const utPrinterList printers({{QStringLiteral("Office"), QStringLiteral("HP LaserJet 4")},
                                  {QStringLiteral("Router"), QStringLiteral("Vinyl Cutter Driver")},
                                  {QStringLiteral("Second router"), QStringLiteral("Vinyl Cutter Driver")}});
    QString name;
    EXPECT_TRUE(printers.FindPrinterByDriver(QStringLiteral("Vinyl Cutter Driver"), &name));
    EXPECT_EQ(name, QStringLiteral("Router"));
    // Emptied so that the last check can show that failed look-ups write nothing into it.
    name.clear();
    EXPECT_FALSE(printers.FindPrinterByDriver(QStringLiteral("vinyl cutter driver"), &name))
        << "case differs";
    EXPECT_FALSE(printers.FindPrinterByDriver(QStringLiteral("Vinyl Cutter"), &name));
    EXPECT_TRUE(name.isEmpty());
}

TEST(utPrinterList, WithoutPrintersEveryLookUpAnswersFalse) {
    const utPrinterList none;
    EXPECT_TRUE(none.IsEmpty());
    QString name;
    // An empty driver name must not count as found just because there is nothing to compare it
    // with.
    EXPECT_FALSE(none.FindPrinterByDriver(QString(), &name));
    EXPECT_FALSE(none.FindPrinterByDriver(QStringLiteral("HP LaserJet 4"), &name));
}

} // namespace utPrinterListTest
