#pragma once
// The look of the toolboxes' task panels: the background gradient (the blue pair from
// RGB(215, 223, 249) to RGB(83, 111, 211), or their average for a flat background), the caption
// of a hosted form's group, and where that group goes: centred in the panel and sized to the
// form, with a caption 36 pixels high, 38 with a tab-like caption as wide as the form.  The
// drawing and toolpath toolboxes use the information panels' metrics, whose managers draw an
// information block below the groups; the start-up toolbox uses its own.
#include <QColor>
#include <QFont>
#include <QMargins>
#include <QPixmap>
#include <QRect>

#include <functional>
#include <utility>

class QPainter;

struct uiTaskPanelColours {
    QColor light;
    QColor dark;
};

inline const QColor kTaskPanelLight(215, 223, 249);
inline const QColor kTaskPanelDark(83, 111, 211);

// Where a panel's groups stand, for a manager that frames them or draws below them.
struct uiTaskPanelGroups {
    QRect frame;   // from the first group's caption to the last group's foot; empty without groups
    QColor client; // the groups' face (the hosted form's colour)
    QColor text;   // the panel's text colour
};

// The colours of a hosted form's caption: `light` from the left, fading into `dark` from
// `gradientFactor` of the width on; the title in `text`.
struct uiTaskPanelCaptionColours {
    QColor light{0xF4, 0xF7, 0xFD};
    QColor dark{0x98, 0xAE, 0xE6};
    double gradientFactor = 0.5;
    QColor text{0x15, 0x2B, 0x6E};
};

// A hosted form's caption to be drawn.
struct uiTaskPanelCaption {
    QRect rect;              // the caption's rectangle
    bool tabCaption = false; // the form draws a tab-like caption as wide as itself
    int formWidthPixels = 0;
};

// Where a form caption's icon (32 pixels wide, standing on the caption's foot) and title go.
struct uiTaskPanelCaptionLayout {
    int iconLeft = 0;
    int iconAboveFoot = 0; // pixels between the icon's foot and the caption's
    QMargins text;         // the title's rectangle inside the caption
};

// What a toolbox asks of the paint manager behind its panel.
class uiTaskPanelPaintManager {
public:
    virtual ~uiTaskPanelPaintManager() = default;
    // The colours again for the program's look: an invalid colour gives the blue pair, a valid
    // one (a themed look) that colour at both ends.
    void RefreshMetrics(const QColor& themeColour) { m_themeColour = themeColour; }
    virtual uiTaskPanelColours Background() const;
    // Fills `rect` (the panel's content) with the background gradient, top to bottom.
    virtual void FillPanel(QPainter& painter, const QRect& rect, const uiTaskPanelGroups& groups) const;

    void SetCaptionColours(const uiTaskPanelCaptionColours& colours) { m_caption = colours; }
    const uiTaskPanelCaptionColours& CaptionColours() const { return m_caption; }
    // The face of a hosted form's caption; the plain look fills it with the caption's light
    // colour.  The title and icon go over it.
    virtual void FillFormCaption(QPainter& painter, const uiTaskPanelCaption& caption) const;
    // The title's colour: the caption's text colour, grey for a disabled group.
    QColor FormCaptionTextColour(bool enabled) const;
    static uiTaskPanelCaptionLayout FormCaptionLayout(bool icon, bool tabCaption);
    static constexpr int kFormCaptionIconWidth = 32;

protected:
    QColor m_themeColour;
    uiTaskPanelCaptionColours m_caption;
};

// The program's panels: a hosted form's caption in a gradient of the caption colours, or, for
// a form with a tab-like caption, a white rounded tab as wide as the form.
class TolvaneTaskPanelPaintManager : public uiTaskPanelPaintManager {
public:
    void FillFormCaption(QPainter& painter, const uiTaskPanelCaption& caption) const override;
    // The tab's rectangle inside a caption: one pixel in, as wide as the form less two.
    static QRect TabRect(const uiTaskPanelCaption& caption);
    static constexpr int kTabCornerPixels = 5;
};

class uiTolvaneInfoTaskPanelPaintManager : public TolvaneTaskPanelPaintManager {
public:
    struct Options {
        bool plainLook = true;
        bool averagedColours = false; // one flat colour, the average of the pair
        int blockHeightPixels = 0;    // read by the block's drawing: the height it needs (pixels)
        bool drawInfoBlock = false;
    };
    explicit uiTolvaneInfoTaskPanelPaintManager(const Options& options) : m_options(options) {}

    uiTaskPanelColours Background() const override;
    // The background, then the information block below the groups when there are groups.
    void FillPanel(QPainter& painter, const QRect& rect, const uiTaskPanelGroups& groups) const override;
    // Draws the block into the panel's content `rect` below `groups`; nothing here.
    virtual void DrawInfoBlock(QPainter& painter, const QRect& rect, const uiTaskPanelGroups& groups) const {}
    // The room the block takes below the groups (pixels in `font`); 0 for one drawn in room the
    // panel has anyway.
    virtual int InfoBlockHeight(const QFont& font) const { return 0; }

    // The left margin of a hosted form's group: the form centred in the panel, never negative.
    static int FormGroupLeftMargin(int panelWidthPixels, int formWidthPixels, bool verticalScrollBar);
    // 0 for a hidden caption; 38 for a form with a tab caption and a width, else 36.
    static int FormCaptionHeight(bool captionVisible, bool tabCaption, int formWidthPixels);
    // Command groups' side margins.
    static constexpr int kCommandGroupMargin = 10;
    // The space around the panel's groups (pixels): 3 on the left beside a vertical scroll bar,
    // else 5; 3 above, 5 right and below.
    static QMargins PanelMargins(bool verticalScrollBar);
    // The space between a group's caption and its items (pixels): 3, except in the panel's first
    // group, where a form's group meets its caption in a scrolling panel (0) and a command group
    // stands clear of it in a panel without a scroll bar (6).
    static int GroupInnerTopMargin(bool firstGroup, bool verticalScrollBar, bool formGroup);

    const Options& GetOptions() const { return m_options; }

private:
    Options m_options;
};

// The start-up toolbox's panel: the gradient of the pair (or the look's colour) with a picture
// near the top and one near the foot, each centred at the size the panel gives it; the top one
// a fixed distance below the panel's top, the bottom one's top a fixed distance above the foot.
// Two things change it: the start-up look (off while the job-setup form is hosted here) and the
// gradient switch (off while a new job is being set up).  With both off the groups stand in a
// rounded frame of their own face colour; with only the switch off the pair is lightened (light
// x 1.25, dark x 1.3).
class StartupTaskPanelPaintManager : public uiTaskPanelPaintManager {
public:
    struct Options {
        bool startupLook = true;              // the start-up tasks; false for the job-setup form
        std::function<bool()> gradientSwitch; // read at every paint; null: always on
        QPixmap topPicture;                   // none when null
        QSize topPictureSizePixels{223, 90};
        int topPictureYPixels = 20;
        QPixmap bottomPicture; // none when null; as high as its proportions give at its width
        int bottomPictureWidthPixels = 240;
        int bottomPictureOffsetPixels = 351;
    };
    explicit StartupTaskPanelPaintManager(Options options) : m_options(std::move(options)) {}

    uiTaskPanelColours Background() const override;
    void FillPanel(QPainter& painter, const QRect& rect, const uiTaskPanelGroups& groups) const override;
    // Where the pictures land in a panel of `panel`'s size; empty without one.  The bottom one
    // steps down below the groups' foot (`groups`, empty for none) rather than lie under their
    // items, and is left out when it then no longer fits.
    QRect TopPictureRect(const QSize& panel) const;
    QRect BottomPictureRect(const QSize& panel, const QRect& groups = QRect()) const;
    // The rounded frame around the groups; empty when this look draws none.
    QRect GroupFrameRect(const uiTaskPanelGroups& groups) const;
    bool GradientSwitch() const { return !m_options.gradientSwitch || m_options.gradientSwitch(); }
    const Options& GetOptions() const { return m_options; }

    static int FormGroupLeftMargin(int panelWidthPixels, int borderWidthPixels, int formWidthPixels,
                                   bool verticalScrollBar);
    static constexpr int kFormCaptionHeight = 25;
    static constexpr int kGroupFrameCornerPixels = 10;

private:
    Options m_options;
};
