#include "import/PScriptFonts.h"

#include <gtest/gtest.h>

#include <cstring>

namespace PScriptFontsTest {

// The first `missing` fonts of the table are absent.
std::function<bool(const char*)> Missing(int missing) {
    return [missing](const char* name) {
        for (int k = 0; k < missing; ++k)
            if (std::strcmp(name, kPScriptStandardFonts[size_t(k)].urwName) == 0)
                return false;
        return true;
    };
}

TEST(PScriptFonts, MoreThanHalfMissingNamesThePackage) {
    struct Case {
        int missing;
        double percent;
        bool message;
    };
    for (const Case& c :
         {Case{7, 53.85, true}, Case{6, 46.15, false}, Case{0, 0.0, false}, Case{13, 100.0, true}}) {
        SCOPED_TRACE(c.missing);
        const double percent = MissingPostScriptFontPercentage(Missing(c.missing));
        EXPECT_NEAR(percent, c.percent, 0.005);
        const QString message = MissingPostScriptFontsMessage(percent);
        EXPECT_EQ(message.contains(QStringLiteral("fonts-urw-base35")), c.message);
    }
}

// The test command installs the URW fonts; fontconfig must find every one by name and no
// font that does not exist.
TEST(PScriptFonts, FontconfigFindsTheInstalledFontsByTheirExactName) {
    EXPECT_EQ(MissingPostScriptFontPercentage(), 0.0);
    EXPECT_FALSE(FontconfigHasPostScriptFont("GravixNoSuchFont-Regular"));
}

} // namespace PScriptFontsTest
