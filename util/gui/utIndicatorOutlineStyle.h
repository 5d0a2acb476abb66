#pragma once
// The application's style with check box and radio indicators that stay visible on a dark
// palette: the standard style outlines them in a shade of the window colour, which on a dark
// window is lost against the dark base, so an unticked box would not show at all.  It keeps the
// application style's deferred icons.
#include "util/gui/utDeferredIconStyle.h"

class utIndicatorOutlineStyle : public utDeferredIconStyle {
public:
    using utDeferredIconStyle::utDeferredIconStyle;

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;

    // Makes it the application's style unless it already is.
    static void Install();
};
