#pragma once
// The string-table texts of the toolpath saver, with their resource ids.  The application's
// string table wins when it holds the id; these are the texts it holds.  Placeholders are %1,
// %2 ... in order.
#include <QString>

enum mcSaverTextId : unsigned {
    kTextOutputToolpaths = 388,
    kTextSaveToolpaths = 389,
    kTextNoPrinterForMachine = 532,
    kTextWriteError = 535,
    kTextSplitIntoFiles = 719,
    kTextSingleFile = 720,
    kTextNoPostProcessors = 790,
    kTextTilingOffWarning = 802,
    kTextTilingNeedsFlat = 864,
    kTextDuplicatePostName = 866,
};

QString mcSaverText(mcSaverTextId id);
