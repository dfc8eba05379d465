#include "DuplicateFixture.h"

#include "Support/PathCodec.h"

#include <algorithm>
#include <sys/stat.h>

namespace plenwick::testkit {

DuplicateFixture::DuplicateFixture()
{
    clock = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch() + 3600, Qt::UTC);
    scanner.clock = [this] { return clock; };
    scanner.openFiles = OpenFileProbe::processTable();
    scanner.configHome = home.abs(QStringLiteral(".config"));
    scanner.moveToTrash = [this](const QString&, const QString& path, const PathIdentity&,
                                 const std::function<bool()>& keep) {
        // Nothing moves, so nothing need go back: a move the question refuses is not recorded.
        if (!keep())
            return Trash::Move{std::nullopt, false};
        moved.append(path);
        return Trash::Move{path, true};
    };
}

DuplicateReport DuplicateFixture::scan(const QString& root, const CancellationTest& isCancelled) const
{
    return scanner.scan(root, home.path(), isCancelled);
}

DuplicateFile DuplicateFixture::record(const QString& path)
{
    struct stat st {};
    ::lstat(PathCodec::encode(path).constData(), &st);
    return DuplicateFile{path, *PathIdentity::read(path), quint64(st.st_size), quint64(st.st_blocks) * 512,
                         QDateTime::fromSecsSinceEpoch(st.st_mtim.tv_sec, Qt::UTC)};
}

DuplicateGroup DuplicateFixture::group(const QStringList& paths)
{
    DuplicateGroup group;
    for (const QString& path : paths)
        group.files.append(record(path));
    std::sort(group.files.begin(), group.files.end(),
              [](const DuplicateFile& a, const DuplicateFile& b) { return a.path < b.path; });
    group.hash = DuplicateScanner::hash(group.files.first(), neverCancelled()).value_or(QString());
    return group;
}

QStringList pathsOf(const DuplicateGroup& group)
{
    QStringList paths;
    for (const DuplicateFile& file : group.files)
        paths.append(file.path);
    return paths;
}

} // namespace plenwick::testkit
