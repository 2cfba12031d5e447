// Mutexes that clang's -Wthread-safety can reason about: members say which lock guards them
// (KIT_GUARDED_BY), functions say which lock their caller holds (KIT_REQUIRES), and two locks of one
// object say which is taken first (KIT_ACQUIRED_BEFORE). A build with another compiler sees plain
// std::mutex and std::lock_guard: the macros expand to nothing there.
#pragma once

#include <mutex>

#if defined(__clang__)
#define KIT_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define KIT_THREAD_ANNOTATION(x)
#endif

#define KIT_CAPABILITY(name) KIT_THREAD_ANNOTATION(capability(name))
#define KIT_SCOPED_CAPABILITY KIT_THREAD_ANNOTATION(scoped_lockable)
#define KIT_GUARDED_BY(lock) KIT_THREAD_ANNOTATION(guarded_by(lock))
#define KIT_PT_GUARDED_BY(lock) KIT_THREAD_ANNOTATION(pt_guarded_by(lock))
#define KIT_ACQUIRED_BEFORE(...) KIT_THREAD_ANNOTATION(acquired_before(__VA_ARGS__))
#define KIT_ACQUIRED_AFTER(...) KIT_THREAD_ANNOTATION(acquired_after(__VA_ARGS__))
#define KIT_REQUIRES(...) KIT_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
#define KIT_EXCLUDES(...) KIT_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))
#define KIT_ACQUIRE(...) KIT_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define KIT_RELEASE(...) KIT_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
#define KIT_TRY_ACQUIRE(...) KIT_THREAD_ANNOTATION(try_acquire_capability(__VA_ARGS__))
#define KIT_ASSERT_HELD(...) KIT_THREAD_ANNOTATION(assert_capability(__VA_ARGS__))
#define KIT_RETURN_CAPABILITY(lock) KIT_THREAD_ANNOTATION(lock_returned(lock))
#define KIT_NO_THREAD_SAFETY_ANALYSIS KIT_THREAD_ANNOTATION(no_thread_safety_analysis)

namespace wire {

// std::mutex (or std::recursive_mutex) under the analysis. Also a BasicLockable, so that
// std::condition_variable_any waits on it directly; native() is for what needs the standard type.
template <typename Native>
class KIT_CAPABILITY("mutex") BasicMutex {
public:
    BasicMutex() = default;
    BasicMutex(const BasicMutex&) = delete;
    BasicMutex& operator=(const BasicMutex&) = delete;

    void lock() KIT_ACQUIRE() { native_.lock(); }
    void unlock() KIT_RELEASE() { native_.unlock(); }
    bool try_lock() KIT_TRY_ACQUIRE(true) { return native_.try_lock(); }

    // Tells the analysis the lock is held where it cannot see so (a callback the holder runs).
    void assertHeld() const KIT_ASSERT_HELD() {}

    Native& native() KIT_RETURN_CAPABILITY(this) { return native_; }

private:
    Native native_;
};

using Mutex = BasicMutex<std::mutex>;
using RecursiveMutex = BasicMutex<std::recursive_mutex>;

// Holds a Mutex or RecursiveMutex for its scope.
template <typename M>
class KIT_SCOPED_CAPABILITY BasicMutexLock {
public:
    explicit BasicMutexLock(M& mutex) KIT_ACQUIRE(mutex) : mutex_(mutex) { mutex_.lock(); }
    ~BasicMutexLock() KIT_RELEASE() { mutex_.unlock(); }
    BasicMutexLock(const BasicMutexLock&) = delete;
    BasicMutexLock& operator=(const BasicMutexLock&) = delete;

private:
    M& mutex_;
};

using MutexLock = BasicMutexLock<Mutex>;
using RecursiveMutexLock = BasicMutexLock<RecursiveMutex>;

} // namespace wire
