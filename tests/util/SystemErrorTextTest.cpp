/*
 * Checks that utGetSystemErrorText gives the system's own words for known error codes and a fixed
 * format for others.
 */
#include "util/utSystemErrorText.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace SystemErrorTextTest {

TEST(utGetSystemErrorText, KnownCodesGiveTheSystemTextOnOneLine) {
    for (int code : {ENOENT, EACCES, ENOSPC, EEXIST, EROFS}) {
        const QString text = utGetSystemErrorText(unsigned(code));
        EXPECT_EQ(text, QString::fromLocal8Bit(std::strerror(code))) << code;
        EXPECT_FALSE(text.contains(u'\n'));
        EXPECT_FALSE(text.contains(u'\r'));
    }
    // The overload with an output argument must give the same text.
    QString out;
    utGetSystemErrorText(out, ENOENT);
    EXPECT_EQ(out, QStringLiteral("No such file or directory"));
}

// The low 16 bits appear in decimal: 0x12345 leaves 0x2345, which is 9029. The hexadecimal part is
// padded to eight digits.
TEST(utGetSystemErrorText, UnknownCodesShowTheWholeCodeAndItsLow16Bits) {
    EXPECT_EQ(utGetSystemErrorText(0x12345u), QStringLiteral("Unknown error 0x00012345 (9029)"));
    EXPECT_EQ(utGetSystemErrorText(0x80070005u), QStringLiteral("Unknown error 0x80070005 (5)"));
    EXPECT_EQ(utGetSystemErrorText(0xFFFFFFFFu), QStringLiteral("Unknown error 0xffffffff (65535)"));
}

} // namespace SystemErrorTextTest
