#pragma once
// Work run on a second thread, on another processor, while the caller goes
// on with its own; Wait() (or the destructor) waits for it and passes on what
// it threw. Nothing is allocated for the thread; when none can be started,
// the work runs at once on the caller's.

#include <exception>
#include <pthread.h>
#include <sched.h>
#include <utility>

namespace korvalix {

template <class Work>
class SecondThread {
public:
    explicit SecondThread(Work work) : work_(std::move(work))
    {
        // The thread is placed on another processor than the caller's: left to
        // itself, the kernel may start it on the caller's, where it would wait
        // until the caller waits for it. With one processor, there is no thread.
        cpu_set_t allowed;
        CPU_ZERO(&allowed);
        const int here = ::sched_getcpu();
        if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0 && here >= 0 && CPU_COUNT(&allowed) > 1) {
            cpu_set_t other;
            CPU_ZERO(&other);
            for (int step = 1; step < CPU_SETSIZE; ++step) {
                const int cpu = (here + step) % CPU_SETSIZE;
                if (CPU_ISSET(cpu, &allowed)) {
                    CPU_SET(cpu, &other);
                    break;
                }
            }
            pthread_attr_t attributes;
            if (::pthread_attr_init(&attributes) == 0) {
                ::pthread_attr_setaffinity_np(&attributes, sizeof other, &other);
                started_ = ::pthread_create(&thread_, &attributes, &Run, this) == 0;
                ::pthread_attr_destroy(&attributes);
            }
        }
        if (!started_)
            work_();
    }
    ~SecondThread()
    {
        if (started_)
            ::pthread_join(thread_, nullptr);
    }
    SecondThread(const SecondThread&) = delete;
    SecondThread& operator=(const SecondThread&) = delete;

    void Wait()
    {
        if (started_) {
            ::pthread_join(thread_, nullptr);
            started_ = false;
        }
        if (thrown_)
            std::rethrow_exception(std::exchange(thrown_, nullptr));
    }

private:
    static void* Run(void* self)
    {
        auto* const me = static_cast<SecondThread*>(self);
        try {
            me->work_();
        } catch (...) {
            me->thrown_ = std::current_exception();
        }
        return nullptr;
    }

    Work work_;
    pthread_t thread_{};
    bool started_ = false;
    std::exception_ptr thrown_;
};

}  // namespace korvalix
