#pragma once
// The base of every form of the drawing toolbox: a task-panel form framed by one group box
// (control 1986) that paints the form's body.  Everything else the drawing forms share is a
// convention each form follows: it sets ClearsCommandGroups in its constructor, writes and
// reads lengths in the job's units, and puts the side effects of closing into OnDestroy.
#include "util/gui/utTaskPanelDlg.h"

class QVBoxLayout;
class TolvaneFormHost;
class utXPGroupBox;

inline constexpr int kDrawingPanelGroupBoxId = 1986;
// The group box's look: style 2, a light grey caption band over a white body.
inline constexpr int kDrawingPanelGroupBoxStyle = 2;

class uiDrawingPanelDialog : public utTaskPanelDlg {
    Q_OBJECT
public:
    explicit uiDrawingPanelDialog(TolvaneFormHost& host, QWidget* parent = nullptr);

    // What the form asks of the application.
    TolvaneFormHost& Host() const { return m_host; }
    bool GetShowGroupBox() const { return m_showGroupBox; }
    utXPGroupBox* GetGroupBox() const { return m_groupBox; }

    bool OnInitDialog() override;

protected:
    // Makes the framing group box (when shown) and returns the layout the form's controls go
    // into: the box's when there is one, else the form's own.
    QVBoxLayout* CreateFrame();
    // The Close of a form shown alone: it leaves the drawing toolbox, whose command groups come
    // back when the form had cleared them.
    void CloseShownAlone();
    // The Close of a form shown over the folded command groups: they unfold again.
    void CloseOverFoldedGroups();
    void SetShowGroupBox(bool show) { m_showGroupBox = show; }

private:
    TolvaneFormHost& m_host;
    utXPGroupBox* m_groupBox = nullptr;
    bool m_showGroupBox = true;
};
