#include "Modules/HomebrewModule.h"

#include <QRegularExpression>

#include "Support/DecimalText.h"
#include "Support/HomePath.h"
#include "Support/ResolvedPath.h"
#include "Support/TextMarker.h"
#include "Support/TextTrim.h"

#include <algorithm>

namespace plenwick {

namespace {

const QString kHeaderMarker = QStringLiteral("Would autoremove ");
const QString kCacheFolder = QStringLiteral("Library/Caches/Homebrew");
// The removal commands name env rather than the brew found now: the cleaner's tool runner finds
// brew on its own search path when the user cleans, and the safety guard approves exactly these.
const QString kEnv = QStringLiteral("/usr/bin/env");

bool isLineBreak(QChar ch)
{
    const char16_t u = ch.unicode();
    return (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029;
}

bool isHorizontalSpace(QChar ch)
{
    return ch == u'\t' || ch.category() == QChar::Separator_Space;
}

QString trimHorizontal(const QString& line)
{
    return trimmedWhere(line, isHorizontalSpace);
}

// Every line break character ends a line, so "\r\n" leaves an empty line between the two.
QStringList splitLines(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (isLineBreak(text.at(i))) {
            lines.append(trimHorizontal(text.mid(start, i - start)));
            start = i + 1;
        }
    }
    lines.append(trimHorizontal(text.mid(start)));
    return lines;
}

// One to three "/"-separated segments of ASCII letters, digits and "+_.@-", each beginning with
// a letter or digit: no segment can be "." or "..", so the last one names a folder inside the
// Cellar and nowhere else.
const QRegularExpression& packageNamePattern()
{
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QStringLiteral("^[a-zA-Z0-9][a-zA-Z0-9+_.@-]*(/[a-zA-Z0-9][a-zA-Z0-9+_.@-]*){0,2}$")));
    return pattern;
}

CleanupItem downloadCacheFinding(const QString& cacheFolder, const DirectoryMeasurement& measurement)
{
    CleanupItem item(
        QStringLiteral("homebrew.cache"), ModuleID::homebrew, PLENWICK_TEXT("Homebrew downloads"),
        HomePath::display(cacheFolder), measurement, Classification::safe,
        Explanation(PLENWICK_TEXT(
                        "Downloaded bottles and source archives. The size shown is the measured download cache."),
                    PLENWICK_TEXT("Homebrew downloads these again if needed. Cleanup may also remove old installed "
                                  "versions; unused dependencies are handled separately."),
                    PLENWICK_TEXT("It is a download cache. Homebrew fetches a bottle again the next time it installs "
                                  "or upgrades that formula."),
                    Regeneration::action(PLENWICK_TEXT("Homebrew re-downloads when needed")),
                    {Fact(PLENWICK_TEXT("Removed via"), QStringLiteral("brew cleanup --prune=all"))}),
        RemovalStrategy::runCommand(kEnv,
                                    {QStringLiteral("brew"), QStringLiteral("cleanup"), QStringLiteral("--prune=all")}),
        std::nullopt, cacheFolder);
    item.actsOn = cacheFolder;
    return item;
}

CleanupItem unneededDependenciesFinding(const QStringList& packages, const DirectoryMeasurement& measurement,
                                        const QStringList& measuredPaths, const QString& cellar)
{
    CleanupItem item(
        QStringLiteral("homebrew.autoremove"), ModuleID::homebrew, PLENWICK_TEXT("Unused Homebrew dependencies"),
        packages.join(QStringLiteral(", ")), measurement, Classification::review,
        Explanation(
            PLENWICK_TEXT(
                "Dependencies Homebrew says no installed formula or cask needs. Your own scripts may still use them."),
            PLENWICK_TEXT("brew autoremove permanently uninstalls the dependencies it considers unused at cleanup "
                          "time. They do not go to the Trash. Homebrew checks the dependency graph again, so the set "
                          "can change after this scan."),
            PLENWICK_TEXT("brew autoremove --dry-run lists exactly these: installed as dependencies of something else, "
                          "and needed by nothing that is still installed."),
            Regeneration::command(QStringLiteral("brew install ") + packages.join(u' ')),
            {Fact(PLENWICK_TEXT("Packages"), packages.join(QStringLiteral(", "))),
             Fact(PLENWICK_TEXT("Measured paths"), measuredPaths.join(u'\n')),
             Fact(PLENWICK_TEXT("Removed via"), QStringLiteral("brew autoremove"))}),
        RemovalStrategy::runCommand(kEnv, {QStringLiteral("brew"), QStringLiteral("autoremove")}));
    // The installation it uninstalls from: the brew that runs must report this Cellar. brew names
    // no total, so what went is what the Cellar lost, measured before and after.
    item.actsOn = cellar;
    item.clears = cellar;
    return item;
}

} // namespace

HomebrewModule::HomebrewModule() : HomebrewModule(ProcessRunner()) {}

HomebrewModule::HomebrewModule(const ProcessRunner& runner, double timeLimitSeconds)
    : executable(ProcessRunner::locate(QStringLiteral("brew"), runner.searchPath())),
      run([runner, timeLimitSeconds](const QString& brew, const QStringList& arguments, const ScanContext& context) {
          // Without the variables the removal commands are run without, so brew describes the
          // installation that "brew autoremove" will act on.
          return runner.run(brew, arguments, timeLimitSeconds, context.isCancelled, {},
                            ProcessRunner::removalCommandVariables(context.locations));
      })
{
}

HomebrewModule::HomebrewModule(const std::optional<QString>& executable, Run run)
    : executable(executable), run(std::move(run))
{
}

const QSet<QString>& HomebrewModule::keptByCleanup()
{
    static const QSet<QString> kept{QStringLiteral("api"), QStringLiteral("bootsnap")};
    return kept;
}

const QStringList& HomebrewModule::prefixes()
{
    static const QStringList places{QStringLiteral("/opt/homebrew"), QStringLiteral("/usr/local"),
                                    QStringLiteral("/home/linuxbrew/.linuxbrew")};
    return places;
}

namespace {

// True when `path`, once its links are resolved, lies strictly inside one of Homebrew's prefixes
// or the home folder; also true when nothing is there to resolve (nothing is measured then).
// A folder that leads to "/" or anywhere else would have the module measure the system.
bool leadsToHomebrewOrHome(const QString& path, const QString& home)
{
    if (!ScanContext::exists(path))
        return true;
    const std::optional<QString> real = resolvedPath(path);
    if (!real || *real == QLatin1String("/"))
        return false;
    QStringList places = HomebrewModule::prefixes();
    places.append(resolvedPath(home).value_or(home));
    return std::any_of(places.begin(), places.end(), [&](const QString& place) {
        return place != QLatin1String("/") && real->startsWith(place + u'/');
    });
}

UnreachableLocation outsideHomebrew(const QString& path)
{
    return UnreachableLocation(path, UnreachableLocation::Reason::toolchainNotRunning,
                               PLENWICK_TEXT("Homebrew named a folder outside its own, so Plenwick did not measure it. "
                                             "Run brew doctor, then scan again."));
}

} // namespace

bool HomebrewModule::isPresent(const ScanContext& context) const
{
    return executable.has_value() || context.exists(context.path(kCacheFolder));
}

std::optional<QString> HomebrewModule::cellar(const ScanContext& context) const
{
    ProcessResult result;
    try {
        result = run(*executable, {QStringLiteral("--cellar")}, context);
    } catch (...) {
        // Whatever the run function throws, brew gave no usable answer.
        return std::nullopt;
    }
    if (!result.succeeded())
        return std::nullopt;
    QString path = result.stdout_.trimmed();
    if (!path.startsWith(u'/') || path.contains(u'\n'))
        return std::nullopt;
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    if (path.mid(path.lastIndexOf(u'/') + 1) != QLatin1StringView("Cellar"))
        return std::nullopt;
    return path;
}

ModuleResult HomebrewModule::scan(const ScanContext& context) const
{
    if (!isPresent(context))
        return ModuleResult(ModuleID::homebrew, {}, {}, false);
    ModuleResult result(ModuleID::homebrew, {}, {}, true);
    if (context.isCancelled())
        return result;

    // What "brew cleanup --prune=all" would clear: everything but the entries it keeps, which
    // are not even walked.
    const QString cacheFolder = context.path(kCacheFolder);
    DirectoryMeasurement downloads;
    for (const auto& entry : context.children(cacheFolder)) {
        const QString path = entry.url;
        if (keptByCleanup().contains(path.section(u'/', -1)))
            continue;
        if (const std::optional<DirectoryMeasurement> measured = context.measure(path))
            downloads += *measured;
    }
    if (downloads.allocatedBytes > 0)
        result.items.append(downloadCacheFinding(cacheFolder, downloads));

    if (!executable || context.isCancelled())
        return result;

    // A query that fails while the scan is being cancelled failed because of the cancellation,
    // not because brew is broken.
    const auto brewFailed = [&] {
        if (!context.isCancelled()) {
            result.unreachable.append(UnreachableLocation(
                QStringLiteral("brew autoremove --dry-run"), UnreachableLocation::Reason::toolchainNotRunning,
                PLENWICK_TEXT("Homebrew could not list unused dependencies. Run brew doctor, then scan again.")));
        }
        return result;
    };

    std::optional<QStringList> packages;
    try {
        const ProcessResult dryRun =
            run(*executable, {QStringLiteral("autoremove"), QStringLiteral("--dry-run")}, context);
        if (dryRun.succeeded())
            packages = parseAutoremove(dryRun.stdout_);
    } catch (...) {
        // As for the Cellar query: no usable answer.
    }
    if (!packages)
        return brewFailed();
    if (packages->isEmpty() || context.isCancelled())
        return result;

    const std::optional<QString> cellarPath = cellar(context);
    if (!cellarPath)
        return brewFailed();
    if (!leadsToHomebrewOrHome(*cellarPath, context.home)) {
        result.unreachable.append(outsideHomebrew(*cellarPath));
        return result;
    }

    // Only the listed packages' folders are walked, never the whole Cellar. A folder is named by
    // the last segment of a tapped name; the name check guarantees it stays inside the Cellar.
    // Two names with the same last segment share one folder, which is counted once.
    DirectoryMeasurement installed;
    QStringList measuredPaths;
    QSet<QString> visited;
    for (const QString& package : *packages) {
        if (context.isCancelled())
            return result;
        const QString folder = *cellarPath + u'/' + package.split(u'/', Qt::SkipEmptyParts).last();
        if (visited.contains(folder))
            continue;
        visited.insert(folder);
        if (!leadsToHomebrewOrHome(folder, context.home)) {
            result.unreachable.append(outsideHomebrew(folder));
            continue;
        }
        if (const std::optional<DirectoryMeasurement> measured = context.measure(folder)) {
            installed += *measured;
            measuredPaths.append(folder);
        }
    }
    if (installed.allocatedBytes == 0 || context.isCancelled())
        return result;
    result.items.append(unneededDependenciesFinding(*packages, installed, measuredPaths, *cellarPath));
    return result;
}

std::optional<QStringList> HomebrewModule::parseAutoremove(const QString& output)
{
    const QStringList lines = splitLines(output);
    qsizetype header = -1;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines.at(i).contains(kHeaderMarker)) {
            header = i;
            break;
        }
    }
    if (header < 0) {
        if (output.trimmed().isEmpty())
            return QStringList();
        return std::nullopt;
    }

    const QStringList words = lines.at(header).split(kHeaderMarker).last().split(u' ', Qt::SkipEmptyParts);
    if (words.isEmpty())
        return std::nullopt;
    const std::optional<qint64> count = DecimalText::integer(words.first());
    if (!count || *count <= 0)
        return std::nullopt;

    QStringList names;
    for (qsizetype i = header + 1; i < lines.size(); ++i) {
        if (!lines.at(i).isEmpty())
            names.append(lines.at(i));
    }
    if (names.size() != *count || QSet<QString>(names.begin(), names.end()).size() != names.size())
        return std::nullopt;
    for (const QString& name : names) {
        if (!packageNamePattern().match(name).hasMatch())
            return std::nullopt;
    }
    return names;
}

} // namespace plenwick
