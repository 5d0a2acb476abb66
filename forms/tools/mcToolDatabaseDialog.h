#pragma once
// The tool database dialog: the database's groups and tools in a tree, the buttons that edit
// the tree (new group, delete, import, export), and OK, which saves the database only when it
// changed and may be written (mcToolDatabase decides).  Forms take the chosen tool with
// GetSelectedToolCopy after OK.  Controls are reached by id; every box and file dialog goes
// through utUiHooks.
#include "machining/mcToolDatabase.h"

#include <QDialog>
#include <QHash>
#include <functional>
#include <memory>
#include <vector>

class QTreeWidget;
class QTreeWidgetItem;
class mcToolEditPanel;
class zdContour;

// Control ids of the dialog.
enum mcToolDatabaseDialogId : int {
    TOOLDB_OK = 1,
    TOOLDB_CANCEL = 2,
    TOOLDB_TREE = 1001,
    TOOLDB_NEW_GROUP = 1002,
    TOOLDB_DELETE = 1003,
    TOOLDB_IMPORT = 1004,
    TOOLDB_EXPORT = 1005,
    TOOLDB_APPLY = 1006,
    TOOLDB_NEW = 1007,
    TOOLDB_COPY = 1008,
};

struct mcToolDatabaseDialogOptions {
    QString path;                  // the database file
    std::vector<int> allowedTypes; // empty: every type; the first is the one preselected
    const mcTool* toolToSelect = nullptr;
    bool readOnly = false; // the machine forbids edits
    bool jobInMM = true;   // units of a form tool's profile taken from the drawing
    // The one object selected in the drawing, copied as a contour; null when not exactly one.
    std::function<std::unique_ptr<zdContour>()> drawnVector;
};

class mcToolDatabaseDialog : public QDialog {
    Q_OBJECT
public:
    explicit mcToolDatabaseDialog(const mcToolDatabaseDialogOptions& options, QWidget* parent = nullptr);
    ~mcToolDatabaseDialog() override;

    QWidget* GetDlgItem(int id) const { return m_controls.value(id); }
    template <class T> T* Item(int id) const { return qobject_cast<T*>(GetDlgItem(id)); }

    // A copy of the selected tool in its own units; null when none (or a group) is selected.
    std::unique_ptr<mcTool> GetSelectedToolCopy() const;

    const mcToolDatabase& Database() const { return m_database; }
    bool IsReadOnly() const { return m_database.IsReadOnly(); }
    // The selected entry's index in the database, -1 for none.
    int SelectedIndex() const;
    // Selects entry `index`; a tool of a type not allowed is refused (false).
    bool SelectEntry(int index);

    // The commands of the buttons.
    void OnNewGroup();
    // Starts a new entry in the panel; Apply inserts it after the selected entry.
    void OnNew();
    // Copies the selected entry (a group with all it holds) next to it, with new identifiers:
    // after it; before a closed group; first inside an open one.
    void OnCopy();
    void OnDelete();
    void OnImport();
    void OnExport();
    void OnOK();
    // Writes the panel's tool over the selected entry (a group's marker takes only the name
    // and notes); false, with the refusal shown, when the panel does not build a tool.
    bool OnApply();
    mcToolEditPanel* Panel() const { return m_panel; }
    // Renames the selected entry (the tree's label edit); an empty text is refused.
    bool RenameSelected(const QString& name);
    // A tree node dragged onto another: moves the entry (a group with all it holds) and selects
    // it; false when the drop is refused (read-only, a group into itself, onto itself).
    bool MoveEntry(int dragged, int target, mcToolDropSide side);

private:
    void RebuildTree(const mcTool* select);
    void UpdateButtons();
    void ShowSelectedInPanel();
    bool IsAllowed(const mcTool* entry) const;
    int IndexOf(const mcTool* entry) const;
    void Register(int id, QWidget* control) { m_controls.insert(id, control); }

    mcToolDatabase m_database;
    std::vector<int> m_allowed;
    QTreeWidget* m_tree = nullptr;
    mcToolEditPanel* m_panel = nullptr;
    bool m_jobInMM = true;
    QHash<int, QWidget*> m_controls;
};

inline constexpr unsigned kDeleteGroupQuestionId = 799;
inline constexpr const char* kDeleteGroupQuestionText =
    "Are you sure that you wish to delete\nthis tool group & all of its contents?";
inline constexpr unsigned kNoToolDatabaseId = 787;
inline constexpr const char* kNoToolDatabaseText = "<h2><font color='maroon'>WARNING</font></h2>\n\nNo tool "
                                                   "database was loaded from path ...\n\n<b>%s</b>\n\n"
                                                   "Reinstalling the application should resolve this problem";
inline constexpr const char* kToolFileFilter = "Tool Definition Files (*.tool *.tool_db)";
