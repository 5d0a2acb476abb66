#include "model/rlfRowWorkers.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace {

thread_local bool t_inRun = false;

class Workers {
public:
    static Workers& Instance() {
        static Workers workers;
        return workers;
    }

    ~Workers() {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_all();
        for (std::thread& t : m_threads)
            t.join();
    }

    void Run(int count, int threads, const rlfRowWorkers::Task& task) {
        const std::lock_guard<std::mutex> run(m_runMutex);
        std::unique_lock<std::mutex> lock(m_mutex);
        while (int(m_threads.size()) < threads - 1) {
            try {
                m_threads.emplace_back([this, index = int(m_threads.size())] { Serve(index); });
            } catch (const std::system_error&) {
                break; // no more threads to be had: the ones there share the tasks
            }
        }
        m_task = &task;
        m_count = count;
        m_next = 0;
        m_wanted = std::min(threads - 1, int(m_threads.size()));
        m_busy = m_wanted;
        ++m_generation;
        lock.unlock();
        m_wake.notify_all();
        TakeTasks();
        lock.lock();
        m_done.wait(lock, [this] { return m_busy == 0; });
        m_task = nullptr;
    }

private:
    void TakeTasks() {
        t_inRun = true;
        for (int i = m_next++; i < m_count; i = m_next++)
            (*m_task)(i);
        t_inRun = false;
    }

    void Serve(int index) {
        std::unique_lock<std::mutex> lock(m_mutex);
        uint64_t seen = 0;
        for (;;) {
            m_wake.wait(lock, [&] { return m_stopping || m_generation != seen; });
            if (m_stopping)
                return;
            seen = m_generation;
            if (index >= m_wanted)
                continue;
            lock.unlock();
            TakeTasks();
            lock.lock();
            if (--m_busy == 0)
                m_done.notify_one();
        }
    }

    std::mutex m_runMutex; // one run at a time
    std::mutex m_mutex;    // guards the run's set-up, m_busy and the generation
    std::condition_variable m_wake, m_done;
    std::vector<std::thread> m_threads;
    const rlfRowWorkers::Task* m_task = nullptr;
    int m_count = 0;
    std::atomic<int> m_next{0};
    int m_wanted = 0; // workers taking part in this run (the first ones)
    int m_busy = 0;   // of those, still taking tasks
    uint64_t m_generation = 0;
    bool m_stopping = false;
};

} // namespace

void rlfRowWorkers::Run(int count, int threads, const Task& task) {
    if (threads <= 1 || count <= 1 || t_inRun) {
        for (int i = 0; i < count; ++i)
            task(i);
        return;
    }
    Workers::Instance().Run(count, std::min(threads, count), task);
}
