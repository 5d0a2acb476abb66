#include "util/utMessageBox.h"

#include "util/utAppServices.h"

int utMessageBox(const QString& text, unsigned style, const QString& caption) {
    return utGetUiHooks().MessageBox(text, style, caption.isNull() ? GetProductName() : caption);
}
