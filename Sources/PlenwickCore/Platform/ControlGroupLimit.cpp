#include "Platform/ControlGroupLimit.h"

#include "Platform/RegularFile.h"
#include "Support/PathCodec.h"

#include <QList>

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

struct Hierarchy {
    QByteArray root;       // the part of the hierarchy the mount shows
    QByteArray mountPoint; // where
};

// Where the hierarchy of pids' limits is mounted: cgroup v1's "pids", or else cgroup v2's.
std::optional<Hierarchy> mountOf(const QByteArray& mountInfo, bool version1)
{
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
        if (matches)
            return Hierarchy{unescaped(fields.at(3)), unescaped(fields.at(4))};
    }
    return std::nullopt;
}

std::optional<quint64> numberIn(const QByteArray& path)
{
    const std::optional<QByteArray> text = RegularFile::read(PathCodec::decode(path), 64);
    if (!text)
        return std::nullopt;
    const QByteArray trimmed = text->trimmed();
    quint64 value = 0;
    const auto [end, error] = std::from_chars(trimmed.constData(), trimmed.constData() + trimmed.size(), value);
    if (error != std::errc() || end != trimmed.constData() + trimmed.size() || trimmed.isEmpty())
        return std::nullopt;
    return value;
}

std::optional<Reached> reachedIn(const Hierarchy& hierarchy, QByteArray group)
{
    // The group's path as the mount shows it: below the mount's own root.
    const QByteArray root = hierarchy.root == "/" ? QByteArray() : hierarchy.root;
    if (!group.startsWith('/') || (!root.isEmpty() && group != root && !group.startsWith(root + '/')))
        return std::nullopt;
    while (group.size() > 1 && group.endsWith('/'))
        group.chop(1);
    // Up to the mount's root, which holds no limit of its own.
    while (group.size() > root.size() && group != "/") {
        const QByteArray folder = hierarchy.mountPoint + group.mid(root.size());
        const std::optional<quint64> limit = numberIn(folder + "/pids.max");
        if (limit) {
            const std::optional<quint64> current = numberIn(folder + "/pids.current");
            if (current && *current + endedSince >= *limit)
                return Reached{PathCodec::decode(group), *limit};
        }
        group.truncate(group.lastIndexOf('/'));
        if (group.isEmpty())
            break;
    }
    return std::nullopt;
}

} // namespace

std::optional<Reached> reached(const QByteArray& groups, const QByteArray& mountInfo)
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
            if (const std::optional<Hierarchy> hierarchy = mountOf(mountInfo, version1)) {
                if (std::optional<Reached> found = reachedIn(*hierarchy, line.mid(second + 1)))
                    return found;
            }
        }
    }
    return std::nullopt;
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

} // namespace plenwick::ControlGroupLimit
