#include "util/utSystemErrorText.h"

#include <climits>
#include <cstring>

namespace {
// glibc answers this prefix for codes it has no text for.
constexpr const char kUnknownPrefix[] = "Unknown error";

QString SystemText(unsigned code) {
    if (code > unsigned(INT_MAX))
        return QString();
    char buffer[256];
    // The GNU strerror_r: thread-safe, answers either `buffer` or a static text.
    const char* text = strerror_r(int(code), buffer, sizeof buffer);
    if (!text || std::strncmp(text, kUnknownPrefix, sizeof kUnknownPrefix - 1) == 0)
        return QString();
    return QString::fromLocal8Bit(text);
}
} // namespace

QString utGetSystemErrorText(unsigned code) {
    QString text = SystemText(code);
    if (text.isEmpty())
        return QString::asprintf("Unknown error 0x%08x (%d)", code, int(code & 0xFFFFu));
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r' || text[i] == u'\n')
            return text.left(i);
    }
    return text;
}

void utGetSystemErrorText(QString& text, unsigned code) {
    text = utGetSystemErrorText(code);
}
