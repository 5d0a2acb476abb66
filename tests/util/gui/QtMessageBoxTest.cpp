/*
 * Shows real QMessageBox windows through utQtUiHooks and checks their buttons, icon, text and
 * answer for a given style number. The box call blocks until it is answered, so each test first
 * registers a handler with utWhenModalShows, which inspects the box and presses a key from inside
 * that call. Most of this goes through one helper that copies the box's properties out before
 * closing it. The last test takes the path of the program itself, calling utMessageBox with the
 * hooks installed.
 */
#include "support/utGuiTestApp.h"
#include "util/gui/utQtUiHooks.h"
#include "util/utMessageBox.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QKeyEvent>
#include <QMessageBox>

namespace QtMessageBoxTest {

namespace {
// sendEvent delivers at once and does not take ownership, so the event can live on the stack. No
// release follows; a caller that needs one sends it itself.
void PressKey(QWidget* w, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
}

// A copy of the box's properties, since the box itself cannot be examined after the call has
// returned.
struct Seen {
    QString text, title;
    Qt::TextFormat format = Qt::AutoText;
    QMessageBox::StandardButtons buttons;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
};

// Shows a box through the Qt hooks and answers it with `key`.
int Answer(unsigned style, int key, Seen* seen = nullptr, const QString& text = QStringLiteral("Text")) {
    utEnsureTestApp();
    // Registered before MessageBox is called, because that call does not return until the
    // handler's key has answered the box. `seen` is copied as a pointer, and its target outlives
    // the blocking call.
    utWhenModalShows<QMessageBox>([=](QMessageBox* box) {
        if (seen)
            *seen = {box->text(), box->windowTitle(), box->textFormat(), box->standardButtons(), box->icon()};
        PressKey(box, key);
    });
    return utQtUiHooks().MessageBox(text, style, QStringLiteral("Caption"));
}

// One row of the table: a style number, the buttons it should give and the answers to Enter and
// Escape. The name becomes the suffix of the test's name.
struct StyleCase {
    const char* name;
    unsigned style;
    QMessageBox::StandardButtons buttons;
    int onEnter, onEscape;
};

class QtMessageBoxStyles : public ::testing::TestWithParam<StyleCase> {};
} // namespace

TEST_P(QtMessageBoxStyles, ButtonsDefaultAndEscape) {
    const StyleCase& c = GetParam();
    Seen seen;
    // The first answer closes the box, so Escape needs a second one with the same style.
    EXPECT_EQ(Answer(c.style, Qt::Key_Return, &seen), c.onEnter);
    EXPECT_EQ(seen.buttons, c.buttons);
    EXPECT_EQ(Answer(c.style, Qt::Key_Escape), c.onEscape);
}

// Comparing rows shows the rules: 0x81 answers Enter with IDOK and 0x181 with IDCANCEL, so the
// added 0x100 makes the second button the default. Escape gives IDCANCEL where there is a Cancel
// button, IDNO with just Yes and No, and IDOK when OK stands alone.
INSTANTIATE_TEST_SUITE_P(
    Table, QtMessageBoxStyles,
    ::testing::Values(StyleCase{"Ok", 0x80, QMessageBox::Ok, IDOK, IDOK},
                      StyleCase{"YesNo", 0x84, QMessageBox::Yes | QMessageBox::No, IDYES, IDNO},
                      StyleCase{"YesNoDefaultNo", 0x104, QMessageBox::Yes | QMessageBox::No, IDNO, IDNO},
                      StyleCase{"OkCancel", 0x81, QMessageBox::Ok | QMessageBox::Cancel, IDOK, IDCANCEL},
                      StyleCase{"OkCancelDefaultCancel", 0x181, QMessageBox::Ok | QMessageBox::Cancel,
                                IDCANCEL, IDCANCEL},
                      StyleCase{"YesNoCancel", 0x3, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                                IDYES, IDCANCEL},
                      StyleCase{"Stop", 0x10, QMessageBox::Ok, IDOK, IDOK}),
    [](const auto& info) { return std::string(info.param.name); });

// The box with a check box: ticked by the space bar or left alone, then answered with Enter.
TEST(QtMessageBox, TheCheckBoxSaysWhetherItWasTicked) {
    utEnsureTestApp();
    for (const bool tick : {true, false}) {
        QString shown;
        utWhenModalShows<QMessageBox>([&](QMessageBox* box) {
            ASSERT_NE(box->checkBox(), nullptr);
            shown = box->checkBox()->text();
            if (tick) {
                // A check box toggles when the space bar is released, so both the press and the
                // release are sent.
                PressKey(box->checkBox(), Qt::Key_Space);
                QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier);
                QApplication::sendEvent(box->checkBox(), &release);
            }
            PressKey(box, Qt::Key_Return);
        });
        // Starts as the opposite of the expected value, so the test fails if the call never writes
        // its result.
        bool checked = !tick;
        EXPECT_EQ(utQtUiHooks().MessageBoxWithCheck(QStringLiteral("Go on?"), 0x81, QStringLiteral("Caption"),
                                                    QStringLiteral("Do not ask"), &checked),
                  IDOK);
        EXPECT_EQ(shown, QStringLiteral("Do not ask"));
        EXPECT_EQ(checked, tick);
    }
}

TEST(QtMessageBox, ShowsRichTextWithLineBreaksAndTheCaption) {
    Seen seen;
    // Both "\n" and "\r\n" must turn into a single <br>, while the markup already in the text
    // stays as it is.
    Answer(0x80, Qt::Key_Return, &seen, QStringLiteral("Line one\nLine <b>two</b>\r\nthree"));
    EXPECT_EQ(seen.text, QStringLiteral("Line one<br>Line <b>two</b><br>three"));
    EXPECT_EQ(seen.format, Qt::RichText);
    EXPECT_EQ(seen.title, QStringLiteral("Caption"));
}

TEST(QtMessageBox, IconsFollowTheStyle) {
    const struct {
        unsigned style;
        QMessageBox::Icon icon;
    } cases[] = {{0x10, QMessageBox::Critical},    {0x20, QMessageBox::Question},
                 {0x30, QMessageBox::Warning},     {0x40, QMessageBox::Information},
                 {0x84, QMessageBox::Information}, // the program's icon, until the application sets one
                 {0x0, QMessageBox::NoIcon}};
    for (const auto& c : cases) {
        Seen seen;
        Answer(c.style, Qt::Key_Return, &seen);
        EXPECT_EQ(seen.icon, c.icon) << c.style;
    }
}

TEST(QtMessageBox, ProgramMessageBoxGoesThroughTheInstalledHooks) {
    utEnsureTestApp();
    utInstallQtUiHooks();
    Seen seen;
    utWhenModalShows<QMessageBox>([&](QMessageBox* box) {
        seen.title = box->windowTitle();
        PressKey(box, Qt::Key_Escape);
    });
    // No caption is passed, so the title checked below is the default one. Escape on a Yes and No
    // box answers IDNO.
    EXPECT_EQ(utMessageBox(QStringLiteral("Delete the toolpath?"), 0x84), IDNO);
    EXPECT_EQ(seen.title, QStringLiteral("Gravix Pro"));
    // The installed hooks are global and would otherwise stay in force for later tests.
    utSetUiHooks(nullptr);
}

} // namespace QtMessageBoxTest
