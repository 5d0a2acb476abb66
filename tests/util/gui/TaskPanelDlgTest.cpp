/*
 * Builds one sample utTaskPanelDlg with a group box, labels, pictures, an edit and two buttons,
 * and tests the form through it. The fixture creates the form, gives it a host item that supplies
 * the background colour, shows it and lets the layout settle. Tests then send key, mouse and help
 * events directly, or grab the form into an image and compare pixels. Controls are addressed by
 * id, and positions are in form coordinates, which are also the pixel positions in the grabbed
 * image.
 */
#include "util/gui/utTaskPanelButton.h"
#include "util/gui/utTaskPanelDlg.h"
#include "util/gui/utTaskPanelItem.h"
#include "util/gui/utVirtualKey.h"
#include "util/gui/utXPGroupBox.h"
#include "util/utAppServices.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QToolTip>
#include <QVBoxLayout>

namespace TaskPanelDlgTest {

namespace {

// Panel, caption band, box body and the two pictures each have their own colour, so a single pixel
// tells which of them was drawn there.
const QColor kPanel(0xD6, 0xE4, 0xF5);
const QColor kBand(0xF0, 0xF0, 0xF0);
const QColor kBody(0xFF, 0xFF, 0xFF);
const QColor kGreen(0, 200, 0);
const QColor kBlue(0, 0, 220);

class PanelItem : public utTaskPanelItem {
public:
    QColor colour = kPanel;
    QColor GetBackgroundColour() const override { return colour; }
};

QPixmap Solid(int w, int h, const QColor& colour) {
    QPixmap pixmap(w, h);
    pixmap.fill(colour);
    return pixmap;
}

// An edit that records the keys it receives.
class KeyLog : public QLineEdit {
public:
    // Keys in the order they arrived. A key that is missing here was taken by the form before the
    // edit saw it.
    std::vector<int> keys;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        keys.push_back(event->key());
        QLineEdit::keyPressEvent(event);
    }
};

// A form as the program's forms are made: a styled group box with a label, an edit and a
// picture, a label and a picture outside it, and two buttons.
class TestForm : public utTaskPanelDlg {
public:
    // The calls to OnCommand in order, as id and control. The control can be null when no control
    // has that id.
    std::vector<std::pair<int, QWidget*>> commands;
    int destroyed = 0;
    int attached = 0;
    utXPGroupBox* box = nullptr;

    // Builds the controls and files each one under its id with Add. The group box has its own grid
    // layout, so the controls placed in that grid become its children.
    void CreateControls() override {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(10, 10, 10, 10);
        layout->setSpacing(8);
        box = Add(1986, new utXPGroupBox(QStringLiteral("Cutting Depths")));
        box->SetStyle(2);
        box->SetBackgroundColours(kBand, kBody);
        box->SetBold(true);
        auto* grid = new QGridLayout(box);
        grid->addWidget(Add(1085, new QLabel(QStringLiteral("Start Depth"))), 0, 0);
        grid->addWidget(Add(1182, new KeyLog), 0, 1);
        auto* inside = Add(208, new QLabel);
        // The form turns a label with a pixmap into an image that it draws itself and hides the
        // label, so this one and 209 are set up as plain labels here.
        inside->setPixmap(Solid(16, 16, kGreen));
        grid->addWidget(inside, 1, 0);
        layout->addWidget(box);
        layout->addWidget(Add(1190, new QLabel(QStringLiteral("Outside the box"))));
        auto* outside = Add(209, new QLabel);
        outside->setPixmap(Solid(20, 10, kBlue));
        layout->addWidget(outside);
        auto* buttons = new QHBoxLayout;
        // The leading stretch keeps the buttons at the right edge, so widening the form moves
        // them. The anchor test depends on that.
        buttons->addStretch(1);
        buttons->addWidget(Add(1, new utTaskPanelButton(QStringLiteral("Calculate"))));
        buttons->addWidget(Add(2, new utTaskPanelButton(QStringLiteral("Close"))));
        layout->addLayout(buttons);
        layout->addStretch(1);
    }
    // Ids without a text get a null string, which ToolTipTextAt passes on as no tip.
    QString GetToolTipText(int id) const override {
        if (id == 1085)
            return QStringLiteral("Depth at which the cut starts");
        if (id == 208)
            return QStringLiteral("Picture");
        return QString();
    }
    void OnCommand(int id, QWidget* control) override { commands.push_back({id, control}); }
    void OnDestroy() override { ++destroyed; }
    void OnAttachedToPanel() override { ++attached; }
};

class utTaskPanelDlgTest : public ::testing::Test {
protected:
    void SetUp() override {
        form = new TestForm;
        ASSERT_TRUE(form->Create(nullptr));
        form->resize(320, 300);
        form->SetTaskPanelItem(&item);
        form->show();
        // Rectangles and image positions mean nothing until the layout has run, so pending events
        // are handled before a test begins.
        QApplication::processEvents();
    }
    void TearDown() override {
        // A test's poster captures a local vector by reference, so it must not stay installed
        // after the test.
        utSetMainWindowCommandPoster(nullptr);
        // A failed assertion can leave a test with the working state still on; this unwinds the
        // global count so that the next test starts at zero.
        while (AppWorkingCount() > 0)
            SetAppWorking(false);
        delete form;
    }
    QImage Grab() { return form->grab().toImage(); }
    // The control's rectangle mapped to the form, also for controls nested in the group box. It
    // works for the hidden picture labels too, as they keep their geometry.
    QRect RectOf(int id) const {
        QWidget* w = form->GetDlgItem(id);
        return QRect(w->mapTo(form, QPoint(0, 0)), w->size());
    }
    void SendKey(QWidget* target, int key, Qt::KeyboardModifiers modifiers) {
        // An edit inserts the event's text, not its key code, so text is supplied just for letters
        // without modifiers: Key_Z gives 'a' + 25 = 'z'. Other keys carry an empty string.
        QKeyEvent press(QEvent::KeyPress, key, modifiers,
                        key >= Qt::Key_A && key <= Qt::Key_Z && !modifiers
                            ? QString(QChar(u'a' + (key - Qt::Key_A)))
                            : QString());
        QApplication::sendEvent(target, &press);
    }
    // Both events go straight to the form, not to a child under the point. Separate points allow a
    // press and a release in different places.
    void Click(const QPoint& press, const QPoint& release) {
        QMouseEvent down(QEvent::MouseButtonPress, press, form->mapToGlobal(press), Qt::LeftButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(form, &down);
        QMouseEvent up(QEvent::MouseButtonRelease, release, form->mapToGlobal(release), Qt::LeftButton,
                       Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(form, &up);
        // Lets a command that was posted instead of called directly arrive before the test looks
        // at the list.
        QApplication::processEvents();
    }

    // Outlives the form, which keeps using it as its host and is deleted in TearDown.
    PanelItem item;
    TestForm* form = nullptr;
};

} // namespace

TEST_F(utTaskPanelDlgTest, ControlsAreReachedByTheirIds) {
    EXPECT_NE(form->Item<QLineEdit>(1182), nullptr);
    // Item also checks the type: 1182 exists but is an edit, so asking for a label gives null.
    EXPECT_EQ(form->Item<QLabel>(1182), nullptr);
    EXPECT_NE(form->Item<utTaskPanelButton>(2), nullptr);
    EXPECT_EQ(form->GetDlgItem(5555), nullptr);
    EXPECT_EQ(form->GetDlgCtrlID(form->GetDlgItem(1085)), 1085);
    // The form is not one of its own controls, so it has no id.
    EXPECT_EQ(form->GetDlgCtrlID(form), -1);
    EXPECT_TRUE(form->IsFilled());
    EXPECT_EQ(form->attached, 1);
    EXPECT_EQ(form->box->GetOwner(), form);
}

TEST_F(utTaskPanelDlgTest, RendersTheFormWithItsGroupBoxAndButtons) {
    const QImage image = Grab();
    EXPECT_EQ(image.pixelColor(3, 3), kPanel) << "the form matches its host item";
    const QRect box = RectOf(1986);
    // Both sample points avoid other drawing: one lies just above the bottom border, the other in
    // the band at the far right, away from the caption text.
    EXPECT_EQ(image.pixelColor(box.center().x(), box.bottom() - 3), kBody) << "the box's body";
    EXPECT_EQ(image.pixelColor(box.right() - 8, box.top() + 4), kBand) << "the caption band";
    // The caption is drawn in the band: some of its pixels are dark.
    int dark = 0;
    // Looks at the 80 by 14 pixels where the caption starts and counts those with a brightness
    // below 100 of 255.
    for (int x = box.left(); x < box.left() + 80; ++x)
        for (int y = box.top() + 2; y < box.top() + 16; ++y)
            dark += image.pixelColor(x, y).value() < 100;
    EXPECT_GT(dark, 10);
    // Both buttons are drawn: their areas are not plain panel colour.
    for (int id : {1, 2}) {
        const QRect button = RectOf(id);
        ASSERT_TRUE(form->GetDlgItem(id)->isVisible());
        // Counts the pixels on the button's middle row that differ from the panel; more than half
        // of them must.
        int different = 0;
        for (int x = button.left(); x <= button.right(); ++x)
            different += image.pixelColor(x, button.center().y()) != kPanel;
        EXPECT_GT(different, button.width() / 2) << "button " << id;
    }
}

TEST_F(utTaskPanelDlgTest, BackgroundColourFollowsOverrideHostOrRedWhenUnhosted) {
    EXPECT_EQ(form->GetPanelColour(), kPanel);
    form->SetBackgroundColourOverride(Qt::yellow);
    EXPECT_EQ(Grab().pixelColor(3, 3), QColor(Qt::yellow));
    // An invalid colour removes the override, so the host item decides again.
    form->SetBackgroundColourOverride(QColor());
    form->SetTaskPanelItem(nullptr);
    // Without a host the two answers differ: GetPanelColour says white, while the background is
    // painted red.
    EXPECT_EQ(form->GetPanelColour(), QColor(Qt::white));
    EXPECT_EQ(Grab().pixelColor(3, 3), QColor(255, 0, 0));
    form->SetTaskPanelItem(&item);
    form->SetHostPaints(true);
    const QColor unpainted = Grab().pixelColor(3, 3);
    EXPECT_NE(unpainted, kPanel) << "a host-painted form paints no background";
}

TEST_F(utTaskPanelDlgTest, ControlsTakeTheColourOfWhatTheySitOn) {
    EXPECT_EQ(form->GetControlColour(form->GetDlgItem(1085)), kBody);
    EXPECT_EQ(form->GetControlColour(form->GetDlgItem(1190)), kPanel);
    EXPECT_EQ(form->GetControlColour(form->GetDlgItem(1182)), QColor()) << "edits keep their own look";
    // The label's first column, one pixel down, shows its background and not its text.
    EXPECT_EQ(Grab().pixelColor(RectOf(1085).topLeft() + QPoint(0, 1)), kBody);

    // A control whose centre lies in the box takes the box's colour, though most of it lies out.
    const QRect box = RectOf(1986);
    auto* straddling = form->Add(3000, new QLabel(form));
    // The label starts 31 pixels up and left of the box's corner and is 60 wide and high. Its
    // centre, 29 pixels in, lies 2 pixels inside the box, while just 32 by 32 of its pixels do.
    straddling->setGeometry(QRect(0, 0, 60, 60).translated(box.bottomRight() - QPoint(31, 31)));
    EXPECT_EQ(form->GetControlColour(straddling), kBody);

    auto* calculate = form->Item<utTaskPanelButton>(1);
    EXPECT_EQ(form->GetControlColour(calculate), kPanel);
    form->SetHostPaints(true);
    EXPECT_EQ(form->GetControlColour(calculate), kPanel) << "no button colour yet";
    form->SetButtonBrushColour(Qt::cyan);
    form->SetButtonBrushColour(Qt::magenta); // the first colour stays
    // The button colour counts when the host paints the form and a colour has been set. Before
    // that, or after SetUsePanelBrush(false), the button falls back to the panel colour.
    EXPECT_EQ(form->GetControlColour(calculate), QColor(Qt::cyan));
    calculate->SetUsePanelBrush(false);
    EXPECT_EQ(form->GetControlColour(calculate), kPanel);

    // New body colours of the pair reach the form; a single colour leaves the form's one.
    form->box->SetBackgroundColours(kBand, Qt::lightGray);
    EXPECT_EQ(form->GetControlColour(form->GetDlgItem(1085)), QColor(Qt::lightGray));
    form->box->SetBackgroundColour(Qt::darkGray);
    EXPECT_EQ(form->GetControlColour(form->GetDlgItem(1085)), QColor(Qt::lightGray));
}

TEST_F(utTaskPanelDlgTest, PictureLabelsBecomeImagesTheFormDraws) {
    // These pointers are read again after the images have been hidden and moved, so the form must
    // not relocate its image records in those calls.
    const utTaskPanelDlgImage* outside = form->FindImage(209);
    const utTaskPanelDlgImage* inside = form->FindImage(208);
    ASSERT_NE(outside, nullptr);
    ASSERT_NE(inside, nullptr);
    EXPECT_FALSE(form->GetDlgItem(209)->isVisible()) << "the label is hidden";
    EXPECT_FALSE(outside->insideGroupBox);
    EXPECT_TRUE(inside->insideGroupBox);
    EXPECT_EQ(outside->rect.size(), QSize(20, 10));
    // The image may be smaller than its label, which the layout can stretch, so it is tested for
    // lying within the label.
    EXPECT_TRUE(RectOf(209).contains(outside->rect));
    QImage image = Grab();
    EXPECT_EQ(image.pixelColor(outside->rect.topLeft() + QPoint(3, 3)), kBlue);
    EXPECT_EQ(image.pixelColor(inside->rect.topLeft() + QPoint(3, 3)), kGreen) << "drawn by the group box";

    // The answers match the state before the call: 1 for a picture that was showing, 0 for one
    // that was hidden. An unknown id also gives 0.
    EXPECT_EQ(form->SetImageVisible(209, false, true), 1);
    EXPECT_EQ(Grab().pixelColor(outside->rect.topLeft() + QPoint(3, 3)), kPanel);
    EXPECT_EQ(form->SetImageVisible(209, true, true), 0);
    EXPECT_EQ(form->SetImageVisible(999, true, true), 0);
    EXPECT_EQ(form->SetImageVisible(208, false, true), 1);
    // The hidden picture leaves the group box's body colour behind, not the panel's.
    EXPECT_EQ(Grab().pixelColor(inside->rect.topLeft() + QPoint(3, 3)), kBody);

    const QPoint before = outside->rect.topLeft();
    // A shift of 30 is more than the picture's width of 20, so the pixel sampled below lies
    // outside the old place.
    EXPECT_EQ(form->OffsetImage(209, 30, 2), 1);
    EXPECT_EQ(form->OffsetImage(999, 30, 2), 0);
    EXPECT_EQ(outside->rect.topLeft(), before + QPoint(30, 2));
    EXPECT_EQ(Grab().pixelColor(outside->rect.topLeft() + QPoint(3, 3)), kBlue);
}

TEST_F(utTaskPanelDlgTest, AnchoredImagesFollowTheirControl) {
    const utTaskPanelDlgImage* image = form->FindImage(209);
    QWidget* close = form->GetDlgItem(2);
    // The answer says whether the image exists. A null control is still answered with 1, and mode
    // 0 leaves the image with anchorMode 0.
    EXPECT_EQ(form->AnchorImage(999, close, 2), 0);
    EXPECT_EQ(form->AnchorImage(209, nullptr, 2), 1);
    EXPECT_EQ(form->AnchorImage(209, close, 0), 1);
    EXPECT_EQ(image->anchorMode, 0);
    ASSERT_EQ(form->AnchorImage(209, close, 2), 1);
    // Mode 2 is measured from the control's right and bottom edges. QRect::right() is the last
    // pixel inside, so 1 is added to get the distance from the edge.
    const int dx = image->rect.left() - (RectOf(2).right() + 1);
    const int dy = image->rect.bottom() - RectOf(2).bottom();
    form->resize(420, 360); // the buttons move right and the picture with them
    QApplication::processEvents();
    // Called after the layout has moved the button, since the image's new place is worked out from
    // the button's.
    form->RepositionImages();
    EXPECT_EQ(image->rect.left() - (RectOf(2).right() + 1), dx);
    EXPECT_EQ(image->rect.bottom() - RectOf(2).bottom(), dy);
    EXPECT_EQ(image->rect.size(), QSize(20, 10));

    ASSERT_EQ(form->AnchorImage(208, form->GetDlgItem(1182), 1), 1);
    const utTaskPanelDlgImage* inside = form->FindImage(208);
    // Mode 1 measures the horizontal distance between the two left edges instead.
    EXPECT_EQ(inside->anchorDx, inside->rect.left() - RectOf(1182).left());
}

TEST_F(utTaskPanelDlgTest, ToolTipsForLabelsIncludingHiddenPictures) {
    EXPECT_EQ(form->ToolTipTextAt(RectOf(1085).center()), QStringLiteral("Depth at which the cut starts"));
    // The label is hidden, so the tip has to be found through the image's rectangle.
    EXPECT_EQ(form->ToolTipTextAt(form->FindImage(208)->rect.center()), QStringLiteral("Picture"));
    EXPECT_TRUE(form->ToolTipTextAt(RectOf(1190).center()).isNull()) << "the form has no text for it";
    EXPECT_TRUE(form->ToolTipTextAt(QPoint(2, 2)).isNull());

    const QPoint where = RectOf(1085).center();
    QHelpEvent help(QEvent::ToolTip, where, form->mapToGlobal(where));
    QApplication::sendEvent(form, &help);
    // The event is accepted when a tip is shown and ignored where there is no text, as the second
    // event shows.
    EXPECT_TRUE(help.isAccepted());
    EXPECT_EQ(QToolTip::text(), QStringLiteral("Depth at which the cut starts"));
    QHelpEvent nothing(QEvent::ToolTip, QPoint(2, 2), form->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(form, &nothing);
    EXPECT_FALSE(nothing.isAccepted());
}

TEST_F(utTaskPanelDlgTest, AcceleratorsMatchTheExactShiftAndCtrlState) {
    std::vector<int> posted;
    utSetMainWindowCommandPoster([&posted](int id) { posted.push_back(id); });
    // The flags after the key are Ctrl and then Shift: this entry matches Ctrl+Z but not
    // Ctrl+Shift+Z or a plain Z.
    form->AddAccelerator('Z', true, false, 57643);
    form->AddAccelerator(VK_NEXT, false, false, 57651);
    form->AddAccelerator(VK_NEXT, true, true, 57652);
    auto* edit = form->Item<KeyLog>(1182);

    SendKey(edit, Qt::Key_Z, Qt::ControlModifier);
    SendKey(edit, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    SendKey(edit, Qt::Key_Z, Qt::NoModifier);
    SendKey(edit, Qt::Key_PageDown, Qt::NoModifier);
    SendKey(edit, Qt::Key_PageDown, Qt::ControlModifier);
    SendKey(edit, Qt::Key_PageDown, Qt::ControlModifier | Qt::ShiftModifier);
    // Of the six keys sent, Ctrl+Z, a plain PageDown and Ctrl+Shift+PageDown match exactly and
    // post their commands. Ctrl+Shift+Z, Z and Ctrl+PageDown go on to the edit.
    EXPECT_EQ(posted, (std::vector<int>{57643, 57651, 57652}));
    // The keys that matched never reached the edit; the others did.
    EXPECT_EQ(edit->keys, (std::vector<int>{Qt::Key_Z, Qt::Key_Z, Qt::Key_PageDown}));
    // All three keys reached the edit, but just the plain Z carried any text.
    EXPECT_EQ(edit->text(), QStringLiteral("z"));

    // A shortcut of the window does not take a key the form claims.
    QKeyEvent override(QEvent::ShortcutOverride, Qt::Key_Z, Qt::ControlModifier);
    // A new event starts out accepted, so the flag is cleared first; otherwise the check below
    // could not fail.
    override.ignore();
    QApplication::sendEvent(edit, &override);
    EXPECT_TRUE(override.isAccepted());

    // Without a main window no accelerator applies.
    utSetMainWindowCommandPoster(nullptr);
    SendKey(edit, Qt::Key_PageDown, Qt::NoModifier);
    EXPECT_EQ(posted.size(), 3u);
    EXPECT_EQ(edit->keys.back(), int(Qt::Key_PageDown));
}

TEST_F(utTaskPanelDlgTest, EscIsSwallowedWhileWorkingAndNothingClosesTheForm) {
    auto* edit = form->Item<KeyLog>(1182);
    // While the working state is on, the form takes Esc before the edit sees it. Once it is off,
    // Esc reaches the edit like other keys.
    SetAppWorking(true);
    SendKey(edit, Qt::Key_Escape, Qt::NoModifier);
    EXPECT_TRUE(edit->keys.empty());
    SetAppWorking(false);
    SendKey(edit, Qt::Key_Escape, Qt::NoModifier);
    SendKey(edit, Qt::Key_Return, Qt::NoModifier);
    SendKey(form, Qt::Key_Escape, Qt::NoModifier);
    SendKey(form, Qt::Key_Enter, Qt::KeypadModifier);
    // Gives a close that was merely posted the chance to happen before the form is checked.
    QApplication::processEvents();
    EXPECT_EQ(edit->keys, (std::vector<int>{Qt::Key_Escape, Qt::Key_Return}));
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->destroyed, 0);
}

TEST_F(utTaskPanelDlgTest, ClickingAnImageSendsItsCommandToTheForm) {
    const QRect picture = form->FindImage(209)->rect;
    Click(picture.center(), picture.center());
    ASSERT_EQ(form->commands.size(), 1u);
    EXPECT_EQ(form->commands[0].first, 0) << "images carry command 0 until given one";
    EXPECT_EQ(form->commands[0].second, nullptr);

    form->commands.clear();
    // Command 1 is also the id of the Calculate button, so OnCommand receives that button along
    // with the id.
    ASSERT_EQ(form->SetImageCommand(209, 1), 1);
    Click(picture.center(), picture.center());
    ASSERT_EQ(form->commands.size(), 1u);
    EXPECT_EQ(form->commands[0].first, 1);
    EXPECT_EQ(form->commands[0].second, form->GetDlgItem(1)) << "with the control of that id";

    form->commands.clear();
    // Press and release must both fall on the picture, so neither of these two clicks sends a
    // command.
    Click(picture.center(), QPoint(2, 2)); // released elsewhere
    Click(QPoint(2, 2), picture.center()); // pressed elsewhere
    // A command of -1 makes the picture ignore clicks, unlike the initial 0, which is still sent.
    form->SetImageCommand(209, -1);
    Click(picture.center(), picture.center());
    EXPECT_TRUE(form->commands.empty());
}

TEST_F(utTaskPanelDlgTest, DestroyRunsOnDestroyOnceAndSelfDeletingFormsGo) {
    form->DestroyWindow();
    // The second call finds the window already destroyed and must not run OnDestroy again. The
    // form object itself remains and is deleted in TearDown.
    form->DestroyWindow();
    EXPECT_EQ(form->destroyed, 1);
    EXPECT_FALSE(form->isVisible());

    // QPointer becomes null when the object is deleted, which is how the test sees that the form
    // is gone.
    QPointer<TestForm> self = new TestForm;
    ASSERT_TRUE(self->Create(nullptr));
    self->SetAutoDelete(true);
    self->DestroyWindow();
    // A deferred deletion waits for an event loop and none is running here, so the pending delete
    // events are sent by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(self.isNull());
}

TEST_F(utTaskPanelDlgTest, LayoutChangesCarryImagesAndRegionsAlong) {
    const utTaskPanelDlgImage* image = form->FindImage(209);
    // Moves the picture by hand without an anchor. The later checks expect these 4 pixels to be
    // kept relative to the label after the layout has changed.
    form->OffsetImage(209, 4, 0);
    form->resize(form->width(), form->height() + 200);
    QApplication::processEvents();
    EXPECT_EQ(image->rect.left(), RectOf(209).left() + 4);
    EXPECT_TRUE(RectOf(209).translated(4, 0).contains(image->rect));
    // The tip areas have to be worked out again after the resize, or this point could miss the
    // label.
    EXPECT_EQ(form->ToolTipTextAt(RectOf(1085).center()), QStringLiteral("Depth at which the cut starts"));
}

} // namespace TaskPanelDlgTest
