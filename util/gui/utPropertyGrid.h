#pragma once
// A property grid: categories of labelled values with a description pane below.  Each item
// edits a value it is bound to (yes/no, colour, whole number, number with a format, one of a
// list of choices); the
// grid writes the bound value as soon as an edit is committed.
#include <QStringList>
#include <QWidget>
#include <memory>
#include <vector>

class QLabel;
class QTreeWidget;
class QTreeWidgetItem;

class utPropertyItem {
public:
    enum class Kind { Bool, Colour, Number, Double, Choice };

    utPropertyItem(Kind kind, const QString& label, const QString& description, void* value,
                   QString format = {});
    // A choice: the bound int is the index of the chosen text.
    utPropertyItem(const QString& label, const QString& description, int* value, QStringList choices);
    const QStringList& GetChoices() const { return m_choices; }

    Kind GetKind() const { return m_kind; }
    const QString& GetLabel() const { return m_label; }
    const QString& GetDescription() const { return m_description; }

    // The value as the grid shows it: "Yes"/"No", "RGB(r, g, b)", "60", "0.0100", the chosen
    // text (empty for an index outside the choices).
    QString ValueText() const;
    // Sets the bound value from text as the user would type or pick it; false when the text
    // does not fit the kind (the value is then unchanged).
    bool SetValueText(const QString& text);

    bool* BoolValue() const { return static_cast<bool*>(m_value); }
    int* IntValue() const { return static_cast<int*>(m_value); }
    double* DoubleValue() const { return static_cast<double*>(m_value); }

    static QString YesText();
    static QString NoText();

private:
    Kind m_kind;
    QString m_label, m_description, m_format;
    QStringList m_choices;
    void* m_value; // bound, not owned
};

class utPropertyGrid : public QWidget {
    Q_OBJECT
public:
    static constexpr int kControlId = 442;

    explicit utPropertyGrid(QWidget* parent = nullptr);
    ~utPropertyGrid() override;

    QTreeWidgetItem* AddCategory(const QString& caption);
    utPropertyItem* AddBool(QTreeWidgetItem* category, const QString& label, const QString& description,
                            bool* value);
    utPropertyItem* AddColour(QTreeWidgetItem* category, const QString& label, const QString& description,
                              int* value);
    utPropertyItem* AddNumber(QTreeWidgetItem* category, const QString& label, const QString& description,
                              int* value);
    utPropertyItem* AddDouble(QTreeWidgetItem* category, const QString& label, const QString& description,
                              double* value, const QString& format);
    utPropertyItem* AddChoice(QTreeWidgetItem* category, const QString& label, const QString& description,
                              int* value, const QStringList& choices);

    // Shows the bound values again (after they changed behind the grid's back).
    void Refresh();
    void ExpandAll();

    utPropertyItem* FindItem(const QString& label) const;
    utPropertyItem* ItemOf(const QTreeWidgetItem* row) const;
    QTreeWidgetItem* RowOf(const utPropertyItem* item) const;
    QTreeWidget* Tree() const { return m_tree; }
    QString DescriptionText() const;

    // Commits an edit of `item`, as the editors do.
    bool Edit(utPropertyItem* item, const QString& text);

Q_SIGNALS:
    void ValueChanged(utPropertyItem* item);

private:
    utPropertyItem* Add(QTreeWidgetItem* category, std::unique_ptr<utPropertyItem> item);
    void ShowValue(QTreeWidgetItem* row, const utPropertyItem& item);
    void ShowDescription(QTreeWidgetItem* row);
    void PickColour(utPropertyItem* item);

    QTreeWidget* m_tree;
    QLabel* m_description;
    std::vector<std::pair<QTreeWidgetItem*, std::unique_ptr<utPropertyItem>>> m_items;
};
