#pragma once
// A toolbox of the main frame's panes: a task panel of command groups (a caption over a grid
// of buttons) and at most one hosted task-panel form below them.  A button click is ignored
// while the program works; otherwise the toolbox becomes the frame's form toolbox and the
// command is posted to the main window, exactly like a menu command.  Removing the hosted form
// is refused while the program works; a form that cannot replace the hosted one is refused.
#include "util/gui/utTaskPanelDlg.h"
#include "util/gui/utTaskPanelItem.h"

#include <QColor>
#include <QPixmap>
#include <QPointer>
#include <QScrollArea>
#include <QSize>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class AppStringTable;
class CommandRegistry;
class QFrame;
class QGridLayout;
class QLabel;
class QVBoxLayout;
class TolvaneAppToolbox;
class utTaskPanelDlg;
class uiTaskPanelPaintManager;
struct uiTaskPanelCaptionLayout;
struct uiTaskPanelGroups;

class TolvaneTaskPanel : public QScrollArea {
    Q_OBJECT
public:
    explicit TolvaneTaskPanel(TolvaneAppToolbox* toolbox);

    // Posted on a double-click on empty panel space or on a group caption; 0: none.
    void SetDoubleClickCommand(int id) { m_doubleClickCommand = id; }
    int GetDoubleClickCommand() const { return m_doubleClickCommand; }
    // An item was clicked.
    void OnClick(int id);

    QWidget* Content() const { return m_content; }
    QVBoxLayout* ContentLayout() const { return m_layout; }

    // As wide as the groups and the hosted form need beside the vertical scroll bar, and at least
    // the pane's own width (pixels), so that the pane holding the panel never cuts a form off at
    // the side; it scrolls only vertically.
    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;
    void SetMinimumWidth(int pixels) {
        m_minimumWidth = pixels;
        updateGeometry();
    }

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // A new layout of the content (a form arrived, grew or left) changes the panel's hints.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TolvaneAppToolbox* m_toolbox;
    int m_doubleClickCommand = 0;
    int m_minimumWidth = 0;
    QWidget* m_content;
    QVBoxLayout* m_layout;
};

// One command group of a toolbox.
struct TolvaneAppToolboxGroup {
    int groupId = 0;   // also the string id of its caption
    int toolbarId = 0; // the toolbar table it was first built from
    std::vector<int> commandIds;
    QFrame* frame = nullptr; // owned by the panel
    QLabel* caption = nullptr;
    QGridLayout* grid = nullptr;
    int maxItemsPerRow = 0; // 0: one item a row (captions beside icons), else icons in rows
    QSize iconSize{20, 20}; // pixels, of its buttons' and links' pictures
};

class TolvaneAppToolbox : public QWidget, public utTaskPanelItem {
    Q_OBJECT
public:
    // What the toolbox needs from the application.
    struct Services {
        const AppStringTable* strings = nullptr;
        CommandRegistry* registry = nullptr; // buttons mirror their command's state
        // The command ids of a toolbar table, or null when there is no such toolbar.
        std::function<const std::vector<int>*(int toolbarId)> toolbar;
        // Posts a command clicked in this toolbox to the main window.
        std::function<void(TolvaneAppToolbox* toolbox, int commandId)> postCommand;
    };

    explicit TolvaneAppToolbox(Services services, QWidget* parent = nullptr);
    ~TolvaneAppToolbox() override;

    TolvaneTaskPanel* GetTaskPanel() const { return m_panel; }
    // The panel's background is painted by `manager` (owned); without one it is the flat
    // background colour.
    void SetPaintManager(std::unique_ptr<uiTaskPanelPaintManager> manager);
    uiTaskPanelPaintManager* GetPaintManager() const { return m_paintManager.get(); }
    // The information block below the groups changed: the panel keeps room for it again and
    // draws it.
    void RefreshInfoBlock();
    // Icons only, in rows (the drawing and toolpath toolboxes), or captions beside icons.
    void SetIconLayout(bool iconsOnly) { m_iconLayout = iconsOnly; }
    bool GetIconLayout() const { return m_iconLayout; }

    // Adds the items of `ids` (all of the toolbar when null) that the toolbar holds, and empty
    // cells for ids 0 and -1, to group `groupId` (made when missing, with caption string
    // `groupId`).  False when the toolbar does not exist; calling it again appends to the group.
    bool AddCommandGroup(int toolbarId, int groupId, const std::vector<int>* ids,
                         QSize iconSize = QSize(20, 20), bool expandable = false);
    TolvaneAppToolboxGroup* FindGroup(int groupId);
    const std::vector<std::unique_ptr<TolvaneAppToolboxGroup>>& Groups() const { return m_groups; }
    bool IsEmpty() const { return m_groups.empty(); }
    // Limits the icons of a row; 0 lays the group out one item a row.
    void SetMaxItemsPerRow(int groupId, int count);

    bool ShowCommandGroups();
    bool HideCommandGroups();
    bool HideCommandGroup(int groupId);
    // Removes the hosted form and every group; false (and nothing changed) when the form
    // cannot be removed now.
    bool Clear();

    // Group items: a line of text, or a link that runs `commandId` with a tool tip.  A link stands
    // left-aligned like the command buttons, its caption beside `picture`; without one the
    // picture's place stays blank, so that every caption of the panel starts at the same place.
    bool AddTextItem(int groupId, const QString& text);
    bool AddLinkItem(int groupId, int commandId, const QString& caption, const QString& toolTip,
                     const QPixmap& picture = QPixmap());
    bool RemoveGroupItems(int groupId);
    // A widget of the program's own as the group's item, without margins (the layer panel).
    bool AddControlItem(int groupId, QWidget* control);
    bool HideGroupCaption(int groupId);

    // Hosts `form` in a group of its own (caption string `titleStringId`), below the command
    // groups, after removing the hosted form.  The toolbox owns the form from then on.  Null
    // when the hosted form cannot be removed now, or when `form`'s OnInitDialog fails: the caller
    // keeps `form`.
    QWidget* ShowForm(utTaskPanelDlg* form, int dialogId, int titleStringId, int iconId);
    // The picture drawn in the caption of forms shown with icon `iconId`; a null one removes it.
    void SetFormIcon(int iconId, const QPixmap& picture);
    // A command's toolbox picture; null when it has none.
    static QPixmap CommandPicture(int commandId);
    // Takes the form out (OnDestroy, then deleted); false while the program works, with the
    // message of that refusal, and the form stays.
    bool RemoveActiveForm();
    bool HasActiveForm() const { return m_activeForm != nullptr; }
    utTaskPanelDlg* GetActiveForm() const { return m_activeForm; }
    int GetFormWidth() const { return m_formWidth; }
    // A hosted form of fixed width is centred in the panel by its paint manager's margin
    // (pixels); -1 when there is none (no form, or one that grows with the pane).
    void CentreFormGroup();
    int GetFormGroupLeftMargin() const;
    // A hosted form's caption: 36 pixels in the drawing and toolpath panels (38 for a form with a
    // tab caption), 25 in the start-up one.
    int FormCaptionHeight(bool tabCaption = false) const;
    // The shown groups' extent in the panel's content and their face colour, for the paint
    // manager.
    uiTaskPanelGroups GroupsForPainting() const;
    // The dialog id the hosted form was shown with; 0 without a form.
    int GetActiveDialogId() const { return m_activeForm ? m_activeDialogId : 0; }

    // The item's colour behind a hosted form.
    QColor GetBackgroundColour() const override;
    // Also the shade of the group captions, which follow it.
    void SetBackgroundColour(const QColor& colour);

    // Called when a full-panel form arrives (hide = true) or leaves: the toolpath pane hides
    // its toolpath list meanwhile.
    void SetFullPanelHandler(std::function<void(bool hide)> handler) {
        m_fullPanelHandler = std::move(handler);
    }

    const Services& GetServices() const { return m_services; }

private:
    // A form's caption (`formCaption`) is drawn by the paint manager.
    QFrame* MakeGroupFrame(int groupId, const QString& caption, bool formCaption);
    void AddButton(TolvaneAppToolboxGroup& group, int id, QSize iconSize);
    void PlaceItem(TolvaneAppToolboxGroup& group, QWidget* item);
    void ShadeCaption(QLabel* caption) const;
    // The command and form-caption pictures, drawn for a light panel, toned for the application's palette.
    void TonePictures();
    // The panel's margins and each group's distance between caption and items in the drawing and
    // toolpath panels, for the groups shown now and whether they need the scroll bar.
    void PlaceGroups();
    // Puts the group's items in rows of icons or one a row.
    static void ArrangeGroup(TolvaneAppToolboxGroup& group);
    static void AddCaptionIcon(QLabel* caption, const QPixmap& picture,
                               const uiTaskPanelCaptionLayout& place);

    Services m_services;
    TolvaneTaskPanel* m_panel;
    std::vector<std::unique_ptr<TolvaneAppToolboxGroup>> m_groups;
    QPointer<utTaskPanelDlg> m_activeForm;
    QPointer<QFrame> m_activeGroup;
    int m_formWidth = 0;
    int m_activeDialogId = 0;
    bool m_iconLayout = false;
    std::map<int, QPixmap> m_formIcons; // by icon id
    QColor m_background{0xD6, 0xE4, 0xF5};
    std::function<void(bool)> m_fullPanelHandler;
    std::unique_ptr<uiTaskPanelPaintManager> m_paintManager;
};

inline constexpr const char* kRemoveWhileWorkingText = "Error: Removing dialog box while app is working !";
