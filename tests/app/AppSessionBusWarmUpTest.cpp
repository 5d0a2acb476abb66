#include "app/AppSessionBusWarmUp.h"

#include "support/utGuiTestApp.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDBusConnection>

namespace AppSessionBusWarmUpTest {

// Finished once, twice or only by its destructor, the warm-up ends its thread, and the main
// thread then finds the connection (or the failure) the thread left.
TEST(AppSessionBusWarmUp, TheMainThreadFindsTheBusTheThreadJoined) {
    ASSERT_NE(utEnsureTestApp(), nullptr);
    for (int finishes : {0, 1, 2}) {
        SCOPED_TRACE(finishes);
        bool joined = false;
        {
            AppSessionBusWarmUp warmUp;
            for (int i = 0; i < finishes; ++i)
                warmUp.Finish();
            if (finishes > 0)
                joined = warmUp.Joined();
            else
                joined = QDBusConnection::sessionBus().isConnected();
        }
        EXPECT_EQ(QDBusConnection::sessionBus().isConnected(), joined);
    }
}

} // namespace AppSessionBusWarmUpTest
