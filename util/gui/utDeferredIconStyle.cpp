#include "util/gui/utDeferredIconStyle.h"
#include "util/gui/utDeferredIcon.h"

#include <QApplication>
#include <QPointer>

QIcon utDeferredIconStyle::standardIcon(StandardPixmap standardIcon, const QStyleOption* option,
                                        const QWidget* widget) const {
    if (standardIcon == SP_ToolBarHorizontalExtensionButton ||
        standardIcon == SP_ToolBarVerticalExtensionButton)
        // The option and widget of the request are not kept (either may be gone by then); the
        // arrows do not depend on them.
        return utDeferredIcon([style = QPointer<const QStyle>(baseStyle()), standardIcon] {
            const QStyle* base = style ? style.data() : QApplication::style();
            return base ? base->standardIcon(standardIcon) : QIcon();
        });
    return QProxyStyle::standardIcon(standardIcon, option, widget);
}

void utDeferredIconStyle::Install() {
    if (!dynamic_cast<utDeferredIconStyle*>(QApplication::style()))
        QApplication::setStyle(new utDeferredIconStyle);
}
