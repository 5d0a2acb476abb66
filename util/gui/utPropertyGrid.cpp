/*
 * Shows variables owned by the caller as rows of a two-column tree and writes edits straight back
 * to them. An item converts between its bound value and text; the delegate chooses an editor by
 * kind, loads it from the item and hands the result as text to Edit, which parses it, redraws the
 * rows and emits ValueChanged. Colours get no inline editor: activating the row runs a dialog
 * whose answer takes the same path through Edit. The tree owns the rows and m_items owns the
 * items, while the bound variables must stay alive as long as the grid reads or edits them.
 */
#include "util/gui/utPropertyGrid.h"

#include "util/gui/utColorRef.h"
#include "util/utAppServices.h"
#include "util/utProfile.h"
#include "util/utUiHooks.h"

#include <QComboBox>
#include <QDoubleValidator>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <climits>

namespace {
constexpr int kValueColumn = 1;
constexpr int kSwatchSize = 12;
constexpr unsigned kYesStringId = 716;
constexpr unsigned kNoStringId = 717;

// Only a null result falls back to the built-in text; a string that is empty but not null is kept.
QString StringOr(unsigned id, const char* builtIn) {
    const QString text = LoadAppString(id);
    return text.isNull() ? QString::fromLatin1(builtIn) : text;
}

QIcon Swatch(int colour) {
    QPixmap pixmap(kSwatchSize, kSwatchSize);
    pixmap.fill(FromColorRef(colour));
    QPainter p(&pixmap);
    // A one-pixel pen draws the right and bottom edges at x + width and y + height, so the size
    // less one keeps the border inside: pixels 0 to 11 of 12.
    p.setPen(Qt::black);
    p.drawRect(0, 0, kSwatchSize - 1, kSwatchSize - 1);
    return QIcon(pixmap);
}

// The editors of the value column, one kind per item.
class ValueDelegate : public QStyledItemDelegate {
public:
    // The grid is the Qt parent and so deletes the delegate; setting a delegate on a view does not
    // transfer ownership.
    explicit ValueDelegate(utPropertyGrid* grid) : QStyledItemDelegate(grid), m_grid(grid) {}

    // Returning null means that no editor opens. This keeps category rows and the label column
    // read-only, although the editable flag of an item row covers both of its columns.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        const utPropertyItem* item = ItemAt(index);
        if (!item || index.column() != kValueColumn)
            return nullptr;
        switch (item->GetKind()) {
        case utPropertyItem::Kind::Bool: {
            auto* combo = new QComboBox(parent);
            // Yes must stay first: setEditorData selects index 0 for true and 1 for false.
            combo->addItems({utPropertyItem::YesText(), utPropertyItem::NoText()});
            return combo;
        }
        case utPropertyItem::Kind::Choice: {
            auto* combo = new QComboBox(parent);
            combo->addItems(item->GetChoices());
            return combo;
        }
        case utPropertyItem::Kind::Number: {
            auto* spin = new QSpinBox(parent);
            // A spin box starts with the range 0 to 99 and would clamp other bound values, so the
            // whole int range is opened.
            spin->setRange(INT_MIN, INT_MAX);
            return spin;
        }
        case utPropertyItem::Kind::Double: {
            auto* edit = new QLineEdit(parent);
            auto* validator = new QDoubleValidator(edit);
            // The C locale takes a point as the decimal separator, which matches the text
            // ValueText puts in the editor whatever the user's locale is.
            validator->setLocale(QLocale::c());
            edit->setValidator(validator);
            return edit;
        }
        case utPropertyItem::Kind::Colour:
            return nullptr; // picked in the colour dialog instead
        }
        return QStyledItemDelegate::createEditor(parent, option, index);
    }

    // The widget type tells most kinds apart, but Bool and Choice share a combo box, so there the
    // item's kind decides how the bound value is read. A Choice index outside the list leaves the
    // combo box with nothing selected.
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        const utPropertyItem* item = ItemAt(index);
        if (auto* combo = qobject_cast<QComboBox*>(editor))
            combo->setCurrentIndex(item->GetKind() == utPropertyItem::Kind::Choice ? *item->IntValue()
                                   : *item->BoolValue()                            ? 0
                                                                                   : 1);
        else if (auto* spin = qobject_cast<QSpinBox*>(editor))
            spin->setValue(*item->IntValue());
        else if (auto* edit = qobject_cast<QLineEdit*>(editor))
            edit->setText(item->ValueText());
    }

    // The model is not written here. The editor's content goes to Edit as text, and the cell
    // changes when Edit refreshes the rows; refused text therefore leaves both the bound value and
    // the cell as they were.
    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override {
        utPropertyItem* item = ItemAt(index);
        if (auto* combo = qobject_cast<QComboBox*>(editor))
            m_grid->Edit(item, combo->currentText());
        else if (auto* spin = qobject_cast<QSpinBox*>(editor))
            m_grid->Edit(item, QString::number(spin->value()));
        else if (auto* edit = qobject_cast<QLineEdit*>(editor))
            m_grid->Edit(item, edit->text());
    }

private:
    utPropertyItem* ItemAt(const QModelIndex& index) const {
        return m_grid->ItemOf(m_grid->Tree()->itemFromIndex(index));
    }
    utPropertyGrid* m_grid;
};
} // namespace

// The pointer is untyped, so the compiler cannot check it against the kind: Bool needs a bool,
// Colour and Number an int, Double a double. The format matters only for Double.
utPropertyItem::utPropertyItem(Kind kind, const QString& label, const QString& description, void* value,
                               QString format)
    : m_kind(kind), m_label(label), m_description(description), m_format(std::move(format)), m_value(value) {}

utPropertyItem::utPropertyItem(const QString& label, const QString& description, int* value,
                               QStringList choices)
    : m_kind(Kind::Choice), m_label(label), m_description(description), m_choices(std::move(choices)),
      m_value(value) {}

QString utPropertyItem::YesText() {
    return StringOr(kYesStringId, "Yes");
}
QString utPropertyItem::NoText() {
    return StringOr(kNoStringId, "No");
}

QString utPropertyItem::ValueText() const {
    switch (m_kind) {
    case Kind::Bool:
        return *BoolValue() ? YesText() : NoText();
    case Kind::Colour: {
        const QColor c = FromColorRef(*IntValue());
        return QStringLiteral("RGB(%1, %2, %3)").arg(c.red()).arg(c.green()).arg(c.blue());
    }
    case Kind::Number:
        return QString::number(*IntValue());
    case Kind::Double:
        // The format is used as a printf format, so it must hold exactly one conversion for a
        // double: "%.4f" turns 0.01 into "0.0100".
        return QString::asprintf(m_format.toLatin1().constData(), *DoubleValue());
    case Kind::Choice:
        // value() returns an empty string for a bad index, where operator[] would require a valid
        // one.
        return m_choices.value(*IntValue());
    }
    return QString();
}

// Each kind checks the text before it writes, so a refused edit never leaves a half-changed value.
// The accepted forms include those ValueText produces for yes/no and colours, which lets
// PickColour and the combo boxes pass their results as text.
bool utPropertyItem::SetValueText(const QString& text) {
    const QString t = text.trimmed();
    switch (m_kind) {
    case Kind::Bool:
        if (t == YesText())
            *BoolValue() = true;
        else if (t == NoText())
            *BoolValue() = false;
        else
            return false;
        return true;
    case Kind::Colour: {
        // Spaces after the commas are optional. The pattern admits digits only, so a minus sign
        // fails here and just the upper limit remains to be checked below.
        static const QRegularExpression rgb(QStringLiteral("^RGB\\((\\d+),\\s*(\\d+),\\s*(\\d+)\\)$"));
        const QRegularExpressionMatch m = rgb.match(t);
        if (!m.hasMatch())
            return false;
        // Red goes into the low byte, green into the next and blue into the third: "RGB(255, 128,
        // 0)" is stored as 255 + 128 * 256 = 33023.
        const int r = m.captured(1).toInt(), g = m.captured(2).toInt(), b = m.captured(3).toInt();
        if (r > 255 || g > 255 || b > 255)
            return false;
        *IntValue() = r | (g << 8) | (b << 16);
        return true;
    }
    case Kind::Number: {
        bool ok = false;
        // toInt also clears ok for numbers that do not fit an int, so the bound value is not
        // overwritten by the 0 it returns then.
        const int value = t.toInt(&ok);
        if (ok)
            *IntValue() = value;
        return ok;
    }
    case Kind::Double: {
        double value = 0;
        // Infinity and NaN are refused even when they parse, so an edit cannot store them.
        if (!utParseLeadingDouble(t, &value) || !std::isfinite(value))
            return false;
        *DoubleValue() = value;
        return true;
    }
    case Kind::Choice: {
        // The comparison is exact and case-sensitive, and the first match wins: if two choices
        // have the same text, picking the second stores the index of the first.
        const qsizetype index = m_choices.indexOf(t);
        if (index < 0)
            return false;
        *IntValue() = int(index);
        return true;
    }
    }
    return false;
}

utPropertyGrid::utPropertyGrid(QWidget* parent) : QWidget(parent) {
    setObjectName(QString::number(kControlId));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_tree = new QTreeWidget(this);
    m_tree->setColumnCount(2);
    m_tree->setHeaderHidden(true);
    m_tree->setRootIsDecorated(true);
    m_tree->setAlternatingRowColors(true);
    // Every trigger is on, so selecting a row or clicking it is enough to start editing;
    // createEditor decides whether an editor really appears.
    m_tree->setEditTriggers(QAbstractItemView::AllEditTriggers);
    m_tree->setItemDelegateForColumn(kValueColumn, new ValueDelegate(this));
    // Names show whole; the values take the rest of the width.
    m_tree->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    m_tree->header()->setSectionResizeMode(1, QHeaderView::Stretch);
    m_description = new QLabel(this);
    m_description->setWordWrap(true);
    m_description->setTextFormat(Qt::RichText);
    m_description->setMinimumHeight(3 * fontMetrics().height());
    m_description->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    m_description->setFrameShape(QFrame::StyledPanel);
    layout->addWidget(m_tree, 1);
    layout->addWidget(m_description);

    // The signal also passes the previous row, which the lambda leaves out. A category or null row
    // has no item and clears the description.
    connect(m_tree, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* row) { ShowDescription(row); });
    // Activation in either column counts, since the column argument is dropped. This is the way to
    // edit a colour, for which the delegate returns no editor.
    connect(m_tree, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* row) {
        utPropertyItem* item = ItemOf(row);
        if (item && item->GetKind() == utPropertyItem::Kind::Colour)
            PickColour(item);
    });
}

utPropertyGrid::~utPropertyGrid() = default;

// Category rows are not entered in m_items, so ItemOf returns null for them and they get neither
// editor nor description. Without the selectable flag they serve only as headings.
QTreeWidgetItem* utPropertyGrid::AddCategory(const QString& caption) {
    auto* row = new QTreeWidgetItem(m_tree, QStringList{caption});
    QFont bold = row->font(0);
    bold.setBold(true);
    row->setFont(0, bold);
    // Spanning and expansion are stored by the view, so both calls need the row to be in the tree
    // already; constructing it with m_tree as parent does that.
    row->setFirstColumnSpanned(true);
    row->setFlags(Qt::ItemIsEnabled);
    row->setExpanded(true);
    return row;
}

// The Add functions for each kind end here. The returned pointer is borrowed and stays valid when
// m_items grows, because the vector then moves the unique_ptrs and not the items they own.
utPropertyItem* utPropertyGrid::Add(QTreeWidgetItem* category, std::unique_ptr<utPropertyItem> item) {
    auto* row = new QTreeWidgetItem(category, QStringList{item->GetLabel()});
    row->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
    row->setToolTip(0, item->GetDescription());
    // This must come before the move into m_items, after which `item` is null.
    ShowValue(row, *item);
    m_items.emplace_back(row, std::move(item));
    return m_items.back().second.get();
}

utPropertyItem* utPropertyGrid::AddBool(QTreeWidgetItem* category, const QString& label,
                                        const QString& description, bool* value) {
    return Add(category,
               std::make_unique<utPropertyItem>(utPropertyItem::Kind::Bool, label, description, value));
}

utPropertyItem* utPropertyGrid::AddColour(QTreeWidgetItem* category, const QString& label,
                                          const QString& description, int* value) {
    return Add(category,
               std::make_unique<utPropertyItem>(utPropertyItem::Kind::Colour, label, description, value));
}

utPropertyItem* utPropertyGrid::AddNumber(QTreeWidgetItem* category, const QString& label,
                                          const QString& description, int* value) {
    return Add(category,
               std::make_unique<utPropertyItem>(utPropertyItem::Kind::Number, label, description, value));
}

utPropertyItem* utPropertyGrid::AddDouble(QTreeWidgetItem* category, const QString& label,
                                          const QString& description, double* value, const QString& format) {
    return Add(category, std::make_unique<utPropertyItem>(utPropertyItem::Kind::Double, label, description,
                                                          value, format));
}

utPropertyItem* utPropertyGrid::AddChoice(QTreeWidgetItem* category, const QString& label,
                                          const QString& description, int* value,
                                          const QStringList& choices) {
    return Add(category, std::make_unique<utPropertyItem>(label, description, value, choices));
}

// A colour's icon is rebuilt on each call, so the swatch follows the bound value along with the
// text.
void utPropertyGrid::ShowValue(QTreeWidgetItem* row, const utPropertyItem& item) {
    row->setText(kValueColumn, item.ValueText());
    if (item.GetKind() == utPropertyItem::Kind::Colour)
        row->setIcon(kValueColumn, Swatch(*item.IntValue()));
}

// Only reads the bound values and emits no ValueChanged, so it can be called from a handler of
// that signal without starting a loop.
void utPropertyGrid::Refresh() {
    for (const auto& [row, item] : m_items)
        ShowValue(row, *item);
}

void utPropertyGrid::ExpandAll() {
    m_tree->expandAll();
}

// Labels need not be unique: with the same label in two categories, the item added first is
// returned.
utPropertyItem* utPropertyGrid::FindItem(const QString& label) const {
    for (const auto& [row, item] : m_items)
        if (item->GetLabel() == label)
            return item.get();
    return nullptr;
}

// A linear search by address, in the order of adding. Null and category rows match nothing, and
// callers rely on the null result to skip them.
utPropertyItem* utPropertyGrid::ItemOf(const QTreeWidgetItem* row) const {
    for (const auto& [r, item] : m_items)
        if (r == row)
            return item.get();
    return nullptr;
}

QTreeWidgetItem* utPropertyGrid::RowOf(const utPropertyItem* item) const {
    for (const auto& [row, i] : m_items)
        if (i.get() == item)
            return row;
    return nullptr;
}

QString utPropertyGrid::DescriptionText() const {
    return m_description->text();
}

void utPropertyGrid::ShowDescription(QTreeWidgetItem* row) {
    const utPropertyItem* item = ItemOf(row);
    // The pane shows rich text, so label and description are escaped to keep characters such as
    // "<" visible. Passing both to one arg() call replaces the markers in a single pass, so a "%2"
    // within a label is left alone.
    m_description->setText(
        item ? QStringLiteral("<b>%1</b><br>%2")
                   .arg(item->GetLabel().toHtmlEscaped(), item->GetDescription().toHtmlEscaped())
             : QString());
}

// The common end of all edits. Null items and text that does not fit return false, with no redraw
// and no signal.
bool utPropertyGrid::Edit(utPropertyItem* item, const QString& text) {
    if (!item || !item->SetValueText(text))
        return false;
    // Other items may depend on the edited value: show them all again.
    Refresh();
    // Sent after the value is stored and the rows are redrawn, even if the new value equals the
    // old one. A handler that changes other bound values must call Refresh itself to show them.
    Q_EMIT ValueChanged(item);
    return true;
}

// The dialog works on a copy, so cancelling leaves the bound value untouched. The choice is
// written as text in the form SetValueText parses, which gives it the same redraw and signal as a
// typed edit.
void utPropertyGrid::PickColour(utPropertyItem* item) {
    int colour = *item->IntValue();
    if (!utGetUiHooks().ChooseColour(this, &colour))
        return;
    const QColor c = FromColorRef(colour);
    Edit(item, QStringLiteral("RGB(%1, %2, %3)").arg(c.red()).arg(c.green()).arg(c.blue()));
}
