#pragma once
// A mutex that a process made by fork() can still use. The child gets a copy
// of the parent's memory but only the thread that forked: a lock that
// another thread of the parent held at that moment would stay held in the
// child for ever. The first lock taken in a child makes the mutex afresh
// (and says so, since whatever it guarded may have been left half changed);
// a thread of the child that comes meanwhile waits until it is made.
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <optional>
#include <thread>

namespace enzolt::python {

class ForkSafeMutex {
  public:
    ForkSafeMutex() : claimed_(getpid()), ready_(getpid()) { mutex_.emplace(); }
    ForkSafeMutex(const ForkSafeMutex&) = delete;
    ForkSafeMutex& operator=(const ForkSafeMutex&) = delete;

    // Locks; true when the mutex was made afresh first, in a forked child.
    bool lockRenewed() {
        const pid_t me = getpid();
        bool renewed = false;
        if (ready_.load() != me) {
            pid_t seen = claimed_.load();
            if (seen != me && claimed_.compare_exchange_strong(seen, me)) {
                mutex_.emplace();  // the parent's copy is dropped as it stands
                renewed = true;
                ready_.store(me);
            } else {
                while (ready_.load() != me) std::this_thread::yield();
            }
        }
        mutex_->lock();
        return renewed;
    }
    void lock() { lockRenewed(); }
    void unlock() { mutex_->unlock(); }

  private:
    std::atomic<pid_t> claimed_, ready_;  // the process that made (is making) / has made the mutex
    std::optional<std::mutex> mutex_;
};

// Holds a ForkSafeMutex for its lifetime; renewed() tells whether the
// mutex was made afresh in a forked child as it was locked.
class ForkSafeLock {
  public:
    explicit ForkSafeLock(ForkSafeMutex& m) : m_(m), renewed_(m.lockRenewed()) {}
    ~ForkSafeLock() { m_.unlock(); }
    ForkSafeLock(const ForkSafeLock&) = delete;
    ForkSafeLock& operator=(const ForkSafeLock&) = delete;
    bool renewed() const { return renewed_; }

  private:
    ForkSafeMutex& m_;
    bool renewed_;
};

}  // namespace enzolt::python
