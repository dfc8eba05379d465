#include "Operations/BackgroundThreads.h"

#include <QThread>
#include <future>

namespace plenwick {

void BackgroundThreads::Link::clear()
{
    QMutexLocker locker(&m_lock);
    m_owner = nullptr;
}

bool BackgroundThreads::Link::deliver(std::function<void(QObject&)> work)
{
    QMutexLocker locker(&m_lock);
    if (!m_owner)
        return false;
    // Held while posting, so the owner cannot go between the test and the post; a call still
    // queued when it goes is deleted with it, undelivered.
    QObject* owner = m_owner;
    QMetaObject::invokeMethod(
        owner, [owner, work = std::move(work)] { work(*owner); }, Qt::QueuedConnection);
    return true;
}

bool BackgroundThreads::Link::answer(std::function<bool(QObject&)> question)
{
    std::future<bool> answer;
    {
        QMutexLocker locker(&m_lock);
        if (!m_owner)
            return false;
        QObject* owner = m_owner;
        if (QThread::currentThread() == owner->thread())
            return question(*owner);
        // The promise lives only in the queued call: a call that is never delivered breaks it.
        auto promise = std::make_shared<std::promise<bool>>();
        answer = promise->get_future();
        QMetaObject::invokeMethod(
            owner, [owner, promise, question = std::move(question)] { promise->set_value(question(*owner)); },
            Qt::QueuedConnection);
    }
    try {
        return answer.get();
    } catch (const std::future_error&) {
        return false;
    }
}

BackgroundThreads::~BackgroundThreads()
{
    m_link->clear();
    joinAll();
}

void BackgroundThreads::start(std::function<void()> work)
{
    joinEnded();
    auto ended = std::make_shared<std::atomic<bool>>(false);
    std::thread thread([work = std::move(work), ended]() mutable {
        work();
        // What the work held (a long history, its index) is freed here, before the thread counts
        // as ended: joining an ended thread on the owner's thread never waits for it.
        work = nullptr;
        ended->store(true);
    });
    m_workers.push_back(Worker{std::move(thread), ended});
}

void BackgroundThreads::joinEnded()
{
    for (auto it = m_workers.begin(); it != m_workers.end();) {
        if (it->ended->load()) {
            it->thread.join();
            it = m_workers.erase(it);
        } else {
            ++it;
        }
    }
}

void BackgroundThreads::joinAll()
{
    for (Worker& worker : m_workers)
        worker.thread.join();
    m_workers.clear();
}

} // namespace plenwick
