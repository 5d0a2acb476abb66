// A field the data exchange refuses makes UpdateData answer false, tells the user once and puts
// the focus on that field, so that a form can stop instead of running on the old value.
#include "support/utGuiTestApp.h"
#include "support/utRecordingHooks.h"
#include "util/gui/utTaskPanelDlg.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QVBoxLayout>

namespace TaskPanelDlgExchangeTest {

namespace {
// Two number fields; each refuses text that is no number.
class NumberForm : public utTaskPanelDlg {
public:
    // The two start values differ and serve as the old values that must survive a refused
    // exchange.
    double first = 1.0;
    double second = 2.0;

    void CreateControls() override {
        auto* layout = new QVBoxLayout(this);
        // Add files the edit under its id, which is how Item and GetDlgItem find it later.
        layout->addWidget(Add(1182, new QLineEdit(this)));
        layout->addWidget(Add(1183, new QLineEdit(this)));
    }
    // The order matters: when both fields are bad, 1182 is refused first and gets the message and
    // the focus.
    void DoDataExchange(bool save) override {
        Exchange(save, 1182, first);
        Exchange(save, 1183, second);
    }

private:
    // With save false the value is written to the edit; with save true the edit's text is parsed
    // back into the value.
    void Exchange(bool save, int id, double& value) {
        auto* edit = Item<QLineEdit>(id);
        if (!save) {
            edit->setText(QString::number(value));
            return;
        }
        bool ok = false;
        const double typed = edit->text().toDouble(&ok);
        if (!ok)
            FailDataExchange(id, QStringLiteral("Please enter a number."));
        else if (!IsExchangeFailed())
            value = typed;
    }
};

class TaskPanelDlgExchange : public ::testing::Test {
protected:
    void SetUp() override {
        utEnsureTestApp();
        form.Create(nullptr);
        // Fills the edits with 1 and 2, so a test that changes one field still has a valid number
        // in the other.
        form.UpdateData(false);
        form.show();
    }
    // Declared before the form, so it is in place first and is destroyed after the form.
    utRecordingHooks hooks;
    NumberForm form;
};
} // namespace

TEST_F(TaskPanelDlgExchange, AcceptedFieldsAnswerTrue) {
    form.Item<QLineEdit>(1182)->setText(QStringLiteral("4.5"));
    EXPECT_TRUE(form.UpdateData(true));
    EXPECT_DOUBLE_EQ(form.first, 4.5);
    EXPECT_TRUE(hooks.boxes.empty());
}

TEST_F(TaskPanelDlgExchange, RefusedFieldAnswersFalseOnceWithItsMessageAndFocus) {
    form.Item<QLineEdit>(1182)->setText(QStringLiteral("abc"));
    form.Item<QLineEdit>(1183)->setText(QStringLiteral("xyz"));
    EXPECT_FALSE(form.UpdateData(true));
    ASSERT_EQ(hooks.boxes.size(), 1u) << "only the first refusal is shown";
    EXPECT_EQ(hooks.boxes[0].text, QStringLiteral("Please enter a number."));
    // Focus goes to the field whose message was shown, not to the last bad one.
    EXPECT_EQ(form.focusWidget(), form.GetDlgItem(1182));
    EXPECT_DOUBLE_EQ(form.first, 1.0);
    EXPECT_DOUBLE_EQ(form.second, 2.0);
    form.Item<QLineEdit>(1182)->setText(QStringLiteral("3"));
    form.Item<QLineEdit>(1183)->setText(QStringLiteral("7"));
    // The failed state from the previous call must be cleared here, or the valid numbers would not
    // be stored.
    EXPECT_TRUE(form.UpdateData(true)) << "the next exchange starts afresh";
    EXPECT_DOUBLE_EQ(form.second, 7.0);
}

} // namespace TaskPanelDlgExchangeTest
