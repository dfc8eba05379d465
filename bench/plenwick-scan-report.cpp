// Runs one scan with the program's modules and prints the ScanReport as one JSON document on
// standard output; the modules' progress goes to standard error. The engine's end-to-end check
// and benchmark: the output is stable for a given home folder, apart from the duration and the
// live disk figures.
//
//   plenwick-scan-report [--home DIR] [--no-projects] [--modules id,id]

#include <QCoreApplication>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <cstdio>
#include <mutex>
#include <sys/stat.h>

#include "BenchSupport.h"
#include "Scanner.h"
#include "Support/HomePath.h"
#include "Support/PathCodec.h"
#include "Support/ResolvedPath.h"
#include "Support/RemoteURL.h"

using namespace plenwick;

namespace {

// Options are read first: --home must resolve to an existing directory, and --modules narrows
// Scanner::defaultModules to a named set. One Scanner then runs over a fresh ScanContext, printing
// a line per finished module to standard error through a mutex-guarded callback. The returned
// ScanReport is turned into JSON: findingJson and projectJson shape each finding and project,
// bytes turns sizes into numbers and date turns optional times into UTC strings or null. Modules,
// projects, disk figures, storage categories and totals are then joined into one object.
QJsonValue date(const std::optional<QDateTime>& when)
{
    // Times are converted to UTC before formatting so the output does not depend on the machine's
    // time zone; an absent time becomes JSON null.
    return when ? QJsonValue(when->toUTC().toString(Qt::ISODate)) : QJsonValue(QJsonValue::Null);
}

QJsonValue bytes(quint64 value)
{
    // JSON numbers are doubles: exact up to 2^53, far beyond any disk.
    return QJsonValue(double(value));
}

QJsonObject findingJson(const CleanupItem& item)
{
    QJsonObject o;
    o[QStringLiteral("id")] = item.id;
    o[QStringLiteral("title")] = item.title();
    o[QStringLiteral("detail")] = item.detail();
    o[QStringLiteral("classification")] = rawValue(item.classification);
    o[QStringLiteral("allocatedBytes")] = bytes(item.measurement.allocatedBytes);
    o[QStringLiteral("logicalBytes")] = bytes(item.measurement.logicalBytes);
    o[QStringLiteral("fileCount")] = double(item.measurement.fileCount);
    o[QStringLiteral("source")] = rawValue(item.measurement.source);
    // A removal either runs a command or deletes paths, and the two write different keys: command
    // and clears for the first, deletes for the second.
    if (const auto* command = item.removal.asRunCommand()) {
        // The executable leads the array and the arguments follow in order, so a tool run with
        // --all prints as [tool, --all].
        QJsonArray line{command->executable};
        for (const QString& argument : command->arguments)
            line.append(argument);
        o[QStringLiteral("command")] = line;
        // clears is written only when the item sets it, and only for command removals.
        if (item.clears)
            o[QStringLiteral("clears")] = *item.clears;
    } else {
        o[QStringLiteral("deletes")] = QJsonArray::fromStringList(item.removal.affectedPaths());
    }
    // Null marks a finding not tied to a project.
    o[QStringLiteral("projectPath")] = item.projectPath ? QJsonValue(*item.projectPath) : QJsonValue(QJsonValue::Null);
    return o;
}

QJsonObject projectJson(const Project& project)
{
    QJsonObject o;
    o[QStringLiteral("path")] = project.path;
    o[QStringLiteral("name")] = project.name;
    o[QStringLiteral("allocatedBytes")] = bytes(project.measurement.allocatedBytes);
    o[QStringLiteral("lastUsed")] = date(project.lastUsed);
    QJsonArray artifacts;
    // Each artifact keeps only path, name and allocated size, and the array is written under the
    // key generatedFolders.
    for (const ProjectArtifact& artifact : project.artifacts) {
        QJsonObject a;
        a[QStringLiteral("path")] = artifact.path;
        a[QStringLiteral("name")] = artifact.name;
        a[QStringLiteral("allocatedBytes")] = bytes(artifact.measurement.allocatedBytes);
        artifacts.append(a);
    }
    o[QStringLiteral("generatedFolders")] = artifacts;
    QJsonArray kinds;
    for (ProjectKind kind : project.kinds)
        kinds.append(rawValue(kind));
    o[QStringLiteral("kinds")] = kinds;
    o[QStringLiteral("declaredName")] =
        project.declaredName ? QJsonValue(*project.declaredName) : QJsonValue(QJsonValue::Null);
    // Without safety data the confidence and git keys are left out entirely rather than written as
    // null.
    if (project.safety) {
        // Indexed by the confidence's integer value, so the names must stay in the enum's
        // declaration order.
        static const char* confidences[] = {"certain", "likely", "unproven", "risky"};
        const GitState& git = project.safety->git;
        QJsonArray remotes;
        // Each remote goes through RemoteURL::withoutCredentials before it is printed.
        for (const QString& url : git.remoteURLs)
            remotes.append(RemoteURL::withoutCredentials(url));
        o[QStringLiteral("confidence")] = QString::fromLatin1(confidences[int(project.safety->confidence)]);
        o[QStringLiteral("git")] = QJsonObject{
            {QStringLiteral("isRepository"), git.isRepository},
            {QStringLiteral("inspectionComplete"), git.inspectionComplete},
            {QStringLiteral("branch"), git.branch ? QJsonValue(*git.branch) : QJsonValue(QJsonValue::Null)},
            {QStringLiteral("upstream"), git.upstream ? QJsonValue(*git.upstream) : QJsonValue(QJsonValue::Null)},
            {QStringLiteral("remoteURLs"), remotes},
            {QStringLiteral("unpushedCommits"), double(git.unpushedCommits)},
            {QStringLiteral("localOnlyCommits"), double(git.localOnlyCommits)},
            {QStringLiteral("modifiedFiles"), double(git.modifiedFiles)},
            {QStringLiteral("untrackedFiles"), double(git.untrackedFiles)},
            {QStringLiteral("hasStashes"), git.hasStashes},
            {QStringLiteral("worktrees"), double(git.worktrees.size())},
        };
    }
    return o;
}

} // namespace

// What --help prints.
constexpr const char kUsage[] = "usage: plenwick-scan-report [--home DIR] [--no-projects] [--modules id,id]\n"
                                "Runs one scan of the home DIR (default the user's) and prints the report as JSON;\n"
                                "progress goes to standard error.\n";

int main(int argc, char** argv)
{
    // The process's home is the default, replaced when --home is given.
    QString home = HomePath::processHome();
    bool includeProjects = true;
    std::optional<QSet<ModuleID>> only;

    bench::CommandLine arguments(argc, argv, kUsage);
    while (arguments.next()) {
        if (arguments.is("--home")) {
            // From the raw argument: a folder whose name is not UTF-8 is still found.
            const std::optional<QString> resolved = resolvedPath(PathCodec::decode(arguments.value()));
            struct stat info {};
            // Resolution alone does not prove a folder: stat on the encoded bytes must succeed and
            // report a directory, so a path to a regular file is refused.
            if (!resolved || ::stat(PathCodec::encode(*resolved).constData(), &info) != 0 || !S_ISDIR(info.st_mode))
                arguments.fail("--home must name an existing folder");
            home = *resolved;
        } else if (arguments.is("--no-projects")) {
            includeProjects = false;
        } else if (arguments.is("--modules")) {
            // Each --modules starts a new set, so --modules a --modules b keeps only b.
            only = QSet<ModuleID>();
            // Empty pieces are dropped before trimming, so "a,,b," names a and b, while a piece of
            // only spaces is trimmed to an empty name and checked like any other.
            for (const QString& raw : QString::fromLocal8Bit(arguments.value()).split(u',', Qt::SkipEmptyParts)) {
                // A name that fromRaw cannot map is reported through fail with the trimmed name.
                const auto id = fromRaw<ModuleID>(raw.trimmed());
                if (!id)
                    arguments.fail("unknown module identifier \"" + raw.trimmed().toStdString() + "\"");
                only->insert(*id);
            }
        } else {
            arguments.unknown();
        }
    }
    QCoreApplication app(argc, argv);

    Scanner::ModuleList modules;
    for (const auto& module : Scanner::defaultModules()) {
        // Without --modules every default module runs, in the default order; an empty --modules
        // value leaves the set empty, so no module runs.
        if (!only || only->contains(module->id()))
            modules.append(module);
    }
    Scanner scanner(modules);

    // The lock serializes the callback's writes, so lines stay whole if the scanner calls it from
    // more than one thread.
    std::mutex progressLock;
    const ScanContext context = ScanContext::fresh(home);
    const ScanReport report = scanner.scan(context, includeProjects, [&progressLock](const ModuleResult& result) {
        std::lock_guard<std::mutex> locker(progressLock);
        // The casts match the %lld and %llu specifiers whatever the sizes' declared types are.
        std::fprintf(stderr, "finished %s: %lld findings, %llu bytes\n", qPrintable(rawValue(result.moduleID)),
                     static_cast<long long>(result.items.size()), static_cast<unsigned long long>(result.totalBytes()));
    });

    QJsonArray modulesJson;
    // Modules appear in the report's order, each with its findings and the locations it could not
    // reach.
    for (const ModuleResult& result : report.modules) {
        QJsonObject m;
        m[QStringLiteral("moduleID")] = rawValue(result.moduleID);
        m[QStringLiteral("installed")] = result.isToolchainInstalled;
        m[QStringLiteral("totalBytes")] = bytes(result.totalBytes());
        QJsonArray findings;
        for (const CleanupItem& item : result.items)
            findings.append(findingJson(item));
        m[QStringLiteral("findings")] = findings;
        QJsonArray unreachable;
        for (const UnreachableLocation& location : result.unreachable) {
            unreachable.append(QJsonObject{{QStringLiteral("path"), location.path},
                                           {QStringLiteral("reason"), rawValue(location.reason)}});
        }
        m[QStringLiteral("unreachable")] = unreachable;
        modulesJson.append(m);
    }
    QJsonArray projects;
    for (const Project& project : report.projects)
        projects.append(projectJson(project));
    QJsonArray storage;
    // isMeasured is written beside bytes so readers can tell which figures were measured.
    for (const StorageCategory& category : report.storage) {
        storage.append(QJsonObject{{QStringLiteral("id"), category.id()},
                                   {QStringLiteral("bytes"), bytes(category.bytes)},
                                   {QStringLiteral("isMeasured"), category.isMeasured}});
    }

    QJsonObject out;
    out[QStringLiteral("home")] = home;
    out[QStringLiteral("modules")] = modulesJson;
    out[QStringLiteral("projects")] = projects;
    // disk is always present as a key: an object when the report has disk figures, null otherwise.
    if (report.disk) {
        out[QStringLiteral("disk")] = QJsonObject{{QStringLiteral("volumeName"), report.disk->volumeName},
                                                  {QStringLiteral("totalBytes"), bytes(report.disk->totalBytes)},
                                                  {QStringLiteral("freeBytes"), bytes(report.disk->freeBytes)}};
    } else {
        out[QStringLiteral("disk")] = QJsonValue(QJsonValue::Null);
    }
    out[QStringLiteral("storage")] = storage;
    // reclaimableBytes comes from the report itself rather than being summed here from the module
    // totals.
    out[QStringLiteral("reclaimableBytes")] = bytes(report.reclaimableBytes());
    out[QStringLiteral("durationSeconds")] = report.duration;
    // toJson yields UTF-8 bytes, which are written unchanged to standard output.
    std::fputs(QJsonDocument(out).toJson(QJsonDocument::Indented).constData(), stdout);
    return 0;
}
