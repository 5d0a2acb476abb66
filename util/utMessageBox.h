#pragma once
// The program's message box: HTML text, the product name as default caption, the answer as a
// standard button id.  Goes through the modal seam, so it works headless and in tests.
#include "util/utUiHooks.h"

#include <QString>

int utMessageBox(const QString& text, unsigned style, const QString& caption = QString());
