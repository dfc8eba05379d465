#pragma once
// Waiting for an operation of the interface without blocking the GUI thread: the next step is
// called on the context's thread once the future has finished, at once when it already has,
// and never once the context is gone. GUI thread only.

#include <QFuture>
#include <QObject>
#include <functional>

namespace plenwick {

void afterward(const QFuture<void>& future, QObject* context, std::function<void()> next);

// A future that has already finished: what an operation returns when it has nothing to do.
inline QFuture<void> finishedFuture()
{
    return QtFuture::makeReadyFuture();
}

} // namespace plenwick
