#pragma once
// The look of the main frame's pane captions: a horizontal gradient in the colours of the
// program's look with the title on it.  Everything else is the application style's.  A pane
// takes it with QWidget::setStyle, which leaves the pane's children (toolboxes, forms) alone.
#include "app/AppAppearance.h"

#include <QProxyStyle>

class uiTolvaneDockingPaneTheme : public QProxyStyle {
    Q_OBJECT
public:
    explicit uiTolvaneDockingPaneTheme(QObject* parent = nullptr);

    void RefreshMetrics(const AppearanceCaptionColours& colours) { m_colours = colours; }
    const AppearanceCaptionColours& Colours() const { return m_colours; }

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;

private:
    AppearanceCaptionColours m_colours;
};
