#pragma once
// The one owner of the interface's background threads: every operation of the model starts its
// engine work here, and comes back to the GUI thread through the link, which delivers to the
// owner (the model) only while it lives. Threads that have ended are joined as new ones start;
// the rest are joined by joinAll (the quit road, once every operation has posted its last call)
// and at the latest when the owner goes.
//
// Made, used and destroyed on the owner's thread; the link may be used from any thread.

#include <QMutex>
#include <QObject>
#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <thread>

namespace plenwick {

class BackgroundThreads {
public:
    // The way back to the owner from other threads; cleared when the owner goes, after which
    // nothing is delivered (a question gets false).
    class Link {
    public:
        explicit Link(QObject* owner) : m_owner(owner) {}
        void clear();
        // Queues `work` on the owner; false when the owner is gone.
        template <typename Owner>
        bool post(std::function<void(Owner&)> work)
        {
            return deliver([work = std::move(work)](QObject& owner) { work(static_cast<Owner&>(owner)); });
        }
        // Asks the owner on its thread and waits for the answer; false when it is gone or the
        // question is never delivered.
        template <typename Owner>
        bool ask(std::function<bool(Owner&)> question)
        {
            return answer(
                [question = std::move(question)](QObject& owner) { return question(static_cast<Owner&>(owner)); });
        }

    private:
        bool deliver(std::function<void(QObject&)> work);
        bool answer(std::function<bool(QObject&)> question);

        QMutex m_lock;
        QObject* m_owner;
    };

    explicit BackgroundThreads(QObject* owner) : m_link(std::make_shared<Link>(owner)) {}
    // Clears the link, then joins every thread: the operations must have asked theirs to stop.
    ~BackgroundThreads();
    BackgroundThreads(const BackgroundThreads&) = delete;
    BackgroundThreads& operator=(const BackgroundThreads&) = delete;

    const std::shared_ptr<Link>& link() const { return m_link; }
    // Runs `work` on a new thread.
    void start(std::function<void()> work);
    void joinEnded();
    void joinAll();
    // Stops all delivery to the owner (it is going).
    void close() { m_link->clear(); }
    bool isEmpty() const { return m_workers.empty(); }

private:
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> ended;
    };
    std::shared_ptr<Link> m_link;
    std::list<Worker> m_workers;
};

} // namespace plenwick
