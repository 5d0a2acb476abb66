/*
 * Runs short Lua scripts against the C++ bindings and checks both the result of the call and what
 * the user would have been shown. The fixture's Run compiles and calls a script, while its hooks
 * record message boxes in place of showing them; a script that fails leaves its error there too,
 * so many tests look at both. Test-only functions hand scripts two shapes and a GUID, registered
 * through a module object built before the tests start. With a diagnostics sink set on the state,
 * messages and errors go to the sink and no box appears.
 */
#include "luaTestSupport.h"
#include "support/RecordingSink.h"

#include "platform/Guid.h"
#include "platform/SerialObject.h"
#include "script/luaBindingRegistry.h"
#include "util/utAppServices.h"

#include <luabind/luabind.hpp>

namespace TolvaneScriptInterfaceTest {

// Objects the program hands to scripts, to look at them through the base class Object.
class luaTestSerialShape : public SerialObject {
    GX_DECLARE_SERIAL(luaTestSerialShape)
};
GX_IMPLEMENT_SERIAL(luaTestSerialShape, SerialObject, 1)

class luaTestDynamicShape : public SerialObject {
    GX_DECLARE_SERIAL(luaTestDynamicShape)
};
// Declared like the serial shape but implemented with the dynamic macro; this is the difference
// that makes IsSerializable return 0 for this class and 1 for the other.
GX_IMPLEMENT_DYNAMIC(luaTestDynamicShape, SerialObject)

namespace {
// Scripts receive plain pointers to these objects. Static storage keeps them alive beyond any
// single test, and Lua must not take ownership of them.
luaTestSerialShape g_serialShape;
luaTestDynamicShape g_dynamicShape;
GUID g_uuid{0x12345678, 0x9ABC, 0xDEF0, {1, 2, 3, 4, 5, 6, 7, 8}};

// The return type is the base class, so the ClassName a script reads has to come from the object's
// run-time class.
SerialObject* SerialShape() {
    return &g_serialShape;
}
SerialObject* DynamicShape() {
    return &g_dynamicShape;
}
GUID* SomeUuid() {
    return &g_uuid;
}
// Compares the GUID's value, not its address.
bool IsSomeUuid(const GUID& uuid) {
    return uuid == g_uuid;
}

bool RegisterTestObjects(lua_State* L) {
    if (!L)
        return false;
    // No module name is given, so the functions become Lua globals. The inner parentheses keep the
    // commas as luabind's own operator joining the definitions, not as separators of subscript
    // arguments.
    luabind::module(
        L)[(luabind::def("TestSerialShape", &SerialShape), luabind::def("TestDynamicShape", &DynamicShape),
            luabind::def("TestUuid", &SomeUuid), luabind::def("TestIsUuid", &IsSomeUuid))];
    return true;
}

const luaBindingModule testObjectsModule("luaTestObjects", &RegisterTestObjects);

constexpr const char* kNoOverload = "No matching overload found, candidates:\n";
} // namespace

TEST_F(luaScriptTest, MessageBoxShowsTheScriptsTextWithTheProgramIcon) {
    EXPECT_EQ(Run("function main()\n"
                  "  MessageBox('Hello <b>there</b>')\n"
                  "  DisplayMessageBox('second')\n"
                  "  MessageBox('')\n"
                  "  return true\n"
                  "end"),
              QString::fromLatin1(kScriptCallSucceeded));
    // Three calls but two boxes: the empty text shows nothing. The assertion also guards the
    // indexing below.
    ASSERT_EQ(hooks.boxes.size(), 2u);
    EXPECT_EQ(hooks.boxes[0].text, QStringLiteral("Hello <b>there</b>"));
    EXPECT_EQ(hooks.boxes[0].style, unsigned(MB_USERICON));
    EXPECT_EQ(hooks.boxes[0].caption, GetProductName());
    EXPECT_EQ(hooks.boxes[1].text, QStringLiteral("second"));
}

TEST_F(luaScriptTest, MessagesAndErrorsGoToTheStatesSink) {
    RecordingSink sink;
    state.SetDiagnostics(&sink);
    EXPECT_EQ(Run("function main() MessageBox('Hello <b>there</b>') return true end"),
              QString::fromLatin1(kScriptCallSucceeded));
    EXPECT_EQ(Run("function main() error('broken <here>') end"), QString::fromLatin1(kScriptCallFailed));
    EXPECT_TRUE(hooks.boxes.empty()) << hooks.Texts().join("|").toStdString();
    ASSERT_EQ(sink.Ids(), (QStringList{QStringLiteral("ScriptMessage"), QStringLiteral("ScriptError")}));
    EXPECT_EQ(sink.reports[0].text, QStringLiteral("Hello <b>there</b>"));
    EXPECT_EQ(sink.reports[0].style, unsigned(MB_USERICON));
    // The argument keeps the script's raw error, while the report's text has it escaped for HTML.
    // value(0) gives a default instead of reading out of range if there are no arguments.
    EXPECT_TRUE(sink.reports[1].arguments.value(0).contains(QStringLiteral("broken <here>")));
    EXPECT_TRUE(sink.reports[1].text.contains(QStringLiteral("broken &lt;here&gt;")));

    // A null sink brings the message boxes back, and the state no longer points to the local sink
    // when that is destroyed.
    state.SetDiagnostics(nullptr);
    EXPECT_EQ(Run("function main() MessageBox('shown') return true end"),
              QString::fromLatin1(kScriptCallSucceeded));
    ASSERT_EQ(hooks.boxes.size(), 1u);
    EXPECT_EQ(hooks.boxes[0].text, QStringLiteral("shown"));
}

TEST_F(luaScriptTest, CallsThatMatchNoOverloadAreReported) {
    // Each call has a missing argument or one of the wrong type. The number 12 counts as wrong
    // too, although Lua itself would readily turn it into a string. The TestIsUuid script must
    // stay last, because the check after the loop reads the box it leaves.
    const char* scripts[] = {
        "function main() MessageBox(nil) return true end",
        "function main() MessageBox(12) return true end",
        "function main() MessageBox() return true end",
        "function main() DisplayMessageBox(true) return true end",
        "function main() return TestIsUuid('12345678') end",
    };
    for (const char* script : scripts) {
        SCOPED_TRACE(script);
        // The recorded boxes outlive a single Run, so without this the count of 1 would fail from
        // the second script on.
        hooks.boxes.clear();
        EXPECT_EQ(Run(script), QString::fromLatin1(kScriptCallFailed));
        ASSERT_EQ(hooks.boxes.size(), 1u);
        EXPECT_TRUE(hooks.boxes[0].text.contains(QString::fromLatin1(kNoOverload)))
            << hooks.boxes[0].text.toStdString();
    }
    EXPECT_TRUE(hooks.boxes[0].text.contains(QStringLiteral("TestIsUuid(")));
}

TEST_F(luaScriptTest, ObjectGivesClassNameAndSerialisability) {
    // IsSerializable returns a number, and in Lua 0 counts as true, so the script has to compare
    // with 1 and 0 explicitly.
    EXPECT_EQ(Run("function main()\n"
                  "  local serial, dynamic = TestSerialShape(), TestDynamicShape()\n"
                  "  return serial.ClassName == 'luaTestSerialShape' and serial:IsSerializable() == 1\n"
                  "     and dynamic.ClassName == 'luaTestDynamicShape' and dynamic:IsSerializable() == 0\n"
                  "end"),
              QString::fromLatin1(kScriptCallSucceeded));
    EXPECT_TRUE(hooks.boxes.empty()) << hooks.Texts().join("|").toStdString();
}

TEST_F(luaScriptTest, ClassNameIsReadOnly) {
    EXPECT_EQ(Run("function main() TestSerialShape().ClassName = 'x' return true end"),
              QString::fromLatin1(kScriptCallFailed));
    ASSERT_EQ(hooks.boxes.size(), 1u);
    EXPECT_TRUE(hooks.boxes[0].text.endsWith(QStringLiteral("property 'ClassName' is read only")));
}

TEST_F(luaScriptTest, UuidAndPositionCannotBeMadeByScripts) {
    // The class names do exist as globals; it is only calling them that fails below.
    EXPECT_EQ(Run("function main() return UUID ~= nil and POSITION ~= nil and Object ~= nil end"),
              QString::fromLatin1(kScriptCallSucceeded));
    EXPECT_EQ(Run("function main() local u = UUID() return true end"),
              QString::fromLatin1(kScriptCallFailed));
    EXPECT_EQ(Run("function main() local p = POSITION() return true end"),
              QString::fromLatin1(kScriptCallFailed));
    // One box for each of the two failed runs; the successful first run adds none.
    ASSERT_EQ(hooks.boxes.size(), 2u);
    // Classes without a constructor have nothing to call.
    EXPECT_TRUE(hooks.boxes[0].text.contains(QStringLiteral("(global UUID)\n attempt to call a nil value")));
    EXPECT_TRUE(
        hooks.boxes[1].text.contains(QStringLiteral("(global POSITION)\n attempt to call a nil value")));
}

TEST_F(luaScriptTest, UuidHandedOutCanBePassedBack) {
    // TestUuid returns a pointer and TestIsUuid takes a const reference; the binding has to accept
    // the same Lua object for both.
    EXPECT_EQ(Run("function main() return TestIsUuid(TestUuid()) end"),
              QString::fromLatin1(kScriptCallSucceeded));
}

TEST_F(luaScriptTest, BindingLibraryGlobalsForLuaClasses) {
    // `class` and `property` are globals that luabind installs. Counter(1) runs __init with n = 1,
    // and Next raises it to 2 before returning it.
    EXPECT_EQ(Run("class 'Counter'\n"
                  "function Counter:__init(n) self.n = n end\n"
                  "function Counter:Next() self.n = self.n + 1 return self.n end\n"
                  "function main() local c = Counter(1) return c:Next() == 2 and property ~= nil end"),
              QString::fromLatin1(kScriptCallSucceeded));
    EXPECT_TRUE(hooks.boxes.empty()) << hooks.Texts().join("|").toStdString();
}

// Needs no Lua state, hence a plain TEST without the fixture.
TEST(TolvaneScriptInterface, RefusesANullState) {
    TolvaneScriptInterface scriptInterface;
    EXPECT_FALSE(scriptInterface.RegisterInterface(nullptr));
}

} // namespace TolvaneScriptInterfaceTest
