#pragma once
// The monitor arrangement of the desktop: every monitor's rectangle, in the order the system
// lists them, and their union (the virtual screen).  The window-layout store saves it with the
// pane layout and reuses saved window places only on the same arrangement.  Rectangles are
// left, top, right, bottom with the right and bottom edges exclusive (a 1920 x 1080 monitor at the
// origin is 0 0 1920 1080).
//
// Settings string: "1|<count>|<virtual screen>|<monitor>|..." with each rectangle as four numbers
// separated by blanks.  Archive (version 1): int 1, int count, four ints per monitor; the virtual
// screen is not stored.
#include "platform/SerialObject.h"

#include <QString>
#include <vector>

struct z3dScreenRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    friend bool operator==(const z3dScreenRect&, const z3dScreenRect&) = default;
};

class z3dScreenLayout : public SerialObject {
    GX_DECLARE_SERIAL(z3dScreenLayout)
public:
    static constexpr int32_t kVersion = 1;
    // A saved layout of more monitors than this is not believed.
    static constexpr int kMostMonitors = 99;

    void Serialize(Archive& ar) override;

    void Clear();
    // The given monitors (the application asks the window system for them), their union grown
    // as they are added.
    void Capture(const std::vector<z3dScreenRect>& monitors);
    // Same monitors in the same order; the virtual screens are not compared.
    bool IsSameLayout(const z3dScreenLayout& other) const { return m_monitors == other.m_monitors; }
    QString ToProfileString() const;
    // Appends what the string holds (see the header); false at the first piece missing or
    // malformed, keeping what was read before it.
    bool FromProfileString(const QString& text);
    bool SaveToProfile(const QString& section, const QString& key) const;
    bool LoadFromProfile(const QString& section, const QString& key);

    const std::vector<z3dScreenRect>& Monitors() const { return m_monitors; }
    const z3dScreenRect& VirtualScreen() const { return m_virtualScreen; }

private:
    std::vector<z3dScreenRect> m_monitors;
    z3dScreenRect m_virtualScreen;
};
