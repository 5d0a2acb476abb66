#pragma once
// What a script's HTML dialog exchanges with its page: the page's address, title and window
// size, and the elements declared by id (labels, text, number, check-box and radio fields,
// folder pickers, tool pickers and editors) with their values.  The window that shows the page
// lives in a GUI library and reaches the page only through the values below, so the rules of
// declaring, reading and refusing values stay headless.
#include <QJsonObject>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <vector>

class mcTool;
class utDiagnosticSink;

// Ids within one kind of element are unique and compared case-sensitively.
struct luaHtmlTextElement {
    QString id;
    QString text;
};
struct luaHtmlCheckBox {
    QString id;
    bool checked = false;
};
struct luaHtmlRadioGroup {
    QString name;
    int index = -1; // from 0; -1 checks none
};
struct luaHtmlDoubleField {
    QString id;
    double value = 0.0;
};
struct luaHtmlIntegerField {
    QString id;
    int value = 0;
};
struct luaHtmlDirectoryPicker {
    QString id;      // the clickable element
    QString fieldId; // the label or text field that shows the folder
    bool fieldIsTextField = false;
};
struct luaHtmlToolPicker {
    QString id;
    QString labelId; // shows the tool's name
    std::unique_ptr<mcTool> tool;
    std::vector<int> validToolTypes; // empty: every type
};
struct luaHtmlToolEditor {
    QString id;
    QString pickerId;
};

class luaHtmlDialogPage {
public:
    QString url;
    QString title; // empty: the window's own caption
    int windowWidthPx = 0;
    int windowHeightPx = 0;

    std::vector<luaHtmlTextElement> labels;
    std::vector<luaHtmlTextElement> textFields;
    std::vector<luaHtmlCheckBox> checkBoxes;
    std::vector<luaHtmlRadioGroup> radioGroups;
    std::vector<luaHtmlDoubleField> doubleFields;
    std::vector<luaHtmlIntegerField> integerFields;
    std::vector<luaHtmlDirectoryPicker> directoryPickers;
    std::vector<luaHtmlToolPicker> toolPickers;
    std::vector<luaHtmlToolEditor> toolEditors;

    luaHtmlDialogPage();
    ~luaHtmlDialogPage();
    luaHtmlDialogPage(const luaHtmlDialogPage&) = delete;
    luaHtmlDialogPage& operator=(const luaHtmlDialogPage&) = delete;

    // The values written into the page, by kind ("labels", "text", "double", "integer", "check",
    // "radio"), each an object of id to value; numbers as text.  Labels and tool names are text,
    // never markup.
    QJsonObject PageValues() const;
    // Takes the values the page holds (the same shape as PageValues; elements missing from the
    // page keep their values).  A number field whose text is not wholly a number in the C locale
    // ("1,5", "abc", empty) refuses all of them: nothing changes and the answer is the message
    // naming the field; empty when taken.
    QString TakePageValues(const QVariantMap& values);

    luaHtmlTextElement* FindLabel(const QString& id);
    luaHtmlTextElement* FindTextField(const QString& id);
    luaHtmlToolPicker* FindToolPicker(const QString& id);
    const luaHtmlDirectoryPicker* FindDirectoryPicker(const QString& id) const;
    const luaHtmlToolEditor* FindToolEditor(const QString& id) const;
    // The label or text field a folder picker shows its folder in; null when there is none.
    luaHtmlTextElement* FolderField(const luaHtmlDirectoryPicker& picker);
};

// What the window needs besides the page: where its messages go and how a tool is chosen.
struct luaHtmlDialogServices {
    utDiagnosticSink* sink = nullptr;
    // The tool the user picks among `allowedTypes` (empty: any); null when cancelled.
    std::function<std::unique_ptr<mcTool>(const std::vector<int>& allowedTypes)> chooseTool;
};

// Shows `page` modally; true when it was closed with the page's OK.
using luaHtmlDialogShower =
    std::function<bool(luaHtmlDialogPage& page, const luaHtmlDialogServices& services)>;

inline constexpr const char* kHtmlFieldNotANumberId = "HtmlFieldNotANumber";
