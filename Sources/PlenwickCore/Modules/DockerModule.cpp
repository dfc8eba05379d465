#include "Modules/DockerModule.h"

#include "Modules/DockerBuilder.h"
#include "Modules/EngineSocket.h"
#include "Support/ByteFormat.h"
#include "Support/CoreStrings.h"
#include "Support/HomePath.h"
#include "Support/TextMarker.h"

#include <QDir>

#include <unistd.h>

namespace plenwick {

namespace {

const QString kDocker = QStringLiteral("docker");

// The disk image itself when Docker Desktop has made one, else the whole data folder.
const char* const kDataFolders[] = {
    "Library/Containers/com.docker.docker/Data/vms/0",
    "Library/Containers/com.docker.docker/Data",
};

// `diskNote`: what Docker Desktop's disk image occupies, empty when there is none (a daemon of
// the system's own keeps its data in its own folders, and what a prune frees shows at once).
// `socket`: the engine that reported the figures.
CleanupItem pruneOffer(const DockerUsage& row, const DockerUsage::Spec& spec, const QString& diskNote,
                       const QString& socket)
{
    DirectoryMeasurement measurement;
    measurement.source = DirectoryMeasurement::Source::reported;
    measurement.allocatedBytes = row.reclaimableBytes;
    measurement.logicalBytes = row.reclaimableBytes;

    QStringList next{CoreStrings::localized(spec.whatHappensNext), diskNote};
    if (!diskNote.isEmpty())
        next.append(
            CoreStrings::localized(QStringLiteral("Space inside the disk image is returned to macOS by Docker in the "
                                                  "background, so Finder may take a few minutes to agree.")));
    next.removeAll(QString());

    const QList<Fact> facts{
        Fact(PLENWICK_TEXT("Total"), QString::number(row.totalCount)),
        Fact(PLENWICK_TEXT("In use"), QString::number(row.active)),
        Fact(PLENWICK_TEXT("Reclaimable"), ByteFormat::short_(row.reclaimableBytes)),
        Fact(PLENWICK_TEXT("Removed via"), (QStringList{spec.executable} + spec.arguments).join(u' ')),
    };
    CleanupItem item(QStringLiteral("docker.") + spec.key, ModuleID::docker, spec.title,
                     CoreStrings::localizedf(QStringLiteral("%d total · %d in use"), row.totalCount, row.active),
                     measurement, spec.classification,
                     Explanation(spec.whatItIs, next.join(u' '), spec.whySuggested, spec.regeneratedBy, facts),
                     RemovalStrategy::runCommand(spec.executable, spec.arguments));
    // The engine that reported these figures is the one the prune goes to.
    item.actsOn = socket;
    return item;
}

CleanupItem footprint(const QString& folder, const DirectoryMeasurement& measurement)
{
    const QList<Fact> facts{
        Fact(PLENWICK_TEXT("On disk"), ByteFormat::short_(measurement.allocatedBytes)),
        Fact(PLENWICK_TEXT("Reported size"),
             CoreStrings::localizedf(QStringLiteral("%@ (sparse)"), ByteFormat::short_(measurement.logicalBytes))),
        Fact(PLENWICK_TEXT("Status"), PLENWICK_TEXT("Daemon not reachable")),
    };
    const QString whatItIs =
        CoreStrings::localizedf(QStringLiteral(
                                    "Docker keeps everything — images, containers, volumes and build cache — inside "
                                    "one sparse disk image at %@. It occupies %@ of this Mac right now."),
                                HomePath::display(folder), ByteFormat::short_(measurement.allocatedBytes));
    return CleanupItem(QStringLiteral("docker.footprint"), ModuleID::docker, PLENWICK_TEXT("Docker disk image"), folder,
                       measurement, Classification::protected_,
                       Explanation(whatItIs,
                                   PLENWICK_TEXT("Nothing, until Docker is running. Plenwick never edits this file "
                                                 "directly: doing so would destroy every image and volume at once."),
                                   std::nullopt, std::nullopt, facts),
                       RemovalStrategy::deletePaths({}));
}

} // namespace

DockerModule::DockerModule() = default;

DockerModule::DockerModule(const ProcessRunner& runner, double timeLimitSeconds)
    : runner(runner), m_timeLimitSeconds(timeLimitSeconds)
{
}

std::optional<QString> DockerModule::dataFolder(const ScanContext& context)
{
    for (const char* relative : kDataFolders) {
        if (const QStringList places = context.places(QString::fromLatin1(relative)); !places.isEmpty())
            return places.first();
    }
    return std::nullopt;
}

bool DockerModule::isPresent(const ScanContext& context) const
{
    return dataFolder(context).has_value() || ProcessRunner::locate(kDocker, runner.searchPath()).has_value();
}

std::optional<QString> DockerModule::engineSocket(const ScanContext& context) const
{
    // Reading the client's configuration reaches no engine. Asked without the variables the
    // prune commands are run without.
    ProcessResult result;
    try {
        result = runner.run(kDocker,
                            {QStringLiteral("context"), QStringLiteral("inspect"), QStringLiteral("--format"),
                             QStringLiteral("{{.Endpoints.docker.Host}}")},
                            m_timeLimitSeconds, context.isCancelled, {},
                            ProcessRunner::removalCommandVariables(context.locations));
    } catch (const std::exception&) {
        return std::nullopt;
    }
    const QString host = result.stdout_.trimmed();
    // Another machine (ssh://, tcp://) is never asked, and never pruned.
    if (!result.succeeded() || !host.startsWith(QLatin1String("unix:///")) || host.contains(u'\n'))
        return std::nullopt;
    return QDir::cleanPath(host.mid(7));
}

std::optional<QList<DockerUsage>> DockerModule::readUsage(const ScanContext& context, const QString& socket) const
{
    // Asked of the engine the prune commands are held to, and without the variables they are
    // run without.
    ProcessResult result;
    try {
        result = runner.run(kDocker,
                            {QStringLiteral("--host"), QStringLiteral("unix://") + socket, QStringLiteral("system"),
                             QStringLiteral("df"), QStringLiteral("--format"), QStringLiteral("json")},
                            m_timeLimitSeconds, context.isCancelled, {},
                            ProcessRunner::removalCommandVariables(context.locations));
    } catch (const std::exception&) {
        // Missing, stopped, timed out or cancelled: all mean Docker did not answer.
        return std::nullopt;
    }
    if (!result.succeeded())
        return std::nullopt;
    const QList<DockerUsage> rows = DockerUsage::parseReport(result.stdout_);
    // An answer without a single readable row (an old client, a changed format) tells nothing
    // about what Docker holds; taking it for "nothing to reclaim" would hide the problem.
    if (rows.isEmpty())
        return std::nullopt;
    return rows;
}

ModuleResult DockerModule::scan(const ScanContext& context) const
{
    const std::optional<QString> folder = dataFolder(context);
    if (!folder && !ProcessRunner::locate(kDocker, runner.searchPath()))
        return ModuleResult(ModuleID::docker, {}, {}, false);

    // Measured before Docker is asked, whatever it answers: it is the disk note when Docker
    // answers and the protected footprint when it does not.
    std::optional<DirectoryMeasurement> measurement;
    if (folder)
        measurement = context.measure(*folder);

    QList<CleanupItem> items;
    const std::optional<QString> socket = engineSocket(context);
    const std::optional<QList<DockerUsage>> usage = socket ? readUsage(context, *socket) : std::nullopt;
    if (!usage) {
        if (folder && measurement)
            items.append(footprint(*folder, *measurement));
        // Docker Desktop is what the user starts where its data folder is; elsewhere the docker
        // command talks to a daemon of the system's, started as a service.
        const UnreachableLocation
            location(folder.value_or(kDocker), UnreachableLocation::Reason::toolchainNotRunning,
                     folder ? PLENWICK_TEXT("Start Docker Desktop and scan again to see what can be reclaimed.")
                            : PLENWICK_TEXT("Start the Docker daemon and scan again to see what can be reclaimed."));
        return ModuleResult(ModuleID::docker, items, {location}, true);
    }

    const QString diskNote = measurement
        ? CoreStrings::localizedf(QStringLiteral("Docker currently occupies %@ of this Mac."),
                                  ByteFormat::short_(measurement->allocatedBytes))
        : QString();
    // An engine behind a socket that is not the user's own (another account's, one reached
    // through a link that leads elsewhere, one outside the home and runtime folders) is shown as
    // measured, but no prune goes there: its offers say why, as for a tool that cannot run.
    const std::optional<SafetyVerdict> elsewhere = EngineSocket::refusal(*socket, context.home, ::geteuid());
    for (const DockerUsage& row : *usage) {
        if (row.reclaimableBytes == 0)
            continue;
        if (const std::optional<DockerUsage::Spec> spec = row.cleanupSpec()) {
            CleanupItem offer = pruneOffer(row, *spec, diskNote, *socket);
            // The build cache's prune goes through the client's builder plugin, whose files may
            // name another builder than the engine's own.
            std::optional<SafetyVerdict> unheld = elsewhere;
            if (!unheld && spec->arguments.value(0) == QLatin1String("builder"))
                unheld = DockerBuilder::refusal(::geteuid());
            if (unheld)
                offer.toolUnavailable = unheld->reason();
            items.append(offer);
        }
    }
    return ModuleResult(ModuleID::docker, items, {}, true);
}

} // namespace plenwick
