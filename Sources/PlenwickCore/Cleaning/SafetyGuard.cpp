#include "Cleaning/SafetyGuard.h"

#include "Support/UniqueFd.h"
#include "Platform/DirectoryListing.h"
#include "Modules/DockerBuilder.h"
#include "Modules/EngineSocket.h"
#include "Cleaning/TreeCensus.h"
#include "Platform/TreeAccess.h"
#include "Support/PathCodec.h"
#include "Support/ProtectedNames.h"

#include "Cleaning/PinnedCommand.h"
#include "Model/CleanupItem.h"
#include "Projects/ProjectDetector.h"
#include "Support/BundleIdentifier.h"
#include "Support/HomePath.h"
#include "Support/PathBelow.h"
#include "Support/TextMarker.h"
#include "Tools/ProcessRunner.h"

#include <QFile>

#include <array>
#include <functional>
#include <variant>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plenwick {

namespace {

QByteArray enc(const QString& path)
{
    return PathCodec::encode(path);
}

QString lastComponent(const QString& path)
{
    QString p = path;
    while (p.size() > 1 && p.endsWith(u'/'))
        p.chop(1);
    return p.mid(p.lastIndexOf(u'/') + 1);
}

const QSet<QString>& neverRemovableSet()
{
    static const QSet<QString> set(SafetyGuard::neverRemovable().cbegin(), SafetyGuard::neverRemovable().cend());
    return set;
}

const QSet<QString>& forbiddenSet()
{
    static const QSet<QString> set(SafetyGuard::forbiddenComponents().cbegin(),
                                   SafetyGuard::forbiddenComponents().cend());
    return set;
}

// Folders (relative to home) that applications leave their own data in.
const QSet<QString>& leftoverFolders()
{
    static const QSet<QString> set{
        QStringLiteral("Library/Application Support"),
        QStringLiteral("Library/Containers"),
        QStringLiteral("Library/Caches"),
        QStringLiteral("Library/HTTPStorages"),
        QStringLiteral("Library/WebKit"),
        QStringLiteral("Library/Saved Application State"),
        QStringLiteral("Library/Logs"),
    };
    return set;
}

// Where package managers keep the packages they unpacked: a store folder (relative to home, "*"
// standing for exactly one component) and how many levels below it each package folder lies.
// Packages are other people's files and may hold a ".git" or ".env.example" of their own. Where a
// tool keeps the same store in another place on some system, that place is one more row.
struct PackageStore {
    const char* folder;
    int packageLevel;
};

const PackageStore packageStores[] = {
    {"Library/Developer/Xcode/DerivedData/*/SourcePackages/checkouts", 1},
    {".cargo/registry/src", 2}, // the registry index, then the crate
    {"Library/Caches/Yarn", 2}, // the cache's version folder, then the package
    {".bun/install/cache", 1},
};

// The package folders of every store at each of its places, as patterns of home-relative
// components.
QList<QStringList> vendoredPackages(const HomeLocations& locations)
{
    const QString prefix = locations.home() + u'/';
    QList<QStringList> all;
    for (const PackageStore& store : packageStores) {
        for (const QString& place : locations.places(QString::fromUtf8(store.folder))) {
            if (!place.startsWith(prefix))
                continue;
            QStringList pattern = place.mid(prefix.size()).split(u'/');
            for (int level = 0; level < store.packageLevel; ++level)
                pattern.append(QStringLiteral("*"));
            if (!all.contains(pattern))
                all.append(pattern);
        }
    }
    return all;
}

bool isLauncher(const QString& tool)
{
    return tool == QLatin1String("env") || tool == QLatin1String("xcrun");
}

bool isEnvironmentFileName(const QString& name)
{
    return name == QLatin1String(".env") || name.startsWith(QLatin1String(".env."));
}

// Whether an entry's name, as the system lists it, can be one that protects its tree: it begins
// as one of the never-removable names or an environment file does. Most entries of a large tree
// are passed on their first byte alone, without their path being put together and read as text.
bool mayBeProtectedName(const char* name)
{
    static const std::array<bool, 256> firstBytes = [] {
        std::array<bool, 256> bytes{};
        bytes[uchar('.')] = true;
        for (const QString& protectedName : SafetyGuard::neverRemovable())
            bytes[uchar(protectedName.toUtf8().at(0))] = true;
        return bytes;
    }();
    return firstBytes[uchar(name[0])];
}

// Resolves every symbolic link in the absolute `path`, component by component, the way the
// kernel would; the part from the first component that cannot be examined on stays as
// written. Nothing when links nest too deeply (a loop).
std::optional<QString> resolveLinks(const QString& path)
{
    QStringList pending = path.split(u'/', Qt::SkipEmptyParts);
    QStringList resolved;
    int links = 0;
    while (!pending.isEmpty()) {
        const QString component = pending.takeFirst();
        if (component == QLatin1String("."))
            continue;
        if (component == QLatin1String("..")) {
            if (!resolved.isEmpty())
                resolved.removeLast();
            continue;
        }
        const QString candidate = u'/' + (resolved + QStringList{component}).join(u'/');
        struct stat st {};
        if (::lstat(enc(candidate).constData(), &st) != 0) {
            resolved.append(component);
            resolved += pending;
            break;
        }
        if (!S_ISLNK(st.st_mode)) {
            resolved.append(component);
            continue;
        }
        if (++links > 40)
            return std::nullopt;
        QByteArray target(qsizetype(st.st_size > 0 ? st.st_size : 4096) + 1, Qt::Uninitialized);
        const ssize_t n = ::readlink(enc(candidate).constData(), target.data(), size_t(target.size()));
        if (n < 0 || n >= target.size())
            return std::nullopt;
        target.truncate(n);
        const QString text = PathCodec::decode(target);
        if (text.startsWith(u'/'))
            resolved.clear();
        pending = text.split(u'/', Qt::SkipEmptyParts) + pending;
    }
    return u'/' + resolved.join(u'/');
}

// The tree to walk, written plainly: an absolute path without "." or empty components or a
// trailing "/" (which would make the system follow a final link). Nothing for a path that
// cannot be judged by its text: empty, relative, with a zero byte or a ".." component.
std::optional<QString> plainTreeRoot(const QString& standardised, const QString& given)
{
    if (given.contains(QChar(0)) || given.split(u'/', Qt::SkipEmptyParts).contains(QStringLiteral("..")))
        return std::nullopt;
    if (!standardised.startsWith(u'/'))
        return std::nullopt;
    return standardised;
}

// The refusals of a tree that cannot be judged whole.
SafetyVerdict cannotValidateTree()
{
    return SafetyVerdict::refused(PLENWICK_TEXT("Could not validate the directory tree."));
}

SafetyVerdict partUnreadable()
{
    return SafetyVerdict::refused(PLENWICK_TEXT("Part of the directory cannot be validated."));
}

SafetyVerdict volumeMountedInside()
{
    return SafetyVerdict::refused(PLENWICK_TEXT("A mounted volume is inside this directory."));
}

// Where a tree to judge starts, once it is known to lie on the home folder's volume and mount.
struct TreeRoot {
    QByteArray path;
    struct stat status {};
    quint64 mount = 0;
};

// The tree's root at `plainRoot` with its status and mount, or why it does not lie on the home
// folder's volume and mount. Apart because all of this must hold before a single folder is opened.
std::variant<TreeRoot, SafetyVerdict> treeRootOnHomeVolume(const QString& plainRoot, const QString& home,
                                                           const TreeAccess& access)
{
    TreeRoot root{enc(plainRoot)};
    // A home folder that is itself a link (to another volume, say) is where it leads, as the
    // path below it is: its volume and mount are those of the folder the link names. A link
    // below the home folder still leads off it.
    const std::optional<QString> physicalHome = resolveLinks(home);
    const QByteArray homeBytes = enc(physicalHome.value_or(home));
    struct stat homeStat {};
    if (!physicalHome || ::lstat(root.path.constData(), &root.status) != 0
        || ::lstat(homeBytes.constData(), &homeStat) != 0)
        return SafetyVerdict::refused(PLENWICK_TEXT("The path is no longer readable. Scan again."));
    if (root.status.st_dev != homeStat.st_dev)
        return SafetyVerdict::refused(PLENWICK_TEXT("The path is on another volume."));
    // A folder bound onto another place of the same volume shares its device number but not its
    // mount: without the mount of every folder the walk cannot tell it stays where it should.
    const std::optional<quint64> homeMount = access.mountId(AT_FDCWD, homeBytes.constData());
    const std::optional<quint64> rootMount = access.mountId(AT_FDCWD, root.path.constData());
    if (!homeMount || !rootMount)
        return cannotValidateTree();
    if (*homeMount != *rootMount)
        return SafetyVerdict::refused(PLENWICK_TEXT("The path is on another volume."));
    root.mount = *rootMount;
    return root;
}

// The walk below a tree's root, refusing at the first entry that is protected, unreadable or
// another volume's. Apart because it keeps its own stack of open folders, each opened relative to
// its parent, and never follows a link. A folder that can be opened but not listed to its end
// refuses the tree like one that cannot be opened at all: what it did not list may be anything.
class TreeWalk {
public:
    // The refusal an entry's name alone earns, by its path.
    using NameVerdict = std::function<std::optional<SafetyVerdict>(const QByteArray& entryPath)>;

    TreeWalk(const TreeAccess& access, const TreeRoot& root, NameVerdict protectedName, TreeCensus* census)
        : m_access(access), m_root(root), m_protectedName(std::move(protectedName)), m_census(census)
    {
    }

    SafetyVerdict verdict()
    {
        try {
            UniqueFd rootFd(m_access.openDirectory(AT_FDCWD, m_root.path.constData()));
            if (!rootFd.isOpen())
                return openFailed();
            if (const auto refusal = enter(std::move(rootFd), m_root.path))
                return *refusal;
            while (!m_stack.empty()) {
                Folder& top = m_stack.back();
                if (top.next == top.subfolders.size()) {
                    m_stack.pop_back();
                    continue;
                }
                const QByteArray& name = top.subfolders[top.next++];
                if (m_stack.size() >= SafetyGuard::treeDepthLimit)
                    return cannotValidateTree();
                UniqueFd child(m_access.openDirectory(top.fd.get(), name.constData()));
                if (!child.isOpen())
                    return openFailed();
                if (const auto refusal = enter(std::move(child), top.path + '/' + name))
                    return *refusal;
            }
        } catch (const std::bad_alloc&) {
            return cannotValidateTree();
        }
        return SafetyVerdict::allowed();
    }

private:
    struct Folder {
        UniqueFd fd;
        QByteArray path;
        std::vector<QByteArray> subfolders;
        size_t next = 0;
    };

    static SafetyVerdict openFailed()
    {
        // Out of descriptors or memory: the walk's own failure, not the tree's.
        return errno == EMFILE || errno == ENFILE || errno == ENOMEM ? cannotValidateTree() : partUnreadable();
    }

    // Lists the open folder at `folderPath`, judging every entry, and stacks it with its subfolders.
    std::optional<SafetyVerdict> enter(UniqueFd fd, QByteArray folderPath)
    {
        Folder folder{std::move(fd), std::move(folderPath), {}, 0};
        if (m_census) {
            // The folder's own status before its listing: a change after it shows as a new change
            // time to the removal, which then reads that folder afresh.
            struct stat st {};
            if (::fstat(folder.fd.get(), &st) == 0)
                m_census->beginFolder(st);
            else
                m_census->skipFolder();
        }
        std::optional<SafetyVerdict> refusal;
        const bool listed = m_access.list(folder.fd.get(), [&](const char* name) {
            struct stat st {};
            if (::fstatat(folder.fd.get(), name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                refusal = partUnreadable();
            else if (st.st_dev != m_root.status.st_dev)
                refusal = volumeMountedInside();
            else if (auto named = mayBeProtectedName(name) ? m_protectedName(folder.path + '/' + name) : std::nullopt)
                refusal = named;
            else if (S_ISDIR(st.st_mode)) {
                // Only a folder can carry a tree of someone else's files; a bound file is refused
                // by the system when it is unlinked.
                const std::optional<quint64> mount = m_access.mountId(folder.fd.get(), name);
                if (!mount)
                    refusal = cannotValidateTree();
                else if (*mount != m_root.mount)
                    refusal = volumeMountedInside();
                else
                    folder.subfolders.emplace_back(name);
            }
            if (!refusal && m_census)
                m_census->add(name, st);
            return !refusal;
        });
        if (refusal)
            return refusal;
        if (!listed)
            return cannotValidateTree();
        m_stack.push_back(std::move(folder));
        return std::nullopt;
    }

    const TreeAccess& m_access;
    const TreeRoot& m_root;
    NameVerdict m_protectedName;
    TreeCensus* m_census;
    std::vector<Folder> m_stack;
};

} // namespace

SafetyGuard::SafetyGuard(QString home, QSet<QString> protectedPaths, QSet<QString> projectArtifacts,
                         QSet<QString> appLeftovers, std::optional<HomeLocations> locations)
    : home(std::move(home)), protectedPaths(std::move(protectedPaths)), projectArtifacts(std::move(projectArtifacts)),
      appLeftovers(std::move(appLeftovers)),
      locations(locations ? std::move(*locations) : HomeLocations::forProcess(this->home))
{
}

QStringList SafetyGuard::configRoots() const
{
    if (!locations.isMapped())
        return {};
    // The editors' disposable caches, as the literal roots allow them.
    QStringList roots;
    for (const char* editor : {"Code", "Cursor"}) {
        for (const char* folder : {"CachedData", "Cache"})
            roots.append(locations.configBase() + u'/' + QLatin1String(editor) + u'/' + QLatin1String(folder));
    }
    return roots;
}

QStringList SafetyGuard::mappedRoots() const
{
    QStringList roots = locations.deletionPlaces();
    for (const QString& root : configRoots()) {
        if (!roots.contains(root))
            roots.append(root);
    }
    return roots;
}

const QStringList& SafetyGuard::allowedRoots()
{
    static const QStringList roots{
        QStringLiteral(".pub-cache/hosted"),
        QStringLiteral(".terraform.d/plugin-cache"),
        QStringLiteral(".nvm/.cache/bin"),
        QStringLiteral(".asdf/downloads"),
        QStringLiteral(".local/share/mise/downloads"),
        QStringLiteral(".claude/plugins/cache"),
        QStringLiteral(".codeium/ws-browser"),
        QStringLiteral("Library/Caches"),
        QStringLiteral("Library/Developer"),
        QStringLiteral("Library/Logs"),
        QStringLiteral("Library/pnpm"),
        QStringLiteral("Library/Application Support/Code/CachedData"),
        QStringLiteral("Library/Application Support/Code/Cache"),
        QStringLiteral("Library/Application Support/Cursor/CachedData"),
        QStringLiteral("Library/Application Support/Cursor/Cache"),
        QStringLiteral("Library/Containers/com.docker.docker"),
        QStringLiteral(".npm"),
        QStringLiteral(".cache"),
        QStringLiteral(".bun"),
        QStringLiteral(".gradle"),
        QStringLiteral(".android"),
        QStringLiteral("Library/Android/sdk/system-images"),
        QStringLiteral(".pnpm-store"),
        QStringLiteral(".cocoapods"),
        QStringLiteral(".cargo/registry"),
        QStringLiteral("go/pkg/mod"),
        QStringLiteral(".virtualenvs"),
        QStringLiteral(".pyenv/versions"),
        QStringLiteral(".local/share/pnpm"),
    };
    return roots;
}

const QStringList& SafetyGuard::forbiddenComponents()
{
    return ProtectedNames::forbiddenComponents();
}

const QStringList& SafetyGuard::neverRemovable()
{
    return ProtectedNames::neverRemovable();
}

const QHash<QString, QList<QStringList>>& SafetyGuard::allowedCommands()
{
    static const QHash<QString, QList<QStringList>> table{
        {QStringLiteral("docker"),
         {{QStringLiteral("builder"), QStringLiteral("prune"), QStringLiteral("-af")},
          {QStringLiteral("image"), QStringLiteral("prune"), QStringLiteral("-a"), QStringLiteral("-f")},
          {QStringLiteral("container"), QStringLiteral("prune"), QStringLiteral("-f")},
          {QStringLiteral("volume"), QStringLiteral("prune"), QStringLiteral("-f")}}},
        {QStringLiteral("brew"),
         {{QStringLiteral("cleanup"), QStringLiteral("--prune=all")}, {QStringLiteral("autoremove")}}},
        {QStringLiteral("npm"), {{QStringLiteral("cache"), QStringLiteral("clean"), QStringLiteral("--force")}}},
        {QStringLiteral("pnpm"), {{QStringLiteral("store"), QStringLiteral("prune")}}},
        {QStringLiteral("uv"), {{QStringLiteral("cache"), QStringLiteral("clean")}}},
        {QStringLiteral("go"), {{QStringLiteral("clean"), QStringLiteral("-modcache")}}},
        {QStringLiteral("pod"), {{QStringLiteral("cache"), QStringLiteral("clean"), QStringLiteral("--all")}}},
        {QStringLiteral("simctl"), {{QStringLiteral("delete"), QStringLiteral("unavailable")}}},
    };
    return table;
}

bool SafetyGuard::hasUsableHome() const
{
    // An empty home would put every absolute path "under" it, and "/" would make the whole
    // disk the home folder: such a guard can vouch for nothing.
    return home.startsWith(u'/') && home != QLatin1String("/");
}

QStringList SafetyGuard::toolLocations(const QString& tool) const
{
    const auto at = [this](const char* relative) { return HomePath::location(home, QString::fromUtf8(relative)); };
    const bool mapped = locations.isMapped();
    const auto in = [&](const QString& base, const char* below) {
        return mapped ? QStringList{HomePath::location(base, QString::fromUtf8(below))} : QStringList{};
    };
    if (tool == QLatin1String("brew"))
        return QStringList{at("Library/Caches/Homebrew"), QStringLiteral("/opt/homebrew"), QStringLiteral("/usr/local")}
        + in(locations.cacheBase(), "Homebrew") + QStringList{QStringLiteral("/home/linuxbrew/.linuxbrew")};
    if (tool == QLatin1String("docker"))
        return QStringList{at("Library/Containers/com.docker.docker"), at(".docker")}
        + in(locations.dataBase(), "docker");
    if (tool == QLatin1String("npm"))
        return {at(".npm")};
    if (tool == QLatin1String("pnpm"))
        return QStringList{at("Library/pnpm"), at(".pnpm-store"), at(".local/share/pnpm")}
        + in(locations.dataBase(), "pnpm");
    if (tool == QLatin1String("uv"))
        return QStringList{at(".cache/uv")} + in(locations.cacheBase(), "uv");
    if (tool == QLatin1String("go"))
        return {at("go/pkg/mod")};
    if (tool == QLatin1String("pod"))
        return {at("Library/Caches/CocoaPods"), at(".cocoapods")};
    if (tool == QLatin1String("simctl"))
        return {at("Library/Developer/CoreSimulator")};
    return {};
}

QString SafetyGuard::standardized(const QString& path) const
{
    QString p = path;
    if (p == QLatin1String("~") || p.startsWith(QLatin1String("~/")))
        p = home + p.mid(1);
    const bool absolute = p.startsWith(u'/');
    QStringList components;
    for (const QString& c : p.split(u'/', Qt::SkipEmptyParts)) {
        if (c == QLatin1String("."))
            continue;
        if (c == QLatin1String("..") && absolute) {
            // Only a protected entry can still hold "..": a path to delete with one is refused
            // before it is standardised.
            if (!components.isEmpty())
                components.removeLast();
            continue;
        }
        components.append(c);
    }
    const QString joined = components.join(u'/');
    return absolute ? u'/' + joined : joined;
}

SafetyVerdict SafetyGuard::verdict(const CleanupItem& item) const
{
    if (item.classification == Classification::protected_)
        return SafetyVerdict::refused(PLENWICK_TEXT("classified protected"));

    if (const auto* deletion = item.removal.asDeletePaths()) {
        if (deletion->paths.isEmpty())
            return SafetyVerdict::refused(PLENWICK_TEXT("nothing to remove"));
        for (const QString& path : deletion->paths) {
            const SafetyVerdict answer = verdictForDeleting(path);
            if (!answer.isAllowed())
                return answer;
        }
        return SafetyVerdict::allowed();
    }

    const auto* command = item.removal.asRunCommand();
    QString tool = lastComponent(command->executable);
    if (isLauncher(tool))
        tool = command->arguments.isEmpty() ? QString() : command->arguments.first();
    for (const QString& location : toolLocations(tool)) {
        if (auto refusal = protectedVerdict(location))
            return *refusal;
    }
    const SafetyVerdict running = verdictForRunning(command->executable, command->arguments);
    if (!running.isAllowed())
        return running;
    // The command runs only held to the place the scan measured.
    const std::variant<PinnedCommand, SafetyVerdict> pinned = PinnedCommand::forFinding(item);
    if (const SafetyVerdict* refusal = std::get_if<SafetyVerdict>(&pinned))
        return *refusal;
    return verdictForPinned(std::get<PinnedCommand>(pinned));
}

QStringList SafetyGuard::pinPlaces(const QString& tool, const QStringList& approved) const
{
    if (!hasUsableHome())
        return {};
    const auto at = [this](const char* relative) { return HomePath::location(home, QString::fromUtf8(relative)); };
    const bool mapped = locations.isMapped();
    const auto in = [&](const QString& base, const char* below) {
        return mapped ? QStringList{HomePath::location(base, QString::fromUtf8(below))} : QStringList{};
    };
    if (tool == QLatin1String("npm"))
        return {at(".npm")};
    if (tool == QLatin1String("pnpm"))
        return in(locations.dataBase(), "pnpm/store")
            + QStringList{at("Library/pnpm/store"), at(".local/share/pnpm/store"), at(".pnpm-store")};
    if (tool == QLatin1String("uv"))
        return in(locations.cacheBase(), "uv") + QStringList{at(".cache/uv")};
    if (tool == QLatin1String("go"))
        return {at("go/pkg/mod")};
    if (tool == QLatin1String("brew")
        && approved == QStringList{QStringLiteral("cleanup"), QStringLiteral("--prune=all")})
        return in(locations.cacheBase(), "Homebrew") + QStringList{at("Library/Caches/Homebrew")};
    if (tool == QLatin1String("brew") && approved == QStringList{QStringLiteral("autoremove")})
        return {QStringLiteral("/opt/homebrew/Cellar"), QStringLiteral("/usr/local/Cellar"),
                QStringLiteral("/home/linuxbrew/.linuxbrew/Cellar")};
    if (tool == QLatin1String("docker"))
        // Docker Desktop's engines, a rootless engine in the user's runtime folder, the system's;
        // verdictForPinned() also takes another engine socket of the user's own.
        return EngineSocket::knownPlaces(home, ::geteuid());
    if (tool == QLatin1String("simctl"))
        return {at("Library/Developer/CoreSimulator/Devices")};
    return {};
}

SafetyVerdict SafetyGuard::verdictForPinned(const PinnedCommand& pinned) const
{
    const std::variant<PinnedCommand, SafetyVerdict> form = approvedForm(pinned);
    if (const SafetyVerdict* refusal = std::get_if<SafetyVerdict>(&form))
        return *refusal;
    return SafetyVerdict::allowed();
}

std::variant<PinnedCommand, SafetyVerdict> SafetyGuard::approvedForm(const PinnedCommand& pinned) const
{
    const SafetyVerdict running = verdictForRunning(pinned.tool, pinned.approved);
    if (!running.isAllowed())
        return running;
    // A Homebrew of the user's own keeps its Cellar inside the home folder, where the scan
    // measured it as well.
    const bool ownCellar = pinned.tool == QLatin1String("brew")
        && pinned.approved == QStringList{QStringLiteral("autoremove")} && hasUsableHome()
        && pinned.place.startsWith(home + u'/') && lastComponent(pinned.place) == QLatin1String("Cellar");
    PinnedCommand form = pinned;
    if (pinned.tool == QLatin1String("docker")) {
        // The engine the scan asked, where the prune will connect: one known by its place, or a
        // socket of the user's own in the home or runtime folder (colima's, Rancher Desktop's,
        // Podman's), as it stands now, every link followed and every one on the way checked.
        if (!hasUsableHome())
            return SafetyVerdict::refused(PLENWICK_TEXT(
                                              "%@ would act on %@, which is not a place of its own Plenwick may clean"),
                                          {pinned.tool, pinned.place});
        const std::variant<QString, SafetyVerdict> engine = EngineSocket::approve(pinned.place, home, ::geteuid());
        if (const SafetyVerdict* refusal = std::get_if<SafetyVerdict>(&engine))
            return *refusal;
        form = pinned.connectingTo(std::get<QString>(engine));
        if (pinned.approved.value(0) == QLatin1String("builder")) {
            if (const std::optional<SafetyVerdict> refusal = DockerBuilder::refusal(::geteuid()))
                return *refusal;
        }
    } else if (!ownCellar && !pinPlaces(pinned.tool, pinned.approved).contains(pinned.place)) {
        return SafetyVerdict::refused(PLENWICK_TEXT(
                                          "%@ would act on %@, which is not a place of its own Plenwick may clean"),
                                      {pinned.tool, pinned.place});
    }
    if (auto refusal = protectedVerdict(pinned.place))
        return *refusal;
    return form;
}

SafetyVerdict SafetyGuard::verdictForDeleting(const QString& path) const
{
    if (path.contains(QChar(0)) || path.split(u'/', Qt::SkipEmptyParts).contains(QStringLiteral("..")))
        return SafetyVerdict::refused(PLENWICK_TEXT("invalid path or parent-directory traversal"));

    const QString standard = standardized(path);
    if (!standard.startsWith(u'/'))
        return SafetyVerdict::refused(PLENWICK_TEXT("not an absolute path"));
    if (standard.contains(QStringLiteral("..")))
        return SafetyVerdict::refused(PLENWICK_TEXT("path tries to climb out of its directory"));
    if (!hasUsableHome())
        return SafetyVerdict::refused(PLENWICK_TEXT("outside the home folder"));
    if (standard == home)
        return SafetyVerdict::refused(PLENWICK_TEXT("that is the home folder itself"));
    if (!standard.startsWith(home + u'/'))
        return SafetyVerdict::refused(PLENWICK_TEXT("outside the home folder"));

    const QString relative = standard.mid(home.size() + 1);
    if (relative.isEmpty())
        return SafetyVerdict::refused(PLENWICK_TEXT("that is the home folder itself"));
    const QStringList components = relative.split(u'/', Qt::SkipEmptyParts);

    for (const QString& c : components) {
        if (neverRemovableSet().contains(c))
            return SafetyVerdict::refused(PLENWICK_TEXT("contains %@, which is never removable"), {c});
    }
    if (auto refusal = protectedVerdict(standard))
        return *refusal;
    if (auto refusal = symlinkVerdict(standard))
        return *refusal;

    if (projectArtifacts.contains(standard)) {
        if (ProjectDetector::isArtifactName(components.last()))
            return SafetyVerdict::allowed();
        return SafetyVerdict::refused(PLENWICK_TEXT("not a recognised generated directory"));
    }

    if (appLeftovers.contains(standard)) {
        if (!looksLikeBundleIdentifier(components.last()))
            return SafetyVerdict::refused(PLENWICK_TEXT("not named like an application's own folder"));
        const QString parent = components.mid(0, components.size() - 1).join(u'/');
        // Flatpak keeps each application's own home folder there.
        if (leftoverFolders().contains(parent) || (locations.isMapped() && parent == QLatin1String(".var/app")))
            return SafetyVerdict::allowed();
        return SafetyVerdict::refused(PLENWICK_TEXT("not directly inside a folder applications leave data in"));
    }

    // Inside an editor's cache in the configuration base, the base's own components (".config")
    // are where the cache is, not what is being removed; every component after it is judged.
    qsizetype judgedFrom = 0;
    for (const QString& root : configRoots()) {
        if (isSameOrBelow(standard, root) && locations.configBase().startsWith(home + u'/'))
            judgedFrom = locations.configBase().mid(home.size() + 1).split(u'/', Qt::SkipEmptyParts).size();
    }
    for (const QString& c : components.mid(judgedFrom)) {
        if (forbiddenSet().contains(c) || (locations.isMapped() && HomeLocations::linuxUserFolders().contains(c)))
            return SafetyVerdict::refused(PLENWICK_TEXT("contains %@, which is never removable"), {c});
    }
    if (locations.isMapped()) {
        // The cache base holds nothing but caches, yet removing it whole takes every tool's at once.
        const QString& cache = locations.cacheBase();
        if (standard == cache)
            return SafetyVerdict::refused(PLENWICK_TEXT("too close to the top of the home folder"));
        if (isSameOrBelow(standard, cache))
            return SafetyVerdict::allowed();
        for (const QString& root : mappedRoots()) {
            if (isSameOrBelow(standard, root))
                return SafetyVerdict::allowed();
        }
    }
    for (const QString& root : allowedRoots()) {
        if (relative.startsWith(root + u'/'))
            return SafetyVerdict::allowed();
        if (relative == root) {
            if (components.size() > 1)
                return SafetyVerdict::allowed();
            return SafetyVerdict::refused(PLENWICK_TEXT("too close to the top of the home folder"));
        }
    }
    return SafetyVerdict::refused(PLENWICK_TEXT("not inside a location Plenwick is allowed to clean"));
}

bool SafetyGuard::isProtected(const QString& path) const
{
    return protectedEntryHolding(path).has_value();
}

std::optional<QString> SafetyGuard::protectedEntryHolding(const QString& path) const
{
    return protectedEntry(standardized(path));
}

std::optional<SafetyVerdict> SafetyGuard::protectedVerdict(const QString& path) const
{
    if (const std::optional<QString> entry = protectedEntry(path))
        return SafetyVerdict::refused(PLENWICK_TEXT("inside a protected path: %@"), {*entry});
    return std::nullopt;
}

std::optional<QString> SafetyGuard::protectedEntry(const QString& path) const
{
    // Sorted so that the same guard names the same entry each time when several match.
    QStringList entries(protectedPaths.cbegin(), protectedPaths.cend());
    entries.sort();
    std::optional<QString> physicalPath;
    bool pathResolved = false;
    for (const QString& entry : entries) {
        QString standard = standardized(entry);
        // A relative entry would never match an absolute path and so would protect nothing;
        // it is read the way project roots are, under the home folder.
        if (!standard.startsWith(u'/'))
            standard = standardized(HomePath::location(home, standard));
        if (isSameOrBelow(path, standard) || isSameOrBelow(standard, path))
            return HomePath::display(standard, home);
        // The same folder can be written through a link: compare where both really are too.
        if (!pathResolved) {
            physicalPath = resolveLinks(path);
            pathResolved = true;
        }
        const std::optional<QString> physicalEntry = resolveLinks(standard);
        if (physicalPath && physicalEntry
            && (isSameOrBelow(*physicalPath, *physicalEntry) || isSameOrBelow(*physicalEntry, *physicalPath)))
            return HomePath::display(standard, home);
    }
    return std::nullopt;
}

std::optional<SafetyVerdict> SafetyGuard::symlinkVerdict(const QString& path) const
{
    struct stat st {};
    if (::lstat(enc(path).constData(), &st) == 0 && S_ISLNK(st.st_mode))
        return SafetyVerdict::refused(PLENWICK_TEXT("that path is a symlink"));

    const QString parent = path.left(path.lastIndexOf(u'/'));
    const std::optional<QString> resolvedParent = resolveLinks(parent);
    const std::optional<QString> resolvedHome = resolveLinks(home);
    if (!resolvedParent || !resolvedHome || *resolvedParent != *resolvedHome + parent.mid(home.size()))
        return SafetyVerdict::refused(PLENWICK_TEXT("a parent directory is a symlink"));
    if (!isSameOrBelow(*resolvedParent, *resolvedHome) || *resolvedHome == QLatin1String("/"))
        return SafetyVerdict::refused(PLENWICK_TEXT("resolves to a location outside the home folder"));
    return std::nullopt;
}

SafetyVerdict SafetyGuard::verdictForRunning(const QString& executable, const QStringList& arguments) const
{
    const QString last = lastComponent(executable);
    if (executable.contains(u'/')) {
        bool trusted = false;
        for (const QString& folder : ProcessRunner::developerPaths())
            trusted = trusted || executable == folder + u'/' + last;
        if (!trusted)
            return SafetyVerdict::refused(PLENWICK_TEXT("untrusted executable location"));
    }

    QString tool = last;
    QStringList list = arguments;
    if (isLauncher(tool)) {
        if (list.isEmpty())
            return SafetyVerdict::refused(PLENWICK_TEXT("no command given"));
        tool = list.takeFirst();
    }

    const auto entry = allowedCommands().constFind(tool);
    if (entry == allowedCommands().cend())
        return SafetyVerdict::refused(PLENWICK_TEXT("%@ is not a command Plenwick may run"), {tool});
    if (!entry->contains(list))
        return SafetyVerdict::refused(PLENWICK_TEXT("%@ is not an approved invocation"),
                                      {(QStringList{tool} + list).join(u' ')});
    return SafetyVerdict::allowed();
}

std::optional<SafetyVerdict> SafetyGuard::protectedNameVerdict(const QByteArray& entryPath) const
{
    const QString entry = PathCodec::decode(entryPath);
    const QString name = lastComponent(entry);
    const bool environmentFile = isEnvironmentFileName(name);
    if (!environmentFile && !neverRemovableSet().contains(name))
        return std::nullopt;
    const bool tolerable = environmentFile || name == QLatin1String(".git");
    if (tolerable && isInsideVendoredPackage(entry))
        return std::nullopt;
    return SafetyVerdict::refused(PLENWICK_TEXT("The directory contains protected data: %@."),
                                  {PathCodec::displayable(name)});
}

SafetyVerdict SafetyGuard::treeVerdict(const QString& path, TreeCensus* census) const
{
    // Without a real home folder the volume test compares against nothing meaningful.
    if (!hasUsableHome())
        return SafetyVerdict::refused(PLENWICK_TEXT("outside the home folder"));
    const std::optional<QString> plain = plainTreeRoot(standardized(path), path);
    if (!plain)
        return cannotValidateTree();
    const TreeAccess& access = treeAccess ? *treeAccess : *TreeAccess::system();
    const std::variant<TreeRoot, SafetyVerdict> found = treeRootOnHomeVolume(*plain, home, access);
    if (const auto* refusal = std::get_if<SafetyVerdict>(&found))
        return *refusal;
    const TreeRoot& root = std::get<TreeRoot>(found);

    const TreeWalk::NameVerdict protectedName = [this](const QByteArray& entryPath) {
        return protectedNameVerdict(entryPath);
    };
    if (const auto refusal = protectedName(root.path))
        return *refusal;
    if (!S_ISDIR(root.status.st_mode))
        return SafetyVerdict::allowed();
    return TreeWalk(access, root, protectedName, census).verdict();
}

bool SafetyGuard::isInsideVendoredPackage(const QString& path) const
{
    if (!hasUsableHome() || !path.startsWith(home + u'/'))
        return false;
    const QStringList components = path.mid(home.size() + 1).split(u'/', Qt::SkipEmptyParts);
    // A "." or ".." anywhere would let the text name a checkout that is not where the entry is.
    if (components.contains(QStringLiteral(".")) || components.contains(QStringLiteral("..")))
        return false;
    for (const QStringList& pattern : vendoredPackages(locations)) {
        if (pattern.size() >= components.size())
            continue;
        bool matches = true;
        for (qsizetype i = 0; i < pattern.size() && matches; ++i) {
            const QString& word = pattern.at(i);
            const QString& component = components.at(i);
            if (word == QLatin1String("*"))
                matches = component != QLatin1String(".") && component != QLatin1String("..");
            else
                matches = word == component;
        }
        if (matches)
            return true;
    }
    return false;
}

} // namespace plenwick
