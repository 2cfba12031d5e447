// One piece of blocking network work on a thread of its own, its result handed back on the GUI thread.
#pragma once

#include <QMetaObject>
#include <QObject>
#include <functional>
#include <stop_token>
#include <thread>
#include <utility>

namespace wendal {

// What the work may use while it runs on its thread.
struct JobControl {
    std::stop_token stop;
    // Queues `call` to the GUI thread; it is dropped there when the job has been stopped or replaced since.
    std::function<void(std::function<void()> call)> toGui;
};

// Owned by a window, used from its GUI thread only, and declared as the window's last member so that it is
// stopped and joined before anything the work or its result refers to goes away.
//
// start() runs `work(JobControl)` on a new thread. The thread is created by the calling thread and so shares
// its network namespace. When the work returns, `done(result)` is queued to `receiver`; running() stays true
// until `done` runs there. stop() requests stop, joins the thread and drops whatever it had queued. Qt also
// drops queued calls of a receiver that has been destroyed.
//
// State: generation_ and running_ are written and read on the GUI thread only; the work thread reads nothing
// of the job but the receiver and the generation it was started with (both fixed before it starts).
class BackgroundJob {
public:
    explicit BackgroundJob(QObject& receiver) : receiver_(receiver) {}
    ~BackgroundJob() { stop(); }
    BackgroundJob(const BackgroundJob&) = delete;
    BackgroundJob& operator=(const BackgroundJob&) = delete;

    [[nodiscard]] bool running() const { return running_; }

    template <typename Work, typename Done>
    void start(Work work, Done done) {
        stop();
        running_ = true;
        const unsigned generation = ++generation_;
        thread_ = std::jthread(
            [this, generation, work = std::move(work), done = std::move(done)](std::stop_token stop) mutable {
                JobControl control{stop, [this, generation](std::function<void()> call) {
                                       queue(generation, std::move(call));
                                   }};
                auto result = work(control);
                queue(generation, [this, done = std::move(done), result = std::move(result)]() mutable {
                    running_ = false;
                    thread_.join(); // it has nothing left to do but return
                    done(std::move(result));
                });
            });
    }

    // Asks the work to stop and waits for its thread; nothing it queued runs any more.
    void stop() {
        ++generation_;
        running_ = false;
        if (thread_.joinable()) {
            thread_.request_stop();
            thread_.join();
        }
    }

private:
    // Called on the work thread; the call runs on the receiver's thread.
    void queue(unsigned generation, std::function<void()> call) {
        QMetaObject::invokeMethod(
            &receiver_,
            [this, generation, call = std::move(call)] {
                if (generation == generation_) {
                    call();
                }
            },
            Qt::QueuedConnection);
    }

    QObject& receiver_;
    unsigned generation_ = 0;
    bool running_ = false;
    std::jthread thread_;
};

} // namespace wendal
