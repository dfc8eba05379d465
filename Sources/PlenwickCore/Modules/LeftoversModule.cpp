#include "Modules/LeftoversModule.h"

#include "Support/BundleIdentifier.h"
#include "Support/CoreStrings.h"
#include "Support/HomePath.h"
#include "Support/Saturating.h"
#include "Support/TextMarker.h"
#include "Sizing/PathIdentities.h"

#include <QFileInfo>
#include <QHash>

#include <algorithm>

namespace plenwick {

namespace {

struct Entry {
    const LeftoversModule::Location* location;
    QString path;
    DirectoryMeasurement measurement;
    // Found where this system keeps what the table names (a Flatpak application's own folder
    // under "~/.var/app" for "Library/Containers"), not in the Library folder itself.
    bool mapped = false;
};

QString lastComponent(const QString& path) { return path.mid(path.lastIndexOf(u'/') + 1); }

// What a Flatpak application keeps in its own folder, as it names the parts, in that order.
struct OwnPart {
    const char* name;
    QString what;
};
const QList<OwnPart>& ownParts()
{
    static const QList<OwnPart> parts{
        {"cache", PLENWICK_TEXT("downloaded and generated files the app can rebuild")},
        {"config", PLENWICK_TEXT("the app's settings")},
        {"data", PLENWICK_TEXT("databases and anything else the app chose to keep")},
    };
    return parts;
}

bool isFolder(const QString& path)
{
    const QFileInfo info(path);
    return info.isDir() && !info.isSymLink();
}

} // namespace

LeftoversModule::LeftoversModule(quint64 floor, std::shared_ptr<const ApplicationLocator> locator)
    : floor(floor), m_locator(locator ? std::move(locator) : ApplicationLocator::system())
{
}

const QList<LeftoversModule::Location>& LeftoversModule::locations()
{
    static const QList<Location> table{
        {QStringLiteral("Library/Application Support"), PLENWICK_TEXT("settings, databases and anything the app chose to keep")},
        {QStringLiteral("Library/Containers"), PLENWICK_TEXT("the sandboxed home folder, including its documents")},
        {QStringLiteral("Library/Caches"), PLENWICK_TEXT("downloaded and generated files the app can rebuild")},
        {QStringLiteral("Library/HTTPStorages"), PLENWICK_TEXT("cookies and cached web responses")},
        {QStringLiteral("Library/WebKit"), PLENWICK_TEXT("web content storage")},
        {QStringLiteral("Library/Saved Application State"), PLENWICK_TEXT("which windows were open last time")},
        {QStringLiteral("Library/Logs"), PLENWICK_TEXT("the app's own log files")},
    };
    return table;
}

const QSet<QString>& LeftoversModule::proofOfApplication()
{
    static const QSet<QString> folders{QStringLiteral("Library/Containers"),
                                       QStringLiteral("Library/Saved Application State")};
    return folders;
}

bool LeftoversModule::isPresent(const ScanContext& context) const
{
    for (const Location& location : locations()) {
        if (!context.places(location.directory).isEmpty())
            return true;
    }
    return false;
}

std::optional<QString> LeftoversModule::bundleIdentifier(const QString& name)
{
    QString identifier = name;
    for (const QLatin1StringView suffix : {QLatin1StringView(".savedState"), QLatin1StringView(".binarycookies")}) {
        if (identifier.endsWith(suffix))
            identifier.chop(suffix.size());
    }
    if (!looksLikeBundleIdentifier(identifier))
        return std::nullopt;
    return identifier;
}

bool LeftoversModule::isNotInstalled(const QString& identifier) const
{
    return !m_locator->isInstalled(identifier);
}

QString LeftoversModule::readableName(const QString& identifier)
{
    const QStringList pieces = identifier.split(u'.', Qt::SkipEmptyParts);
    QString piece;
    if (pieces.size() >= 3)
        piece = pieces.at(2);
    else if (!pieces.isEmpty())
        piece = pieces.last();
    if (piece.isEmpty())
        return identifier;
    // The first character may be a surrogate pair; upper-case it whole.
    const qsizetype firstLength = piece.at(0).isHighSurrogate() && piece.size() > 1 ? 2 : 1;
    return piece.left(firstLength).toUpper() + piece.mid(firstLength);
}

ModuleResult LeftoversModule::scan(const ScanContext& context) const
{
    // Groups in the order their identifiers were first met, so equal sizes keep a stable order.
    QStringList order;
    QHash<QString, QList<Entry>> groups;
    QSet<QString> proven;

    bool cancelled = false;
    for (const Location& location : locations()) {
        if (cancelled || context.isCancelled())
            break;
        const bool isProof = proofOfApplication().contains(location.directory);
        const QString literal = HomePath::location(context.home, location.directory);
        for (const QString& folder : context.places(location.directory)) {
            for (const ScanContext::Entry& child : context.children(folder)) {
                if (context.isCancelled()) {
                    cancelled = true;
                    break;
                }
                const std::optional<QString> identifier = bundleIdentifier(lastComponent(child.url));
                if (!identifier || !isNotInstalled(*identifier))
                    continue;
                if (isProof)
                    proven.insert(*identifier);
                const std::optional<DirectoryMeasurement> measurement = context.measure(child.url);
                if (!measurement)
                    continue;
                if (!groups.contains(*identifier))
                    order.append(*identifier);
                groups[*identifier].append(Entry{&location, child.url, *measurement, folder != literal});
            }
            if (cancelled)
                break;
        }
    }

    QList<CleanupItem> items;
    for (const QString& identifier : order) {
        if (!proven.contains(identifier))
            continue;
        const QList<Entry>& entries = groups.value(identifier);
        DirectoryMeasurement measurement;
        QStringList paths;
        // Each folder by the name the user finds it under: a Library folder by its own name, a
        // place of this system's by its path from the home folder ("~/.var/app").
        QStringList folderNames;
        QHash<QString, QString> whatByFolder;
        QStringList mappedFolders;
        // Where the files were left, for the sentence that says so: each application folder of
        // this system's, and "~/Library" for the Library's folders.
        QStringList leftIn;
        for (const Entry& entry : entries) {
            measurement.allocatedBytes = addSaturating(measurement.allocatedBytes, entry.measurement.allocatedBytes);
            measurement.logicalBytes = addSaturating(measurement.logicalBytes, entry.measurement.logicalBytes);
            measurement.hardlinkClaims += entry.measurement.hardlinkClaims;
            if (entry.measurement.newestModified
                && (!measurement.newestModified || *entry.measurement.newestModified > *measurement.newestModified))
                measurement.newestModified = entry.measurement.newestModified;
            paths.append(entry.path);
            const QString parent = entry.path.left(entry.path.lastIndexOf(u'/'));
            const QString folderName = entry.mapped ? HomePath::display(parent, context.home)
                                                    : lastComponent(entry.location->directory);
            if (!folderNames.contains(folderName)) {
                folderNames.append(folderName);
                whatByFolder.insert(folderName, entry.location->what);
            }
            if (entry.mapped)
                mappedFolders.append(entry.path);
            const QString place = entry.mapped ? HomePath::display(entry.path, context.home) : QStringLiteral("~/Library");
            if (!leftIn.contains(place))
                leftIn.append(place);
        }
        if (measurement.allocatedBytes < floor)
            continue;
        std::sort(paths.begin(), paths.end());
        std::sort(folderNames.begin(), folderNames.end());

        const QString title = readableName(identifier);
        QList<Fact> facts;
        for (const QString& folderName : folderNames) {
            if (!folderName.startsWith(u'~')) {
                facts.append(Fact(folderName, whatByFolder.value(folderName)));
                continue;
            }
            // An application's own folder of this system: what it holds, part by part.
            bool named = false;
            for (const OwnPart& part : ownParts()) {
                const QString name = QString::fromLatin1(part.name);
                const bool present = std::any_of(mappedFolders.begin(), mappedFolders.end(), [&](const QString& folder) {
                    return isFolder(folder + u'/' + name);
                });
                if (present) {
                    facts.append(Fact(name, part.what));
                    named = true;
                }
            }
            if (!named)
                facts.append(Fact(folderName, PLENWICK_TEXT("the app's own folder: its settings, data and cache")));
        }
        facts.append(Fact(PLENWICK_TEXT("Last changed"), context.relativeAge(measurement.newestModified)));
        const Explanation explanation(
            CoreStrings::localizedf(QStringLiteral("Files left in %@ by %@, which is not installed on this Mac. "
                                                   "Removing an application does not remove these."),
                                    leftIn.join(QStringLiteral(", ")), title),
            CoreStrings::localizedf(QStringLiteral("The space is freed. If you install %@ again it starts as though for "
                                                   "the first time: its settings, accounts and local data are gone. "
                                                   "Nothing outside these folders is touched."),
                                    title),
            PLENWICK_TEXT("The application that wrote these folders is not installed on this Mac. Uninstalling an app "
                           "leaves them behind and nothing else removes them."),
            std::nullopt, facts);
        items.append(withPathIdentities(
            CleanupItem(QStringLiteral("leftovers.") + identifier, id(), title,
                        identifier + QStringLiteral(" \u00b7 ") + folderNames.join(QStringLiteral(", ")), measurement,
                        Classification::review, explanation, RemovalStrategy::deletePaths(paths))));
    }

    std::stable_sort(items.begin(), items.end(),
                     [](const CleanupItem& a, const CleanupItem& b) { return a.bytes() > b.bytes(); });
    return ModuleResult(id(), items, {}, true);
}

} // namespace plenwick
