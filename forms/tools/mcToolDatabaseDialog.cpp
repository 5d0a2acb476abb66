/*
 * Shows the tool database as a tree and edits it. The database is a flat list in which a group is
 * a start marker, its contents and an end marker; the tree is only a view, whose nodes point to
 * the list's entries. Commands find the selected entry's index through its node, change the list
 * and then call RebuildTree, which makes all nodes anew and refreshes panel and buttons. Edits in
 * the panel reach the list through OnApply, and OnOK saves the list to the file.
 */
#include "forms/tools/mcToolDatabaseDialog.h"

#include "forms/tools/mcToolDatabaseTree.h"
#include "forms/tools/mcToolEditPanel.h"
#include "machining/mcToolGroupMarker.h"
#include "machining/mcToolText.h"
#include "util/gui/utVirtualKey.h"
#include "util/utAppServices.h"
#include "util/utDiagnostics.h"
#include "util/utFileDialogFolders.h"
#include "util/utMessageBox.h"
#include "util/utUiHooks.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

using namespace mcToolGroups;

namespace mcToolDatabaseDialogParts {
// Each node stores its entry's address as an integer. The node does not own the entry, so the tree
// must be rebuilt once an entry is destroyed or replaced.
constexpr int kEntryRole = Qt::UserRole;

const mcTool* EntryOf(const QTreeWidgetItem* item) {
    return item ? reinterpret_cast<const mcTool*>(item->data(0, kEntryRole).value<quintptr>()) : nullptr;
}
} // namespace mcToolDatabaseDialogParts

using namespace mcToolDatabaseDialogParts;

mcToolDatabaseDialog::mcToolDatabaseDialog(const mcToolDatabaseDialogOptions& options, QWidget* parent)
    : QDialog(parent), m_database(options.path), m_allowed(options.allowedTypes) {
    setWindowTitle(QStringLiteral("Tool Database"));
    auto* layout = new QVBoxLayout(this);
    auto* sides = new QHBoxLayout;
    layout->addLayout(sides);
    auto* tree = new mcToolDatabaseTree(this);
    m_tree = tree;
    m_tree->setHeaderHidden(true);
    // The nodes are translated to list indices before the move, because MoveEntry ends by deleting
    // every node of the old tree.
    connect(tree, &mcToolDatabaseTree::NodeDropped, this,
            [this](QTreeWidgetItem* dragged, QTreeWidgetItem* target, bool after) {
                MoveEntry(IndexOf(EntryOf(dragged)), IndexOf(EntryOf(target)),
                          after ? mcToolDropSide::After : mcToolDropSide::Before);
            });
    sides->addWidget(m_tree);
    Register(TOOLDB_TREE, m_tree);
    mcToolEditPanelOptions panelOptions;
    panelOptions.allowedTypes = options.allowedTypes;
    panelOptions.jobInMM = options.jobInMM;
    panelOptions.drawnVector = options.drawnVector;
    m_panel = new mcToolEditPanel(panelOptions, this);
    m_jobInMM = options.jobInMM;
    sides->addWidget(m_panel);
    connect(m_panel, &mcToolEditPanel::Modified, this, &mcToolDatabaseDialog::UpdateButtons);
    auto* buttons = new QHBoxLayout;
    auto addButton = [&](int id, const QString& text, void (mcToolDatabaseDialog::*handler)()) {
        auto* button = new QPushButton(text, this);
        buttons->addWidget(button);
        Register(id, button);
        connect(button, &QPushButton::clicked, this, handler);
    };
    addButton(TOOLDB_NEW, QStringLiteral("New ..."), &mcToolDatabaseDialog::OnNew);
    addButton(TOOLDB_COPY, QStringLiteral("Copy ..."), &mcToolDatabaseDialog::OnCopy);
    addButton(TOOLDB_NEW_GROUP, QStringLiteral("New Group"), &mcToolDatabaseDialog::OnNewGroup);
    addButton(TOOLDB_DELETE, QStringLiteral("Delete"), &mcToolDatabaseDialog::OnDelete);
    addButton(TOOLDB_IMPORT, QStringLiteral("Import..."), &mcToolDatabaseDialog::OnImport);
    addButton(TOOLDB_EXPORT, QStringLiteral("Export..."), &mcToolDatabaseDialog::OnExport);
    // Made by hand because addButton takes handlers that return void, while OnApply returns a
    // bool.
    auto* apply = new QPushButton(QStringLiteral("Apply"), this);
    buttons->addWidget(apply);
    Register(TOOLDB_APPLY, apply);
    connect(apply, &QPushButton::clicked, this, [this] { OnApply(); });
    addButton(TOOLDB_OK, QStringLiteral("OK"), &mcToolDatabaseDialog::OnOK);
    addButton(TOOLDB_CANCEL, QStringLiteral("Cancel"), &mcToolDatabaseDialog::reject);
    layout->addLayout(buttons);

    // A database that does not open is reported, but the dialog still comes up.
    const mcToolDbLoadReport report = m_database.Open(&utDefaultDiagnosticSink());
    if (report.status == mcToolDbStatus::NotOpened)
        utMessageBox(mcFillPattern(mcToolString(kNoToolDatabaseId, kNoToolDatabaseText),
                                   {QDir::toNativeSeparators(options.path)}),
                     MB_ICONEXCLAMATION, GetProductName());
    if (options.readOnly)
        m_database.SetReadOnly(QStringLiteral("The machine does not allow its tool database to be edited."));

    // The tool asked for; else the first tool of the first allowed type (the kind the form cuts
    // with: a V-bit for V-carving), else the first allowed tool.
    const mcTool* select = nullptr;
    const mcTool* firstAllowed = nullptr;
    for (const auto& entry : m_database.Entries()) {
        if (options.toolToSelect) {
            // The id alone is not enough: the entry must also be the same tool. While a certain
            // tool is looked for, no fallback is collected, so a failed search leaves the choice
            // to RebuildTree, which takes the first top-level node.
            if (entry->GetId() == options.toolToSelect->GetId() && entry->IsSameTool(options.toolToSelect)) {
                select = entry.get();
                break;
            }
            continue;
        }
        if (IsStart(entry.get()) || IsEnd(entry.get()) || !IsAllowed(entry.get()))
            continue;
        if (!firstAllowed)
            firstAllowed = entry.get();
        // With allowed types {3, 1} and tools of types 1, 1, 3 the third tool is selected; the
        // first is only remembered in case no type 3 turns up.
        if (m_allowed.empty() || entry->GetType() == m_allowed.front()) {
            select = entry.get();
            break;
        }
    }
    if (!select)
        select = firstAllowed;
    // The tree is filled before the handlers below are connected; RebuildTree updates the panel
    // and the buttons itself and does not count on them.
    RebuildTree(select);
    connect(m_tree, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* item, QTreeWidgetItem* previous) {
                // A node of a type not allowed gives the selection back to the previous one.
                // Signals are blocked meanwhile, or setCurrentItem would enter this handler again.
                // A null item passes and empties the panel.
                if (item && !IsAllowed(EntryOf(item))) {
                    const QSignalBlocker block(m_tree);
                    m_tree->setCurrentItem(previous);
                }
                ShowSelectedInPanel();
                UpdateButtons();
            });
    // The open state is kept in the group's start marker, from where RebuildTree restores it;
    // without this each rebuild would undo what the user opened or closed. Nodes of plain tools
    // fail the cast and are ignored.
    connect(m_tree, &QTreeWidget::itemExpanded, this, [](QTreeWidgetItem* item) {
        if (auto* marker = dynamic_cast<mcToolGroupMarker*>(const_cast<mcTool*>(EntryOf(item))))
            marker->SetFlag(true);
    });
    connect(m_tree, &QTreeWidget::itemCollapsed, this, [](QTreeWidgetItem* item) {
        if (auto* marker = dynamic_cast<mcToolGroupMarker*>(const_cast<mcTool*>(EntryOf(item))))
            marker->SetFlag(false);
    });
}

mcToolDatabaseDialog::~mcToolDatabaseDialog() = default;

// Group starts pass whatever the allowed types are, so groups can still be selected and hold the
// allowed tools. Null is refused even when every type is allowed.
bool mcToolDatabaseDialog::IsAllowed(const mcTool* entry) const {
    if (!entry || IsStart(entry) || m_allowed.empty())
        return entry != nullptr;
    return std::find(m_allowed.begin(), m_allowed.end(), entry->GetType()) != m_allowed.end();
}

// Compares addresses, not contents, so two equal tools are told apart. Null or an entry that has
// left the list gives -1.
int mcToolDatabaseDialog::IndexOf(const mcTool* entry) const {
    const mcToolEntries& entries = m_database.Entries();
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].get() == entry)
            return int(i);
    return -1;
}

// Walks the list once with a stack of open groups: a start marker becomes a node and is pushed, an
// end marker pops and gets no node. The list start A, tool 1, end, tool 2 becomes node A holding
// tool 1, followed by tool 2 at top level. Node positions therefore differ from list indices: tool
// 2 is the second top-level node but entry 3.
void mcToolDatabaseDialog::RebuildTree(const mcTool* select) {
    // Clearing and expanding would otherwise run the handlers on a half-built tree and write the
    // open flags back into the markers.
    const QSignalBlocker block(m_tree);
    m_tree->clear();
    std::vector<QTreeWidgetItem*> parents;
    QTreeWidgetItem* selected = nullptr;
    for (const auto& entry : m_database.Entries()) {
        if (IsEnd(entry.get())) {
            // An end marker without an open group is passed over.
            if (!parents.empty())
                parents.pop_back();
            continue;
        }
        auto* item = parents.empty() ? new QTreeWidgetItem(m_tree) : new QTreeWidgetItem(parents.back());
        item->setText(0, entry->GetName());
        item->setData(0, kEntryRole, QVariant::fromValue(quintptr(entry.get())));
        if (!IsAllowed(entry.get()))
            item->setDisabled(true);
        if (entry.get() == select)
            selected = item;
        if (IsStart(entry.get())) {
            QFont bold = item->font(0);
            bold.setBold(true);
            item->setFont(0, bold);
            parents.push_back(item);
        }
    }
    // Groups open as their markers say.
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it)
        if (auto* marker = dynamic_cast<const mcToolGroupMarker*>(EntryOf(*it)))
            (*it)->setExpanded(marker->GetFlag());
    // The first node is taken only when no entry was asked for. An entry that was asked for but
    // has no node leaves nothing selected.
    if (!selected && m_tree->topLevelItemCount() > 0 && !select)
        selected = m_tree->topLevelItem(0);
    m_tree->setCurrentItem(selected);
    // Called directly because the blocked signals keep the selection handler from doing it.
    ShowSelectedInPanel();
    UpdateButtons();
}

// The panel allows edits only when the database may be written and the entry is not locked;
// otherwise it just shows the entry.
void mcToolDatabaseDialog::ShowSelectedInPanel() {
    const mcTool* entry = EntryOf(m_tree->currentItem());
    if (entry)
        m_panel->ShowTool(*entry, !m_database.IsReadOnly() && !entry->IsLocked());
    else
        m_panel->ShowNothing();
}

// Depends on the selection, the read-only state, the entry's lock and the panel's state, so it has
// to run after a change to one of them. A locked entry can still be copied or exported, but not
// deleted or overwritten.
void mcToolDatabaseDialog::UpdateButtons() {
    const mcTool* entry = EntryOf(m_tree->currentItem());
    const bool writable = !m_database.IsReadOnly();
    GetDlgItem(TOOLDB_OK)->setEnabled(entry != nullptr);
    GetDlgItem(TOOLDB_EXPORT)->setEnabled(entry != nullptr);
    GetDlgItem(TOOLDB_DELETE)->setEnabled(entry && writable && !entry->IsLocked());
    GetDlgItem(TOOLDB_NEW_GROUP)->setEnabled(writable);
    GetDlgItem(TOOLDB_IMPORT)->setEnabled(writable);
    GetDlgItem(TOOLDB_NEW)->setEnabled(writable);
    GetDlgItem(TOOLDB_COPY)->setEnabled(entry && writable);
    // A pending new entry needs a chosen type but no selected entry; an edit of an existing one
    // needs an entry that is not locked.
    GetDlgItem(TOOLDB_APPLY)
        ->setEnabled(writable && m_panel->IsModified() &&
                     (m_panel->IsNewEntryPending() ? m_panel->GetType() >= 0 : entry && !entry->IsLocked()));
}

int mcToolDatabaseDialog::SelectedIndex() const {
    return IndexOf(EntryOf(m_tree->currentItem()));
}

// End markers are refused because they have no node that could be selected.
bool mcToolDatabaseDialog::SelectEntry(int index) {
    const mcToolEntries& entries = m_database.Entries();
    if (index < 0 || size_t(index) >= entries.size() || IsEnd(entries[size_t(index)].get()) ||
        !IsAllowed(entries[size_t(index)].get()))
        return false;
    RebuildTree(entries[size_t(index)].get());
    return true;
}

std::unique_ptr<mcTool> mcToolDatabaseDialog::GetSelectedToolCopy() const {
    const mcTool* entry = EntryOf(m_tree->currentItem());
    if (!entry || IsStart(entry))
        return nullptr;
    // The caller owns the clone, so it stays valid after the dialog and its database are gone.
    return entry->Clone(entry->InMM());
}

void mcToolDatabaseDialog::OnNewGroup() {
    if (m_database.IsReadOnly())
        return;
    mcToolEntries group;
    // Both markers go in together, since a start without its end would swallow all entries after
    // it in the tree.
    group.push_back(std::make_unique<mcToolGroupMarker>(TOOL_GROUP_START, mcToolData()));
    group.push_back(std::make_unique<mcToolGroupMarker>(TOOL_GROUP_END, mcToolData()));
    static_cast<mcToolGroupMarker*>(group[0].get())->SetFlag(true);
    // Moving a unique_ptr does not move the entry, so this address still names the marker once it
    // is in the list.
    const mcTool* start = group[0].get();
    mcToolEntries& entries = m_database.Entries();
    const int selected = SelectedIndex();
    int anchor = selected;
    bool after = true;
    if (selected >= 0 && IsStart(entries[size_t(selected)].get())) {
        const bool open = static_cast<const mcToolGroupMarker*>(entries[size_t(selected)].get())->GetFlag();
        // An open group takes the new one inside, right after its start marker; a closed group
        // gets it in front. A closed but empty group also takes it inside: with the start at 4 and
        // the end at 5, FindGroupEnd equals selected + 1.
        after = open || FindGroupEnd(entries, selected) == selected + 1;
    } else if (selected >= 0) {
        anchor = RunEnd(entries, selected);
    }
    InsertEntries(entries, group, anchor, after);
    RebuildTree(start);
}

void mcToolDatabaseDialog::OnDelete() {
    const int index = SelectedIndex();
    if (index < 0 || m_database.IsReadOnly() || m_database.Entries()[size_t(index)]->IsLocked())
        return;
    // Only a group needs confirming, as its contents go with it; a single tool is deleted without
    // a question.
    if (IsStart(m_database.Entries()[size_t(index)].get()) &&
        utMessageBox(mcToolString(kDeleteGroupQuestionId, kDeleteGroupQuestionText),
                     MB_OKCANCEL | MB_ICONQUESTION, GetProductName()) != IDOK)
        return;
    // Keeps the cut entries alive until the method returns, by which time RebuildTree has dropped
    // the nodes that point to them.
    mcToolEntries removed;
    CutEntries(m_database.Entries(), index, removed);
    const mcToolEntries& entries = m_database.Entries();
    // Asks for the entry that moved up into the freed place, or the last one: deleting entry 4 of
    // a list of five leaves four, so entry 3 is asked for.
    RebuildTree(entries.empty() ? nullptr
                                : entries[size_t(std::min<int>(index, int(entries.size()) - 1))].get());
}

bool mcToolDatabaseDialog::RenameSelected(const QString& name) {
    const int index = SelectedIndex();
    if (index < 0 || name.trimmed().isEmpty() || m_database.IsReadOnly())
        return false;
    mcTool* entry = m_database.Entries()[size_t(index)].get();
    entry->SetName(name.trimmed());
    // The renamed entry may be a group, so the group paths are assigned again before the tree is
    // rebuilt.
    AssignGroupPaths(m_database.Entries());
    RebuildTree(entry);
    return true;
}

bool mcToolDatabaseDialog::MoveEntry(int dragged, int target, mcToolDropSide side) {
    if (m_database.IsReadOnly())
        return false;
    // The entry's index can change with the move, so the returned one is used for the selection; a
    // negative result means that the drop was refused.
    const int moved = MoveEntries(m_database.Entries(), dragged, target, side);
    if (moved < 0)
        return false;
    RebuildTree(m_database.Entries()[size_t(moved)].get());
    return true;
}

void mcToolDatabaseDialog::OnImport() {
    if (m_database.IsReadOnly())
        return;
    utFileDialogOptions options;
    options.mode = utFileDialogOptions::Mode::Open;
    options.filter = QString::fromLatin1(kToolFileFilter);
    options.defaultSuffix = QStringLiteral("tool");
    const QString path = utChooseFile(this, utFileKind::kToolFiles, options);
    if (path.isEmpty())
        return;
    mcToolEntries imported;
    mcToolDatabaseFile::Load(path, imported, &utDefaultDiagnosticSink());
    // Success is judged by what arrived: a cancelled choice or a file that yields no entries
    // leaves the database as it was.
    if (imported.empty())
        return;
    // New identifiers keep the imported entries apart from those already here, for instance when a
    // file exported from this database comes back. The lock is lifted so that they can be edited.
    for (auto& entry : imported) {
        entry->NewId();
        entry->SetLocked(false);
    }
    // A file that begins with a group keeps its own grouping and goes behind the selected entry's
    // run. One that begins with a loose tool gets a new group to hold everything.
    if (!IsStart(imported.front().get())) {
        OnNewGroup();
        // Into the new group, which is now the selection.
        InsertEntries(m_database.Entries(), imported, SelectedIndex(), true);
    } else {
        InsertEntries(m_database.Entries(), imported, RunEnd(m_database.Entries(), SelectedIndex()), true);
    }
    AssignGroupPaths(m_database.Entries());
    // The nodes are out of date by now, but their pointers still hold: the list may move its
    // unique_ptrs, not the entries they own. So the same entry stays selected.
    RebuildTree(EntryOf(m_tree->currentItem()));
}

void mcToolDatabaseDialog::OnExport() {
    const int index = SelectedIndex();
    // RunEnd is called before index is checked, so it must accept -1, as it must in OnImport and
    // OnApply.
    const int last = RunEnd(m_database.Entries(), index);
    if (index < 0 || last < 0)
        return;
    utFileDialogOptions options;
    options.mode = utFileDialogOptions::Mode::Save;
    options.filter = QString::fromLatin1(kToolFileFilter);
    options.defaultSuffix = QStringLiteral("tool");
    options.fileName = m_database.Entries()[size_t(index)]->GetName();
    const QString path = utChooseFile(this, utFileKind::kToolFiles, options);
    // Writes from the list, so edits in the panel that were not applied are not exported.
    if (!path.isEmpty())
        mcToolDatabaseFile::Save(m_database.Entries(), path, &utDefaultDiagnosticSink(), index, last);
}

void mcToolDatabaseDialog::OnNew() {
    if (m_database.IsReadOnly())
        return;
    // Nothing enters the list yet and the tree keeps its selection, which OnApply later uses as
    // the place to insert.
    m_panel->StartNewEntry(mcToolPanelModel::PrimedData(m_jobInMM));
    UpdateButtons();
}

void mcToolDatabaseDialog::OnCopy() {
    const int index = SelectedIndex();
    if (index < 0 || m_database.IsReadOnly())
        return;
    mcToolEntries& entries = m_database.Entries();
    mcToolEntries copies;
    if (!CopyEntries(entries, index, copies) || copies.empty())
        return;
    // Without new identifiers a copy could not be told from its original by id. Copies of locked
    // entries come out unlocked.
    for (auto& copy : copies) {
        copy->NewId();
        copy->SetLocked(false);
    }
    const mcTool* first = copies.front().get();
    const mcTool* selected = entries[size_t(index)].get();
    if (IsStart(selected)) {
        // The open flag also serves as the side: true inserts after the start marker, inside the
        // group; false inserts before it, outside.
        const bool open = static_cast<const mcToolGroupMarker*>(selected)->GetFlag();
        InsertEntries(entries, copies, index, open);
    } else {
        InsertEntries(entries, copies, index, true);
    }
    AssignGroupPaths(entries);
    RebuildTree(first);
}

// Takes one of three ways: a pending new entry is built and inserted, a group's start marker is
// changed in place, and an existing tool is replaced by a newly built one. False means that the
// list was not changed, which OnOK relies on to stay open.
bool mcToolDatabaseDialog::OnApply() {
    const int index = SelectedIndex();
    if (m_database.IsReadOnly())
        return false;
    mcToolEntries& entries = m_database.Entries();
    if (m_panel->IsNewEntryPending()) {
        std::unique_ptr<mcTool> tool = m_panel->BuildTool();
        if (!tool)
            return false;
        // A shared tool number is only pointed out and does not stop the insertion. Null is passed
        // because no existing entry is being replaced.
        const QString duplicate = mcToolPanelModel::DuplicateNumberWarning(entries, *tool, nullptr);
        if (!duplicate.isEmpty())
            utMessageBox(duplicate, MB_ICONINFORMATION, GetProductName());
        m_panel->SaveTypeDefaults();
        // The address must be taken before the move below, which leaves tool null.
        const mcTool* added = tool.get();
        mcToolEntries in;
        in.push_back(std::move(tool));
        // After the selected entry: first inside an open group, else past a run's end.
        const bool intoGroup = index >= 0 && IsStart(entries[size_t(index)].get()) &&
                               static_cast<const mcToolGroupMarker*>(entries[size_t(index)].get())->GetFlag();
        InsertEntries(entries, in, intoGroup ? index : RunEnd(entries, index), true);
        AssignGroupPaths(entries);
        RebuildTree(added);
        return true;
    }
    if (index < 0)
        return false;
    mcTool* current = entries[size_t(index)].get();
    if (current->IsLocked())
        return false;
    // The marker is edited, not rebuilt, so its open flag and its address stay the same.
    if (IsStart(current)) {
        const QString name = m_panel->Item<QLineEdit>(TOOLPANEL_NAME)->text().trimmed();
        if (name.isEmpty()) {
            utMessageBox(mcToolString(kToolInvalidHeadingId, kToolInvalidHeadingText) +
                             mcToolString(kToolNameMissingId, kToolNameMissingText),
                         MB_ICONEXCLAMATION, GetProductName());
            return false;
        }
        current->SetName(name);
        current->SetNotes(m_panel->Item<QPlainTextEdit>(TOOLPANEL_NOTES)->toPlainText());
        AssignGroupPaths(entries);
        RebuildTree(current);
        return true;
    }
    std::unique_ptr<mcTool> tool = m_panel->BuildTool();
    if (!tool)
        return false;
    // Holding Shift and Ctrl while applying locks the tool. From then on the panel shows it
    // without allowing edits, and Apply and Delete refuse it.
    if (utIsKeyDown(VK_SHIFT) && utIsKeyDown(VK_CONTROL))
        tool->SetLocked(true);
    // The entry about to be replaced is passed along, so that its own number does not count as a
    // duplicate.
    const QString duplicate = mcToolPanelModel::DuplicateNumberWarning(entries, *tool, current);
    if (!duplicate.isEmpty())
        utMessageBox(duplicate, MB_ICONINFORMATION, GetProductName());
    m_panel->SaveTypeDefaults();
    // Destroys the old tool, so neither current nor the node's pointer may be used from here on.
    // RebuildTree is given the address of the new one.
    entries[size_t(index)] = std::move(tool);
    AssignGroupPaths(entries);
    RebuildTree(entries[size_t(index)].get());
    return true;
}

void mcToolDatabaseDialog::OnOK() {
    // A pending new entry needs no selection: OnApply inserts it and selects it, so
    // GetSelectedToolCopy then returns the new tool.
    if (SelectedIndex() < 0 && !m_panel->IsNewEntryPending())
        return;
    // Unapplied edits are applied first; a refusal keeps the dialog open.
    if (m_panel->IsModified() && !m_database.IsReadOnly() && !OnApply())
        return;
    m_database.Save(&utDefaultDiagnosticSink()); // refuses a read-only database; reports a failed write
    accept();
}
