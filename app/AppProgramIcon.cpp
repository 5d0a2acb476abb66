#include "app/AppProgramIcon.h"

namespace {
// Drawn at each size rather than scaled at run time: the small ones stay sharp.
constexpr int kProgramIconSizes[] = {16, 24, 32, 48, 64, 128, 256};
} // namespace

QIcon AppProgramIcon() {
    QIcon icon;
    for (const int size : kProgramIconSizes)
        icon.addFile(QStringLiteral(":/icons/gravix-%1.png").arg(size), QSize(size, size));
    return icon;
}
