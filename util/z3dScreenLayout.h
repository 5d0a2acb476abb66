#pragma once
// The monitor arrangement of the desktop: every monitor's rectangle, in the order the desktop
// lists them, and their union (the virtual screen).  Saved window positions are reused only on
// the same arrangement.  The caller reads the monitors (the GUI's screens) and hands them in.
#include <QRect>
#include <QString>

#include <vector>

class Archive;

// A rectangle in screen pixels: right and bottom are one past the last pixel.
struct z3dScreenRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    bool IsEmpty() const { return right <= left || bottom <= top; }
    friend bool operator==(const z3dScreenRect&, const z3dScreenRect&) = default;
};

class z3dScreenLayout {
public:
    void Clear();
    // Clear, then take the monitors in order, growing the virtual screen over each.
    void Capture(const std::vector<z3dScreenRect>& monitors);

    // The same number of monitors, each equal to the other's at the same position; the virtual
    // screens are not compared.
    bool IsSameLayout(const z3dScreenLayout& other) const;

    // "1|<count>|<virtual screen>|<monitor>|..." with each rectangle as "left top right bottom".
    QString ToText() const;
    // Reads the text form, appending to what is held (not cleared first): on failure the virtual
    // screen and the monitors read so far remain.  A version of 2 or more, a count outside 1..99
    // or a rectangle of fewer than four integers fails.
    bool AppendFromText(const QString& text);

    // Through the settings store; false when section or key is empty (or, loading, the value is
    // absent or malformed).
    bool SaveToProfile(const QString& section, const QString& key) const;
    bool LoadFromProfile(const QString& section, const QString& key);

    // Archive form (version 1): int 1, int count, then left, top, right, bottom per monitor.  The
    // virtual screen is not stored: read back it is empty.  Reading clears first; a newer
    // version throws "z3dScreenLayout::Serialize - wrong version".
    void Serialize(Archive& ar);

    const std::vector<z3dScreenRect>& Monitors() const { return m_monitors; }
    const z3dScreenRect& VirtualScreen() const { return m_virtualScreen; }

private:
    std::vector<z3dScreenRect> m_monitors;
    z3dScreenRect m_virtualScreen;
};

// "left top right bottom"; and back: false unless the text starts with four integers.
QString z3dScreenRectToText(const z3dScreenRect& rect);
bool z3dScreenRectFromText(const QString& text, z3dScreenRect* rect);

// Between Qt's rectangles and the stored form (right and bottom one past the last pixel); an
// empty QRect is the all-zero rectangle.
z3dScreenRect z3dScreenRectOf(const QRect& rect);
QRect z3dQRectOf(const z3dScreenRect& rect);
