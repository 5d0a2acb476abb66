/*
 * Checks the helpers that move numbers between edit fields, labels or buttons and the program.
 * Reading accepts a number at the start of the text and falls back to 0, while writing picks the
 * decimals by unit and uses a point in any locale. The unit setting and Qt's default locale belong
 * to the whole program, so the tests that change them put them back.
 */
#include "util/gui/utEditNumber.h"
#include "util/utAppServices.h"
#include "util/utNumberText.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>

namespace EditNumberTest {

namespace {
// Restores the job's units after a test changes them.
class UnitsGuard {
public:
    UnitsGuard() : m_inMM(InMM()) {}
    ~UnitsGuard() { SetAppInMM(m_inMM); }

private:
    bool m_inMM;
};
} // namespace

TEST(utGetEditDouble, ParsesLikeTheFormsExpect) {
    // Reading stops at the first character that cannot belong to the number, so "1,5" gives 1 and
    // "12 34" gives 12. The trailing flag is set only when a number is followed by nothing but
    // blanks; blanks alone leave it false. A value too large for a double, such as 1e999, gives 0.
    struct Case {
        const char* text;
        double value;
        bool trailing;
    } cases[] = {
        {" 12.5 ", 12.5, true},    {"-.5", -0.5, false},   {"--5", 0, false},
        {"abc", 0, false},         {"1,5", 1, false},      {"+5", 5, false},
        {"+.5", 0.5, false},       {".+5", 0, false},      {",5", 0, false},
        {"-,5", 0, false},         {"+-5", 0, false},      {"5abc", 5, false},
        {"1e3", 1000, false},      {"1e999", 0, false},    {"", 0, false},
        {"   ", 0, false},         {"12 34", 12, false},   {"\t7\t", 7, true},
        {"-0.25mm", -0.25, false}, {"\xD9\xA3", 0, false}, // an Arabic-Indic digit is no digit here
    };
    for (const Case& c : cases) {
        QLineEdit edit(QString::fromUtf8(c.text));
        // Starts as the opposite of the expected result, so a call that never writes the flag
        // fails the check.
        bool trailing = !c.trailing;
        EXPECT_DOUBLE_EQ(utGetEditDouble(&edit, &trailing), c.value) << '"' << c.text << '"';
        EXPECT_EQ(trailing, c.trailing) << '"' << c.text << '"';
        EXPECT_DOUBLE_EQ(utGetEditDouble(&edit), c.value);
    }
    EXPECT_EQ(utGetEditDouble(nullptr), 0.0);
}

TEST(utGetEditInt, TrimsAndParsesAWholeNumber) {
    // A whole number ends at the decimal point, so "3.9" gives 3 without rounding. A number that
    // does not fit an int gives 0 and is not cut to the limit.
    struct Case {
        const char* text;
        int value;
    } cases[] = {{" 42 ", 42}, {"-7", -7},         {"+7", 7}, {"x", 0},
                 {"3.9", 3},   {"99999999999", 0}, {"", 0},   {"12ab", 12}};
    for (const Case& c : cases) {
        QLineEdit edit(QString::fromUtf8(c.text));
        EXPECT_EQ(utGetEditInt(&edit), c.value) << '"' << c.text << '"';
    }
}

TEST(utSetEditDouble, UnitDefaultsAndDecimalsWithAPointWhateverTheLocale) {
    const QLocale before;
    // German writes a decimal comma. A "2,5" written into a field would be read back by
    // utGetEditDouble as 2.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    QLineEdit edit;
    // With -1 the unit decides the decimals: four for inches here, three for millimetres below.
    // Zeros at the end are dropped, but one decimal stays.
    utSetEditDouble(&edit, 2.5, false, -1);
    EXPECT_EQ(edit.text(), utDoubleToText(2.5, 1, 4, 1));
    EXPECT_EQ(edit.text(), QStringLiteral("2.5"));
    utSetEditDouble(&edit, 12.34567, true, -1);
    EXPECT_EQ(edit.text(), QStringLiteral("12.346"));
    utSetEditDouble(&edit, 1.0, true, 2);
    EXPECT_EQ(edit.text(), QStringLiteral("1.0"));
    // Rounded to four decimals this is zero, but the minus sign is kept.
    utSetEditDouble(&edit, -0.000012, false, -1);
    EXPECT_EQ(edit.text(), QStringLiteral("-0.0"));
    utSetEditInt(&edit, -15);
    EXPECT_EQ(edit.text(), QStringLiteral("-15"));
    QLocale::setDefault(before);
}

TEST(utSetWindowTextDouble, AppendsTheJobsUnitText) {
    // Its destructor restores the unit even if the test is left early.
    UnitsGuard guard;
    QLabel label;
    SetAppInMM(false);
    utSetWindowTextDouble(&label, 2.5, false, -1, true);
    EXPECT_EQ(label.text(), QStringLiteral("2.5 inches"));
    SetAppInMM(true);
    utSetWindowTextDouble(&label, 6.35, true, -1, true);
    EXPECT_EQ(label.text(), QStringLiteral("6.35 mm"));
    // The double nearest to 6.35 lies slightly below it, so one decimal gives 6.3 and not 6.4.
    utSetWindowTextDouble(&label, 6.35, true, 1, false);
    EXPECT_EQ(label.text(), QStringLiteral("6.3"));
    QPushButton button;
    utSetWindowTextDouble(&button, 3, true, 0, false);
    EXPECT_EQ(button.text(), QStringLiteral("3"));
    // On an edit the caret stays where it was.
    QLineEdit edit(QStringLiteral("123456"));
    edit.setCursorPosition(2);
    utSetWindowTextDouble(&edit, 1.25, true, 2, false);
    EXPECT_EQ(edit.text(), QStringLiteral("1.25"));
    EXPECT_EQ(edit.cursorPosition(), 2);
}

TEST(utTidyEditText, TrimsAndPutsTheCaretAtTheEnd) {
    QLineEdit edit(QStringLiteral("  12.5  "));
    // The selection gives the call something to clear. Afterwards the caret must stand at 4, the
    // length of "12.5".
    edit.setSelection(0, 3);
    utTidyEditText(&edit, true);
    EXPECT_EQ(edit.text(), QStringLiteral("12.5"));
    EXPECT_FALSE(edit.hasSelectedText());
    EXPECT_EQ(edit.cursorPosition(), 4);
    // Reading a number with blanks after it tells the caller to tidy, as a form's handler does.
    QLineEdit typed(QStringLiteral("3 "));
    bool trailing = false;
    EXPECT_EQ(utGetEditDouble(&typed, &trailing), 3.0);
    EXPECT_TRUE(trailing);
}

TEST(utSetEditDouble, CaretGoesToTheEndOfAFocusedEdit) {
    QLineEdit edit;
    edit.show();
    QApplication::setActiveWindow(&edit);
    edit.setFocus();
    QApplication::processEvents();
    if (!edit.hasFocus())
        GTEST_SKIP() << "the platform gives no focus";
    edit.setText(QStringLiteral("999"));
    // Puts the caret at the front, so that position 4 can only come from the call. An edit without
    // focus would not show this, hence the skip above.
    edit.setCursorPosition(0);
    utSetEditDouble(&edit, 12.5, true, 1);
    EXPECT_EQ(edit.cursorPosition(), 4);
}

} // namespace EditNumberTest
