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

// What a watcher noted with an object: the token it is told of the end with (0: not watched) and
// a tag of its own, read back without asking the watcher.
struct utLifetimeTicket {
    uint32_t token = 0;
    uint32_t tag = 0;
};

class utLifetimeWatch {
public:
    utLifetimeWatch() = default;
    utLifetimeWatch(const utLifetimeWatch&) = delete;
    utLifetimeWatch& operator=(const utLifetimeWatch&) = delete;
    ~utLifetimeWatch() {
        if (m_first.watcher)
            m_first.watcher->LifetimeEnded(m_first.ticket.token);
        if (m_more)
            for (const Entry& entry : *m_more)
                entry.watcher->LifetimeEnded(entry.ticket.token);
    }

    // The ticket of `watcher`; token 0 when it does not watch.
    utLifetimeTicket TicketOf(const utLifetimeWatcher& watcher) const {
        if (m_first.watcher == &watcher)
            return m_first.ticket;
        return m_more ? FindMore(watcher) : utLifetimeTicket{};
    }
    // The ticket's token is not 0; a watcher watches once.
    void Watch(utLifetimeWatcher& watcher, utLifetimeTicket ticket) {
        if (!m_first.watcher)
            m_first = {&watcher, ticket};
        else {
            if (!m_more)
                m_more = std::make_unique<std::vector<Entry>>();
            m_more->push_back({&watcher, ticket});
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
        utLifetimeTicket ticket;
    };
    utLifetimeTicket FindMore(const utLifetimeWatcher& watcher) const {
        for (const Entry& entry : *m_more)
            if (entry.watcher == &watcher)
                return entry.ticket;
        return {};
    }

    Entry m_first;
    // Further watchers (several interpreters lending one object); rare.
    std::unique_ptr<std::vector<Entry>> m_more;
};
