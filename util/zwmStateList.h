#pragma once
// The window-layout store: named window states (the document's modeless dialogs, the main
// window, the 2D and 3D view frames) saved to and restored from one settings section together
// with the monitor arrangement they belong to.  Saved states come back only on the same
// arrangement.
#include "util/z3dScreenLayout.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

// One saved window state; the name is compared without regard to case.
class zwmState {
public:
    explicit zwmState(const QString& name = QString()) : name(name) {}

    void CopyFrom(const zwmState& other) { *this = other; }

    // "1|<name>|<visible>|<dialog>|<maximised>|<left> <top> <right> <bottom>|"
    QString ToText() const;
    // None for a missing or empty piece, a version of 2 or more, or fewer than four numbers.
    static std::optional<zwmState> FromText(const QString& text);

    // Through the settings store: false when section or key is empty.
    bool ToProfile(const QString& section, const QString& key) const;
    static std::optional<zwmState> FromProfile(const QString& section, const QString& key);

    QString name;
    bool visible = false;
    bool dialog = false;
    bool maximised = false;
    // Screen pixels for dialogs and the main window; the parent's client area for view frames.
    z3dScreenRect rectangle;

    friend bool operator==(const zwmState&, const zwmState&) = default;
};

class zwmStateList {
public:
    // Deletes every entry and takes the current monitors (the caller reads them from the GUI).
    void Reset(const std::vector<z3dScreenRect>& currentMonitors);

    // None for an empty name; else the first entry of that name (any case), appended when
    // missing and `add` is true.
    zwmState* FindOrAdd(const QString& name, bool add);
    zwmState* Find(const QString& name) { return FindOrAdd(name, false); }
    // Copies the entry into the store's entry of its name (added when missing); nothing for an
    // empty name.
    void Update(const zwmState& entry);

    // "ScreenLayout", "WindowInfoCount" and "WindowInfo<n>" in `section`.
    bool Save(const QString& section) const;
    // False, and the store unchanged, when the saved arrangement differs from the current one or
    // any entry cannot be read.
    bool Load(const QString& section);

    const std::vector<zwmState>& Entries() const { return m_entries; }
    const z3dScreenLayout& ScreenLayout() const { return m_screenLayout; }

private:
    std::vector<zwmState> m_entries;
    z3dScreenLayout m_screenLayout;
    bool m_hasScreenLayout = false;
};

// The section the application keeps its layout in.
inline constexpr const char* kWindowLayoutSection = "WindowLayout";
