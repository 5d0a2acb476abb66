#include "app/AppSessionBusWarmUp.h"

#include <QDBusConnection>

AppSessionBusWarmUp::AppSessionBusWarmUp()
    : m_joiner([this] { m_joined = QDBusConnection::sessionBus().isConnected(); }) {}

void AppSessionBusWarmUp::Finish() {
    if (m_joiner.joinable())
        m_joiner.join();
}
