// The "luaHTML_Dialog" binding module: HTML_Dialog, a gadget's settings page shown modally.
// The script declares the page elements it exchanges values with, shows the page and reads the
// values back after OK.  The window is the application's (luaDocumentSeam::ShowHtmlDialog).
#include "machining/mcTool.h"
#include "script/document/luaDocumentSeam.h"
#include "script/document/luaHtmlDialogPage.h"
#include "script/document/luaToolpathInputs.h"
#include "script/luaBindingRegistry.h"
#include "script/luaScriptState.h"
#include "util/utDiagnostics.h"
#include "util/utTextConvert.h"
#include "util/utUiHooks.h"

#include <QString>
#include <luabind/adopt_policy.hpp>
#include <luabind/luabind.hpp>
#include <memory>
#include <string>

namespace {
QString Text(const std::string& text) {
    // Goes through c_str(), so a script string with an embedded zero byte is cut off there.
    return utChar_LPCTSTR(text.c_str());
}
std::string Script(const QString& text) {
    return utChar_LPCSTR(text).toStdString();
}

void Say(lua_State* L, const char* messageId, const QString& text, unsigned style) {
    // The message goes to the sink of the calling state, the same one ShowDialog passes to the
    // window.
    luaScriptState::DiagnosticsOf(L).Report({messageId, {}, text, style});
}
// The message of a Get... call whose id was never declared.
void SayUndeclared(lua_State* L, const char* method, const char* kind, const char* adder, const QString& id) {
    // The four-argument arg() fills all places in one pass, so an id that itself contains "%4" is
    // shown as written instead of being replaced.
    const QString text =
        QStringLiteral("HTML_Dialog:%1 - No %2 with id\n\n%3\n\nhas been defined with a call to %4()")
            .arg(QLatin1String(method), QLatin1String(kind), id, QLatin1String(adder));
    luaScriptState::DiagnosticsOf(L).Report({"HtmlDialogUndeclared", {id}, text, MB_USERICON});
}

// Appends a record unless the id is empty or already used by one of its kind.
template <class Records, class Record> bool AddUnique(Records& records, QString Record::*key, Record record) {
    // Only a reference into the record, so it must not be used once the record has been moved at
    // the end.
    const QString& id = record.*key;
    if (id.isEmpty())
        return false;
    // The comparison is exact, so "Width" and "width" are two different records. A refused
    // duplicate leaves the first record and its value as they were.
    for (const Record& existing : records)
        if (existing.*key == id)
            return false;
    // Growing the vector can move its records, so a pointer got earlier from Find or from the
    // page's lookups must not be kept across an add.
    records.push_back(std::move(record));
    return true;
}
// Returns a pointer into the vector itself, good until the next record of that kind is added, or
// null when no record has the id.
template <class Records, class Record>
Record* Find(Records& records, QString Record::*key, const QString& id) {
    for (Record& record : records)
        if (record.*key == id)
            return &record;
    return nullptr;
}

// The object a script holds from declaring elements to reading them back. The Add... methods fill
// m_page, ShowDialog lends that same page to the window, and the Get... methods read it
// afterwards. Called before the dialog is shown, they return the declared values. Any lua_State*
// parameter is supplied by luabind, not by the script.
class luaHtmlDialog {
public:
    // Delegates with an empty title, which leaves the window its own caption.
    luaHtmlDialog(const std::string& url, int widthPx, int heightPx)
        : luaHtmlDialog(url, widthPx, heightPx, {}) {}
    luaHtmlDialog(const std::string& url, int widthPx, int heightPx, const std::string& title) {
        m_page.url = Text(url);
        // A title counts only together with an address: with an empty url it is dropped and the
        // page's title stays empty.
        if (!url.empty())
            m_page.title = Text(title);
        m_page.windowWidthPx = widthPx;
        m_page.windowHeightPx = heightPx;
    }

    bool ShowDialog(lua_State* L) {
        luaDocumentSeam* seam = luaDocumentSeam::Of(L);
        // Without a seam the answer is false, the same as for a dialog not closed with OK, so a
        // script cannot tell the two apart. The page is passed by reference, which is how edited
        // values reach the getters.
        return seam && seam->ShowHtmlDialog(m_page, luaScriptState::DiagnosticsOf(L));
    }

    bool AddLabelField(const std::string& id, const std::string& text) {
        // Each kind has its own list, so a label and a text field may share an id. False means the
        // id was empty or already taken, and no message is reported.
        return AddUnique(m_page.labels, &luaHtmlTextElement::id, luaHtmlTextElement{Text(id), Text(text)});
    }
    bool AddTextField(const std::string& id, const std::string& text) {
        return AddUnique(m_page.textFields, &luaHtmlTextElement::id,
                         luaHtmlTextElement{Text(id), Text(text)});
    }
    bool AddDoubleField(const std::string& id, double value) {
        // The value declared here is what GetDoubleField returns until the page's values are taken
        // over.
        return AddUnique(m_page.doubleFields, &luaHtmlDoubleField::id, luaHtmlDoubleField{Text(id), value});
    }
    bool AddIntegerField(const std::string& id, int value) {
        return AddUnique(m_page.integerFields, &luaHtmlIntegerField::id,
                         luaHtmlIntegerField{Text(id), value});
    }
    bool AddCheckBox(const std::string& id, bool checked) {
        return AddUnique(m_page.checkBoxes, &luaHtmlCheckBox::id, luaHtmlCheckBox{Text(id), checked});
    }
    // Scripts count buttons from 1; 0 checks none.
    bool AddRadioGroup(const std::string& name, int index) {
        // Stored counting from 0: a script's 3 becomes 2, and 0 becomes -1, the record's mark for
        // no button checked. GetRadioIndex adds the 1 back.
        return AddUnique(m_page.radioGroups, &luaHtmlRadioGroup::name,
                         luaHtmlRadioGroup{Text(name), index - 1});
    }

    std::string GetTextField(const std::string& id, lua_State* L) {
        // An empty id returns the default silently, while an undeclared one is reported first and
        // then returns the same default. The other value getters follow this pattern.
        if (id.empty())
            return {};
        // Searches text fields only, so the id of a label counts as undeclared here even though
        // the label exists.
        const luaHtmlTextElement* field = m_page.FindTextField(Text(id));
        if (!field)
            SayUndeclared(L, "GetTextField", "text field", "AddTextField", Text(id));
        return field ? Script(field->text) : std::string();
    }
    double GetDoubleField(const std::string& id, lua_State* L) {
        if (id.empty())
            return 0.0;
        const luaHtmlDoubleField* field = Find(m_page.doubleFields, &luaHtmlDoubleField::id, Text(id));
        if (!field)
            SayUndeclared(L, "GetDoubleField", "double field", "AddDoubleField", Text(id));
        // A 0.0 can be a real value or the answer for an unknown id; only the reported message
        // tells them apart.
        return field ? field->value : 0.0;
    }
    int GetIntegerField(const std::string& id, lua_State* L) {
        if (id.empty())
            return 0;
        const luaHtmlIntegerField* field = Find(m_page.integerFields, &luaHtmlIntegerField::id, Text(id));
        if (!field)
            SayUndeclared(L, "GetIntegerField", "integer field", "AddIntegerField", Text(id));
        return field ? field->value : 0;
    }
    bool GetCheckBox(const std::string& id, lua_State* L) {
        if (id.empty())
            return false;
        const luaHtmlCheckBox* box = Find(m_page.checkBoxes, &luaHtmlCheckBox::id, Text(id));
        if (!box)
            SayUndeclared(L, "GetCheckBox", "check box", "AddCheckBox", Text(id));
        // The null test must come first, since an undeclared box has just been reported but the
        // method still runs on to this line.
        return box && box->checked;
    }
    int GetRadioIndex(const std::string& name, lua_State* L) {
        if (name.empty())
            return 0;
        const luaHtmlRadioGroup* group = Find(m_page.radioGroups, &luaHtmlRadioGroup::name, Text(name));
        if (!group)
            SayUndeclared(L, "GetRadioIndex", "radio group", "AddRadioGroup", Text(name));
        // Back to counting from 1: a stored 2 gives 3, and -1 gives 0, the same answer as for an
        // undeclared group.
        return group ? group->index + 1 : 0;
    }

    bool AddDirectoryPicker(const std::string& id, const std::string& fieldId, bool fieldIsTextField,
                            lua_State* L) {
        // The flag chooses which list fieldId is looked up in: text fields when true, labels when
        // false.
        luaHtmlDirectoryPicker picker{Text(id), Text(fieldId), fieldIsTextField};
        if (picker.id.isEmpty())
            return false;
        // The field is looked up now, so the script must add the label or text field before the
        // picker that shows its folder there.
        if (!m_page.FolderField(picker)) {
            Say(L, "HtmlDirectoryPickerField",
                QStringLiteral("AddDirectoryPicker - no label / edit field with passed name"), MB_OK);
            return false;
        }
        // A picker id already in use gives false without a message, unlike a missing field.
        return AddUnique(m_page.directoryPickers, &luaHtmlDirectoryPicker::id, std::move(picker));
    }
    bool AddToolPicker(const std::string& id, const std::string& labelId, const std::string& defaultToolName,
                       lua_State* L) {
        if (id.empty())
            return false;
        // The label has to be declared first; the picker keeps its id and PageValues later writes
        // the tool's name into it.
        if (!m_page.FindLabel(Text(labelId))) {
            Say(L, "HtmlToolPickerLabel", QStringLiteral("AddToolPicker - no label with passed name"), MB_OK);
            return false;
        }
        luaHtmlToolPicker picker;
        picker.id = Text(id);
        picker.labelId = Text(labelId);
        luaDocumentSeam* seam = luaDocumentSeam::Of(L);
        // A name the seam does not find leaves the picker without a tool. It is still added, its
        // label is then blank, and GetTool returns nil for it.
        if (!defaultToolName.empty() && seam)
            picker.tool = seam->FindTool(Text(defaultToolName));
        // The record owns its tool through a unique_ptr, so it can only be moved into the list.
        return AddUnique(m_page.toolPickers, &luaHtmlToolPicker::id, std::move(picker));
    }
    bool AddToolPickerValidToolType(const std::string& pickerId, int toolType, lua_State* L) {
        // Needs an earlier AddToolPicker with the same id. The pointer is used only within this
        // call, before another picker can be added.
        luaHtmlToolPicker* picker = m_page.FindToolPicker(Text(pickerId));
        if (!picker) {
            Say(L, "HtmlToolPickerMissing",
                QStringLiteral("Failed to find entry for Tool Picker with id = %1").arg(Text(pickerId)),
                MB_OK);
            return false;
        }
        // Both ends are allowed, from 0 up to and including kLuaToolLastType.
        if (toolType < 0 || toolType > kLuaToolLastType) {
            Say(L, "HtmlInvalidToolType", QStringLiteral("AddValidToolType - invalid tool type passed"),
                MB_OK);
            return false;
        }
        // An empty list means every type, so the first call narrows the choice to that one type
        // and later calls widen it again by one each.
        picker->validToolTypes.push_back(toolType);
        return true;
    }
    bool AddToolEditor(const std::string& id, const std::string& pickerId, lua_State* L) {
        if (id.empty())
            return false;
        if (!m_page.FindToolPicker(Text(pickerId))) {
            Say(L, "HtmlToolEditorPicker", QStringLiteral("AddToolEditor - no Tool Picker with passed name"),
                MB_OK);
            return false;
        }
        // The editor keeps the picker's id, not a pointer, so pickers added later may move the
        // list without harm.
        return AddUnique(m_page.toolEditors, &luaHtmlToolEditor::id,
                         luaHtmlToolEditor{Text(id), Text(pickerId)});
    }
    // A copy of the picker's tool, owned by the script; nil when the picker has none.
    luaTool* GetTool(const std::string& pickerId, lua_State* L) {
        luaHtmlToolPicker* picker = m_page.FindToolPicker(Text(pickerId));
        if (!picker) {
            Say(L, "HtmlGetToolPicker", QStringLiteral("GetTool - no Tool Picker with passed name"), MB_OK);
            return nullptr;
        }
        // A picker without a tool gives nil silently, while an unknown picker is reported above.
        // Each call makes a new clone, so what a script does to the returned tool does not reach
        // the picker.
        return picker->tool ? new luaTool(picker->tool->Clone(picker->tool->InMM())) : nullptr;
    }

    int WindowWidth() const { return m_page.windowWidthPx; }
    void SetWindowWidth(int widthPx) { m_page.windowWidthPx = widthPx; }
    int WindowHeight() const { return m_page.windowHeightPx; }
    void SetWindowHeight(int heightPx) { m_page.windowHeightPx = heightPx; }

private:
    // Owned by value and not copyable, which makes the dialog object not copyable either. It also
    // owns the pickers' tools, so they go when the script's dialog is collected.
    luaHtmlDialogPage m_page;
};

bool RegisterHtmlDialog(lua_State* L) {
    if (!L)
        return false;
    // The two constructors differ only in the title argument, and luabind chooses by the arguments
    // passed. GetTool needs the adopt policy: it returns a new object, which Lua would otherwise
    // never delete.
    luabind::module(
        L)[(luabind::class_<luaHtmlDialog>("HTML_Dialog")
                .def(luabind::constructor<const std::string&, int, int>())
                .def(luabind::constructor<const std::string&, int, int, const std::string&>())
                .def("ShowDialog", &luaHtmlDialog::ShowDialog)
                .def("AddLabelField", &luaHtmlDialog::AddLabelField)
                .def("AddTextField", &luaHtmlDialog::AddTextField)
                .def("GetTextField", &luaHtmlDialog::GetTextField)
                .def("AddDoubleField", &luaHtmlDialog::AddDoubleField)
                .def("GetDoubleField", &luaHtmlDialog::GetDoubleField)
                .def("AddIntegerField", &luaHtmlDialog::AddIntegerField)
                .def("GetIntegerField", &luaHtmlDialog::GetIntegerField)
                .def("AddCheckBox", &luaHtmlDialog::AddCheckBox)
                .def("GetCheckBox", &luaHtmlDialog::GetCheckBox)
                .def("AddRadioGroup", &luaHtmlDialog::AddRadioGroup)
                .def("GetRadioIndex", &luaHtmlDialog::GetRadioIndex)
                .def("AddDirectoryPicker", &luaHtmlDialog::AddDirectoryPicker)
                .def("AddToolPicker", &luaHtmlDialog::AddToolPicker)
                .def("AddToolPickerValidToolType", &luaHtmlDialog::AddToolPickerValidToolType)
                .def("AddToolEditor", &luaHtmlDialog::AddToolEditor)
                .def("GetTool", &luaHtmlDialog::GetTool, luabind::adopt(luabind::result))
                .property("WindowWidth", &luaHtmlDialog::WindowWidth, &luaHtmlDialog::SetWindowWidth)
                .property("WindowHeight", &luaHtmlDialog::WindowHeight, &luaHtmlDialog::SetWindowHeight))];
    return true;
}

// Built during static initialisation, pairing the module name with its register function; nothing
// else in this unit refers to RegisterHtmlDialog.
const luaBindingModule kHtmlDialogModule("luaHTML_Dialog", &RegisterHtmlDialog);
} // namespace
