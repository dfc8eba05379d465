// The comparison reads ahead and hashes on several threads; what it reports must be exactly what
// examining one path after another, and testing and hashing one candidate after another, gives.

#include "DuplicateFixture.h"
#include "Support/HeldOpen.h"

#include "Discovery/FolderWalk.h"
#include "Support/PathCodec.h"

#include <gtest/gtest.h>

#include <QMap>
#include <QSet>
#include <QRandomGenerator>

#include <algorithm>
#include <mutex>
#include <sys/stat.h>

using namespace plenwick;
using namespace plenwick::testkit;

namespace {

// A tree of nested folders with buckets of equal size: copies, copies differing in the first, a
// middle or the last byte (two of them alike), small files, files of several blocks, and folders
// the walk passes over.
void fillTree(DuplicateFixture& f)
{
    QRandomGenerator random(7);
    for (int bucket = 0; bucket < 12; ++bucket) {
        const qsizetype size = bucket == 11 ? (5 << 19) : bucket % 3 == 0 ? 40 + bucket : 9000 + bucket * 1000;
        QByteArray original(size, Qt::Uninitialized);
        for (char& c : original)
            c = char(random.bounded(256));
        for (int copy = 0; copy < 6; ++copy) {
            QByteArray bytes = original;
            if (copy == 2)
                bytes[0] = char(bytes[0] ^ 1);
            if (copy == 3 || copy == 5) // a pair that parts from the first two in the middle
                bytes[size / 2] = char(bytes[size / 2] ^ 1);
            if (copy == 4)
                bytes[size - 1] = char(bytes[size - 1] ^ 1);
            f.write(QStringLiteral("r/d%1/e%2/b%3-%4.dat").arg(copy).arg(bucket % 4).arg(bucket).arg(copy), bytes);
        }
    }
    for (int i = 0; i < 20; ++i)
        f.write(QStringLiteral("r/d%1/u%2.dat").arg(i % 3).arg(i), QByteArray(100 + i, 'u'));
    f.write(QStringLiteral("r/d1/node_modules/x.dat"), "x");
    f.write(QStringLiteral("r/d2/tool/Cargo.toml"), "");
}

// Testing and hashing every candidate of every bucket one after another.
DuplicateReport oneByOne(const DuplicateFixture& f, const QString& root)
{
    struct stat rootStatus {};
    ::lstat(PathCodec::encode(root).constData(), &rootStatus);
    FolderWalkResult walked = walkFolder(root, rootStatus, DuplicateScanner::defaultPathLimit,
                                         f.clock.toMSecsSinceEpoch(), neverCancelled(), 0);
    DuplicateReport report{root, {}, walked.skipped, false};
    QMap<quint64, QList<DuplicateFile>> bySize;
    for (const DuplicateFile& file : walked.candidates)
        bySize[file.logicalBytes].append(file);
    QMap<QString, QList<DuplicateFile>> byDigest;
    const QList<quint64> sizes = bySize.keys();
    for (auto size = sizes.crbegin(); size != sizes.crend(); ++size) {
        const QList<DuplicateFile>& bucket = bySize[*size];
        if (bucket.size() < 2)
            continue;
        for (const DuplicateFile& file : bucket) {
            std::optional<QString> digest;
            if (DuplicateScanner::isClosed(file.path, neverCancelled()))
                digest = DuplicateScanner::hash(file, neverCancelled());
            if (digest)
                byDigest[*digest].append(file);
            else
                report.skipped.append(file.path);
        }
    }
    for (auto it = byDigest.cbegin(); it != byDigest.cend(); ++it) {
        if (it.value().size() > 1)
            report.groups.append(DuplicateFixture::group(pathsOf(DuplicateGroup{it.key(), it.value()})));
    }
    std::stable_sort(report.groups.begin(), report.groups.end(), [](const DuplicateGroup& a, const DuplicateGroup& b) {
        return a.files.first().logicalBytes > b.files.first().logicalBytes;
    });
    return report;
}

} // namespace

TEST(DuplicateComparison, ReadingAheadChangesNothingTheWalkReports)
{
    DuplicateFixture f;
    fillTree(f);
    const QString root = f.abs(QStringLiteral("r"));
    struct stat rootStatus {};
    ::lstat(PathCodec::encode(root).constData(), &rootStatus);
    QSet<QString> largeCandidates;
    for (const DuplicateFile& file : walkFolder(root, rootStatus, DuplicateScanner::defaultPathLimit,
                                                f.clock.toMSecsSinceEpoch(), neverCancelled(), 0)
                                         .candidates) {
        if (file.logicalBytes >= 9000)
            largeCandidates.insert(file.path);
    }
    ASSERT_EQ(largeCandidates.size(), 48);
    for (const qint64 limit : {qint64(5), qint64(40), DuplicateScanner::defaultPathLimit}) {
        SCOPED_TRACE(limit);
        const auto walk = [&](std::optional<qint64> ahead) {
            return walkFolder(root, rootStatus, limit, f.clock.toMSecsSinceEpoch(), neverCancelled(), ahead);
        };
        const FolderWalkResult expected = walk(0);
        for (const std::optional<qint64> ahead :
             {std::optional<qint64>(), std::optional<qint64>(3), std::optional<qint64>(17)}) {
            const FolderWalkResult result = walk(ahead);
            EXPECT_EQ(result.candidates, expected.candidates);
            EXPECT_EQ(result.skipped, expected.skipped);
        }
        // The candidates of at least 9000 bytes, learnt of as the read-ahead meets them: never a
        // file that is no candidate, and all of them where the read-ahead reached everything.
        std::mutex lock;
        QSet<QString> found;
        FoundAhead foundAhead{9000, [&](const QString& path, const struct stat& status) {
                                  std::lock_guard<std::mutex> locker(lock);
                                  EXPECT_EQ(status.st_ino, DuplicateFixture::record(path).identity.inode);
                                  found.insert(path);
                              }};
        const FolderWalkResult result = walkFolder(root, rootStatus, limit, f.clock.toMSecsSinceEpoch(),
                                                   neverCancelled(), std::nullopt, foundAhead);
        EXPECT_EQ(result.candidates, expected.candidates);
        EXPECT_TRUE(largeCandidates.contains(found));
        if (limit == DuplicateScanner::defaultPathLimit) {
            EXPECT_EQ(found, largeCandidates);
        }
    }
}

// Without reading early, reading every file of a shared size early, and the larger ones only.
class DuplicateComparisonEarly : public testing::TestWithParam<quint64> {};

TEST_P(DuplicateComparisonEarly, TheReportIsWhatTestingAndHashingOneByOneGives)
{
    DuplicateFixture f;
    f.scanner.earlyDigestAtLeast = GetParam();
    fillTree(f);
    HeldOpen held(f.abs(QStringLiteral("r/d1/e1/b5-1.dat")), HeldOpen::How::descriptor);
    ASSERT_TRUE(held.ok());
    const DuplicateReport expected = oneByOne(f, f.abs(QStringLiteral("r")));
    const DuplicateReport report = f.scan(f.abs(QStringLiteral("r")));
    EXPECT_EQ(report.skipped, expected.skipped);
    ASSERT_EQ(report.groups.size(), expected.groups.size());
    for (const DuplicateGroup& group : expected.groups)
        EXPECT_TRUE(report.groups.contains(group)) << group.hash.toStdString();
    // Two groups a bucket, but one of the first two copies of bucket 5 is held open.
    EXPECT_EQ(report.groups.size(), 23);
    EXPECT_TRUE(report.skipped.contains(f.abs(QStringLiteral("r/d1/e1/b5-1.dat"))));
}

INSTANTIATE_TEST_SUITE_P(ReadingEarly, DuplicateComparisonEarly,
                         testing::Values(quint64(0), quint64(1), quint64(15000)),
                         [](const testing::TestParamInfo<quint64>& info) {
                             return info.param == 0 ? std::string("Never") : "From" + std::to_string(info.param);
                         });
