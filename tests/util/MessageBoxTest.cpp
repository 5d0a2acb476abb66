#include "util/utAppServices.h"
#include "util/utMessageBox.h"

#include <gtest/gtest.h>

namespace MessageBoxTest {

namespace {
class RecordingHooks : public utUiHooks {
public:
    int answer = IDYES;
    QString text, caption;
    unsigned style = 0;
    int MessageBox(const QString& t, unsigned s, const QString& c) override {
        text = t;
        style = s;
        caption = c;
        return answer;
    }
};
} // namespace

TEST(utMessageBox, GoesThroughTheHooksWithTheProductCaption) {
    RecordingHooks hooks;
    utSetUiHooks(&hooks);
    EXPECT_EQ(utMessageBox(QStringLiteral("Delete?"), 0x84), IDYES);
    EXPECT_EQ(hooks.caption, GetProductName());
    EXPECT_EQ(hooks.style, 0x84u);
    hooks.answer = IDNO;
    EXPECT_EQ(utMessageBox(QStringLiteral("x"), 0x84, QStringLiteral("Mine")), IDNO);
    EXPECT_EQ(hooks.caption, QStringLiteral("Mine"));
    EXPECT_EQ(utSetUiHooks(nullptr), &hooks);
}

TEST(utMessageBox, HeadlessDefaultAnswersTheDefaultButton) {
    EXPECT_EQ(utMessageBox(QStringLiteral("Note"), 0x80), IDOK);
    EXPECT_EQ(utDefaultButton(0x84), IDYES);
    EXPECT_EQ(utDefaultButton(0x81), IDOK);
    EXPECT_EQ(utDefaultButton(0x181), IDCANCEL);
    EXPECT_EQ(utDefaultButton(0x104), IDNO);
    EXPECT_EQ(utDefaultButton(0x203), IDCANCEL);
}

} // namespace MessageBoxTest
