#pragma once
// The scan module for Docker. While Docker's daemon answers, it offers Docker's own prune
// commands sized as Docker reports them; when it does not, it shows Docker's data folder as a
// protected finding and says Docker is not running. It never touches Docker's files itself.
// Docker is asked only about an engine on this computer: the one the client's current context
// names when that is a local socket; both the report and the prune offers are held to that socket
// (`--host`), so a context chosen later, or one pointing at another machine, moves neither. An
// engine whose socket is not the user's own (EngineSocket) is reported, but its offers say that
// no prune goes there, like a tool that cannot run.
// Built once in the scanner's module list; scan() runs on one worker thread per scan and the
// module holds no state between scans.

#include <optional>

#include "Modules/DockerUsage.h"
#include "Modules/ScanModule.h"
#include "Tools/ProcessRunner.h"

namespace plenwick {

class DockerModule : public ScanModule {
public:
    // Docker's report is small: a daemon that takes longer than this is treated as not answering.
    static constexpr double kTimeLimitSeconds = 15;

    // Runs docker through the tool runner's standard search path.
    DockerModule();
    // Runs docker through `runner` (tests give it their own search path) with `timeLimitSeconds`.
    explicit DockerModule(const ProcessRunner& runner, double timeLimitSeconds = kTimeLimitSeconds);

    ModuleID id() const override { return ModuleID::docker; }
    bool isPresent(const ScanContext& context) const override;
    ModuleResult scan(const ScanContext& context) const override;

    ProcessRunner runner;

private:
    // The first of Docker's data folders that exists under the context's home.
    static std::optional<QString> dataFolder(const ScanContext& context);
    // The socket of the engine the client's current context names, when it is a local one;
    // nothing when the client did not answer, or names an engine elsewhere.
    std::optional<QString> engineSocket(const ScanContext& context) const;
    // Docker's report rows from the engine at `socket`; nothing when Docker did not answer or
    // answered nothing readable.
    std::optional<QList<DockerUsage>> readUsage(const ScanContext& context, const QString& socket) const;

    double m_timeLimitSeconds = kTimeLimitSeconds;
};

} // namespace plenwick
