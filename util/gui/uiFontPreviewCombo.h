#pragma once
// A drop-down list of the installed font families, each entry previewing its family: a type
// icon (TrueType/OpenType or other), then by the preview style the name, a sample drawn in the
// family's face, or both.  Families come from fontconfig through Qt's font database; callers may
// add further entries (the program's single-line fonts) that show the "other font" icon and
// their name in the list's own font.
//
// Item text: the family name; item data (Qt::UserRole): the font-type bits below.  The list is
// sorted by name.  Heights and widths are in pixels.
#include <QComboBox>
#include <QFont>
#include <QString>

#include <functional>
#include <map>
#include <vector>

// Font-type bits of an entry, as the font enumeration reports them.
inline constexpr int kFontTypeRaster = 0x0001;
inline constexpr int kFontTypeDevice = 0x0002;
inline constexpr int kFontTypeTrueType = 0x0004;

// One family as the enumeration found it.
struct uiFontFamily {
    QString name;
    int fontType = kFontTypeTrueType;
    bool scalable = true; // an outline font; bitmap-only families are never listed
};

// What an entry shows.
enum class uiFontPreviewStyle : int {
    NameInFont = 0,     // the name, drawn in the font itself
    NameOnly = 1,       // the name in the list's font (no preview fonts are made)
    NameThenSample = 2, // the name in the list's font, then the sample in the font
    SampleThenName = 3, // the sample in the font, then the name in the list's font
    SampleOnly = 4,     // the sample in the font only
};

class uiFontPreviewCombo : public QComboBox {
    Q_OBJECT
public:
    static constexpr int kDefaultPreviewHeight = 16;
    static constexpr int kItemHeightPadding = 4; // item height = preview height + this
    static constexpr int kIconAreaWidth = 15;    // the type icon's width
    static constexpr int kIconLeft = 5;          // icon offset from the item's left
    static constexpr int kIconTop = 4;           // ... and top
    static constexpr int kFirstTextGap = 10;     // after the icon area
    static constexpr int kSecondTextGap = 20;    // after the first text's column
    // Extra width of the open list beyond the texts (besides the scroll bar), per style kind.
    static constexpr int kNameListExtra = 15;
    static constexpr int kNameAndSampleListExtra = 35;
    static constexpr int kSampleListExtra = 15;

    using FamilySource = std::function<std::vector<uiFontFamily>()>;

    explicit uiFontPreviewCombo(QWidget* parent = nullptr);

    // Does nothing for the same height; else stores it and, with `refill`, fills the list again.
    void SetFontHeight(int height, bool refill);
    int GetFontHeight() const { return m_previewHeight; }
    void SetPreviewStyle(uiFontPreviewStyle style) { m_style = style; }
    uiFontPreviewStyle GetPreviewStyle() const { return m_style; }
    // Lists the vertical families (names beginning with '@') too.
    void SetListVerticalFonts(bool on) { m_listVertical = on; }
    void SetSampleText(const QString& text) { m_sample = text; }
    const QString& GetSampleText() const { return m_sample; }
    // Where Refill finds the families (default: the installed ones).
    void SetFamilySource(FamilySource source) { m_source = std::move(source); }

    // Empties the list and the preview fonts, lists every family the source gives that qualifies
    // (AddFont) and selects item 0.
    void Refill();
    // Adds a family unless it is left out (not scalable, or vertical while those are off); false
    // when it was left out.  A preview font is made unless the style shows names only.
    bool AddFont(const uiFontFamily& family);
    // Whether a family is listed under the given switch.
    static bool IsListed(const uiFontFamily& family, bool listVertical);
    static std::vector<uiFontFamily> InstalledFamilies();

    // The face previews of an entry are drawn in; null when it has none.
    const QFont* PreviewFont(const QString& name) const;
    int ItemHeight() const { return m_previewHeight + kItemHeightPadding; }
    // Widest name (list font) and widest sample (preview fonts) measured so far.
    int WidestName() const { return m_widestName; }
    int WidestSample() const { return m_widestSample; }
    // Measures an entry, raising the widest name and sample (styles 2 and 3) or clearing them.
    void MeasureItem(int index);
    // The width the open list gets (without the scroll bar).
    int DropDownTextWidth() const;
    // Where an entry's second text starts, from the item's left (styles 2 and 3); in the closed
    // box it follows the first text's own width instead of the list's column.
    int SecondTextX(int index, bool inClosedBox) const;

    void showPopup() override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    friend class uiFontPreviewDelegate;
    QString FirstText(int index) const;
    QFont FirstFont(int index) const;

    QString m_sample = QStringLiteral("abcdeABCDE");
    std::map<QString, QFont> m_previewFonts;
    uiFontPreviewStyle m_style = uiFontPreviewStyle::NameThenSample;
    int m_previewHeight = kDefaultPreviewHeight;
    int m_widestName = 0;
    int m_widestSample = 0;
    bool m_listVertical = false;
    FamilySource m_source;
};
