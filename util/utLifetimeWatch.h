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

// Takes 16 bytes: a drawing holds one per object.  The usual single watcher sits inline, so asking
// for its ticket is one comparison; from the second on, the inline word points at a list of all of
// them instead, marked by its low bit (a watcher, being polymorphic, is never at an odd address).
class utLifetimeWatch {
public:
    utLifetimeWatch() = default;
    utLifetimeWatch(const utLifetimeWatch&) = delete;
    utLifetimeWatch& operator=(const utLifetimeWatch&) = delete;
    ~utLifetimeWatch() {
        if (std::vector<Entry>* all = Many()) {
            for (const Entry& entry : *all)
                entry.watcher->LifetimeEnded(entry.ticket.token);
            delete all;
        } else if (m_word)
            Single()->LifetimeEnded(m_ticket.token);
    }

    // The ticket of `watcher`; token 0 when it does not watch.
    utLifetimeTicket TicketOf(const utLifetimeWatcher& watcher) const {
        if (m_word == WordOf(&watcher))
            return m_ticket;
        return Many() ? FindMany(watcher) : utLifetimeTicket{};
    }
    // The ticket's token is not 0; a watcher watches once.
    void Watch(utLifetimeWatcher& watcher, utLifetimeTicket ticket) {
        if (!m_word) {
            m_word = WordOf(&watcher);
            m_ticket = ticket;
            return;
        }
        std::vector<Entry>* all = Many();
        if (!all) {
            auto made = std::make_unique<std::vector<Entry>>();
            made->push_back({Single(), m_ticket});
            all = made.release();
            m_word = reinterpret_cast<std::uintptr_t>(all) | kManyBit;
            m_ticket = {};
        }
        all->push_back({&watcher, ticket});
    }
    void Unwatch(const utLifetimeWatcher& watcher) {
        if (m_word == WordOf(&watcher)) {
            m_word = 0;
            m_ticket = {};
            return;
        }
        std::vector<Entry>* all = Many();
        if (!all)
            return;
        std::erase_if(*all, [&watcher](const Entry& entry) { return entry.watcher == &watcher; });
        if (all->size() > 1)
            return;
        // Back inline: the list is only for several watchers at once.
        const Entry last = all->empty() ? Entry{} : all->front();
        delete all;
        m_word = WordOf(last.watcher);
        m_ticket = last.ticket;
    }

private:
    struct Entry {
        utLifetimeWatcher* watcher = nullptr;
        utLifetimeTicket ticket;
    };
    static constexpr std::uintptr_t kManyBit = 1;
    static_assert(alignof(utLifetimeWatcher) > kManyBit && alignof(std::vector<Entry>) > kManyBit);

    static std::uintptr_t WordOf(const utLifetimeWatcher* watcher) {
        return reinterpret_cast<std::uintptr_t>(watcher);
    }
    utLifetimeWatcher* Single() const { return reinterpret_cast<utLifetimeWatcher*>(m_word); }
    // The list of several watchers (owned), or null.
    std::vector<Entry>* Many() const {
        return (m_word & kManyBit) ? reinterpret_cast<std::vector<Entry>*>(m_word & ~kManyBit) : nullptr;
    }
    utLifetimeTicket FindMany(const utLifetimeWatcher& watcher) const {
        for (const Entry& entry : *Many())
            if (entry.watcher == &watcher)
                return entry.ticket;
        return {};
    }

    // The one watcher, the marked list of several, or 0 for none.
    std::uintptr_t m_word = 0;
    // The one watcher's ticket (unused while there are several).
    utLifetimeTicket m_ticket;
};
