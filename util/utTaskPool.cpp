#include "util/utTaskPool.h"

#include "util/zdProgress.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

#ifdef __linux__
#include <sched.h>
#endif
#include <vector>

namespace {

// One Run's shared state; lives on the caller's stack until every ticket handed out for it is done.
struct Job {
    const utTaskPool::Task* task = nullptr;
    size_t count = 0;
    std::atomic<size_t> next{0};
    std::atomic<bool> cancelled{false};
    std::vector<std::exception_ptr> errors;
    std::mutex mutex;
    std::condition_variable finished;
    // Handed to workers and not yet done: changed under mutex (the condition `finished` signals),
    // read without it by a caller spinning for the end of the run.
    std::atomic<size_t> tickets{0};

    // Runs the next task not yet taken; false when none is left or the job is cancelled.
    bool RunNext() {
        const size_t i = next++;
        if (i >= count || cancelled.load())
            return false;
        const zdProgress::WorkerScope scope(cancelled);
        try {
            (*task)(i, cancelled);
        } catch (...) {
            errors[i] = std::current_exception();
            cancelled = true;
        }
        return true;
    }

    // A worker's share: tasks in index order until none is left or the job is cancelled.
    void Work();
    // Spins until every ticket is done or `limit` has passed.
    void SpinWhileTicketsOut(std::chrono::microseconds limit) const;
    // Takes back the tickets no worker has picked up yet, once no task is left to start: the
    // caller then waits only for the threads still running a task, not for a worker whose core
    // another process holds to wake up and find nothing to do.
    void WithdrawUnstarted();
};

thread_local bool t_onPoolWorker = false;

// How long a calling thread that has taken tasks spins for the others' last ones before it sleeps:
// they are about to end (the last tasks of a run are its small ones), and a sleeping caller is woken
// by the last of them through the scheduler, which on a virtual machine costs tens of microseconds
// per run (a halted processor brought back by the host).
constexpr auto kCallerSpin = std::chrono::microseconds(500);

// A spinning thread's pause between two looks: leaves the core's resources to a sibling thread.
void SpinPause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

// The calling thread's polling of its run's hook while it takes tasks.
class CallerPoll {
public:
    // Made on the calling thread before it takes any task: the hook answers from the worker scope
    // the run was started in (or none), not from the scope of the task it is polled within.
    CallerPoll(Job& job, const std::function<bool()>& keepWaiting)
        : m_job(job), m_keepWaiting(keepWaiting), m_scope(zdProgress::CurrentScope()) {}

    // Asks the hook when a poll period has passed since the last time; false (the run cancelled)
    // once it answered false.
    bool Poll() {
        if (m_userCancelled)
            return false;
        if (!m_keepWaiting)
            return true;
        const auto now = std::chrono::steady_clock::now();
        if (now - m_lastPoll < std::chrono::milliseconds(utTaskPool::kPollMilliseconds))
            return true;
        m_lastPoll = now;
        const zdProgress::RestoredScope scope(m_scope);
        if (!m_keepWaiting()) {
            m_userCancelled = true;
            m_job.cancelled = true;
        }
        return !m_userCancelled;
    }
    bool UserCancelled() const { return m_userCancelled; }

private:
    Job& m_job;
    const std::function<bool()>& m_keepWaiting;
    const zdProgress::ScopeState m_scope;
    std::chrono::steady_clock::time_point m_lastPoll = std::chrono::steady_clock::now();
    bool m_userCancelled = false;
};

// The poll of the run whose tasks the calling thread is taking (null elsewhere); a run started
// from within one of its tasks puts its own in place for its span.
thread_local CallerPoll* t_callerPoll = nullptr;

class CallerPollScope {
public:
    explicit CallerPollScope(CallerPoll& poll) : m_outer(t_callerPoll) { t_callerPoll = &poll; }
    ~CallerPollScope() { t_callerPoll = m_outer; }
    CallerPollScope(const CallerPollScope&) = delete;
    CallerPollScope& operator=(const CallerPollScope&) = delete;

private:
    CallerPoll* m_outer;
};

// Worker threads kept for the whole process: a walk of a fraction of a millisecond per task would
// otherwise pay a thread's start, stack mapping and join on every call.  Each ticket is one worker's
// share of one job; the pool grows to the largest number of threads asked for at once.
class PersistentWorkers {
public:
    static PersistentWorkers& Instance() {
        static PersistentWorkers workers;
        return workers;
    }

    ~PersistentWorkers() {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_all();
        for (std::thread& t : m_threads)
            t.join();
    }

    // Hands `tickets` shares of the job to the workers; the number handed out (fewer when no more
    // threads can be started, and none then may be running).
    size_t Submit(Job& job, size_t tickets) {
        std::unique_lock<std::mutex> lock(m_mutex);
        while (m_threads.size() < tickets) {
            try {
                m_threads.emplace_back([this] { Serve(); });
            } catch (const std::system_error&) {
                break; // no more threads to be had: the ones there take every ticket
            }
        }
        tickets = std::min(tickets, m_threads.size());
        {
            const std::lock_guard<std::mutex> jobLock(job.mutex);
            job.tickets = tickets;
        }
        for (size_t t = 0; t < tickets; ++t)
            m_queue.push_back(&job);
        lock.unlock();
        m_wake.notify_all();
        return tickets;
    }

    // Removes the tickets of `job` still queued; how many.  Each one kept the job alive, so the
    // caller may take them off its count.
    size_t Withdraw(const Job& job) {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return size_t(std::erase(m_queue, &job));
    }

private:
    void Serve() {
        t_onPoolWorker = true;
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
            if (m_queue.empty())
                return;
            Job* job = m_queue.front();
            m_queue.pop_front();
            lock.unlock();
            job->Work();
            lock.lock();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Job*> m_queue;
    std::vector<std::thread> m_threads;
    bool m_stopping = false;
};

void Job::Work() {
    while (RunNext()) {
    }
    const size_t withdrawn = PersistentWorkers::Instance().Withdraw(*this);
    const std::lock_guard<std::mutex> lock(mutex);
    tickets -= withdrawn + 1;
    if (tickets == 0)
        finished.notify_one();
}

void Job::SpinWhileTicketsOut(std::chrono::microseconds limit) const {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (tickets.load(std::memory_order_acquire) != 0 && std::chrono::steady_clock::now() < until)
        SpinPause();
}

void Job::WithdrawUnstarted() {
    const size_t withdrawn = PersistentWorkers::Instance().Withdraw(*this);
    const std::lock_guard<std::mutex> lock(mutex);
    tickets -= withdrawn;
}

} // namespace

bool utTaskPool::KeepGoing(const std::atomic<bool>& cancelled) {
    if (t_callerPoll && !t_callerPoll->Poll())
        return false;
    return !cancelled.load(std::memory_order_relaxed);
}

int utTaskPool::ThreadsFor(int requested) {
    if (requested > 0)
        return requested;
#ifdef __linux__
    // The processors this process may run on (taskset, cgroups' cpusets): more threads than those
    // only take turns.
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof(allowed), &allowed) == 0 && CPU_COUNT(&allowed) > 0)
        return CPU_COUNT(&allowed);
#endif
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

bool utTaskPool::Run(size_t count, const Task& task, const Options& options) {
    std::atomic<bool> serialCancelled{false};
    const size_t threads = std::min(count, static_cast<size_t>(ThreadsFor(options.threads)));
    // On a pool worker the pool's threads are taken by the outer run: a nested run waiting for
    // them could wait for ever, so it runs its tasks on the worker itself.
    if (threads <= 1 || t_onPoolWorker) {
        for (size_t i = 0; i < count; ++i)
            task(i, serialCancelled);
        return true;
    }

    Job job;
    job.task = &task;
    job.count = count;
    job.errors.resize(count);
    // Inside a background run, a run with no hook of its own stops on the run's Cancel and shows the
    // share of its tasks taken as the progress.
    std::function<bool()> keepWaiting = options.keepWaiting;
    if (!keepWaiting && zdProgress::InWorkerScope())
        keepWaiting = [&job] {
            const double taken = static_cast<double>(std::min(job.next.load(), job.count));
            return zdProgress::ReportPercent(
                static_cast<int>(100.0 * taken / static_cast<double>(job.count)));
        };
    // A caller that takes tasks is one of the threads.
    const size_t workers = options.callerTakesTasks ? threads - 1 : threads;
    if (PersistentWorkers::Instance().Submit(job, workers) == 0) {
        for (size_t i = 0; i < count; ++i)
            task(i, serialCancelled);
        return true;
    }
    CallerPoll poll(job, keepWaiting);
    if (options.callerTakesTasks) {
        const CallerPollScope scope(poll);
        while (job.RunNext() && poll.Poll()) {
        }
        job.WithdrawUnstarted();
        job.SpinWhileTicketsOut(kCallerSpin);
    }
    bool userCancelled = poll.UserCancelled();
    {
        std::unique_lock<std::mutex> lock(job.mutex);
        while (!job.finished.wait_for(lock, std::chrono::milliseconds(kPollMilliseconds),
                                      [&] { return job.tickets == 0; })) {
            if (userCancelled || !keepWaiting)
                continue;
            lock.unlock();
            if (!keepWaiting()) {
                userCancelled = true;
                job.cancelled = true;
            }
            lock.lock();
        }
    }
    for (const std::exception_ptr& e : job.errors)
        if (e)
            std::rethrow_exception(e);
    return !userCancelled;
}
