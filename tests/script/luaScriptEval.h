#pragma once
// Evaluates script expressions through a script state with the whole scripting API: each case
// is Lua statements and an expression whose tostring() the script shows in a message box.
#include "luaTestSupport.h"

#include <string>

struct luaEvalCase {
    const char* statements; // run first, inside main
    const char* expression; // shown through tostring()
    const char* expected;
};

class luaEvalTest : public luaScriptTest {
protected:
    // The expression's text, or the script's failure text when it did not finish.
    QString Eval(const char* statements, const char* expression) {
        const std::string script = std::string("function main()\n") + statements + "\nMessageBox(tostring(" +
                                   expression + "))\nreturn true\nend";
        hooks.boxes.clear();
        const QString result = state.RunCommand(script.c_str(), true);
        if (result != QString::fromLatin1(kScriptCallSucceeded) || hooks.boxes.empty())
            return QStringLiteral("failed: ") + result + QStringLiteral(" | ") + hooks.Texts().join(u'|');
        return hooks.boxes.back().text;
    }
    // Runs a whole script (with its main) and gives the runner's result.
    QString RunMain(const char* body) {
        const std::string script = std::string("function main()\n") + body + "\nend";
        return state.RunCommand(script.c_str(), true);
    }
    static QString Succeeded() { return QString::fromLatin1(kScriptCallSucceeded); }
    // Every case of a table, each with its own trace.
    template <std::size_t N> void ExpectCases(const luaEvalCase (&cases)[N]) {
        for (const luaEvalCase& c : cases) {
            SCOPED_TRACE(std::string(c.statements) + " => " + c.expression);
            EXPECT_EQ(Eval(c.statements, c.expression), QString::fromUtf8(c.expected));
        }
    }
};
