/*
 * Reads a mount table in the kernel's mountinfo format into entries holding id, mount point, mount
 * options and super options. read() takes the file whole and hands it to parse(), which decodes
 * mount points with unescape(). containing() then picks an entry from that list.
 */
#include "Platform/MountTable.h"

#include "Support/DescriptorIO.h"

#include <fcntl.h>
#include <unistd.h>

namespace plenwick::MountTable {

QByteArray unescape(const QByteArray& field)
{
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const char c = field.at(i);
        // Mount points spell characters such as a space as a backslash and three octal digits, so
        // \040 becomes one space.
        if (c == '\\' && i + 3 < field.size()) {
            const QByteArray octal = field.mid(i + 1, 3);
            bool ok = false;
            const int value = octal.toInt(&ok, 8);
            if (ok && octal.size() == 3) {
                out.append(char(value));
                i += 3;
                continue;
            }
        }
        out.append(c);
    }
    return out;
}

QList<MountEntry> parse(const QByteArray& mountinfo)
{
    QList<MountEntry> table;
    for (const QByteArray& line : mountinfo.split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        // Lines with fewer than six fields are skipped, such as the empty one after the final
        // newline.
        if (fields.size() < 6)
            continue;
        MountEntry entry;
        bool ok = false;
        entry.id = fields.at(0).toULongLong(&ok);
        if (!ok)
            continue;
        entry.mountPoint = unescape(fields.at(4));
        entry.options = fields.at(5).split(',');
        // After the optional fields: "-", the file system type, the source, the super options.
        const qsizetype separator = fields.indexOf("-", 6);
        if (separator >= 0 && separator + 3 < fields.size())
            entry.superOptions = fields.at(separator + 3).split(',');
        table.append(entry);
    }
    return table;
}

std::optional<QList<MountEntry>> read(const char* path)
{
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    QByteArray text;
    // A read cut short gives nothing rather than a partial table.
    const bool complete = readAll(fd, text);
    ::close(fd);
    if (!complete)
        return std::nullopt;
    return parse(text);
}

std::optional<MountEntry> containing(const QList<MountEntry>& table, const QByteArray& path)
{
    std::optional<MountEntry> best;
    for (const MountEntry& entry : table) {
        const QByteArray& point = entry.mountPoint;
        // A prefix counts only up to a '/': /home holds /home/a but not /homework, and "/" holds
        // every path.
        const bool contains = point == "/" || path == point || (path.startsWith(point) && path.at(point.size()) == '/');
        // The longest mount point wins, and on a tie the later entry replaces the earlier one.
        if (contains && (!best || point.size() >= best->mountPoint.size()))
            best = entry;
    }
    return best;
}

} // namespace plenwick::MountTable
