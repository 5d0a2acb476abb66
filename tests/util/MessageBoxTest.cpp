/*
 * Checks how a box reaches the installed hooks, what is answered when there are none, and how the
 * diagnostic sink remembers an answer. A question asked through the sink opens a box with a tick
 * box; a ticked answer is kept in the settings and given next time without a box. The settings
 * outlast a single question, so they are cleared around each of those tests.
 */
#include "support/utRecordingHooks.h"
#include "support/utTestFolders.h"
#include "util/utAppServices.h"
#include "util/utDiagnostics.h"
#include "util/utMessageBox.h"

#include <gtest/gtest.h>

namespace MessageBoxTest {

namespace {
// Keeps only the latest box and gives the same answer until the test changes it.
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
    // Setting hooks returns the ones that were active. Null brings back the default before the
    // local object goes out of scope, as a later box would otherwise call a destroyed object.
    EXPECT_EQ(utSetUiHooks(nullptr), &hooks);
}

TEST(utMessageBox, HeadlessDefaultAnswersTheDefaultButton) {
    EXPECT_EQ(utMessageBox(QStringLiteral("Note"), 0x80), IDOK);
    // In the Windows box styles the last hexadecimal digit picks the set of buttons and the third
    // from the right picks the default one. So 0x181 is OK/Cancel with the second button,
    // IDCANCEL, and 0x203 is Yes/No/Cancel with the third, again IDCANCEL.
    EXPECT_EQ(utDefaultButton(0x84), IDYES);
    EXPECT_EQ(utDefaultButton(0x81), IDOK);
    EXPECT_EQ(utDefaultButton(0x181), IDCANCEL);
    EXPECT_EQ(utDefaultButton(0x104), IDNO);
    EXPECT_EQ(utDefaultButton(0x203), IDCANCEL);
}

struct RememberedCase {
    const char* name;
    bool ticked;
    int answer;
    // Whether the second asking must open a box; it also decides the answer expected then.
    bool askedAgain;
};

class RememberedAnswers : public ::testing::TestWithParam<RememberedCase> {};

// A question asked through the program's sink twice: a ticked answer other than Cancel is given
// the second time without a box; an unticked one or a ticked Cancel asks again.
TEST_P(RememberedAnswers, ATickedAnswerIsGivenAgainWithoutAsking) {
    // An answer remembered by an earlier case would suppress the first box.
    utClearSettings();
    utRecordingHooks hooks;
    const RememberedCase& c = GetParam();
    // The case's answer goes to the first box and IDOK to the next one opened. For TickedCancel
    // the second Ask thus returns IDOK, which shows that Cancel was not remembered.
    hooks.answers = {c.answer, IDOK};
    hooks.checkAnswers = {c.ticked};
    const utDiagnostic question{"Question", {}, QStringLiteral("Go on?"), MB_OKCANCEL, 77};
    EXPECT_EQ(utDefaultDiagnosticSink().Ask(question), c.answer);
    ASSERT_EQ(hooks.boxes.size(), 1u);
    EXPECT_EQ(hooks.boxes[0].checkText, QString::fromLatin1(kDoNotShowAgainText));
    EXPECT_EQ(utDefaultDiagnosticSink().Ask(question), c.askedAgain ? IDOK : c.answer);
    // For the two OK cases both askings return IDOK, so only the number of boxes tells a
    // remembered answer from a new one.
    EXPECT_EQ(hooks.boxes.size(), c.askedAgain ? 2u : 1u);
    // Another question is asked all the same.
    EXPECT_EQ(utDefaultDiagnosticSink().Ask({"Other", {}, QStringLiteral("And this?"), MB_OKCANCEL, 78}),
              IDOK);
    EXPECT_EQ(hooks.boxes.back().text, QStringLiteral("And this?"));
    utClearSettings();
}

INSTANTIATE_TEST_SUITE_P(Answers, RememberedAnswers,
                         ::testing::Values(RememberedCase{"TickedOk", true, IDOK, false},
                                           RememberedCase{"UntickedOk", false, IDOK, true},
                                           RememberedCase{"TickedCancel", true, IDCANCEL, true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace MessageBoxTest
