#include "Platform/ControlGroupLimit.h"

#include "Platform/MountId.h"
#include "Platform/RegularFile.h"
#include "Support/PathCodec.h"

#include <charconv>

namespace plenwick::ControlGroupLimit {

namespace {

// A start fails once a group holds as many processes as its limit allows; by the time the
// failure is asked about, the process that tried (the tool's keeper) may have ended, and another
// of this program's threads with it.
constexpr quint64 endedSince = 2;

// A mount table's field with its escapes (\040 for a space, …) read back.
QByteArray unescaped(const QByteArray& field)
{
    QByteArray out;
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field.at(i) == '\\' && i + 3 < field.size() && field.at(i + 1) >= '0' && field.at(i + 1) <= '3'
            && field.at(i + 2) >= '0' && field.at(i + 2) <= '7' && field.at(i + 3) >= '0' && field.at(i + 3) <= '7') {
            out.append(char((field.at(i + 1) - '0') * 64 + (field.at(i + 2) - '0') * 8 + (field.at(i + 3) - '0')));
            i += 3;
        } else {
            out.append(field.at(i));
        }
    }
    return out;
}

// A group's path as the system writes it: absolute, no "." or ".." part (a group outside a cgroup
// namespace's root is named with ".." from inside it, and no mount shows it there), no trailing "/".
std::optional<QByteArray> cleanGroup(QByteArray path)
{
    if (!path.startsWith('/'))
        return std::nullopt;
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    for (const QByteArray& part : path.split('/')) {
        if (part == "." || part == "..")
            return std::nullopt;
    }
    return path;
}

// The group above `group`; nothing above "/".
std::optional<QByteArray> parentOf(const QByteArray& group)
{
    if (group == "/")
        return std::nullopt;
    const qsizetype slash = group.lastIndexOf('/');
    return slash <= 0 ? QByteArray("/") : group.left(slash);
}

// Whether `group` is `root` or below it.
bool shows(const QByteArray& root, const QByteArray& group)
{
    return root == "/" || group == root || group.startsWith(root + '/');
}

struct Mount {
    quint64 id;            // the mount's id, first of its line
    QByteArray root;       // the part of the hierarchy the mount shows
    QByteArray mountPoint; // where
};

// Every mount of the hierarchy of pids' limits, in the table's order: cgroup v1's "pids", or
// cgroup v2's.
QList<Mount> mountsOf(const QByteArray& mountInfo, bool version1)
{
    QList<Mount> mounts;
    for (const QByteArray& line : mountInfo.split('\n')) {
        const qsizetype dash = line.indexOf(" - ");
        if (dash < 0)
            continue;
        const QList<QByteArray> fields = line.left(dash).split(' ');
        const QList<QByteArray> described = line.mid(dash + 3).split(' ');
        if (fields.size() < 5 || described.size() < 3)
            continue;
        const bool matches = version1 ? described.at(0) == "cgroup" && described.at(2).split(',').contains("pids")
                                      : described.at(0) == "cgroup2";
        if (!matches)
            continue;
        quint64 id = 0;
        const QByteArray& idText = fields.at(0);
        const auto [end, error] = std::from_chars(idText.constData(), idText.constData() + idText.size(), id);
        const std::optional<QByteArray> root = cleanGroup(unescaped(fields.at(3)));
        if (error != std::errc() || end != idText.constData() + idText.size() || !root)
            continue;
        mounts.append({id, *root, unescaped(fields.at(4))});
    }
    return mounts;
}

// Whether `folder` is seen through `mount` itself: a mount hidden by a later one on its mount
// point shows another mount's files under the same path. Where the system does not say which
// mount a folder is on, the folder counts as the mount's.
bool seenThrough(const QByteArray& folder, const Mount& mount)
{
    bool failed = false;
    const std::optional<quint64> id = mountOf(folder.constData(), &failed);
    return id ? *id == mount.id : !failed;
}

// The folder that holds `group`'s files: below the first mount that shows it and can be seen.
std::optional<QByteArray> folderOf(const QList<Mount>& mounts, const QByteArray& group)
{
    for (const Mount& mount : mounts) {
        if (!shows(mount.root, group))
            continue;
        const QByteArray below = mount.root == "/" ? group : group.mid(mount.root.size());
        QByteArray folder = mount.mountPoint;
        if (below != "/")
            folder += below;
        if (seenThrough(folder, mount))
            return folder;
    }
    return std::nullopt;
}

std::optional<QByteArray> contents(const QByteArray& path)
{
    return RegularFile::read(PathCodec::decode(path), 4096);
}

std::optional<quint64> number(const QByteArray& text)
{
    const QByteArray trimmed = text.trimmed();
    quint64 value = 0;
    const auto [end, error] = std::from_chars(trimmed.constData(), trimmed.constData() + trimmed.size(), value);
    if (error != std::errc() || end != trimmed.constData() + trimmed.size() || trimmed.isEmpty())
        return std::nullopt;
    return value;
}

std::optional<quint64> numberIn(const QByteArray& path)
{
    const std::optional<QByteArray> text = contents(path);
    return text ? number(*text) : std::nullopt;
}

// pids.events' "max <count>".
std::optional<quint64> refusedIn(const Group& group)
{
    const std::optional<QByteArray> text = contents(group.folder + "/pids.events");
    if (!text)
        return std::nullopt;
    for (const QByteArray& line : text->split('\n')) {
        if (line.startsWith("max "))
            return number(line.mid(4));
    }
    return std::nullopt;
}

// A group's limit and how near it came: what it holds now, and the most it ever held.
struct Standing {
    std::optional<quint64> limit;
    std::optional<quint64> current;
    std::optional<quint64> peak;

    // At its limit, or all but: a process or two may have ended since a start failed.
    bool atLimit() const
    {
        return limit && ((current && *current + endedSince >= *limit) || (peak && *peak >= *limit));
    }
};

Standing standingOf(const Group& group)
{
    return {numberIn(group.folder + "/pids.max"), numberIn(group.folder + "/pids.current"),
            numberIn(group.folder + "/pids.peak")};
}

Reached reachedOf(const Group& group, quint64 limit)
{
    return {PathCodec::decode(group.name), limit};
}

} // namespace

Chain chainOf(const QByteArray& groups, const QByteArray& mountInfo)
{
    // "hierarchy:controllers:path": cgroup v1's pids hierarchy names its controller, v2's
    // hierarchy is "0" with none.
    for (const bool version1 : {true, false}) {
        for (const QByteArray& line : groups.split('\n')) {
            const qsizetype first = line.indexOf(':');
            const qsizetype second = first < 0 ? -1 : line.indexOf(':', first + 1);
            if (second < 0)
                continue;
            const QByteArray controllers = line.mid(first + 1, second - first - 1);
            const bool matches =
                version1 ? controllers.split(',').contains("pids") : line.left(first) == "0" && controllers.isEmpty();
            if (!matches)
                continue;
            const std::optional<QByteArray> own = cleanGroup(line.mid(second + 1));
            const QList<Mount> mounts = mountsOf(mountInfo, version1);
            Chain chain;
            for (std::optional<QByteArray> group = own; group; group = parentOf(*group)) {
                const std::optional<QByteArray> folder = folderOf(mounts, *group);
                if (!folder)
                    break;
                chain.append({*group, *folder});
            }
            if (!chain.isEmpty())
                return chain;
        }
    }
    return {};
}

std::optional<Reached> reached(const Chain& chain)
{
    for (const Group& group : chain) {
        const Standing standing = standingOf(group);
        if (standing.limit && standing.current && *standing.current + endedSince >= *standing.limit)
            return reachedOf(group, *standing.limit);
    }
    return std::nullopt;
}

std::optional<Reached> reached(const QByteArray& groups, const QByteArray& mountInfo)
{
    return reached(chainOf(groups, mountInfo));
}

std::optional<Reached> reached()
{
    const qint64 limit = 1 << 20;
    const std::optional<QByteArray> groups = RegularFile::read(QStringLiteral("/proc/self/cgroup"), limit);
    const std::optional<QByteArray> mountInfo = RegularFile::read(QStringLiteral("/proc/self/mountinfo"), limit);
    if (!groups || !mountInfo)
        return std::nullopt;
    return reached(*groups, *mountInfo);
}

Refusals refusals(const Chain& chain)
{
    Refusals counts;
    for (const Group& group : chain)
        counts.append(refusedIn(group));
    return counts;
}

std::optional<Reached> ranOutSince(const Chain& chain, const Refusals& before)
{
    // Cgroup v2 counts a refusal in the group whose limit it was and every group above it; cgroup
    // v1 (and v2 mounted with "pids_localevents") only in the group of the process that tried.
    const Refusals after = refusals(chain);
    QList<bool> refused;
    bool any = false;
    for (qsizetype i = 0; i < chain.size(); ++i) {
        const std::optional<quint64> was = before.value(i);
        const std::optional<quint64> now = after.value(i);
        refused.append(was && now && *now > *was);
        any = any || refused.last();
    }
    if (!any)
        return std::nullopt;
    QList<Standing> standings;
    for (const Group& group : chain)
        standings.append(standingOf(group));
    for (qsizetype i = 0; i < chain.size(); ++i) {
        if (refused[i] && standings[i].atLimit())
            return reachedOf(chain[i], *standings[i].limit);
    }
    for (qsizetype i = 0; i < chain.size(); ++i) {
        if (standings[i].atLimit())
            return reachedOf(chain[i], *standings[i].limit);
    }
    for (qsizetype i = 0; i < chain.size(); ++i) {
        if (refused[i] && standings[i].limit)
            return reachedOf(chain[i], *standings[i].limit);
    }
    for (qsizetype i = 0; i < chain.size(); ++i) {
        if (standings[i].limit)
            return reachedOf(chain[i], *standings[i].limit);
    }
    return std::nullopt;
}

const Chain& programChain()
{
    static const Chain chain = [] {
        const qint64 limit = 1 << 20;
        const std::optional<QByteArray> groups = RegularFile::read(QStringLiteral("/proc/self/cgroup"), limit);
        const std::optional<QByteArray> mountInfo = RegularFile::read(QStringLiteral("/proc/self/mountinfo"), limit);
        return groups && mountInfo ? chainOf(*groups, *mountInfo) : Chain();
    }();
    return chain;
}

} // namespace plenwick::ControlGroupLimit
