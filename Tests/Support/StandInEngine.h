#pragma once
// A container engine's interface on a unix socket, as much of it as the docker client needs for
// what Plenwick asks of an engine: its ping, its disk-usage report and the four prunes. It
// answers with the figures it holds (a build prune empties its build cache and says what that
// held; the other prunes say they freed `reclaimed`) and notes every request it receives, so a
// test can tell which engine a command reached. It serves on a thread of its own from
// construction until destruction, when it removes its socket.

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace plenwick::testkit {

class StandInEngine {
public:
    struct Figures {
        quint64 buildCache = 800'000'000; // the build cache's reclaimable bytes in its report
        quint64 reclaimed = 0;            // what an image, container or volume prune frees
        // A build prune's answer: the record it names as deleted, what it says it reclaimed (by
        // default what the cache held) and what the cache still holds after it.
        QString deletedRecord = QStringLiteral("layer0");
        std::optional<quint64> buildPruneClaims;
        quint64 buildCacheAfterPrune = 0;
    };

    // Listens at `socket` (its folders made first). ok() says whether it could.
    explicit StandInEngine(const QString& socket, Figures figures);
    explicit StandInEngine(const QString& socket) : StandInEngine(socket, Figures{}) {}
    ~StandInEngine();
    StandInEngine(const StandInEngine&) = delete;
    StandInEngine& operator=(const StandInEngine&) = delete;

    bool ok() const;
    QString socket() const;
    // Each request received so far, in order, as its method and path without the interface's
    // version or the query ("POST /build/prune").
    QStringList requests() const;
    // Whether it received a prune of any kind.
    bool pruned() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace plenwick::testkit
