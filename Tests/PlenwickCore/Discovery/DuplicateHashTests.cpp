/*
 * Checks DuplicateScanner::hash and CandidateReader::digestTogether against the sha256sum program.
 * The single-file tests cover sizes around block boundaries and how often the cancellation test is
 * asked. They also cover which changes made after recording or during the read withhold a digest,
 * and how locks are met. The parameterized tests read five files of one size side by side: b and
 * its copy part from a a third of the way in, and c two thirds of the way in. They then read files
 * even alone.
 */
#include "DuplicateFixture.h"
#include "Support/HeldOpen.h"

#include "Discovery/CandidateReader.h"

#include "Support/PathCodec.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

#include <cstdio>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using namespace plenwick;
using namespace plenwick::testkit;

namespace {

// The fixed seed makes every call give the same bytes, a shorter result being the start of a
// longer one, so copies built from one call match and failures repeat.
QByteArray randomBytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(42);
    for (char& c : bytes)
        c = char(generator.bounded(256));
    return bytes;
}

// sha256sum prints the hex digest before the file name, so its first 64 characters are the digest
// alone.
QString sha256sum(const QString& path)
{
    const ProgramOutput output = runProgram(QStringLiteral("sha256sum"), {path});
    return QString::fromLatin1(output.out.left(64));
}

} // namespace

TEST(DuplicateHash, DigestsMatchSha256sumAroundTheBlockSize)
{
    DuplicateFixture f;
    for (const qsizetype size :
         {qsizetype(1), qsizetype(8192), qsizetype(8193), qsizetype(1) << 20, (qsizetype(1) << 20) + 1}) {
        SCOPED_TRACE(size);
        const QString path = f.write(QStringLiteral("f%1").arg(size), randomBytes(size));
        // blocksAsked counts the calls to the cancellation test, which never cancels. For 1 << 20
        // bytes, (1048576 + 1048575) >> 20 gives 1 block, so 3 asks are expected; one byte more
        // gives 2 blocks and 4 asks.
        int blocksAsked = 0;
        const std::optional<QString> digest = DuplicateScanner::hash(DuplicateFixture::record(path), [&blocksAsked] {
            ++blocksAsked;
            return false;
        });
        ASSERT_TRUE(digest);
        EXPECT_EQ(*digest, sha256sum(path));
        // Asked before each block, before the read that finds the end, and once after.
        EXPECT_EQ(blocksAsked, int((size + (1 << 20) - 1) >> 20) + 2);
    }
    // A record of size 0: nothing read, the digest of the empty input.
    const QString empty = f.write(QStringLiteral("empty"), QByteArray());
    // The expected string is the standard SHA-256 digest of empty input.
    EXPECT_EQ(DuplicateScanner::hash(DuplicateFixture::record(empty), neverCancelled()),
              QStringLiteral("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"));
}

TEST(DuplicateHash, OnlyTheRecordedUnchangedFileGivesADigest)
{
    struct Case {
        const char* what;
        std::function<void(DuplicateFixture&, const QString& path)> change; // after recording
        bool digest;
    };
    // Each case starts from a fresh fixture holding the 7-byte "content". "rewritten, same size"
    // keeps the inode and the size, so a digest of the new bytes is still expected. A new inode, a
    // symlink in the file's place, a second hard link, or its removal each withhold the digest.
    const QList<Case> cases{
        {"unchanged", [](DuplicateFixture&, const QString&) {}, true},
        {"size changed", [](DuplicateFixture& f, const QString&) { f.write("file", "longer content here"); }, false},
        {"rewritten, same size", [](DuplicateFixture& f, const QString&) { f.write("file", "CONTENT"); }, true},
        {"new inode",
         [](DuplicateFixture& f, const QString& path) {
             const QString other = f.write("other", "content");
             ::rename(PathCodec::encode(other).constData(), PathCodec::encode(path).constData());
         },
         false},
        {"link swap",
         [](DuplicateFixture& f, const QString& path) {
             f.write("twin", "content");
             ::unlink(PathCodec::encode(path).constData());
             f.home.symlink(f.abs("twin"), "file");
         },
         false},
        {"second hard link", [](DuplicateFixture& f, const QString&) { f.home.hardlink("file", "file2"); }, false},
        {"gone", [](DuplicateFixture&, const QString& path) { ::unlink(PathCodec::encode(path).constData()); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DuplicateFixture f;
        const QString path = f.write(QStringLiteral("file"), "content");
        // The record is taken before the change, so each case's change falls between recording and
        // hashing.
        const DuplicateFile record = DuplicateFixture::record(path);
        c.change(f, path);
        const std::optional<QString> digest = DuplicateScanner::hash(record, neverCancelled());
        EXPECT_EQ(bool(digest), c.digest);
        if (digest) {
            EXPECT_EQ(*digest, sha256sum(path));
        }
    }
}

TEST(DuplicateHash, AnExclusiveLockRefusesAtOnceASharedOneDoesNot)
{
    DuplicateFixture f;
    const QString path = f.write(QStringLiteral("file"), "content");
    const DuplicateFile record = DuplicateFixture::record(path);
    {
        // The inner scope releases the exclusive lock before the shared one is taken, so the two
        // locks never overlap.
        HeldOpen held(path, HeldOpen::How::exclusiveLock);
        ASSERT_TRUE(held.ok());
        // With a cancellation test that never cancels, hash returns no digest under the exclusive
        // lock rather than waiting.
        EXPECT_FALSE(DuplicateScanner::hash(record, neverCancelled()));
    }
    HeldOpen shared(path, HeldOpen::How::sharedLock);
    ASSERT_TRUE(shared.ok());
    EXPECT_EQ(DuplicateScanner::hash(record, neverCancelled()), sha256sum(path));
}

// The cancellation test is asked before each block: a change made there happens mid-read.
TEST(DuplicateHash, AChangeOrCancellationDuringTheReadGivesNoDigest)
{
    struct Case {
        const char* what;
        std::function<bool(const QString& path, int call)> onAsk; // returns "cancelled"
    };
    // The file has (1 << 20) + 1 bytes, two blocks, so by the count in the first test the
    // cancellation test is asked four times. A write or chmod made on call 2 falls between the
    // first block and the second, and the third case cancels from call 3 on.
    const QList<Case> cases{
        {"write",
         [](const QString& path, int call) {
             if (call == 2) {
                 // "r+" opens at offset 0, so this overwrites the first byte, which has already
                 // been read, and leaves the size unchanged.
                 FILE* file = std::fopen(PathCodec::encode(path).constData(), "r+");
                 std::fputc('X', file);
                 std::fclose(file);
             }
             return false;
         }},
        {"chmod",
         [](const QString& path, int call) {
             if (call == 2)
                 ::chmod(PathCodec::encode(path).constData(), 0600);
             return false;
         }},
        {"cancelled in the last block", [](const QString&, int call) { return call >= 3; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DuplicateFixture f;
        const QString path = f.write(QStringLiteral("file"), randomBytes((1 << 20) + 1));
        const DuplicateFile record = DuplicateFixture::record(path);
        int calls = 0;
        // `calls` numbers the asks across the whole read and is handed to onAsk, which may change
        // the file as well as answer.
        EXPECT_FALSE(DuplicateScanner::hash(record, [&] { return c.onAsk(path, ++calls); }));
    }
}

// Files of one size read side by side: identical ones share one digest, each equal to its own
// sha256sum; a file that parts from all others is not read to its end; a file changed while it
// is read gives no digest, and neither does a cancelled reading.
// Small files are hashed as they are read, larger ones on a thread of their own while the next
// blocks are read: both ways give the same answers, also when contents part after several blocks
// are on their way into a digest.
class DuplicateHashTogether : public testing::TestWithParam<int> {};

TEST_P(DuplicateHashTogether, ReadingTogetherGivesEachFileItsOwnDigest)
{
    using Kind = CandidateReader::JointDigest::Kind;
    const qsizetype block = CandidateReader::blockSize;
    const int blocks = GetParam();
    // The extra 123 bytes leave a partial last block. With 3 blocks, b changes in block 1 and c in
    // block 2; with 9 blocks, in blocks 3 and 6. So c parts from b at b's change and from a only
    // later.
    const qsizetype size = blocks * block + 123;
    const QByteArray a = randomBytes(size);
    QByteArray b = a;
    b[(blocks / 3) * block + 1000] = char(b[(blocks / 3) * block + 1000] ^ 1);
    QByteArray c = a;
    c[(2 * blocks / 3) * block + 7] = char(c[(2 * blocks / 3) * block + 7] ^ 1);
    struct Case {
        const char* what;
        std::function<bool(DuplicateFixture&, int call)> onAsk;
        QList<Kind> kinds; // a, a2, b, b2, c
    };
    // Untouched, only c parts from every other file, while the pairs a, a2 and b, b2 stay together
    // and are hashed. Cancelling from call blocks + 2 on fails every file still being read, while
    // c, already parted, stays distinct.
    const QList<Case> cases{
        {"untouched",
         [](DuplicateFixture&, int) { return false; },
         {Kind::hashed, Kind::hashed, Kind::hashed, Kind::hashed, Kind::distinct}},
        {"one copy written meanwhile (with the byte it held)",
         [&a, size](DuplicateFixture& f, int call) {
             // On call 3, a2's last byte is written back with the value it already held. Its
             // contents still equal a's, yet a2 is expected to fail while a keeps its digest.
             if (call == 3) {
                 FILE* file = std::fopen(PathCodec::encode(f.abs("a2")).constData(), "r+");
                 std::fseek(file, size - 1, SEEK_SET);
                 std::fputc(a[size - 1], file);
                 std::fclose(file);
             }
             return false;
         },
         {Kind::hashed, Kind::failed, Kind::hashed, Kind::hashed, Kind::distinct}},
        {"cancelled after the last block",
         [blocks](DuplicateFixture&, int call) { return call >= blocks + 2; },
         {Kind::failed, Kind::failed, Kind::failed, Kind::failed, Kind::distinct}},
    };
    for (const Case& c2 : cases) {
        SCOPED_TRACE(c2.what);
        DuplicateFixture f;
        const QStringList names{"a", "a2", "b", "b2", "c"};
        const QList<QByteArray> contents{a, a, b, b, c};
        std::vector<CandidateReader> readers;
        for (qsizetype i = 0; i < names.size(); ++i) {
            f.write(names[i], contents[i]);
            readers.push_back(*CandidateReader::open(DuplicateFixture::record(f.abs(names[i]))));
        }
        int calls = 0;
        // digestTogether returns one result per reader, in reader order, as the size check and the
        // indexing below rely on.
        const auto digests = CandidateReader::digestTogether(readers, [&] { return c2.onAsk(f, ++calls); });
        ASSERT_EQ(digests.size(), size_t(names.size()));
        for (qsizetype i = 0; i < names.size(); ++i) {
            SCOPED_TRACE(names[i].toStdString());
            EXPECT_EQ(digests[size_t(i)].kind, c2.kinds[i]);
            if (digests[size_t(i)].kind == Kind::hashed) {
                EXPECT_EQ(digests[size_t(i)].digest, sha256sum(f.abs(names[i])));
            }
        }
    }
}

// Read even alone, a file that parts from the others is read to its end like them, and a single
// file gets its digest too.
TEST_P(DuplicateHashTogether, ReadingEvenAloneGivesEveryFileItsDigest)
{
    using Kind = CandidateReader::JointDigest::Kind;
    const qsizetype block = CandidateReader::blockSize;
    const qsizetype size = GetParam() * block + 5;
    const QByteArray a = randomBytes(size);
    QByteArray c = a;
    c[size / 2] = char(c[size / 2] ^ 1);
    DuplicateFixture f;
    const QStringList paths{f.write("a", a), f.write("a2", a), f.write("c", c)};
    // The three files are read together, then c alone. With the third argument true, c, which
    // differs from a at its middle byte, is still expected to be hashed to its end rather than
    // reported distinct.
    for (const QStringList& together : {paths, QStringList{paths.last()}}) {
        std::vector<CandidateReader> readers;
        for (const QString& path : together)
            readers.push_back(*CandidateReader::open(DuplicateFixture::record(path)));
        const auto digests = CandidateReader::digestTogether(readers, neverCancelled(), true);
        ASSERT_EQ(digests.size(), size_t(together.size()));
        for (qsizetype i = 0; i < together.size(); ++i) {
            EXPECT_EQ(digests[size_t(i)].kind, Kind::hashed);
            EXPECT_EQ(digests[size_t(i)].digest, sha256sum(together[i]));
        }
    }
}

// Runs each parameterized test with 3 and with 9 blocks, under the names "3Blocks" and "9Blocks".
INSTANTIATE_TEST_SUITE_P(Sizes, DuplicateHashTogether, testing::Values(3, 9),
                         [](const testing::TestParamInfo<int>& info) { return std::to_string(info.param) + "Blocks"; });
