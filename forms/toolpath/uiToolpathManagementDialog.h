#pragma once
// "Toolpath Control": a floating, resizable twin of the toolpath list with a box that shows or
// hides every toolpath at once and a properties area where the current toolpath's name and notes
// are edited.  One window at most in the process; "Hide", Escape and the close box only hide it.
// Kept in step with the toolpath manager through its notices; refilling never sends visibility
// back.
#include "machining/mcToolpathMonitor.h"
#include "util/gui/utTaskPanelDlg.h"

#include <memory>

class QCheckBox;
class QLineEdit;
class CListCtrlEx;
class QPlainTextEdit;
class QPushButton;
class QRect;
class QToolButton;
class mcToolpath;
class mcToolpathManager;
class uiToolpathRowList;

enum uiToolpathManagementControl : int {
    kIdControlHide = 2,
    kIdControlMoveUp = 1024,
    kIdControlMoveDown = 1025,
    kIdControlTitle = 1067,
    kIdControlApply = 1417,
    kIdControlLine = 1420,
    kIdControlItems = 1422,
    kIdControlShowAll = 1423,
    kIdControlProperties = 1424,
    kIdControlNameLabel = 1425,
    kIdControlName = 1426,
    kIdControlNotesLabel = 1427,
    kIdControlNotes = 1893,
};

class uiToolpathManagementDialog : public utTaskPanelDlg, public mcToolpathMonitor {
    Q_OBJECT
public:
    static constexpr int kDialogId = 423;
    // The smallest window, pixels.
    static constexpr int kMinWidth = 180;
    static constexpr int kMinHeight = 380;

    // Replaces (deletes) the window there was and becomes the one window.
    uiToolpathManagementDialog(mcToolpathManager& toolpaths, const QColor& background);
    ~uiToolpathManagementDialog() override;

    // The one window; null before the first is made.
    static uiToolpathManagementDialog* Instance();

    void CreateControls() override;
    bool OnInitDialog() override;
    void OnDestroy() override;

    void FillList();
    void SelectItem(int index);
    void UpdateMoveButtons();
    // Ticked when every toolpath is visible, partly when some are, clear when none is.
    void UpdateAllCheck();
    // The current toolpath's name and notes, or an empty, disabled area without one.
    void UpdateProperties();
    // The show-all box: with one toolpath it flips that one; otherwise shows all while fewer than
    // half are visible, else hides all.
    void OnShowAll();
    // Takes the notes, and the name unless it is empty or another toolpath (letter case
    // ignored) already has it: then the old name returns.
    void OnApply();
    void OnCancel();

    void OnToolpathChanged(mcToolpath* toolpath) override;
    void OnCurrentToolpathChanged(mcToolpath* toolpath) override;
    void OnToolpathListChanged() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void OnNameEdited();

    static inline uiToolpathManagementDialog* s_instance = nullptr;

    mcToolpathManager& m_toolpaths;
    QCheckBox* m_showAll = nullptr;
    CListCtrlEx* m_list = nullptr;
    std::unique_ptr<uiToolpathRowList> m_rows; // the list's rows and handlers, with the arrows
    QPlainTextEdit* m_notes = nullptr;
    QLineEdit* m_name = nullptr;
    QPushButton* m_apply = nullptr;
    bool m_filling = false;
};

// Makes the window when there is none (for the application's toolpath manager); with a
// rectangle, moves and sizes it there (screen pixels); then shows or hides it.
void ShowToolpathManagementDialog(bool show, const QRect* rectangle);
