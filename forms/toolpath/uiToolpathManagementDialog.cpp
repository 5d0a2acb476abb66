/*
 * Runs the floating toolpath window: a row list for order, visibility and selection, a box for
 * overall visibility, and fields for the current toolpath's name and notes. Manager notices
 * refresh the rows, the box and the fields, while user actions go to the manager or to the current
 * toolpath. m_filling, shared by reference with the row list, marks the window's own writes so
 * that they are not taken for the user's. The controls are null until CreateControls has run,
 * hence the pointer checks in the refresh methods. s_instance holds the one window, which is kept
 * while hidden.
 */
#include "forms/toolpath/uiToolpathManagementDialog.h"

#include "app/document/job/AppJob.h"
#include "cad/gxCadDocument.h"
#include "calc/calcEditingForms.h"
#include "forms/toolpath/uiToolpathListRows.h"
#include "machining/mcTool.h"
#include "machining/mcToolpath.h"
#include "machining/mcToolpathManager.h"
#include "util/utAppServices.h"
#include "util/utParameter.h"
#include "util/utUiHooks.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// The parameter a toolpath made from a template keeps its base name in.
const char* const kManagementBaseNameKey = "mcBaseToolpathName";
constexpr int kManagementNoException = -1; // SetAllVisible: no toolpath excepted
} // namespace

uiToolpathManagementDialog::uiToolpathManagementDialog(mcToolpathManager& toolpaths, const QColor& background)
    : utTaskPanelDlg(nullptr), mcToolpathMonitor(&toolpaths), m_toolpaths(toolpaths) {
    if (s_instance) {
        // The old window is detached before it is deleted. Its destructor clears s_instance, so
        // this has to happen before the new window is stored there.
        uiToolpathManagementDialog* previous = s_instance;
        previous->OnDestroy();
        delete previous;
    }
    s_instance = this;
    SetBackgroundColourOverride(background);
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("Toolpath Control"));
    setMinimumSize(kMinWidth, kMinHeight);
}

uiToolpathManagementDialog::~uiToolpathManagementDialog() {
    // The test keeps a window that is not the registered one from clearing another's entry.
    if (s_instance == this)
        s_instance = nullptr;
}

uiToolpathManagementDialog* uiToolpathManagementDialog::Instance() {
    return s_instance;
}

void uiToolpathManagementDialog::CreateControls() {
    auto* layout = new QVBoxLayout(this);
    auto* titleRow = new QHBoxLayout;
    auto* title = Add(kIdControlTitle, new QLabel(QStringLiteral("Toolpaths"), this));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    titleRow->addWidget(title);
    titleRow->addStretch(1);
    m_showAll = Add(kIdControlShowAll, new QCheckBox(this));
    m_showAll->setTristate(true);
    titleRow->addWidget(m_showAll);
    layout->addLayout(titleRow);
    m_list = Add(kIdControlItems, new CListCtrlEx(this));
    layout->addWidget(m_list, 1);
    auto* moveRow = new QHBoxLayout;
    moveRow->addStretch(1);
    auto* up = Add(kIdControlMoveUp, new QToolButton(this));
    up->setArrowType(Qt::UpArrow);
    auto* down = Add(kIdControlMoveDown, new QToolButton(this));
    down->setArrowType(Qt::DownArrow);
    moveRow->addWidget(up);
    moveRow->addWidget(down);
    layout->addLayout(moveRow);

    layout->addWidget(Add(kIdControlProperties, new QLabel(QStringLiteral("Toolpath Properties"), this)));
    auto* grid = new QGridLayout;
    grid->addWidget(Add(kIdControlNotesLabel, new QLabel(QStringLiteral("Notes:"), this)), 0, 0,
                    Qt::AlignTop);
    m_notes = Add(kIdControlNotes, new QPlainTextEdit(this));
    grid->addWidget(m_notes, 0, 1);
    grid->addWidget(Add(kIdControlNameLabel, new QLabel(QStringLiteral("Name:"), this)), 1, 0);
    m_name = Add(kIdControlName, new QLineEdit(this));
    grid->addWidget(m_name, 1, 1);
    layout->addLayout(grid);
    auto* applyRow = new QHBoxLayout;
    applyRow->addStretch(1);
    m_apply = Add(kIdControlApply, new QPushButton(QStringLiteral("Apply"), this));
    applyRow->addWidget(m_apply);
    layout->addLayout(applyRow);
    auto* line = Add(kIdControlLine, new QFrame(this));
    line->setFrameShape(QFrame::HLine);
    layout->addWidget(line);
    layout->addWidget(Add(kIdControlHide, new QPushButton(QStringLiteral("Hide"), this)));

    uiToolpathRowList::Hooks hooks;
    // Ticks are ignored while the window is hidden.
    hooks.takesTicks = [this] { return isVisible(); };
    hooks.afterTick = [this] { UpdateAllCheck(); };
    hooks.afterCurrentRow = [this] { UpdateProperties(); };
    // Made once the list and arrows exist, since its constructor sets up the list and connects
    // them. It keeps a reference to m_filling, so both classes see the same flag.
    m_rows =
        std::make_unique<uiToolpathRowList>(m_toolpaths, m_list, up, down, this, m_filling, std::move(hooks));
    // clicked comes from the user's action and not from setCheckState, so UpdateAllCheck can set
    // the box without running OnShowAll.
    connect(m_showAll, &QCheckBox::clicked, this, [this] { OnShowAll(); });
    connect(m_name, &QLineEdit::textChanged, this, [this] { OnNameEdited(); });
    // textChanged also comes from setPlainText, so the flag keeps a refresh from enabling Apply.
    connect(m_notes, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_filling)
            m_apply->setEnabled(true);
    });
    connect(m_apply, &QPushButton::clicked, this, [this] { OnApply(); });
    connect(Item<QPushButton>(kIdControlHide), &QPushButton::clicked, this, [this] { OnCancel(); });
}

bool uiToolpathManagementDialog::OnInitDialog() {
    if (!utTaskPanelDlg::OnInitDialog())
        return false;
    // The first fill takes the same path as a later list change, so rows, arrows and box start out
    // consistent.
    OnToolpathListChanged();
    return true;
}

// Both places that delete a window by hand call this first.
void uiToolpathManagementDialog::OnDestroy() {
    Detach();
}

void uiToolpathManagementDialog::OnCancel() {
    hide();
}

void uiToolpathManagementDialog::keyPressEvent(QKeyEvent* event) {
    // Escape is handled before the base class sees it, so it hides the window just as the Hide
    // button does.
    if (event->key() == Qt::Key_Escape) {
        OnCancel();
        return;
    }
    utTaskPanelDlg::keyPressEvent(event);
}

void uiToolpathManagementDialog::closeEvent(QCloseEvent* event) {
    // The close box hides the window; it is kept for the next toggle.
    event->ignore();
    OnCancel();
}

void uiToolpathManagementDialog::FillList() {
    if (!m_rows)
        return;
    m_rows->Fill();
    // Fill leaves no row selected, so the manager's current toolpath is selected again here, which
    // also refreshes the properties.
    if (m_list->GetItemCount() > 0)
        SelectItem(m_toolpaths.GetCurrentIndex());
    else
        UpdateProperties(); // no toolpath left to show
}

// The properties follow the manager's current index, not the argument, and are refreshed even when
// the list has no such row. While m_filling is set nothing happens; after a row click the
// afterCurrentRow hook does the refresh instead.
void uiToolpathManagementDialog::SelectItem(int index) {
    if (m_filling || !m_rows)
        return;
    m_rows->Select(index);
    UpdateProperties();
}

void uiToolpathManagementDialog::UpdateMoveButtons() {
    if (m_rows)
        m_rows->UpdateMoveButtons();
}

void uiToolpathManagementDialog::UpdateAllCheck() {
    if (!m_showAll)
        return;
    const int visible = m_toolpaths.GetNumVisibleToolpaths();
    // Zero is tested first, so an empty manager, where visible and count are both 0, leaves the
    // box clear instead of ticked. With three toolpaths, two visible give the partly ticked state.
    m_showAll->setCheckState(visible == 0                        ? Qt::Unchecked
                             : visible == m_toolpaths.GetCount() ? Qt::Checked
                                                                 : Qt::PartiallyChecked);
}

void uiToolpathManagementDialog::UpdateProperties() {
    if (!m_name)
        return;
    const mcToolpath* current = m_toolpaths.GetToolpath(m_toolpaths.GetCurrentIndex());
    // setText and setPlainText fire the edit handlers, which would enable Apply without the flag.
    // Text typed but not yet applied is replaced by the stored values.
    m_filling = true;
    for (int id : {kIdControlNotesLabel, kIdControlNotes, kIdControlNameLabel, kIdControlName})
        GetDlgItem(id)->setEnabled(current != nullptr);
    m_name->setText(current ? current->GetName() : QString());
    m_notes->setPlainText(current ? current->GetToolpathNotes() : QString());
    m_apply->setEnabled(false);
    m_filling = false;
}

// The click has already moved the box to its next state, but that state is not used: the choice
// comes from the visible count, and UpdateAllCheck then sets the box to match the result.
void uiToolpathManagementDialog::OnShowAll() {
    const int count = m_toolpaths.GetCount();
    const int visible = m_toolpaths.GetNumVisibleToolpaths();
    if (count == 1) {
        m_toolpaths.SetToolpathVisible(0, visible == 0);
    } else if (count > 1) {
        // The division drops the remainder: with five toolpaths the limit is 2, so one visible
        // shows all and two visible hide all.
        m_toolpaths.SetAllVisible(visible < count / 2, kManagementNoException);
    }
    UpdateAllCheck();
    if (gxCadDocument* document = GetAppCadDocument())
        document->RedrawDrawingView(true);
}

void uiToolpathManagementDialog::OnNameEdited() {
    if (m_filling)
        return;
    const QString name = m_name->text().trimmed();
    // A name the manager already holds, the current toolpath's own included, leaves Apply
    // disabled.
    m_apply->setEnabled(!name.isEmpty() && !m_toolpaths.ToolpathNameExists(name));
}

void uiToolpathManagementDialog::OnApply() {
    mcToolpath* current = m_toolpaths.GetToolpath(m_toolpaths.GetCurrentIndex());
    if (!current)
        return;
    // Copied out before anything is stored, so a refresh of the fields on the way cannot change
    // what gets applied.
    const QString newName = m_name->text().trimmed();
    const QString oldName = current->GetName().trimmed();
    if (newName.isEmpty()) {
        m_name->setText(oldName);
        return;
    }
    // Stored after the test for an empty name and before the one for a taken name: an empty name
    // leaves the notes unsaved, while a taken one still saves them.
    current->SetToolpathNotes(m_notes->toPlainText());
    if (newName != oldName) {
        // Letter case alone does not make a new name: the toolpath itself counts.
        if (m_toolpaths.ToolpathNameExists(newName)) {
            m_name->setText(oldName);
        } else {
            // Only a toolpath that already has the base name parameter gets it updated; others do
            // not gain one.
            if (current->ParameterExists(QString::fromLatin1(kManagementBaseNameKey), UTP_STRING))
                current->SetString(QString::fromLatin1(kManagementBaseNameKey), newName);
            m_toolpaths.RenameToolpath(current->GetId(), newName);
        }
    }
    // When the name was not changed, this is the step that shows the notes as applied.
    m_apply->setEnabled(false);
}

void uiToolpathManagementDialog::OnToolpathChanged(mcToolpath* toolpath) {
    if (m_rows)
        m_rows->ShowToolpath(toolpath);
    UpdateAllCheck();
    // The fields are reloaded whichever toolpath changed, since they show the current one.
    UpdateProperties();
}

void uiToolpathManagementDialog::OnCurrentToolpathChanged(mcToolpath* toolpath) {
    // A null toolpath, or one the manager does not know, gives -1 and leaves the selection as it
    // is.
    const int index = m_rows ? m_rows->IndexOf(toolpath) : -1;
    if (index < 0)
        return;
    SelectItem(index);
    UpdateMoveButtons();
}

void uiToolpathManagementDialog::OnToolpathListChanged() {
    // The rows come first, because selecting the current one needs them to match the manager's new
    // indexes.
    FillList();
    UpdateMoveButtons();
    UpdateAllCheck();
}

void ShowToolpathManagementDialog(bool show, const QRect* rectangle) {
    uiToolpathManagementDialog* window = uiToolpathManagementDialog::Instance();
    if (!window) {
        window =
            new uiToolpathManagementDialog(GetAppToolpathManager(), QApplication::palette().button().color());
        // On failure the window is detached and deleted here. Its destructor clears s_instance, so
        // the next call tries again with a new one.
        if (!window->Create(nullptr)) {
            window->OnDestroy();
            delete window;
            return;
        }
    }
    // Placed before it is shown, so it opens at the requested position instead of jumping there.
    if (rectangle)
        window->setGeometry(*rectangle);
    if (show && window->isHidden())
        window->show();
    else if (!show && !window->isHidden())
        window->hide();
}
