#pragma once
// " Node Properties": the exact position of one node typed during node editing (the node's
// menu, or X over a node).  Apply stays disabled until an edit changes and then becomes the
// default button; before that Enter cancels.  Positions in the job's units.  A modal dialog run
// through utUiHooks::DoModal; controls are reached by id.
#include "geometry/gePoint2.h"

#include <QDialog>
#include <map>

enum uiNodePropertiesControl : int {
    kIdNodeApply = 1,
    kIdNodeCancel = 2,
    kIdNodeXLabel = 1055,
    kIdNodeYLabel = 1056,
    kIdNodeX = 1511,
    kIdNodeXUnit = 1512,
    kIdNodeY = 1513,
    kIdNodeYUnit = 1514,
};

class uiNodePropertiesDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 456;

    uiNodePropertiesDialog(const gePoint2& position, bool inMM, QWidget* parent = nullptr);

    QWidget* GetDlgItem(int id) const;
    template <class T> T* Item(int id) const { return dynamic_cast<T*>(GetDlgItem(id)); }
    // The position typed (read at Apply), and whether an edit changed.
    const gePoint2& Position() const { return m_position; }
    bool IsChanged() const { return m_changed; }

private:
    template <class T> T* Add(int id, T* control) {
        m_controls[id] = control;
        return control;
    }
    void OnEdited();
    void OnApply();

    gePoint2 m_position;
    bool m_changed = false;
    std::map<int, QWidget*> m_controls;
};
