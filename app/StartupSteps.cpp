/*
 * Holds start-up work that opens no window: deciding on the splash, reading a width out of a text,
 * copying a shipped folder tree and filling the driver registry. The functions share no state and
 * work on their arguments and the file system, so each can be called by itself. Only the splash
 * functions build on each other: the one with the key callback runs the plain one up to twice.
 */
#include "app/StartupSteps.h"

#include "calc/calc3dMachining.h"
#include "calc/calcCarvingDrivers.h"
#include "calc/calcFluting.h"
#include "calc/calcPrism.h"
#include "calc/calcQuickEngrave.h"
#include "calc/calcRecalculation.h"
#include "calc/calcTexture.h"
#include "util/gui/utVirtualKey.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

bool ShouldShowSplash(const SplashInputs& in) {
    if (in.noSplashFile || (in.shiftDown && in.ctrlDown))
        return false;
    if (in.fontPreparation)
        return true;
    return in.showSplashSetting != 0 && in.appDefaultShowSplash;
}

bool ShouldShowSplash(SplashInputs inputs, const std::function<bool(int virtualKey)>& isKeyDown) {
    // With both keys taken as up the other inputs decide alone; a no here is final and the keys
    // are not read.
    inputs.shiftDown = inputs.ctrlDown = false;
    if (!ShouldShowSplash(inputs))
        return false;
    inputs.shiftDown = isKeyDown(VK_SHIFT);
    inputs.ctrlDown = isKeyDown(VK_CONTROL);
    return ShouldShowSplash(inputs);
}

int ToolboxWidthFromString(const QString& text, int current, bool* found) {
    const QString key = QString::fromLatin1(kToolboxWidthKey);
    const qsizetype at = text.indexOf(key);
    if (found)
        *found = at >= 0;
    if (at < 0)
        return current;
    // The number after the key, as atoi reads it: leading digits, anything after ignored.
    const QString rest = text.mid(at + key.size());
    qsizetype end = 0;
    while (end < rest.size() && rest[end].isDigit())
        ++end;
    // No digits, or a number too large for an int, converts to 0. With 245 as the current width,
    // 300 is taken, while 240 and 500 both leave 245.
    const int width = rest.left(end).toInt();
    return width > current && width < kToolboxWidthLimit ? width : current;
}

int SeedUserFolder(const QString& shippedFolder, const QString& userFolder) {
    if (!QDir().mkpath(userFolder))
        return -1;
    const QDir shipped(shippedFolder);
    int copied = 0;
    for (const QFileInfo& folder : shipped.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        // A sub-folder that cannot be made answers -1, which counts as 0 here, so its siblings are
        // still copied.
        const int below =
            SeedUserFolder(folder.absoluteFilePath(), QDir(userFolder).filePath(folder.fileName()));
        copied += below > 0 ? below : 0;
    }
    for (const QFileInfo& file : shipped.entryInfoList(QDir::Files)) {
        const QString target = QDir(userFolder).filePath(file.fileName());
        if (QFileInfo::exists(target))
            continue;
        if (QFile::copy(file.absoluteFilePath(), target)) {
            // Shipped files may be read-only in the program folder; the user's copy is theirs.
            QFile::setPermissions(target, QFile::permissions(target) | QFileDevice::WriteOwner);
            ++copied;
        }
    }
    return copied;
}

void RegisterToolpathDrivers(calcRecalcDriverRegistry& registry) {
    calcRegisterProfileDriver(registry);
    calcRegisterGravixDriver(registry);
    calcRegisterPocketDriver(registry);
    calcRegisterDrillingDriver(registry);
    calcRegisterFlutingDriver(registry);
    calcRegisterPrismDriver(registry);
    calcRegisterTextureDriver(registry);
    calcRegisterQuickEngraveDriver(registry);
    calcRegister3dMachiningDrivers(registry);
}
