/*
 * Turns the declared elements of a dialog page into JSON for display and takes the edited values
 * back into the same records. Numbers travel as text in both directions, so what the user typed
 * can be judged here. Taking values back works in two passes: numbers are first parsed into
 * temporary lists, and only when all are good are the records written. The lookups return pointers
 * into the page's vectors, which hold until a record of that kind is added.
 */
#include "script/document/luaHtmlDialogPage.h"

#include "machining/mcTool.h"

#include <QLocale>
#include <algorithm>
#include <cmath>
#include <optional>

namespace {
template <class Records, class Key> auto* FindById(Records& records, const QString& id, Key key) {
    // An exact comparison, first match wins. A const list yields a pointer to const, which lets
    // the const lookups share this helper.
    auto found = std::find_if(records.begin(), records.end(), [&](const auto& r) { return r.*key == id; });
    return found == records.end() ? nullptr : &*found;
}

// Plain C-locale numbers only: no group separators, nothing before or after but blanks.
QLocale StrictNumberLocale() {
    QLocale c = QLocale::c();
    // Without this option "1,234" could be read as 1234; with it the text is refused.
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    return c;
}
std::optional<double> StrictDouble(const QString& text) {
    bool ok = false;
    const double value = StrictNumberLocale().toDouble(text.trimmed(), &ok);
    // "inf" and "nan" can parse successfully, so the finite test is what keeps them out of the
    // fields.
    return ok && std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}
std::optional<int> StrictInt(const QString& text) {
    bool ok = false;
    // Fails on "2.5" and also on whole numbers outside the range of int, so neither is rounded or
    // wrapped.
    const int value = StrictNumberLocale().toInt(text.trimmed(), &ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

QString NotANumber(const QString& id, const QString& text, bool whole) {
    // All three places are filled in one pass, so a "%1" typed by the user appears as typed.
    return QStringLiteral("The field \"%1\" needs %2, not \"%3\".")
        .arg(id, whole ? QStringLiteral("a whole number") : QStringLiteral("a number"), text);
}
} // namespace

// Defined here because the header only forward-declares mcTool, and destroying the pickers'
// unique_ptr needs the full type.
luaHtmlDialogPage::luaHtmlDialogPage() = default;
luaHtmlDialogPage::~luaHtmlDialogPage() = default;

QJsonObject luaHtmlDialogPage::PageValues() const {
    QJsonObject labelValues, text, doubles, integers, checks, radios;
    for (const luaHtmlTextElement& label : labels)
        labelValues[label.id] = label.text;
    // Runs after the labels on purpose: the tool's name replaces the text declared for that label,
    // and a picker without a tool blanks it.
    for (const luaHtmlToolPicker& picker : toolPickers)
        if (!picker.labelId.isEmpty())
            labelValues[picker.labelId] = picker.tool ? picker.tool->GetName() : QString();
    for (const luaHtmlTextElement& field : textFields)
        text[field.id] = field.text;
    for (const luaHtmlDoubleField& field : doubleFields)
        doubles[field.id] = QString::number(field.value, 'g', 15);
    for (const luaHtmlIntegerField& field : integerFields)
        integers[field.id] = QString::number(field.value);
    for (const luaHtmlCheckBox& box : checkBoxes)
        checks[box.id] = box.checked;
    for (const luaHtmlRadioGroup& group : radioGroups)
        radios[group.name] = group.index;
    return {{QStringLiteral("labels"), labelValues}, {QStringLiteral("text"), text},
            {QStringLiteral("double"), doubles},     {QStringLiteral("integer"), integers},
            {QStringLiteral("check"), checks},       {QStringLiteral("radio"), radios}};
}

QString luaHtmlDialogPage::TakePageValues(const QVariantMap& values) {
    const QVariantMap doubles = values.value(QStringLiteral("double")).toMap();
    const QVariantMap integers = values.value(QStringLiteral("integer")).toMap();
    // Every number is checked before anything changes.
    std::vector<std::optional<double>> newDoubles;
    // The new list gets one entry per field, in the same order, so the two can be matched by index
    // below.
    for (const luaHtmlDoubleField& field : doubleFields) {
        if (!doubles.contains(field.id)) {
            // An empty entry means the page lacks this element. Skipping the check keeps it from
            // being mistaken for a failed parse.
            newDoubles.emplace_back();
            continue;
        }
        const QString text = doubles.value(field.id).toString();
        newDoubles.push_back(StrictDouble(text));
        // Returning here leaves every record as it was, since nothing has been written yet.
        if (!newDoubles.back())
            return NotANumber(field.id, text, false);
    }
    std::vector<std::optional<int>> newIntegers;
    for (const luaHtmlIntegerField& field : integerFields) {
        if (!integers.contains(field.id)) {
            newIntegers.emplace_back();
            continue;
        }
        const QString text = integers.value(field.id).toString();
        newIntegers.push_back(StrictInt(text));
        if (!newIntegers.back())
            return NotANumber(field.id, text, true);
    }
    // From here on nothing can be refused. An empty entry keeps the old value: a field at 2.5 that
    // is missing from the page stays 2.5.
    for (size_t i = 0; i < doubleFields.size(); ++i)
        doubleFields[i].value = newDoubles[i].value_or(doubleFields[i].value);
    for (size_t i = 0; i < integerFields.size(); ++i)
        integerFields[i].value = newIntegers[i].value_or(integerFields[i].value);

    // Labels are not read back, although PageValues sends them.
    const QVariantMap text = values.value(QStringLiteral("text")).toMap();
    for (luaHtmlTextElement& field : textFields)
        if (text.contains(field.id))
            field.text = text.value(field.id).toString();
    const QVariantMap checks = values.value(QStringLiteral("check")).toMap();
    for (luaHtmlCheckBox& box : checkBoxes)
        if (checks.contains(box.id))
            box.checked = checks.value(box.id).toBool();
    const QVariantMap radios = values.value(QStringLiteral("radio")).toMap();
    for (luaHtmlRadioGroup& group : radioGroups)
        if (radios.contains(group.name))
            group.index = radios.value(group.name).toInt();
    // The empty string is the success answer, so callers test for emptiness.
    return {};
}

luaHtmlTextElement* luaHtmlDialogPage::FindLabel(const QString& id) {
    return FindById(labels, id, &luaHtmlTextElement::id);
}
luaHtmlTextElement* luaHtmlDialogPage::FindTextField(const QString& id) {
    return FindById(textFields, id, &luaHtmlTextElement::id);
}
luaHtmlToolPicker* luaHtmlDialogPage::FindToolPicker(const QString& id) {
    return FindById(toolPickers, id, &luaHtmlToolPicker::id);
}
const luaHtmlDirectoryPicker* luaHtmlDialogPage::FindDirectoryPicker(const QString& id) const {
    return FindById(directoryPickers, id, &luaHtmlDirectoryPicker::id);
}
const luaHtmlToolEditor* luaHtmlDialogPage::FindToolEditor(const QString& id) const {
    return FindById(toolEditors, id, &luaHtmlToolEditor::id);
}
luaHtmlTextElement* luaHtmlDialogPage::FolderField(const luaHtmlDirectoryPicker& picker) {
    // The flag is needed because a label and a text field may have the same id.
    return picker.fieldIsTextField ? FindTextField(picker.fieldId) : FindLabel(picker.fieldId);
}
