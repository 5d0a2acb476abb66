/*
 * Runs Lua snippets against the UUID binding and two kinds of parameter list, and compares the
 * resulting text. Two lists at namespace scope are offered to scripts through functions that a
 * binding module registers. One is a view that makes its list on demand, the other a plain list.
 * Both outlive the single test, so the parameter fixture empties them before and after each one.
 */
#include "luaScriptEval.h"

#include "cad/luaParameterList.h"
#include "script/luaBindingRegistry.h"
#include "util/utParameterList.h"

#include <luabind/luabind.hpp>

namespace luaUuidAndParametersTest {

namespace {
// An owner with no list yet, as a drawing object has before its first attribute.
class SlotView : public luaParameterList {
public:
    // Null until something has asked for creation, which is how a read can leave the owner without
    // a list.
    utParameterList* GetParameterList() override { return m_slot.get(); }
    // The first call makes the list; later calls return the same one until Reset drops it.
    utParameterList& GetOrCreateParameterList() override {
        if (!m_slot)
            m_slot = std::make_unique<utParameterList>();
        return *m_slot;
    }
    bool HasList() const { return bool(m_slot); }
    void Reset() { m_slot.reset(); }

private:
    std::unique_ptr<utParameterList> m_slot;
};
SlotView g_view;
utParameterList g_list;

luaParameterList* TestParameterView() {
    return &g_view;
}
utParameterList* TestParameterList() {
    return &g_list;
}
bool RegisterParameterObjects(lua_State* L) {
    // Without a Lua state there is nothing to register into, so this reports failure.
    if (!L)
        return false;
    luabind::module(L)[(luabind::def("TestParameterView", &TestParameterView),
                        luabind::def("TestParameterList", &TestParameterList))];
    return true;
}
// Constructed with the program's other statics, so no test calls RegisterParameterObjects itself.
const luaBindingModule parameterObjectsModule("luaTestParameterObjects", &RegisterParameterObjects,
                                              {"luaParameterList"});
} // namespace

class UuidScript : public luaEvalTest {};

// The length 36 is 32 hex digits and 4 hyphens. Comparing with nil gives false and no error.
const luaEvalCase kUuids[] = {
    {"local u = luaUUID()", "tostring(u.IsEmpty) .. ',' .. #u:AsString()", "false,36"},
    {"local u = luaUUID(); u:MakeNill()", "tostring(u.IsEmpty) .. ',' .. u:AsString()",
     "true,00000000-0000-0000-0000-000000000000"},
    {"local a, b = luaUUID(), luaUUID(); local before = a:IsEqual(b); b:Set(a:AsString())",
     "tostring(before) .. ',' .. tostring(a:IsEqual(b)) .. ',' .. tostring(a:IsEqual(nil))",
     "false,true,false"},
    // Malformed texts of ten characters or more keep the old value.
    {"local a = luaUUID(); local kept = a:AsString(); a:Set('not-a-uuid-at-all-really-not-one-xx'); "
     "a:Set('zzzzzzzzzzz'); a:Set(nil); a:Set('short')",
     "tostring(a:AsString() == kept)", "true"},
    {"local a = luaUUID(); a:MakeEmpty(); a:CreateNew()", "a.IsEmpty", "false"},
};
TEST_F(UuidScript, Uuids) {
    ExpectCases(kUuids);
}

class ParameterScript : public luaEvalTest {
protected:
    void SetUp() override {
        luaEvalTest::SetUp();
        g_view.Reset();
        g_list.DeleteAll();
    }
    // Mirrors SetUp: the lists are emptied first, the base tears down last.
    void TearDown() override {
        g_view.Reset();
        g_list.DeleteAll();
        luaEvalTest::TearDown();
    }
};

TEST_F(ParameterScript, TheViewCreatesItsListOnlyWhenAsked) {
    // The last argument of GetInt decides whether the default is stored: with false, 7 comes back
    // and no list is made.
    EXPECT_EQ(
        Eval("local v = TestParameterView()",
             "tostring(v:ParameterExists('Key', ParameterList.UTP_INT)) .. ',' .. v:GetInt('Key', 7, false)"),
        QStringLiteral("false,7"));
    // Must stand before the second Eval, whose GetInt with true creates the list.
    EXPECT_FALSE(g_view.HasList());
    EXPECT_EQ(
        Eval("local v = TestParameterView()",
             "v:GetInt('Key', 7, true) .. ',' .. tostring(v:ParameterExists('Key', ParameterList.UTP_INT))"),
        QStringLiteral("7,true"));
    EXPECT_TRUE(g_view.HasList());
}

TEST_F(ParameterScript, NamesMatchWithoutCaseAndTypesExactly) {
    // 'depth' finds the double 'Depth', but GetInt on the same name finds no integer and returns
    // its default 0. The umlauts check that text survives the trip through Lua.
    EXPECT_EQ(Eval("local v = TestParameterView(); v:SetDouble('Depth', 1.5); v:SetString('Note', 'Grüße')",
                   "v:GetDouble('depth', 0, false) .. ',' .. v:GetInt('Depth', 0, false) .. ',' .. "
                   "v:GetString('note', '', false) .. ',' .. tostring(v:DeleteParameter('Missing', "
                   "ParameterList.UTP_INT)) "
                   ".. ',' .. tostring(v:DeleteParameter('DEPTH', ParameterList.UTP_DOUBLE))"),
              QStringLiteral("1.5,0,Grüße,false,true"));
}

TEST_F(ParameterScript, TheProgramsListAddsOnlyMissingBools) {
    // The operands run from left to right, so the existence checks see what the two reads left
    // behind: the bool default was stored, the double was not.
    EXPECT_EQ(Eval("local l = TestParameterList()",
                   "tostring(l:GetBool('Flag', true)) .. ',' .. l:GetDouble('Value', 2) .. ',' .. "
                   "tostring(l:ParameterExists('Flag', utParameterList.UTP_BOOL)) .. ',' .. "
                   "tostring(l:ParameterExists('Value', utParameterList.UTP_DOUBLE))"),
              QStringLiteral("true,2,true,false"));
}

TEST_F(ParameterScript, NilWhereANameIsExpectedMatchesNoOverload) {
    // Eval hands back the error text, so the refusal can be checked like a result.
    EXPECT_TRUE(Eval("", "TestParameterView():GetInt(nil, 1, false)")
                    .contains(QStringLiteral("No matching overload")));
}

} // namespace luaUuidAndParametersTest
