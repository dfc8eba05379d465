#include "Awaiting.h"

#include <QFutureWatcher>

namespace plenwick {

void afterward(const QFuture<void>& future, QObject* context, std::function<void()> next)
{
    if (future.isFinished()) {
        next();
        return;
    }
    // The watcher is the context's child: it goes with the context, and the step with it.
    auto* watcher = new QFutureWatcher<void>(context);
    QObject::connect(watcher, &QFutureWatcher<void>::finished, context, [watcher, next = std::move(next)] {
        watcher->deleteLater();
        next();
    });
    watcher->setFuture(future);
}

} // namespace plenwick
