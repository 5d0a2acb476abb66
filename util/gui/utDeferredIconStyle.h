#pragma once
// The application's style hands out the extension arrows that every tool bar and menu bar makes
// for itself as icons read only when first drawn.  The base style reads them from image files by
// name as they are asked for, and such a read loads every image format plug-in of Qt, with its
// codec libraries, before the first window shows, for arrows that show only on a bar too short
// for its buttons.  Other standard icons come from the base style as they are asked for.
#include <QProxyStyle>

class utDeferredIconStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    QIcon standardIcon(StandardPixmap standardIcon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;

    // Makes it the application's style unless it (or a style derived from it) already is.
    static void Install();
};
