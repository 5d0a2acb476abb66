// The V-carving toolpath of older projects: stored and read back byte for byte, a later version
// refused, and its edit naming the carving form.
#include "mcMachiningTestSupport.h"

#include "machining/mcGravixToolpath.h"
#include "platform/Archive.h"

#include <gtest/gtest.h>

namespace mcGravixToolpathTest {

QByteArray StoredCarving(const mcGravixToolpath& toolpath) {
    return Stored([&](Archive& ar) { const_cast<mcGravixToolpath&>(toolpath).Serialize(ar); });
}

TEST(mcGravixToolpath, StoresAndReadsBackByteForByte) {
    mcGravixToolpath carving;
    carving.SetName(QStringLiteral("V-Carve 1"));
    carving.SetDouble(QStringLiteral("FlatDepth"), 2.5);
    const QByteArray bytes = StoredCarving(carving);
    mcGravixToolpath read;
    Archive ar(bytes, Archive::Mode::Load);
    read.Serialize(ar);
    EXPECT_EQ(read.GetName(), QStringLiteral("V-Carve 1"));
    EXPECT_EQ(StoredCarving(read), bytes);
}

TEST(mcGravixToolpath, ALaterVersionIsRefused) {
    mcGravixToolpath carving;
    QByteArray bytes = StoredCarving(carving);
    bytes[bytes.size() - 4] = 2; // its own version word comes last
    mcGravixToolpath read;
    Archive ar(bytes, Archive::Mode::Load);
    try {
        read.Serialize(ar);
        FAIL() << "a later version was read";
    } catch (const WrongVersionError& e) {
        EXPECT_STREQ(e.what(), "mcGravixToolpath::Serialize - wrong version");
    }
}

TEST(mcGravixToolpath, EditNamesTheCarvingFormForTheCallerToOpen) {
    mcGravixToolpath carving;
    EXPECT_FALSE(carving.Edit(nullptr));
    EXPECT_EQ(carving.GetString(QStringLiteral("EditingDialog"), QString(), false),
              QString::fromLatin1(kMcGravixEditingDialog));
}

} // namespace mcGravixToolpathTest
