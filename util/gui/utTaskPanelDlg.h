#pragma once
// The base of every task-panel form.  A form builds its controls in CreateControls, registering
// each under its dialog control id (`layout->addWidget(Add(1182, new QLineEdit))`), and is reached
// by id from code and tests (`Item<QLineEdit>(1182)`).  The base
//  - paints a background matching the task-panel item that hosts it, and colours labels and
//    buttons to match the panel or the group box they sit in;
//  - turns labels holding a picture into images it draws itself, which can be shown, hidden,
//    moved, anchored to controls and clicked;
//  - shows tool tips for labels through GetToolTipText;
//  - passes its keyboard accelerators to the main window, and swallows Esc while the program
//    is working;
//  - declares the operations through which the host and the observers talk to every form.
// It is a QWidget, not a dialog: Enter and Esc never close a form.  Side effects of closing go
// into OnDestroy, which runs when the host removes the form; destructors only free memory.
#include <QColor>
#include <QPixmap>
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

class QKeyEvent;
class QLabel;
class QPainter;
class utTaskPanelItem;
class utXPGroupBox;

// One keyboard shortcut of a form: a virtual-key code with the exact Shift and Ctrl states.
struct utAccelerator {
    int virtualKey = 0;
    uint8_t shift = 0;   // 1: Shift must be down, 0: up
    uint8_t control = 0; // 1: Ctrl must be down, 0: up
    int commandId = 0;
};

// A picture label of a form, drawn by the form (or by the group box it lies in).
struct utTaskPanelDlgImage {
    int id = 0; // the label's control id
    QRect rect; // in the form's client coordinates
    bool visible = true;
    bool insideGroupBox = false; // its centre lay in a group box when the form was made
    int commandId = 0;           // sent to the form when the image is clicked; -1: not clickable
    QPixmap pixmap;
    QPointer<QWidget> anchor; // the control it follows, if any
    int anchorDx = 0;
    int anchorDy = 0;
    int anchorMode = 0;      // 0 none; 1 left edge to the control's left; 2 to the control's right
    QPointer<QLabel> source; // the hidden label it replaced, where layouts still place it
    QPoint offset;           // moved by OffsetImage relative to the label's place
};

// Where form accelerators send their commands: the main frame installs this (it posts the
// command to itself).  Without it there is no main window and no accelerator applies.
using utCommandPoster = std::function<void(int commandId)>;
void utSetMainWindowCommandPoster(utCommandPoster poster);

class utTaskPanelDlg : public QWidget {
    Q_OBJECT
public:
    // A label's tool-tip region.
    struct StaticObjectBounds {
        int id = 0;
        QRect rect; // in client coordinates, taken when the form was made
        QPointer<QWidget> control;
    };
    // A group box of the form with the colour its controls are given.
    struct GroupBoxInfo {
        QPointer<utXPGroupBox> box;
        QColor brush;
    };

    // No template id: the form paints its own solid background (every task-panel form).
    explicit utTaskPanelDlg(QWidget* parent = nullptr, int templateId = 0);
    ~utTaskPanelDlg() override;

    // Builds the controls (CreateControls) inside `parent` and runs OnInitDialog.
    bool Create(QWidget* parent);
    // OnDestroy, then hides the form; a self-deleting form is deleted later.
    void DestroyWindow();

    // The control-id builder.  Registers `control` under `id` (the first control of an id wins on
    // look-up) and returns it.
    template <class T> T* Add(int id, T* control) {
        RegisterControl(id, control);
        return control;
    }
    QWidget* GetDlgItem(int id) const;
    template <class T> T* Item(int id) const { return dynamic_cast<T*>(GetDlgItem(id)); }
    // The id `control` was registered under; -1 for none.
    int GetDlgCtrlID(const QWidget* control) const;

    // Operations of the host and observers, in their historical order.
    // Stores the hosting item (null when the form is taken out of its group), then tells the form.
    virtual void SetTaskPanelItem(utTaskPanelItem* item);
    virtual void OnAttachedToPanel() {}
    virtual void OnToolpathsChanged() {}
    virtual void SetBackgroundColourOverride(const QColor& colour);
    // The controls take the background colour again (the panel's colour changed).
    void RefreshColours();
    // Enables, disables and refreshes the form's controls after any change.
    virtual bool UpdateControls() { return true; }
    // The tool-tip text of a label, null for none.
    virtual QString GetToolTipText(int controlId) const { return QString(); }

    // What a form overrides to build itself and react.
    virtual void CreateControls() {}
    // Collects group boxes, images and tool-tip regions; a form's override calls this one.
    virtual bool OnInitDialog();
    virtual void OnDestroy() {}
    // A command posted to the form (a clicked image) with the control of that id, if any.
    virtual void OnCommand(int commandId, QWidget* control) {}
    virtual void DoDataExchange(bool saveAndValidate) {}
    // False when the exchange refused a field (FailDataExchange): the field has told the user
    // and has the focus, and the members hold what they held before that field.
    bool UpdateData(bool saveAndValidate = true);
    // Called by DoDataExchange for a value a control cannot give: shows `message`, puts the focus
    // on the control (its text selected) and makes UpdateData answer false.  Only the first
    // refusal of an exchange is shown.
    void FailDataExchange(int controlId, const QString& message);
    bool IsExchangeFailed() const { return m_exchangeFailed; }

    void AddAccelerator(int virtualKey, bool control, bool shift, int commandId);
    const std::vector<utAccelerator>& GetAccelerators() const { return m_accelerators; }

    // The previous visibility of the first image of that id (1 or 0); 0 without such image.
    int SetImageVisible(int imageId, bool visible, bool redraw);
    // 1 when the image exists, else 0.
    int OffsetImage(int imageId, int dx, int dy);
    int AnchorImage(int imageId, QWidget* control, int mode);
    int SetImageCommand(int imageId, int commandId);
    void RepositionImages();
    const utTaskPanelDlgImage* FindImage(int imageId) const;
    // Draws the visible images lying in `box` into the box's painter.
    void DrawImagesInGroupBox(utXPGroupBox* box, QPainter& painter);
    void RefreshGroupBoxBrush(utXPGroupBox* box);

    // The host item's colour, or white when not hosted.
    QColor GetPanelColour() const;
    // The colour the form fills its background with: the override, else the host item's colour,
    // else red (an unhosted form shows it plainly).
    QColor GetBackgroundColour() const;
    // The colour a label or button of the form gets; invalid: its default look.
    QColor GetControlColour(const QWidget* control) const;
    // Colours every label and button of the form (done whenever positions or colours change).
    void ApplyControlColours();

    // The text of the first tool-tip region holding `position` (client coordinates); null for none.
    QString ToolTipTextAt(const QPoint& position) const;
    // The form's share of a key press on it or its children: true when consumed.
    bool PreTranslateKey(const QKeyEvent* event);

    bool GetCollapse() const { return m_collapse; }
    void SetCollapse(bool collapse) { m_collapse = collapse; }
    bool IsFilled() const { return m_fill; }
    bool GetHostPaints() const { return m_hostPaints; }
    void SetHostPaints(bool hostPaints);
    bool GetControlParent() const { return m_controlParent; }
    void SetControlParent(bool controlParent) { m_controlParent = controlParent; }
    bool GetAutoDelete() const { return m_autoDelete; }
    void SetAutoDelete(bool autoDelete) { m_autoDelete = autoDelete; }
    // The tool box's colour for buttons; taken the first time it is set.
    void SetButtonBrushColour(const QColor& colour);
    utTaskPanelItem* GetTaskPanelItem() const { return m_item; }
    // The command groups of the hosting toolbox give way to the form while it is shown (every
    // drawing form sets it).
    bool ClearsCommandGroups() const { return m_clearsCommandGroups; }
    // The form draws its group's caption as a tab as wide as itself and reaches up under it (the
    // toolbox and its paint manager read it); off unless the form asks for it.
    bool HasTabCaption() const { return m_tabCaption; }
    void SetTabCaption(bool tabCaption) { m_tabCaption = tabCaption; }

protected:
    void SetClearsCommandGroups(bool clears) { m_clearsCommandGroups = clears; }
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    void RegisterControl(int id, QWidget* control);
    QRect ClientRect(const QWidget* control) const;
    // Where a picture label shows its picture, in client coordinates.
    QRect PictureRect(const QLabel* label) const;
    utTaskPanelDlgImage* Image(int imageId);
    void DrawImage(QPainter& painter, utTaskPanelDlgImage& image, const QPoint& offset);
    void PlaceImage(utTaskPanelDlgImage& image);

    struct Control {
        int id;
        QPointer<QWidget> widget;
    };

    std::vector<Control> m_controls;
    QColor m_buttonBrush;              // invalid: none
    utTaskPanelItem* m_item = nullptr; // not owned
    bool m_collapse = false;
    bool m_fill = false;
    bool m_hostPaints = false;
    bool m_controlParent = false; // kept for the forms' sake; nothing depends on it here
    QColor m_override;            // invalid: none
    std::vector<utAccelerator> m_accelerators;
    std::vector<std::unique_ptr<utTaskPanelDlgImage>> m_images;
    std::vector<StaticObjectBounds> m_toolTipRegions;
    std::vector<GroupBoxInfo> m_groupBoxes;
    int m_pressedImage = -1;
    bool m_pressTracked = false;
    bool m_autoDelete = false;
    bool m_clearsCommandGroups = false;
    bool m_tabCaption = false;
    bool m_destroyed = false;
    bool m_exchangeFailed = false;
};
