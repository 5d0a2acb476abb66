#pragma once
// Keeps the main window's placement from one run to the next under "Settings"/"MainWndPos"
// (the ten-number text of util/utWindowPlacement.h): a hook on the main window that applies the
// stored placement, kept on one of the current screens, when it is made (or at the window's
// first paint) and writes the window's placement when it closes.  The hook is a child of its
// window and goes with it.
#include "util/gui/utSubclassWnd.h"
#include "util/utWindowPlacement.h"

#include <QSize>
#include <QString>

class utMainWndPlacement : public utSubclassWnd {
    Q_OBJECT
public:
    // `showCommand` -1: the placement is applied at the window's first paint.  Otherwise it is
    // applied now and the window shown with the show command it gives (`defaultSize` without a
    // stored placement).
    utMainWndPlacement(QWidget* window, int showCommand, const QSize& defaultSize,
                       const QString& section = QString::fromLatin1(kMainWindowPlacementSection),
                       const QString& key = QString::fromLatin1(kMainWindowPlacementKey));

    // The stored placement; none when absent or not ten numbers.
    std::optional<utWindowPlacement> ReadPlacement() const;
    // Writes the window's current placement.
    void WritePlacement() const;
    bool IsRestored() const { return m_restored; }

    // The desktop's monitors in the order the GUI lists them.
    static std::vector<z3dScreenRect> CurrentMonitors();

protected:
    bool WindowProc(QEvent* event) override;

private:
    // Applies the stored placement to the window; the show command it gives, or `fallback`.
    int ApplyPlacement(int fallback);

    QString m_section;
    QString m_key;
    bool m_restored = false;
};
