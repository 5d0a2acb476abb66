#pragma once
// Lets whoever keeps a borrowed pointer (a script's handle of a layer or drawing object) learn
// that the object ended, so it never reaches freed memory.  An object holds a utLifetimeWatch
// as a member; each watcher it was shown to hears from the watch's destructor once, with the
// token that watcher chose.  Unwatched objects pay a null test when they end.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

class utLifetimeWatcher {
public:
    // The object watched under `token` is being destroyed.
    virtual void LifetimeEnded(uint32_t token) = 0;

protected:
    ~utLifetimeWatcher() = default;
};

class utLifetimeWatch {
public:
    utLifetimeWatch() = default;
    utLifetimeWatch(const utLifetimeWatch&) = delete;
    utLifetimeWatch& operator=(const utLifetimeWatch&) = delete;
    ~utLifetimeWatch() {
        if (m_first.watcher)
            m_first.watcher->LifetimeEnded(m_first.token);
        if (m_more)
            for (const Entry& entry : *m_more)
                entry.watcher->LifetimeEnded(entry.token);
    }

    // The token `watcher` watches under; 0 when it does not watch.
    uint32_t TokenOf(const utLifetimeWatcher& watcher) const {
        if (m_first.watcher == &watcher)
            return m_first.token;
        return m_more ? FindMore(watcher) : 0;
    }
    // `token` is not 0; a watcher watches once.
    void Watch(utLifetimeWatcher& watcher, uint32_t token) {
        if (!m_first.watcher)
            m_first = {&watcher, token};
        else {
            if (!m_more)
                m_more = std::make_unique<std::vector<Entry>>();
            m_more->push_back({&watcher, token});
        }
    }
    void Unwatch(const utLifetimeWatcher& watcher) {
        if (m_first.watcher == &watcher)
            m_first = {};
        else if (m_more)
            std::erase_if(*m_more, [&watcher](const Entry& entry) { return entry.watcher == &watcher; });
    }

private:
    struct Entry {
        utLifetimeWatcher* watcher = nullptr;
        uint32_t token = 0;
    };
    uint32_t FindMore(const utLifetimeWatcher& watcher) const {
        for (const Entry& entry : *m_more)
            if (entry.watcher == &watcher)
                return entry.token;
        return 0;
    }

    Entry m_first;
    // Further watchers (several interpreters lending one object); rare.
    std::unique_ptr<std::vector<Entry>> m_more;
};
