#include "app/AppProgramIcon.h"
#include "util/gui/utDeferredIcon.h"
#include "util/gui/utPngPicture.h"

namespace {
// Drawn at each size rather than scaled at run time: the small ones stay sharp.  Read as PNG by
// name, so that the start loads none of Qt's image format plug-ins.
constexpr int kProgramIconSizes[] = {16, 24, 32, 48, 64, 128, 256};
} // namespace

// Its pictures are read when the icon is first drawn or handed to the window system, which for
// the main window comes after its first paint.
QIcon AppProgramIcon() {
    return utDeferredIcon([] {
        QIcon icon;
        for (const int size : kProgramIconSizes)
            icon.addPixmap(utLoadPngPicture(QStringLiteral(":/icons/gravix-%1.png").arg(size)));
        return icon;
    });
}
