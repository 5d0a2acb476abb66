#include "app/AppProgramIcon.h"
#include "util/gui/utPngPicture.h"

namespace {
// Drawn at each size rather than scaled at run time: the small ones stay sharp.  Read as PNG by
// name, so that the start loads none of Qt's image format plug-ins.
constexpr int kProgramIconSizes[] = {16, 24, 32, 48, 64, 128, 256};
} // namespace

QIcon AppProgramIcon() {
    QIcon icon;
    for (const int size : kProgramIconSizes)
        icon.addPixmap(utLoadPngPicture(QStringLiteral(":/icons/gravix-%1.png").arg(size)));
    return icon;
}
