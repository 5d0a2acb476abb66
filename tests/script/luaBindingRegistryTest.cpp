/*
 * Checks the order in which a registry runs its modules' functions, first on registries built
 * inside a test and then on the shared one that fills real interpreters. The first group needs no
 * Lua: small functions write their letter to a common log, and the tests compare that log with the
 * expected order. The second group defines two static modules whose luabind classes derive from
 * one another and calls them from a script, so a wrong order shows up as a failed position check
 * or call.
 */
#include "luaTestSupport.h"

#include "script/luaBindingRegistry.h"

#include <lua.hpp>

namespace {
// Shared by the recording functions below, which have no other way to report since they receive
// only the interpreter. SetUp empties it, so each test reads only its own calls.
std::vector<std::string> g_calls;

bool RecordA(lua_State*) {
    g_calls.push_back("A");
    return true;
}
bool RecordB(lua_State*) {
    g_calls.push_back("B");
    return true;
}
bool RecordC(lua_State*) {
    g_calls.push_back("C");
    return true;
}
// Logs before it refuses, so a test can tell a module that was reached and failed from one that
// was never run.
bool Refuse(lua_State*) {
    g_calls.push_back("refuse");
    return false;
}

class luaBindingRegistryTest : public ::testing::Test {
protected:
    void SetUp() override { g_calls.clear(); }
    // The fixture's own address serves as a pointer that is not null. It is no interpreter, so
    // only functions that leave their argument alone, such as those above, may be registered with
    // it.
    lua_State* const anyState = reinterpret_cast<lua_State*>(this); // never used by the modules
};
} // namespace

TEST_F(luaBindingRegistryTest, EmptyRegistrySucceeds) {
    luaBindingRegistry registry;
    EXPECT_TRUE(registry.RegisterModules(anyState));
    EXPECT_TRUE(registry.GetModuleNames().empty());
}

TEST_F(luaBindingRegistryTest, RegistersInReverseOrderOfAdding) {
    luaBindingRegistry registry;
    registry.AddModule(QStringLiteral("luaA"), &RecordA);
    registry.AddModule(QStringLiteral("luaB"), &RecordB);
    registry.AddModule(QStringLiteral("luaC"), &RecordC);
    EXPECT_TRUE(registry.RegisterModules(anyState));
    EXPECT_EQ(g_calls, (std::vector<std::string>{"C", "B", "A"}));
    EXPECT_EQ(registry.GetModuleNames(),
              (std::vector<QString>{QStringLiteral("luaC"), QStringLiteral("luaB"), QStringLiteral("luaA")}));
}

// Reverse order runs luaC, then luaRefuse, whose false ends the pass. luaA was added first and
// would come last, so its letter must be absent.
TEST_F(luaBindingRegistryTest, StopsAtTheFirstFailure) {
    luaBindingRegistry registry;
    registry.AddModule(QStringLiteral("luaA"), &RecordA);
    registry.AddModule(QStringLiteral("luaRefuse"), &Refuse);
    registry.AddModule(QStringLiteral("luaC"), &RecordC);
    EXPECT_FALSE(registry.RegisterModules(anyState));
    EXPECT_EQ(g_calls, (std::vector<std::string>{"C", "refuse"}));
}

// Without prerequisites the order would be C, B, A. Here C waits for B and B for A, which turns it
// round. "luaMissing" names no module in the registry, and that must not make the registration
// fail.
TEST_F(luaBindingRegistryTest, PrerequisitesComeFirstWhateverTheOrderOfAdding) {
    luaBindingRegistry registry;
    registry.AddModule(QStringLiteral("luaA"), &RecordA);
    registry.AddModule(QStringLiteral("luaB"), &RecordB, {"luaA", "luaMissing"});
    registry.AddModule(QStringLiteral("luaC"), &RecordC, {"luaB"});
    EXPECT_TRUE(registry.RegisterModules(anyState));
    EXPECT_EQ(g_calls, (std::vector<std::string>{"A", "B", "C"}));
}

// Neither module can come before the other as both ask. The test requires only that the pass ends
// and runs two functions, and leaves their order open.
TEST_F(luaBindingRegistryTest, PrerequisiteCycleRegistersEachModuleOnce) {
    luaBindingRegistry registry;
    registry.AddModule(QStringLiteral("luaA"), &RecordA, {"luaB"});
    registry.AddModule(QStringLiteral("luaB"), &RecordB, {"luaA"});
    EXPECT_TRUE(registry.RegisterModules(anyState));
    EXPECT_EQ(g_calls.size(), 2u);
}

namespace {
// Declared ahead because the static module objects below take these functions' addresses before
// the functions are defined.
bool RegisterBaseShape(lua_State* L);
bool RegisterDerivedShape(lua_State* L);
} // namespace

// Two modules whose classes derive across modules: the derived one is constructed last, so it
// heads the list and would register before its base class without the prerequisite (luabind
// aborts the program on a class whose base is not registered yet).
static const luaBindingModule baseShapeModule("luaTestBaseShape", &RegisterBaseShape);
static const luaBindingModule derivedShapeModule("luaTestDerivedShape", &RegisterDerivedShape,
                                                 {"luaTestBaseShape"});

#include <luabind/luabind.hpp>

namespace {
struct TestBaseShape {
    int Sides() const { return 3; }
};
// Has no members of its own, so a call to Sides() on it can succeed only through the base class.
struct TestDerivedShape : TestBaseShape {};

bool RegisterBaseShape(lua_State* L) {
    if (!L)
        return false;
    // No constructor is exported, so a script cannot make a TestBaseShape itself and reaches
    // Sides() through the derived class.
    luabind::module(L)[(luabind::class_<TestBaseShape>("TestBaseShape").def("Sides", &TestBaseShape::Sides))];
    return true;
}

bool RegisterDerivedShape(lua_State* L) {
    if (!L)
        return false;
    // The second template argument tells luabind the base. Sides is not bound again here, so the
    // script's call depends on the base having been registered.
    luabind::module(L)[(
        luabind::class_<TestDerivedShape, TestBaseShape>("TestDerivedShape").def(luabind::constructor<>()))];
    return true;
}
} // namespace

TEST_F(luaScriptTest, ModulesRegisterIntoEveryState) {
    const std::vector<QString> names = luaBindingRegistry::Modules().GetModuleNames();
    // Gives a name's index in registration order. A name that is not listed gives names.size(), so
    // a missing base module fails the comparison below.
    const auto position = [&](const char* name) {
        return std::find(names.begin(), names.end(), QString::fromLatin1(name)) - names.begin();
    };
    ASSERT_LT(position("luaTestBaseShape"), position("luaTestDerivedShape"));
    EXPECT_EQ(Run("function main() return TestDerivedShape():Sides() == 3 end"),
              QString::fromLatin1(kScriptCallSucceeded));
}

// A linker leaves out an object file of a static library that nothing refers to, and its static
// registration object goes with it. The script gets 42 only if the module was linked in and
// registered.
TEST_F(luaScriptTest, ModuleInAStaticLibraryIsLinkedAndRegistered) {
    EXPECT_EQ(Run("function main() return LinkedProbeAnswer() == 42 end"),
              QString::fromLatin1(kScriptCallSucceeded));
    EXPECT_TRUE(hooks.boxes.empty()) << hooks.Texts().join("|").toStdString();
}
