// The duplicate finder against jdupes on one folder.
//
//   plenwick-duplicates-bench [--make] [--runs N] ROOT
//
// ROOT's parent serves as the home folder. With --make, ROOT is first filled with about 50,000
// files the finder compares (settled, not hidden, no source extension, one link) in nested
// folders: most of one size each, about 5% in buckets of one size (an original, a real copy, and
// copies that differ in the first, a middle or the last byte), and three 1 GB files, two of them
// identical. Then the finder and "jdupes -r -q ROOT" run once each to warm up and N times each
// (default 3), alternately. One JSON line per run, then a summary: the medians, their ratio, and
// whether both found the same groups over the files both consider.

#include "BenchSupport.h"

#include "Discovery/DuplicateScanner.h"
#include "Support/DescriptorIO.h"
#include "Support/PathCodec.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSet>

#include <cstdio>
#include <cstring>
#include <random>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace plenwick;

namespace {

constexpr int kUniqueFiles = 47500;
constexpr int kBuckets = 500; // of five files each
constexpr qint64 kLarge = qint64(1) << 30;

bool writeFile(const QString& path, const QByteArray& contents, qint64 mtime)
{
    const int fd = ::open(PathCodec::encode(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool written = writeAll(fd, contents);
    const struct timespec times[2] = {{mtime, 0}, {mtime, 0}};
    ::futimens(fd, times);
    ::close(fd);
    return written;
}

QByteArray randomBytes(std::mt19937_64& random, qint64 size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    qint64 i = 0;
    for (; i + 8 <= size; i += 8) {
        const quint64 word = random();
        std::memcpy(bytes.data() + i, &word, 8);
    }
    for (; i < size; ++i)
        bytes[i] = char(random());
    return bytes;
}

bool make(const QString& root)
{
    std::mt19937_64 random(2024);
    const qint64 settled = QDateTime::currentSecsSinceEpoch() - 3600;
    int made = 0;
    const auto folderFor = [&](int n) {
        const QString folder = QStringLiteral("%1/d%2/e%3")
                                   .arg(root)
                                   .arg(n / 5000, 2, 10, QChar(u'0'))
                                   .arg(n / 250 % 20, 2, 10, QChar(u'0'));
        QDir().mkpath(folder);
        return folder;
    };
    // One size each: 9,000 bytes and up, clear of the buckets' sizes.
    for (int i = 0; i < kUniqueFiles; ++i, ++made) {
        if (!writeFile(QStringLiteral("%1/u%2.bin").arg(folderFor(made)).arg(i), randomBytes(random, 9000 + i),
                       settled))
            return false;
    }
    // Buckets: small sizes (hashed from their first read) and sizes past the unique ones.
    for (int b = 0; b < kBuckets; ++b) {
        const qint64 size = b < 100 ? 100 + b * 80 : 9000 + kUniqueFiles + b * 97;
        const QByteArray original = randomBytes(random, size);
        QList<QByteArray> copies{original, original, original, original, original};
        copies[2][0] = char(copies[2][0] ^ 0x5A);
        copies[3][size / 2] = char(copies[3][size / 2] ^ 0x5A);
        copies[4][size - 1] = char(copies[4][size - 1] ^ 0x5A);
        for (int c = 0; c < copies.size(); ++c, ++made) {
            if (!writeFile(QStringLiteral("%1/b%2-%3.dat").arg(folderFor(made)).arg(b).arg(c), copies[c], settled))
                return false;
        }
    }
    // Three large files, the last differing from the others in one middle byte only.
    QDir().mkpath(root + QStringLiteral("/large"));
    const QByteArray chunk = randomBytes(random, 64 << 20);
    for (const char* name : {"a.img", "b.img", "c.img"}) {
        const QString path = root + QStringLiteral("/large/") + QLatin1String(name);
        const int fd = ::open(PathCodec::encode(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0)
            return false;
        for (qint64 done = 0; done < kLarge; done += chunk.size()) {
            QByteArray piece = chunk;
            if (name[0] == 'c' && done == kLarge / 2)
                piece[0] = char(piece[0] ^ 0x5A);
            if (!writeAll(fd, piece))
                return false;
        }
        const struct timespec times[2] = {{settled, 0}, {settled, 0}};
        ::futimens(fd, times);
        ::close(fd);
    }
    std::fprintf(stderr, "made %d files and 3 of 1 GB under %s\n", made, qPrintable(root));
    return true;
}

using Groups = QSet<QStringList>;

Groups groupsOf(const DuplicateReport& report)
{
    Groups groups;
    for (const DuplicateGroup& group : report.groups) {
        QStringList paths;
        for (const DuplicateFile& file : group.files)
            paths.append(file.path);
        paths.sort();
        groups.insert(paths);
    }
    return groups;
}

// jdupes prints each group as its paths, one a line, and a blank line after it.
Groups groupsOf(const QByteArray& output)
{
    Groups groups;
    QStringList current;
    for (const QByteArray& line : output.split('\n')) {
        if (!line.isEmpty()) {
            current.append(PathCodec::decode(line));
            continue;
        }
        if (current.size() > 1) {
            current.sort();
            groups.insert(current);
        }
        current.clear();
    }
    return groups;
}

} // namespace

// What --help prints.
constexpr const char kUsage[] = "usage: plenwick-duplicates-bench [--make] [--runs N] ROOT\n"
                                "Times the duplicate finder against jdupes -r -q ROOT, N runs each (default 3);\n"
                                "--make first fills ROOT with about 5 GB of files to compare.\n";

int main(int argc, char** argv)
{
    bool making = false;
    int runs = 3;
    QStringList operands;
    bench::CommandLine arguments(argc, argv, kUsage);
    while (arguments.next()) {
        if (arguments.is("--make"))
            making = true;
        else if (arguments.is("--runs"))
            runs = arguments.count();
        else if (arguments.isOperand() && operands.isEmpty())
            operands.append(PathCodec::decode(arguments.current()));
        else
            arguments.unknown();
    }
    if (operands.isEmpty())
        arguments.fail("no ROOT given");
    QCoreApplication app(argc, argv);
    const QString root = QDir::cleanPath(QDir(operands.first()).absolutePath());
    const QString home = QFileInfo(root).path();
    if (making && !make(root)) {
        std::fprintf(stderr, "could not fill %s\n", qPrintable(root));
        return 1;
    }

    DuplicateReport report;
    QByteArray jdupesOutput;
    const auto finder = [&] { report = DuplicateScanner().scan(root, home, neverCancelled()); };
    const auto jdupes = [&] {
        QProcess process;
        process.start(QStringLiteral("jdupes"), {QStringLiteral("-r"), QStringLiteral("-q"), root});
        process.waitForFinished(-1);
        jdupesOutput = process.readAllStandardOutput();
    };
    finder();
    jdupes();
    std::vector<double> finderTimes;
    std::vector<double> jdupesTimes;
    for (int run = 1; run <= runs; ++run) {
        finderTimes.push_back(bench::secondsOf(finder));
        std::printf("{\"bench\":\"duplicates\",\"tool\":\"plenwick\",\"run\":%d,\"seconds\":%.3f,\"groups\":%lld,"
                    "\"skipped\":%lld}\n",
                    run, finderTimes.back(), qint64(report.groups.size()), qint64(report.skipped.size()));
        jdupesTimes.push_back(bench::secondsOf(jdupes));
        std::printf("{\"bench\":\"duplicates\",\"tool\":\"jdupes\",\"run\":%d,\"seconds\":%.3f,\"groups\":%lld}\n", run,
                    jdupesTimes.back(), qint64(groupsOf(jdupesOutput).size()));
        std::fflush(stdout);
    }

    // Both consider every file of the fixture; elsewhere, compare over the files both list.
    const Groups ours = groupsOf(report);
    const Groups theirs = groupsOf(jdupesOutput);
    QSet<QString> ourFiles;
    QSet<QString> theirFiles;
    for (const QStringList& group : ours)
        ourFiles.unite(QSet<QString>(group.begin(), group.end()));
    for (const QStringList& group : theirs)
        theirFiles.unite(QSet<QString>(group.begin(), group.end()));
    const auto restricted = [](const Groups& groups, const QSet<QString>& keep) {
        Groups out;
        for (const QStringList& group : groups) {
            QStringList kept;
            for (const QString& path : group) {
                if (keep.contains(path))
                    kept.append(path);
            }
            if (kept.size() > 1)
                out.insert(kept);
        }
        return out;
    };
    QSet<QString> considered;
    for (const QString& path : ourFiles + theirFiles) {
        struct stat st {};
        if (::lstat(PathCodec::encode(path).constData(), &st) == 0 && st.st_nlink == 1 && st.st_size > 0
            && !QFileInfo(path).fileName().startsWith(u'.'))
            considered.insert(path);
    }
    const bool identical = restricted(ours, considered) == restricted(theirs, considered);
    const double ours_s = bench::median(finderTimes);
    const double theirs_s = bench::median(jdupesTimes);
    std::printf("{\"bench\":\"duplicates\",\"summary\":true,\"runs\":%d,\"plenwick_median_s\":%.3f,"
                "\"jdupes_median_s\":%.3f,\"ratio\":%.3f,\"groups\":%lld,\"identical_groups\":%s}\n",
                runs, ours_s, theirs_s, theirs_s > 0 ? ours_s / theirs_s : 0.0, qint64(ours.size()),
                identical ? "true" : "false");
    return identical ? 0 : 1;
}
