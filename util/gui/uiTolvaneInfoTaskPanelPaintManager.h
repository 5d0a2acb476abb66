#pragma once
// The look of the toolboxes' task panels: the background gradient (the blue pair from
// RGB(215, 223, 249) to RGB(83, 111, 211), or their average for a flat background), and where a
// hosted form's group goes: centred in the panel and sized to the form, with a caption 36 pixels
// high, 38 with a tab-like caption as wide as the form.  The drawing and toolpath toolboxes use
// the information panels' metrics, the start-up toolbox its own.
#include <QColor>
#include <QRect>

class QPainter;

struct uiTaskPanelColours {
    QColor light;
    QColor dark;
};

inline const QColor kTaskPanelLight(215, 223, 249);
inline const QColor kTaskPanelDark(83, 111, 211);

class uiTolvaneInfoTaskPanelPaintManager {
public:
    struct Options {
        bool plainLook = true;
        bool averagedColours = false; // one flat colour, the average of the pair
        int blockHeightPixels = 0;    // the information block below the groups
        bool drawInfoBlock = false;
    };
    explicit uiTolvaneInfoTaskPanelPaintManager(const Options& options) : m_options(options) {}

    // The colours again for the program's look: an invalid colour gives the blue pair, a valid
    // one (a themed look) that colour at both ends.
    void RefreshMetrics(const QColor& themeColour) { m_themeColour = themeColour; }
    uiTaskPanelColours Background() const;
    // Fills `rect` with the background gradient, top to bottom.
    void FillPanel(QPainter& painter, const QRect& rect) const;

    // The left margin of a hosted form's group: the form centred in the panel, never negative.
    static int FormGroupLeftMargin(int panelWidthPixels, int formWidthPixels, bool verticalScrollBar);
    // 0 for a hidden caption; 38 for a form with a tab caption and a width, else 36.
    static int FormCaptionHeight(bool captionVisible, bool tabCaption, int formWidthPixels);
    // Command groups' side margins.
    static constexpr int kCommandGroupMargin = 10;

    const Options& GetOptions() const { return m_options; }

private:
    Options m_options;
    QColor m_themeColour;
};

class StartupTaskPanelPaintManager {
public:
    static uiTaskPanelColours Background() { return {kTaskPanelLight, kTaskPanelDark}; }
    static int FormGroupLeftMargin(int panelWidthPixels, int borderWidthPixels, int formWidthPixels,
                                   bool verticalScrollBar);
    static constexpr int kFormCaptionHeight = 25;
};
