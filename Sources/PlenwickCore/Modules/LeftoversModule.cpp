/*
 * Finds what applications that are no longer installed left behind, and offers each application's
 * files as one item to review and delete. It looks in the home folder's Library folders and in the
 * places this system keeps the same kinds of data, such as a Flatpak application's own folder.
 * findEntries walks every row of the location table, names each child by a bundle identifier, and
 * keeps those the locator reports as not installed. gather merges one application's entries,
 * folderFacts describes its folders, and leftoversItem builds the finding. scan keeps only proven
 * applications of at least floor bytes, largest first.
 */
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
    // Points into the static table of locations(), so it stays valid for as long as the entry is
    // used.
    const LeftoversModule::Location* location;
    QString path;
    DirectoryMeasurement measurement;
    // Found where this system keeps what the table names (a Flatpak application's own folder
    // under "~/.var/app" for "Library/Containers"), not in the Library folder itself.
    bool mapped = false;
};

// For "/home/u/Library/Caches/com.example.App" this gives "com.example.App". A path with no "/" is
// returned whole, since lastIndexOf gives -1.
QString lastComponent(const QString& path)
{
    return path.mid(path.lastIndexOf(u'/') + 1);
}

// What a Flatpak application keeps in its own folder, as it names the parts, in that order.
struct OwnPart {
    // The subfolder name looked for inside the application's own folder, read as Latin-1 text.
    const char* name;
    QString what;
};
// Built once; folderFacts walks it in this order, so the facts come out as cache, config, data.
const QList<OwnPart>& ownParts()
{
    static const QList<OwnPart> parts{
        {"cache", PLENWICK_TEXT("downloaded and generated files the app can rebuild")},
        {"config", PLENWICK_TEXT("the app's settings")},
        {"data", PLENWICK_TEXT("databases and anything else the app chose to keep")},
    };
    return parts;
}

// A link is not counted as a folder, so a part is named only when the application's own folder
// really holds it.
bool isFolder(const QString& path)
{
    const QFileInfo info(path);
    return info.isDir() && !info.isSymLink();
}

// The entries of applications that are not installed, by identifier. A cancelled scan keeps
// what it found so far.
struct Findings {
    // Identifiers in the order they were first met, so equal sizes keep a stable order.
    QStringList order;
    // Each identifier's entries in the order found; only identifiers with at least one measured
    // entry get a group.
    QHash<QString, QList<Entry>> groups;
    // Identifiers with an entry where only an application itself creates one.
    QSet<QString> proven;
};

// Measuring happens here, one child at a time, and the cancel flag is checked before each location
// and each child.
Findings findEntries(const LeftoversModule& module, const ScanContext& context)
{
    Findings found;
    for (const LeftoversModule::Location& location : LeftoversModule::locations()) {
        if (context.isCancelled())
            return found;
        // Proof is judged per location: an identifier met in a proof folder counts as proven even
        // when its other entries lie elsewhere.
        const bool isProof = LeftoversModule::proofOfApplication().contains(location.directory);
        // The Library folder itself under the home folder; any place that differs from it is one
        // of this system's mapped folders.
        const QString literal = HomePath::location(context.home, location.directory);
        for (const QString& folder : context.places(location.directory)) {
            for (const ScanContext::Entry& child : context.children(folder)) {
                if (context.isCancelled())
                    return found;
                // The child's name must look like a bundle identifier once a known suffix is
                // stripped, and the locator must not find the application; anything else is left
                // alone.
                const std::optional<QString> identifier = LeftoversModule::bundleIdentifier(lastComponent(child.url));
                if (!identifier || !module.isNotInstalled(*identifier))
                    continue;
                // Marked before measuring, so an entry that cannot be measured still proves the
                // application, though it adds no path.
                if (isProof)
                    found.proven.insert(*identifier);
                const std::optional<DirectoryMeasurement> measurement = context.measure(child.url);
                if (!measurement)
                    continue;
                // First sight of an identifier fixes its place in order, which the final stable
                // sort keeps among equal sizes.
                if (!found.groups.contains(*identifier))
                    found.order.append(*identifier);
                found.groups[*identifier].append(Entry{&location, child.url, *measurement, folder != literal});
            }
        }
    }
    return found;
}

// One application's entries taken together.
struct Group {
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
};

// Entries arrive in findEntries' order, so the first entry met under a folder name supplies that
// folder's description.
Group gather(const QList<Entry>& entries, const QString& home)
{
    Group group;
    DirectoryMeasurement& measurement = group.measurement;
    for (const Entry& entry : entries) {
        // Byte counts add with saturation, so many huge entries pin at the maximum instead of
        // wrapping; hardlink claims are a plain sum.
        measurement.allocatedBytes = addSaturating(measurement.allocatedBytes, entry.measurement.allocatedBytes);
        measurement.logicalBytes = addSaturating(measurement.logicalBytes, entry.measurement.logicalBytes);
        measurement.hardlinkClaims += entry.measurement.hardlinkClaims;
        // Keeps the newest modification over all entries; an entry with none leaves the current
        // value alone.
        if (entry.measurement.newestModified
            && (!measurement.newestModified || *entry.measurement.newestModified > *measurement.newestModified))
            measurement.newestModified = entry.measurement.newestModified;
        group.paths.append(entry.path);
        // A mapped entry is shown by its parent folder from home, e.g. "~/.var/app". A Library
        // entry is shown by the row's last part, e.g. "Caches".
        const QString parent = entry.path.left(entry.path.lastIndexOf(u'/'));
        const QString folderName =
            entry.mapped ? HomePath::display(parent, home) : lastComponent(entry.location->directory);
        if (!group.folderNames.contains(folderName)) {
            group.folderNames.append(folderName);
            group.whatByFolder.insert(folderName, entry.location->what);
        }
        if (entry.mapped)
            group.mappedFolders.append(entry.path);
        // leftIn names each mapped application folder itself, but the Library only once, as
        // "~/Library".
        const QString place = entry.mapped ? HomePath::display(entry.path, home) : QStringLiteral("~/Library");
        if (!group.leftIn.contains(place))
            group.leftIn.append(place);
    }
    return group;
}

// What each folder of the group holds: a Library folder by the table's words, an application's
// own folder of this system part by part.
QList<Fact> folderFacts(const Group& group)
{
    QList<Fact> facts;
    for (const QString& folderName : group.folderNames) {
        // A name without a leading "~" came from a Library row and takes the table's words.
        if (!folderName.startsWith(u'~')) {
            facts.append(Fact(folderName, group.whatByFolder.value(folderName)));
            continue;
        }
        bool named = false;
        for (const OwnPart& part : ownParts()) {
            const QString name = QString::fromLatin1(part.name);
            // A part counts when any of the group's mapped folders holds it as a real folder, e.g.
            // ".../org.example.App/cache".
            const bool present = std::any_of(group.mappedFolders.begin(), group.mappedFolders.end(),
                                             [&](const QString& folder) { return isFolder(folder + u'/' + name); });
            if (present) {
                facts.append(Fact(name, part.what));
                named = true;
            }
        }
        // When none of the parts is there, the folder is described as a whole.
        if (!named)
            facts.append(Fact(folderName, PLENWICK_TEXT("the app's own folder: its settings, data and cache")));
    }
    return facts;
}

// The item's id is "leftovers." plus the identifier. It deletes exactly the gathered paths and is
// always left for review.
CleanupItem leftoversItem(ModuleID module, const QString& identifier, const Group& group, const ScanContext& context)
{
    const QString title = LeftoversModule::readableName(identifier);
    QList<Fact> facts = folderFacts(group);
    facts.append(Fact(PLENWICK_TEXT("Last changed"), context.relativeAge(group.measurement.newestModified)));
    // Names the places the files were left in, and the readable name twice. The "Last changed" age
    // comes from the group's newest modification time.
    const Explanation explanation(
        CoreStrings::localizedf(QStringLiteral("Files left in %@ by %@, which is not installed on this Mac. "
                                               "Removing an application does not remove these."),
                                group.leftIn.join(QStringLiteral(", ")), title),
        CoreStrings::localizedf(QStringLiteral("The space is freed. If you install %@ again it starts as though for "
                                               "the first time: its settings, accounts and local data are gone. "
                                               "Nothing outside these folders is touched."),
                                title),
        PLENWICK_TEXT("The application that wrote these folders is not installed on this Mac. Uninstalling an app "
                      "leaves them behind and nothing else removes them."),
        std::nullopt, facts);
    return withPathIdentities(
        CleanupItem(QStringLiteral("leftovers.") + identifier, module, title,
                    identifier + QStringLiteral(" \u00b7 ") + group.folderNames.join(QStringLiteral(", ")),
                    group.measurement, Classification::review, explanation, RemovalStrategy::deletePaths(group.paths)));
}

} // namespace

// With no locator given, the system's application locator decides what is installed.
LeftoversModule::LeftoversModule(quint64 floor, std::shared_ptr<const ApplicationLocator> locator)
    : floor(floor), m_locator(locator ? std::move(locator) : ApplicationLocator::system())
{
}

// The Library folders searched, relative to the home folder, each with the words describing its
// contents; findEntries walks them in this order.
const QList<LeftoversModule::Location>& LeftoversModule::locations()
{
    static const QList<Location> table{
        {QStringLiteral("Library/Application Support"),
         PLENWICK_TEXT("settings, databases and anything the app chose to keep")},
        {QStringLiteral("Library/Containers"), PLENWICK_TEXT("the sandboxed home folder, including its documents")},
        {QStringLiteral("Library/Caches"), PLENWICK_TEXT("downloaded and generated files the app can rebuild")},
        {QStringLiteral("Library/HTTPStorages"), PLENWICK_TEXT("cookies and cached web responses")},
        {QStringLiteral("Library/WebKit"), PLENWICK_TEXT("web content storage")},
        {QStringLiteral("Library/Saved Application State"), PLENWICK_TEXT("which windows were open last time")},
        {QStringLiteral("Library/Logs"), PLENWICK_TEXT("the app's own log files")},
    };
    return table;
}

// Without an entry in one of these folders, an identifier is never offered, however large its
// other entries are.
const QSet<QString>& LeftoversModule::proofOfApplication()
{
    static const QSet<QString> folders{QStringLiteral("Library/Containers"),
                                       QStringLiteral("Library/Saved Application State")};
    return folders;
}

// Present when context.places finds at least one place for any row; what those places hold is not
// looked at.
bool LeftoversModule::isPresent(const ScanContext& context) const
{
    for (const Location& location : locations()) {
        if (!context.places(location.directory).isEmpty())
            return true;
    }
    return false;
}

// Each suffix is chopped at most once, ".savedState" first. "com.example.App.savedState" becomes
// "com.example.App", which must then pass looksLikeBundleIdentifier.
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

// Asks the locator on every call; nothing is cached here.
bool LeftoversModule::isNotInstalled(const QString& identifier) const
{
    return !m_locator->isInstalled(identifier);
}

// Takes the third dot-separated piece when there are three or more, else the last, and upper-cases
// its first character. "com.example.fooBar.helper" gives "FooBar" and "org.gimp" gives "Gimp".
// With no pieces, the identifier is returned as it is.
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
    const Findings found = findEntries(*this, context);
    QList<CleanupItem> items;
    for (const QString& identifier : found.order) {
        // Unproven identifiers are dropped before grouping, so their sizes never reach the floor
        // check.
        if (!found.proven.contains(identifier))
            continue;
        Group group = gather(found.groups.value(identifier), context.home);
        // The floor is compared with allocated bytes; with a floor of 0, every proven application
        // is offered.
        if (group.measurement.allocatedBytes < floor)
            continue;
        // Sorted after gather, so paths and folder names read the same from scan to scan, whatever
        // order the file system listed them in.
        std::sort(group.paths.begin(), group.paths.end());
        std::sort(group.folderNames.begin(), group.folderNames.end());
        items.append(leftoversItem(id(), identifier, group, context));
    }
    // Largest bytes() first; the sort is stable, so equal sizes keep their first-met order.
    std::stable_sort(items.begin(), items.end(),
                     [](const CleanupItem& a, const CleanupItem& b) { return a.bytes() > b.bytes(); });
    // Reports the module as available even when no item was found.
    return ModuleResult(id(), items, {}, true);
}

} // namespace plenwick
