// HTML_Dialog as a script declares and reads it, and the page's values as the window hands them
// over; the window itself is driven in the application's road test.
#include "luaScriptEval.h"

#include "script/document/luaHtmlDialogPage.h"

#include <QJsonObject>

namespace luaHtmlDialogTest {

using HtmlDialogScript = luaEvalTest;

// An id has to be unique among fields of one kind, not across the dialog: the second text field
// 't' is refused and the first keeps its 'a', while a label 't' is accepted beside it. An empty id
// is refused.
TEST_F(HtmlDialogScript, DeclarationsAreUniquePerKindAndUndeclaredGetsSayWhich) {
    const char* declared = "local d = HTML_Dialog('page.html', 400, 300)\n"
                           "local first = d:AddTextField('t', 'a')\n"
                           "local again = d:AddTextField('t', 'b')\n"
                           "local label = d:AddLabelField('t', 'c')\n"
                           "local empty = d:AddCheckBox('', true)\n"
                           "local radio = d:AddRadioGroup('g', 0)\n";
    // Pickers and editors depend on something declared earlier: a directory picker on its field, a
    // tool picker on its label, a tool editor on its picker. Without it the call returns false.
    // Before a tool is chosen GetTool gives nil.
    const luaEvalCase cases[] = {
        {declared, "tostring(first) .. tostring(again) .. tostring(label) .. tostring(empty)",
         "truefalsetruefalse"},
        {declared, "d:GetTextField('t') .. d:GetRadioIndex('g')", "a0"},
        {declared, "d:ShowDialog()", "false"}, // nothing can show it here
        {declared, "d:AddDirectoryPicker('p', 'nowhere', true)", "false"},
        {declared,
         "tostring(d:AddDirectoryPicker('p', 't', true)) .. tostring(d:AddDirectoryPicker('q', 't', false))",
         "truetrue"}, // a label and a text field share the id: each flag finds its own
        {declared, "d:AddToolPicker('tp', 'nolabel', '')", "false"},
        {declared, "tostring(d:AddToolPicker('tp', 't', '')) .. tostring(d:GetTool('tp'))", "truenil"},
        {declared, "d:AddToolPicker('tp', 't', '') and d:AddToolPickerValidToolType('tp', 13)", "false"},
        {declared, "d:AddToolPicker('tp', 't', '') and d:AddToolPickerValidToolType('tp', 3)", "true"},
        {declared, "d:AddToolEditor('te', 'tp')", "false"},
    };
    ExpectCases(cases);

    // The cases above may have left boxes of their own, and the comparison below is exact.
    hooks.boxes.clear();
    // Asking for an unknown id shows a box but raises no Lua error; the getter returns '' or 0.
    // The script raises an error itself when a value differs, so success also proves these
    // defaults.
    ASSERT_EQ(RunMain("local d = HTML_Dialog('page.html', 0, 0)\n"
                      "local text = d:GetTextField('missing')\n"
                      "local n = d:GetIntegerField('count')\n"
                      "if text ~= '' or n ~= 0 or d:GetTextField('') ~= '' then error('not empty') end\n"
                      "return true"),
              Succeeded());
    // Three lookups fail but two boxes are expected: the one with an empty id stays silent.
    EXPECT_EQ(
        hooks.Texts(),
        QStringList({"HTML_Dialog:GetTextField - No text field with id\n\nmissing\n\nhas been defined with a "
                     "call to AddTextField()",
                     "HTML_Dialog:GetIntegerField - No integer field with id\n\ncount\n\nhas been defined "
                     "with a call to AddIntegerField()"}));
    EXPECT_EQ(hooks.boxes.front().style, 0x80u);

    hooks.boxes.clear();
    // The refused calls do not end the script, so each of the last three adds its box, in call
    // order. The label 'l' exists, yet the picker asks for 'missing'.
    ASSERT_EQ(RunMain("local d = HTML_Dialog('page.html', 0, 0)\n"
                      "d:AddLabelField('l', '')\n"
                      "d:AddToolPicker('tp', 'missing', '')\n"
                      "d:AddToolPickerValidToolType('none', 1)\n"
                      "d:GetTool('none')\n"
                      "return true"),
              Succeeded());
    EXPECT_EQ(hooks.Texts(), QStringList({"AddToolPicker - no label with passed name",
                                          "Failed to find entry for Tool Picker with id = none",
                                          "GetTool - no Tool Picker with passed name"}));
}

TEST(HtmlDialogPage, NumberFieldsTakeOnlyWholeCLocaleNumbersAndARefusalChangesNothing) {
    // A row has at most one bad value, and refusedField names the field that must be blamed for
    // it. Surrounding spaces and exponents are fine for a double; a decimal comma, trailing
    // letters, an empty text and "inf" are not.
    const struct {
        const char* doubleText;
        const char* integerText;
        const char* refusedField; // empty: taken
    } cases[] = {
        {" 2.5 ", "7", ""}, {"-3e2", "-4", ""}, {"1,5", "7", "D"},   {"abc", "7", "D"},     {"", "7", "D"},
        {"1.5x", "7", "D"}, {"inf", "7", "D"},  {"2.5", "2.5", "N"}, {"2.5", "1,000", "N"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.doubleText) + " / " + c.integerText);
        // A fresh page for each row, with starting values that no row sends, so an untouched field
        // can be told from a taken one.
        luaHtmlDialogPage page;
        page.doubleFields.push_back({QStringLiteral("D"), 1.0});
        page.integerFields.push_back({QStringLiteral("N"), 1});
        page.textFields.push_back({QStringLiteral("T"), QStringLiteral("old")});
        // The page's values are grouped by kind, then by field id, and numbers arrive as text.
        const QVariantMap values{
            {QStringLiteral("double"), QVariantMap{{QStringLiteral("D"), QString::fromLatin1(c.doubleText)}}},
            {QStringLiteral("integer"),
             QVariantMap{{QStringLiteral("N"), QString::fromLatin1(c.integerText)}}},
            {QStringLiteral("text"), QVariantMap{{QStringLiteral("T"), QStringLiteral("new")}}}};
        // An empty result means that everything was taken; otherwise it is a message with the
        // field's id in double quotes.
        const QString refusal = page.TakePageValues(values);
        if (*c.refusedField) {
            EXPECT_TRUE(refusal.contains(QStringLiteral("\"%1\"").arg(QLatin1String(c.refusedField))))
                << refusal.toStdString();
            // In the rows that refuse N the double 2.5 is valid and still must not be stored, so
            // every value has to be checked before the first one is written.
            EXPECT_EQ(page.doubleFields[0].value, 1.0);
            EXPECT_EQ(page.integerFields[0].value, 1);
            EXPECT_EQ(page.textFields[0].text, QStringLiteral("old"));
        } else {
            EXPECT_EQ(refusal, QString());
            EXPECT_EQ(page.doubleFields[0].value, QString::fromLatin1(c.doubleText).trimmed().toDouble());
            EXPECT_EQ(page.integerFields[0].value, QString::fromLatin1(c.integerText).toInt());
            EXPECT_EQ(page.textFields[0].text, QStringLiteral("new"));
        }
    }
}

} // namespace luaHtmlDialogTest
