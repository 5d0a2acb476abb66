#pragma once
// "Toolpath List": the job's toolpaths in calculation order, each with a visibility box and, when
// it has its own preview colour, a swatch.  Selecting an item makes its toolpath current, the box
// shows or hides it (its 2D preview and 3D drawing follow the manager's visibility), the arrows
// move the current toolpath in the list (the order toolpaths are saved in), a double click opens
// its form, a right click offers the visibility commands of the "Toolpath" menu for that toolpath.
// "Show 2D previews " and "Solid" switch the drawing's toolpath previews.  Kept in step with the
// manager through its notices; refilling never sends visibility back.
#include "machining/mcToolpathMonitor.h"
#include "util/gui/utTaskPanelDlg.h"

#include <memory>

class QCheckBox;
class CListCtrlEx;
class QToolButton;
class mcToolpath;
class mcToolpathManager;
class uiToolpathRowList;

enum CToolpathListControl : int {
    kIdListShowPreviews = 1000,
    kIdListMoveUp = 1024,
    kIdListMoveDown = 1025,
    kIdListItems = 1190,
    kIdListToggleControl = 1427,
    kIdListSolid = 1566,
    kIdListTitle = 1965,
};

// The commands of the item's pop-up menu.
enum CToolpathListMenuCommand : int {
    kIdMenuShowAll = 33379,
    kIdMenuShowThis = 33380,
    kIdMenuHideThis = 33381,
    kIdMenuHideAll = 33382,
    kIdMenuShowOnlyThis = 33383,
    kIdMenuShowAllButThis = 33384,
};

class CToolpathListDialog : public utTaskPanelDlg, public mcToolpathMonitor {
    Q_OBJECT
public:
    static constexpr int kDialogId = 200;
    // The item's swatch colour (QColor), invalid when the toolpath has no colour of its own.
    static constexpr int kSwatchColourRole = Qt::UserRole + 1;

    explicit CToolpathListDialog(mcToolpathManager& toolpaths, QWidget* parent = nullptr);
    ~CToolpathListDialog() override;

    void CreateControls() override;
    bool OnInitDialog() override;
    void OnDestroy() override;
    QString GetToolTipText(int controlId) const override;

    void FillList();
    void SelectItem(int index);
    void UpdateMoveButtons();
    void UpdatePreviewChecks();
    // A right click on item `index`: the pop-up menu at the cursor, then the chosen command for
    // that toolpath.  Nothing while the panel is hidden or for an index that is no toolpath.
    void OnItemRightClick(int index);
    // Runs a command of the pop-up menu for toolpath `index`; false for an unknown command.
    bool RunMenuCommand(int command, int index);

    void OnToolpathChanged(mcToolpath* toolpath) override;
    void OnCurrentToolpathChanged(mcToolpath* toolpath) override;
    void OnToolpathListChanged() override;

    // The 2D previews drawn filled (process-wide).
    static bool IsSolidPreviews() { return s_solidPreviews; }

private:
    void OnShowPreviewsClicked();
    void OnSolidClicked();

    static inline bool s_solidPreviews = false;

    mcToolpathManager& m_toolpaths;
    CListCtrlEx* m_list = nullptr;
    std::unique_ptr<uiToolpathRowList> m_rows; // the list's rows and handlers, with the arrows
    QCheckBox* m_previews = nullptr;
    QCheckBox* m_solid = nullptr;
    bool m_filling = false;
};
