#pragma once
// The toolpath control window's place in the job's window layout: its entry
// "ToolpathManagementDialog" in the window-layout store kept in the settings section
// "WindowLayout", beside the other windows' entries, which are left as they are.
//
// Store layout in a section: "WindowInfoCount" (int) entries "WindowInfo0" ... each one text
// "1|<name>|<visible>|<dialog>|<maximised>|<left> <top> <right> <bottom>|" (flags 0 or 1, the
// rectangle in screen pixels with right = left + width and bottom = top + height).  Names are
// compared without regard to case.  Both directions only act while the program option
// WindowPreserveDialogLayout is on.
#include <QRect>
#include <QString>

#include <optional>

// One entry of the store.
struct uiWindowState {
    QString name;
    bool visible = false;
    bool dialog = false;
    bool maximised = false;
    QRect rectangle; // empty: no place recorded

    QString ToText() const;
    // None for a text that is not an entry: no version 0 or 1, a missing field or fewer than
    // four numbers in the rectangle.
    static std::optional<uiWindowState> FromText(const QString& text);
};

inline constexpr const char* kWindowLayoutSection = "WindowLayout";
inline constexpr const char* kToolpathControlWindowName = "ToolpathManagementDialog";

// Puts the window's entry into the store: visible and the rectangle when the window exists, the
// name and the dialog flag only when it does not.  False when the option is off.
bool uiSaveToolpathControlLayout(const QString& section = QString::fromLatin1(kWindowLayoutSection));
// Places the window by its entry when that holds a non-empty rectangle: an existing window is
// moved there, a missing one made there and shown or kept hidden as recorded.  False when the
// option is off or there is no such entry.
bool uiRestoreToolpathControlLayout(const QString& section = QString::fromLatin1(kWindowLayoutSection));
