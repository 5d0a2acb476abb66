/*
 * Prepares fonts on a worker thread steered by two one-shot signals. The worker reports when
 * fontconfig is initialised, then blocks until the main thread answers true from ApplicationMade
 * or false from Finish.
 */
#include "app/AppFontWarmUp.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <fontconfig/fontconfig.h>

AppFontWarmUp::AppFontWarmUp() {
    std::promise<void> configurationRead;
    m_configurationRead = configurationRead.get_future().share();
    std::future<bool> applicationMade = m_applicationMade.get_future();
    m_worker =
        std::thread([read = std::move(configurationRead), made = std::move(applicationMade)]() mutable {
            FcInit();
            read.set_value();
            if (!made.get())
                return;
            QFontDatabase::families();
            QFontMetrics(QGuiApplication::font()).height();
        });
}

void AppFontWarmUp::ApplicationMade() {
    if (m_applicationSignalled)
        return;
    // A promise takes a single value and throws on a second, so this flag lets ApplicationMade and
    // Finish come in either order or repeatedly.
    m_applicationSignalled = true;
    m_applicationMade.set_value(true);
}

void AppFontWarmUp::WaitForConfiguration() {
    m_configurationRead.wait();
}

void AppFontWarmUp::Finish() {
    if (!m_worker.joinable())
        return;
    if (!m_applicationSignalled) {
        // No application to prepare for: the thread ends after the configuration.
        m_applicationSignalled = true;
        m_applicationMade.set_value(false);
    }
    // Joining is possible only after an answer was given, since the worker would otherwise wait
    // for it forever.
    m_worker.join();
}
