/*
 * Checks a link widget's text, target, colours and what a click does, without opening anything for
 * real. The hooks in the fixture stand between the link and the desktop: a test sets
 * openDocumentResult before clicking, then reads which documents, beeps and message boxes were
 * recorded. Click sends a press and a release straight to the widget.
 */
#include "util/gui/utHyperLink.h"
#include "support/utRecordingHooks.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QMouseEvent>

namespace utHyperLinkTest {

// A left click in the middle of the link, as the window system delivers it.
void Click(QWidget* link) {
    // The middle of the widget, so that press and release both fall inside it.
    const QPointF at(link->width() / 2.0, link->height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, at, link->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(link, &press);
    // The left button is what changed, but none is held any more once it is released.
    QMouseEvent release(QEvent::MouseButtonRelease, at, link->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(link, &release);
}

class HyperLink : public ::testing::Test {
protected:
    // Clears the variable for the whole test process, so that a browser set on the machine cannot
    // influence how a target is opened.
    HyperLink() { qunsetenv("BROWSER"); }
    utRecordingHooks hooks;
};

TEST_F(HyperLink, TextAndTargetStandInForEachOther) {
    const utHyperLink noText(QString(), QStringLiteral("https://example.org/"));
    EXPECT_EQ(noText.text(), QStringLiteral("https://example.org/"));
    // With one argument the text serves as the target as well, and the tooltip shows that target.
    const utHyperLink noTarget(QStringLiteral("https://example.org/help"));
    EXPECT_EQ(noTarget.Target(), QStringLiteral("https://example.org/help"));
    EXPECT_EQ(noTarget.toolTip(), QStringLiteral("https://example.org/help"));
}

TEST_F(HyperLink, HoverTurnsItRedAndUnderlined) {
    utHyperLink link(QStringLiteral("Forum"), QStringLiteral("https://example.org/forum"));
    link.show();
    EXPECT_EQ(link.TextColour(), utHyperLink::kLinkColour);
    // The same point serves as position in the widget and in its window, because the link has no
    // parent and is its own window.
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), link.mapToGlobal(QPointF(2, 2)));
    QApplication::sendEvent(&link, &enter);
    EXPECT_EQ(link.palette().color(QPalette::WindowText), utHyperLink::kHoverColour);
    EXPECT_TRUE(link.font().underline());
    // Leaving must undo both changes, the colour and the underline.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&link, &leave);
    EXPECT_EQ(link.palette().color(QPalette::WindowText), utHyperLink::kLinkColour);
    EXPECT_FALSE(link.font().underline());
}

TEST_F(HyperLink, AClickOpensTheTargetAndMarksTheLinkVisited) {
    hooks.openDocumentResult = true;
    utHyperLink link(QStringLiteral("Forum"), QStringLiteral("https://example.org/forum"));
    link.show();
    Click(&link);
    // One entry in the list: press and release together open the target once.
    EXPECT_EQ(hooks.openedDocuments, std::vector<QString>{QStringLiteral("https://example.org/forum")});
    EXPECT_TRUE(link.IsVisited());
    EXPECT_EQ(link.palette().color(QPalette::WindowText), utHyperLink::kVisitedColour);
    EXPECT_TRUE(hooks.boxes.empty());
}

TEST_F(HyperLink, AMissingDocumentBeepsAndSaysWhy) {
    hooks.openDocumentResult = false;
    utHyperLink link(QStringLiteral("Guide"), QStringLiteral("/tmp/no such folder here/guide.pdf"));
    link.show();
    Click(&link);
    // The link counts as visited only after a successful open, so a failed one leaves it
    // unvisited.
    EXPECT_FALSE(link.IsVisited());
    EXPECT_EQ(hooks.beeps.size(), 1u);
    // Asserted, since reading boxes[0] below needs an entry.
    ASSERT_EQ(hooks.boxes.size(), 1u);
    EXPECT_EQ(hooks.boxes[0].text,
              QStringLiteral("Unable to open hyperlink:\n\nThe specified path was not found."));
}

} // namespace utHyperLinkTest
