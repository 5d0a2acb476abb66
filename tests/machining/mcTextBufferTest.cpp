#include "machining/mcTextBuffer.h"

#include <gtest/gtest.h>

#include <string>

namespace mcTextBufferTest {

TEST(mcTextBuffer, PiecesOfEveryLengthArriveWholeAndInOrder) {
    // Short pieces take the register copy (every length up to 16, across its 4- and 8-byte
    // cases), longer ones the library copy; the buffer grows from nothing.
    mcTextBuffer buffer;
    std::string expected;
    for (int round = 0; round < 3; ++round)
        for (size_t length = 0; length <= 40; ++length) {
            std::string piece;
            for (size_t i = 0; i < length; ++i)
                piece.push_back(char('a' + (i + length + size_t(round)) % 26));
            buffer.Append(piece);
            expected += piece;
        }
    EXPECT_EQ(buffer.View(), expected);
    EXPECT_EQ(buffer.Size(), expected.size());
    buffer.Clear();
    EXPECT_TRUE(buffer.IsEmpty());
    buffer.Append("G1");
    EXPECT_EQ(buffer.ToString(), "G1");
}

TEST(mcTextBuffer, ShortCopiesWriteOnlyTheirBytes) {
    for (size_t length = 0; length <= mcTextBuffer::kShortText; ++length) {
        std::string target(24, '.');
        const std::string source = "0123456789abcdefXYZ";
        mcCopyShortText(target.data() + 2, source.data(), length);
        EXPECT_EQ(target, ".." + source.substr(0, length) + std::string(22 - length, '.')) << length;
    }
}

} // namespace mcTextBufferTest
