#include "DuplicateFixture.h"
#include "Support/HeldOpen.h"
#include "Support/NamesNearMarkers.h"

#include "Cleaning/HistoryStore.h"
#include "Platform/RemovalError.h"
#include "Platform/Trash.h"
#include "Support/PathCodec.h"

#include <QDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace plenwick;
using namespace plenwick::testkit;

namespace {

const QByteArray kArchive = "PK\x03\x04 an exported archive";
const QString kRefusal =
    QStringLiteral("A verified unchanged copy must remain; only developer export archives can be moved to Trash.");

// Counts the open-file tests asked and the looks at the process table that answered them.
class CountingProbe final : public OpenFileProbe {
public:
    QList<bool> closed(const QStringList& paths, const CancellationTest& isCancelled) const override
    {
        asked += int(paths.size());
        ++looks;
        mostInALook = std::max(mostInALook.load(), int(paths.size()));
        (void)isCancelled; // the trash's own asks of the cancellation test are counted by the tests
        if (took)
            took();
        return OpenFileProbe::processTable()->closed(paths, neverCancelled());
    }
    bool looksAtOnce() const override { return atOnce; }

    mutable std::atomic<int> asked{0};
    mutable std::atomic<int> looks{0};
    mutable std::atomic<int> mostInALook{0};
    // As lsof: a look per file.
    bool atOnce = true;
    // Called as each look is taken (a test moves its clock there).
    std::function<void()> took;
};

struct TrashFixture : DuplicateFixture {
    TrashFixture() { scanner.openFiles = probe; }
    std::shared_ptr<CountingProbe> probe = std::make_shared<CountingProbe>();

    // A report of one comparison of `root` (relative) holding `groups` (relative paths).
    DuplicateReport report(const QString& root, const QList<QStringList>& groups) const
    {
        DuplicateReport r{abs(root), {}, {}, false};
        for (const QStringList& relative : groups) {
            QStringList paths;
            for (const QString& p : relative)
                paths.append(abs(p));
            r.groups.append(group(paths));
        }
        return r;
    }
    // Makes `r` a report of `folder`'s first component holding one pair of copies in `folder`
    // (relative), the second of them selected.
    void pairIn(const QString& folder, DuplicateReport& r, QStringList& selected) const
    {
        write(folder + QStringLiteral("/a.ipa"), kArchive);
        write(folder + QStringLiteral("/b.ipa"), kArchive);
        r = report(folder.section(u'/', 0, 0),
                   {{folder + QStringLiteral("/a.ipa"), folder + QStringLiteral("/b.ipa")}});
        selected = {folder + QStringLiteral("/b.ipa")};
    }
    Receipt trash(const DuplicateReport& r, const QStringList& selected,
                  const CancellationTest& isCancelled = neverCancelled(),
                  const QSet<QString>& protectedPaths = {}) const
    {
        QSet<QString> selection;
        for (const QString& p : selected)
            selection.insert(p.startsWith(u'/') ? p : abs(p));
        return scanner.trash(r, selection, SafetyGuard(home.path(), protectedPaths), isCancelled);
    }
};

QList<RemovalMethod> methodsOf(const Receipt& receipt)
{
    QList<RemovalMethod> methods;
    for (const ReceiptEntry& entry : receipt.entries)
        methods.append(entry.method);
    return methods;
}

} // namespace

TEST(DuplicateTrash, MovesASelectedExportAndRecordsTheKeptCopy)
{
    TrashFixture f;
    f.write("r/a.ipa", kArchive);
    f.write("r/b.ipa", kArchive);
    const DuplicateReport report = f.report("r", {{"r/a.ipa", "r/b.ipa"}});
    const Receipt receipt = f.trash(report, {"r/b.ipa"});
    ASSERT_EQ(receipt.entries.size(), 1);
    const ReceiptEntry& entry = receipt.entries.first();
    EXPECT_EQ(entry.itemID, f.abs("r/b.ipa"));
    EXPECT_EQ(entry.moduleID, ModuleID::tools);
    EXPECT_EQ(entry.title, QStringLiteral("b.ipa"));
    EXPECT_EQ(entry.paths, QStringList{f.abs("r/b.ipa")});
    EXPECT_EQ(entry.bytes, report.groups.first().files.last().allocatedBytes);
    EXPECT_EQ(entry.method, RemovalMethod::trashed);
    EXPECT_EQ(entry.regeneratedBy,
              Regeneration::action(QStringLiteral("Restore from Trash or copy the retained archive")));
    EXPECT_EQ(entry.note, QStringLiteral("Kept identical copy: ") + f.abs("r/a.ipa"));
    EXPECT_EQ(entry.classification, Classification::review);
    EXPECT_EQ(entry.action, QStringLiteral("Move to Trash: ") + f.abs("r/b.ipa"));
    EXPECT_FALSE(entry.pathFailures);
    EXPECT_FALSE(entry.trashedPaths);
    EXPECT_FALSE(receipt.wasDryRun);
    EXPECT_EQ(f.moved, QStringList{f.abs("r/b.ipa")});
    EXPECT_EQ(f.trash(report, {}).entries.size(), 0);
    EXPECT_EQ(f.trash(report, {"r/elsewhere.ipa"}).entries.size(), 0);
}

// One row per test a candidate must pass; each refuses with the same sentence, and the cheap
// path rules refuse before any process is asked or any byte read.
TEST(DuplicateTrash, EachTestRefusesOnItsOwn)
{
    struct Case {
        const char* what;
        std::function<void(TrashFixture&, DuplicateReport&, QStringList& selected, QSet<QString>& protectedPaths,
                           std::function<bool(int)>& onAsk)>
            setUp;
        bool pathRule; // refused before the open-file test
    };
    using S = QStringList;
    const QList<Case> cases{
        {"1 cancelled comparison", [](auto&, auto& r, auto&, auto&, auto&) { r.cancelled = true; }, true},
        {"2 outside the home folder",
         [](TrashFixture&, DuplicateReport& r, S& selected, auto&, auto&) {
             r.groups.first().files.last().path = QStringLiteral("/elsewhere/b.ipa");
             selected = {QStringLiteral("/elsewhere/b.ipa")};
         },
         true},
        {"3 no export",
         [](TrashFixture& f, DuplicateReport& r, S& selected, auto&, auto&) {
             f.write("r/c.ipa.zip", kArchive);
             r = f.report("r", {{"r/a.ipa", "r/c.ipa.zip"}});
             selected = {"r/c.ipa.zip"};
         },
         true},
        {"4 another volume",
         [](auto&, DuplicateReport& r, auto&, auto&, auto&) { r.groups.first().files.last().identity.device ^= 1; },
         true},
        {"5 Downloads",
         [](TrashFixture& f, DuplicateReport& r, S& selected, auto&, auto&) { f.pairIn("Downloads/x", r, selected); },
         true},
        {"5 Videos",
         [](TrashFixture& f, DuplicateReport& r, S& selected, auto&, auto&) { f.pairIn("Videos", r, selected); }, true},
        {"5 localised download folder",
         [](TrashFixture& f, DuplicateReport& r, S& selected, auto&, auto&) {
             f.write(".config/user-dirs.dirs",
                     "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME\"\n"
                     "XDG_DOWNLOAD_DIR=\"$HOME/T\xc3\xa9l\xc3\xa9\x63hargements/web\"\n");
             f.pairIn(QStringLiteral("Téléchargements/web"), r, selected);
         },
         true},
        {"6 protected path", [](TrashFixture& f, auto&, auto&, QSet<QString>& p, auto&) { p = {f.abs("r")}; }, true},
        {"6 protected file", [](TrashFixture& f, auto&, auto&, QSet<QString>& p, auto&) { p = {f.abs("r/b.ipa")}; },
         true},
        {"6 protected root", [](auto&, auto&, auto&, QSet<QString>& p, auto&) { p = {QStringLiteral("/")}; }, true},
        {"6 protected under ~", [](auto&, auto&, auto&, QSet<QString>& p, auto&) { p = {QStringLiteral("~/r")}; },
         true},
        {"6 protected relative to home",
         [](auto&, auto&, auto&, QSet<QString>& p, auto&) { p = {QStringLiteral("r/")}; }, true},
        {"6 protected through a link",
         [](TrashFixture& f, auto&, auto&, QSet<QString>& p, auto&) {
             f.home.symlink(f.abs("r"), "alias");
             p = {f.abs("alias")};
         },
         true},
        {"7 outside the compared folder",
         [](TrashFixture& f, DuplicateReport& r, auto&, auto&, auto&) { r.root = f.abs("other"); }, true},
        {"8 link in the path",
         [](TrashFixture& f, DuplicateReport& r, S& selected, auto&, auto&) {
             f.home.symlink(f.abs("r"), "via");
             r.root = f.home.path();
             r.groups.first().files.last().path = f.abs("via/b.ipa");
             selected = {"via/b.ipa"};
         },
         true},
        {"9 inside a project",
         [](TrashFixture& f, auto&, auto&, auto&, auto&) { f.write("r/pubspec.yaml", "name: x"); }, true},
        {"10 every copy selected",
         [](auto&, auto&, S& selected, auto&, auto&) {
             selected = {"r/a.ipa", "r/b.ipa"};
         },
         true},
        {"11 kept copy held open", [](auto&, auto&, auto&, auto&, auto&) {}, false},
        {"12 candidate held open", [](auto&, auto&, auto&, auto&, auto&) {}, false},
        {"13 kept copy changed",
         [](TrashFixture& f, auto&, auto&, auto&, auto&) { f.write("r/a.ipa", kArchive.toUpper()); }, false},
        {"14 candidate replaced",
         [](TrashFixture& f, auto&, auto&, auto&, auto&) {
             const QString twin = f.write("r/twin", kArchive);
             std::rename(PathCodec::encode(twin).constData(), PathCodec::encode(f.abs("r/b.ipa")).constData());
         },
         false},
        {"15 replaced after its hash",
         [](TrashFixture& f, auto&, auto&, auto&, std::function<bool(int)>& onAsk) {
             // The trash asks before the candidate, then before each read of the kept copy's
             // hash and after it, then the same for the candidate: its last ask comes after its
             // read. Moving its folder away there leaves the file read untouched, and puts
             // another file at its path.
             onAsk = [&f](int call) {
                 if (call == 7) {
                     std::rename(PathCodec::encode(f.abs("r")).constData(),
                                 PathCodec::encode(f.abs("r-old")).constData());
                     f.write("r/b.ipa", kArchive);
                 }
                 return false;
             };
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TrashFixture f;
        f.write("r/a.ipa", kArchive);
        f.write("r/b.ipa", kArchive);
        DuplicateReport report = f.report("r", {{"r/a.ipa", "r/b.ipa"}});
        QStringList selected{"r/b.ipa"};
        QSet<QString> protectedPaths;
        std::function<bool(int)> onAsk = [](int) { return false; };
        c.setUp(f, report, selected, protectedPaths, onAsk);
        std::optional<HeldOpen> held;
        if (QByteArray(c.what).startsWith("11"))
            held.emplace(f.abs("r/a.ipa"), HeldOpen::How::descriptor);
        if (QByteArray(c.what).startsWith("12"))
            held.emplace(f.abs("r/b.ipa"), HeldOpen::How::descriptor);
        int calls = 0;
        const Receipt receipt = f.trash(
            report, selected, [&] { return onAsk(++calls); }, protectedPaths);
        ASSERT_FALSE(receipt.entries.isEmpty());
        for (const ReceiptEntry& entry : receipt.entries) {
            EXPECT_EQ(entry.method, RemovalMethod::refused);
            EXPECT_EQ(entry.bytes, 0u);
            EXPECT_EQ(entry.note, kRefusal);
            EXPECT_EQ(entry.classification, Classification::review);
        }
        EXPECT_EQ(f.probe->asked == 0, c.pathRule);
        EXPECT_TRUE(f.moved.isEmpty());
        EXPECT_TRUE(HistoryStore(f.abs(QStringLiteral("history"))).append(receipt));
    }
}

TEST(DuplicateTrash, TheKeptCopyIsTheFirstUnselectedOfAnyKind)
{
    struct Case {
        QStringList files;
        QStringList selected;
        QString kept;
        QList<RemovalMethod> methods;
    };
    const QList<Case> cases{
        {{"r/a.ipa", "r/b.ipa", "r/c.ipa"},
         {"r/a.ipa", "r/c.ipa"},
         "r/b.ipa",
         {RemovalMethod::trashed, RemovalMethod::trashed}},
        {{"r/a.ipa", "r/b.ipa", "r/c.ipa"}, {"r/c.ipa"}, "r/a.ipa", {RemovalMethod::trashed}},
        {{"r/a.zip", "r/b.ipa"}, {"r/b.ipa"}, "r/a.zip", {RemovalMethod::trashed}},
        {{"r/Build.IPA", "r/a.zip"}, {"r/Build.IPA"}, "r/a.zip", {RemovalMethod::trashed}},
        {{"r/build.ipa.zip", "r/x.apk"}, {"r/build.ipa.zip"}, "r/x.apk", {RemovalMethod::refused}},
        {{"r/a.aab", "r/b.whl"}, {"r/b.whl"}, "r/a.aab", {RemovalMethod::trashed}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.files.join(u' ').toStdString());
        TrashFixture f;
        for (const QString& file : c.files)
            f.write(file, kArchive);
        const Receipt receipt = f.trash(f.report("r", {c.files}), c.selected);
        EXPECT_EQ(methodsOf(receipt), c.methods);
        if (c.methods.first() == RemovalMethod::trashed) {
            EXPECT_EQ(receipt.entries.first().note, QStringLiteral("Kept identical copy: ") + f.abs(c.kept));
        }
    }
}

TEST(DuplicateTrash, AProtectedFolderRefusesOnlyWhatLiesInIt)
{
    TrashFixture f;
    for (const char* p : {"Work/a.ipa", "Work/b.ipa", "Workshop/a.ipa", "Workshop/b.ipa"})
        f.write(QLatin1String(p), kArchive);
    DuplicateReport inside = f.report("Work", {{"Work/a.ipa", "Work/b.ipa"}});
    DuplicateReport sibling = f.report("Workshop", {{"Workshop/a.ipa", "Workshop/b.ipa"}});
    EXPECT_EQ(methodsOf(f.trash(inside, {"Work/b.ipa"}, neverCancelled(), {f.abs("Work")})),
              QList<RemovalMethod>{RemovalMethod::refused});
    EXPECT_EQ(methodsOf(f.trash(sibling, {"Workshop/b.ipa"}, neverCancelled(), {f.abs("Work")})),
              QList<RemovalMethod>{RemovalMethod::trashed});
}

TEST(DuplicateTrash, AFailedMoveIsRecordedAndTheRunGoesOn)
{
    TrashFixture f;
    for (const char* p : {"r/a.ipa", "r/b.ipa", "r/c.ipa", "r/d.ipa"})
        f.write(QLatin1String(p), kArchive);
    f.scanner.moveToTrash = [&f](const QString& home, const QString& path, const PathIdentity&,
                                 const std::function<bool()>&) {
        if (path.endsWith(QLatin1String("c.ipa")))
            throw RemovalError::noTrash(path, QStringLiteral("Its volume's Trash folder cannot be made."));
        f.moved.append(path);
        (void)home;
        return Trash::Move{path, true};
    };
    const Receipt receipt =
        f.trash(f.report("r", {{"r/a.ipa", "r/b.ipa", "r/c.ipa", "r/d.ipa"}}), {"r/b.ipa", "r/c.ipa", "r/d.ipa"});
    EXPECT_EQ(methodsOf(receipt),
              (QList<RemovalMethod>{RemovalMethod::trashed, RemovalMethod::failed, RemovalMethod::trashed}));
    EXPECT_EQ(receipt.entries[1].bytes, 0u);
    EXPECT_EQ(receipt.entries[1].note,
              QStringLiteral("It cannot be moved to the Trash: Its volume's Trash folder cannot be made."));
    EXPECT_EQ(f.moved, (QStringList{f.abs("r/b.ipa"), f.abs("r/d.ipa")}));
}

TEST(DuplicateTrash, CancellationStopsBeforeTheNextCandidate)
{
    TrashFixture f;
    for (const char* p : {"r/a.ipa", "r/b.ipa", "r/c.ipa", "r/x.apk", "r/y.apk", "r/z.apk"})
        f.write(QLatin1String(p), QByteArray(p).right(3) + kArchive);
    const DuplicateReport report =
        f.report("r", {{"r/a.ipa", "r/b.ipa", "r/c.ipa"}, {"r/x.apk", "r/y.apk", "r/z.apk"}});
    bool stop = false;
    f.scanner.moveToTrash = [&](const QString&, const QString& path, const PathIdentity&,
                                const std::function<bool()>&) {
        f.moved.append(path);
        stop = path.endsWith(QLatin1String("y.apk"));
        return Trash::Move{path, true};
    };
    const Receipt receipt = f.trash(report, {"r/b.ipa", "r/c.ipa", "r/y.apk", "r/z.apk"}, [&stop] { return stop; });
    EXPECT_EQ(methodsOf(receipt),
              (QList<RemovalMethod>{RemovalMethod::trashed, RemovalMethod::trashed, RemovalMethod::trashed}));
    EXPECT_EQ(receipt.entries.last().itemID, f.abs("r/y.apk"));
}

// A home reached through a link must not refuse every candidate; a link below it still does.
TEST(DuplicateTrash, AHomeReachedThroughALinkMovesCopies)
{
    TrashFixture f;
    f.write("real/al/r/a.ipa", kArchive);
    f.write("real/al/r/b.ipa", kArchive);
    f.home.symlink(f.abs("real/al"), "al");
    const QString home = f.abs("al");
    DuplicateReport report{home + "/r", {DuplicateFixture::group({home + "/r/a.ipa", home + "/r/b.ipa"})}, {}, false};
    const Receipt receipt = f.scanner.trash(report, {home + "/r/b.ipa"}, SafetyGuard(home), neverCancelled());
    EXPECT_EQ(methodsOf(receipt), QList<RemovalMethod>{RemovalMethod::trashed});
}

TEST(DuplicateTrash, ReceiptsAreAcceptedByTheHistoryAndARealMoveIsListedByTrashTools)
{
    TrashFixture f;
    for (const char* p : {"r/a.ipa", "r/b.ipa", "r/c.ipa", "r/d.zip", "r/e.zip"})
        f.write(QLatin1String(p), kArchive);
    const VariableScope dataHome("XDG_DATA_HOME", PathCodec::encode(f.abs(".local/share")));
    f.scanner.moveToTrash = [real = DuplicateScanner().moveToTrash](const QString& home, const QString& path,
                                                                    const PathIdentity& identity,
                                                                    const std::function<bool()>& keep) {
        if (path.endsWith(QLatin1String("c.ipa")))
            throw std::runtime_error("refused by the test");
        return real(home, path, identity, keep);
    };
    const Receipt receipt = f.trash(f.report("r", {{"r/a.ipa", "r/b.ipa", "r/c.ipa", "r/d.zip", "r/e.zip"}}),
                                    {"r/b.ipa", "r/c.ipa", "r/d.zip", "r/e.zip"});
    EXPECT_EQ(methodsOf(receipt),
              (QList<RemovalMethod>{RemovalMethod::trashed, RemovalMethod::failed, RemovalMethod::refused,
                                    RemovalMethod::refused}));
    EXPECT_EQ(receipt.entries[1].note, QStringLiteral("refused by the test"));
    EXPECT_FALSE(exists(f.abs("r/b.ipa")));
    EXPECT_TRUE(HistoryStore(f.abs("history")).append(receipt));

    const ProgramOutput listed =
        runProgram(QStringLiteral("trash-list"), {},
                   {QStringLiteral("XDG_DATA_HOME=") + f.abs(".local/share"), QStringLiteral("HOME=") + f.home.path()});
    EXPECT_TRUE(listed.out.contains(PathCodec::encode(f.abs("r/b.ipa"))))
        << listed.out.toStdString() << listed.err.toStdString();
}

namespace {

// Changes one byte of the file at `path` in place, as an editor writing into it would, and puts
// its times back: same size, same modification time. False when the file cannot be opened for
// writing without waiting.
bool changeOneByteInPlace(const QString& path)
{
    const int fd = ::open(PathCodec::encode(path).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat before {};
    ::fstat(fd, &before);
    const char changed = '!';
    const bool written = ::pwrite(fd, &changed, 1, before.st_size / 2) == 1;
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ::futimens(fd, times);
    ::close(fd);
    return written;
}

} // namespace

// The kept copy holds the content it was verified to hold until the candidate has been moved, and
// the candidate what it was verified to hold as it goes: a one-byte change of either in place
// (same size, its modification time put back), tried at any moment from the comparison to the
// move, makes the move refused or has to wait until the move is done.
TEST(DuplicateTrash, NeitherCopyChangesBetweenItsCheckAndTheMove)
{
    QByteArray content(300 * 1024, Qt::Uninitialized);
    for (qsizetype i = 0; i < content.size(); ++i)
        content[i] = char(i * 7 % 251);
    for (const char* target : {"r/a.ipa", "r/b.ipa"}) {
        // The nth ask of the cancellation test, from the first until none is left; 0 inside the move.
        for (int moment = 0;; ++moment) {
            SCOPED_TRACE(std::string(target) + " at ask " + std::to_string(moment));
            TrashFixture f;
            f.write("r/a.ipa", content);
            f.write("r/b.ipa", content);
            const DuplicateReport report = f.report("r", {{"r/a.ipa", "r/b.ipa"}});
            bool tried = false;
            bool changed = false;
            const auto tryChange = [&] {
                tried = true;
                changed = changeOneByteInPlace(f.abs(target));
            };
            std::optional<QByteArray> keptAtMove;
            std::optional<QByteArray> movedAtMove;
            f.scanner.moveToTrash = [&](const QString&, const QString& path, const PathIdentity&,
                                        const std::function<bool()>&) {
                if (moment == 0)
                    tryChange();
                keptAtMove = readBytes(f.abs("r/a.ipa"));
                movedAtMove = readBytes(path);
                return Trash::Move{path, true};
            };
            int asks = 0;
            const Receipt receipt = f.trash(report, {"r/b.ipa"}, [&] {
                if (++asks == moment)
                    tryChange();
                return false;
            });
            if (!tried)
                break;
            ASSERT_EQ(receipt.entries.size(), 1);
            if (receipt.entries.first().method == RemovalMethod::trashed) {
                EXPECT_EQ(keptAtMove, std::optional<QByteArray>(content))
                    << "the kept copy had changed when the other went";
                EXPECT_EQ(movedAtMove, std::optional<QByteArray>(content)) << "the candidate had changed when it went";
            } else {
                EXPECT_EQ(receipt.entries.first().method, RemovalMethod::refused);
                EXPECT_FALSE(keptAtMove);
            }
            // Once the run is over the copy may change again.
            EXPECT_TRUE(changed || changeOneByteInPlace(f.abs(target)));
        }
    }
}

namespace {

QStringList entriesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

bool renamed(const QString& from, const QString& to)
{
    return ::rename(PathCodec::encode(from).constData(), PathCodec::encode(to).constData()) == 0;
}

bool removed(const QString& path)
{
    return ::unlink(PathCodec::encode(path).constData()) == 0;
}

} // namespace

// The lease keeps the copy that stays from being written, not from being renamed over, deleted or
// replaced by a link. Such a change after the last look at it and before the candidate's move
// (here in the Trash's own pause, right before its last look at the candidate and its rename)
// sends the candidate back where it was, refused, and leaves nothing in the Trash.
TEST(DuplicateTrash, TheCopyThatStaysMustStillBeItselfOnceTheOtherIsInTheTrash)
{
    struct Case {
        const char* name;
        std::function<bool(const TrashFixture&)> change; // none: nothing changes
        const char* kept = "r/a.ipa";
    };
    const Case cases[] = {
        {"nothing changes", nullptr},
        {"renamed over",
         [](const TrashFixture& f) {
             f.write("r/other.bin", kArchive + "!");
             return renamed(f.abs("r/other.bin"), f.abs("r/a.ipa"));
         }},
        {"renamed over by an identical copy",
         [](const TrashFixture& f) {
             f.write("r/other.bin", kArchive);
             return renamed(f.abs("r/other.bin"), f.abs("r/a.ipa"));
         }},
        {"deleted", [](const TrashFixture& f) { return removed(f.abs("r/a.ipa")); }},
        {"moved away", [](const TrashFixture& f) { return renamed(f.abs("r/a.ipa"), f.abs("r/kept.zip")); }},
        {"replaced by a symbolic link",
         [](const TrashFixture& f) {
             return removed(f.abs("r/a.ipa"))
                 && ::symlink(PathCodec::encode(f.abs("r/b.ipa")).constData(),
                              PathCodec::encode(f.abs("r/a.ipa")).constData())
                 == 0;
         }},
        {"replaced by a link to another file",
         [](const TrashFixture& f) {
             f.write("r/other.bin", kArchive);
             return removed(f.abs("r/a.ipa"))
                 && ::link(PathCodec::encode(f.abs("r/other.bin")).constData(),
                           PathCodec::encode(f.abs("r/a.ipa")).constData())
                 == 0;
         }},
        // The file itself untouched, its folder swapped for another: the path the receipt names
        // as the copy kept no longer holds it.
        {"its folder swapped for another",
         [](const TrashFixture& f) {
             f.write("r/other/a.ipa", kArchive + "!");
             return renamed(f.abs("r/k"), f.abs("r/k-before")) && renamed(f.abs("r/other"), f.abs("r/k"));
         },
         "r/k/a.ipa"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TrashFixture f;
        f.write(c.kept, kArchive);
        f.write("r/b.ipa", kArchive);
        const DuplicateReport report = f.report("r", {{c.kept, "r/b.ipa"}});
        const std::optional<PathIdentity> candidate = PathIdentity::read(f.abs("r/b.ipa"));
        const QString trashFolder = f.abs(".local/share/Trash");
        bool changed = false;
        const std::shared_ptr<const Trash> trash =
            Trash::freedesktopPausing(f.abs(".local/share"), [&] { changed = !c.change || c.change(f); });
        f.scanner.moveToTrash = [trash](const QString& home, const QString& path, const PathIdentity& identity,
                                        const std::function<bool()>& keep) {
            return trash->moveToTrashIf(home, path, identity, keep);
        };

        const Receipt receipt = f.trash(report, {"r/b.ipa"});
        ASSERT_TRUE(changed);
        ASSERT_EQ(receipt.entries.size(), 1);
        if (!c.change) {
            EXPECT_EQ(receipt.entries.first().method, RemovalMethod::trashed);
            EXPECT_EQ(entriesIn(trashFolder + "/files"), QStringList{"b.ipa"});
            continue;
        }
        EXPECT_EQ(receipt.entries.first().method, RemovalMethod::refused) << "no verified copy was left outside";
        EXPECT_EQ(receipt.entries.first().note, kRefusal);
        EXPECT_EQ(PathIdentity::read(f.abs("r/b.ipa")), candidate) << "not back where it was";
        EXPECT_EQ(readBytes(f.abs("r/b.ipa")), kArchive);
        EXPECT_TRUE(entriesIn(trashFolder + "/files").isEmpty());
        EXPECT_TRUE(entriesIn(trashFolder + "/info").isEmpty());
    }
}

// A candidate that cannot go back (something took its name while it was in the Trash) stays in
// the Trash: its entry counts it there and says where, so that nothing is lost.
TEST(DuplicateTrash, ACandidateThatCannotGoBackStaysInTheTrashAndItsEntrySaysWhere)
{
    TrashFixture f;
    f.write("r/a.ipa", kArchive);
    f.write("r/b.ipa", kArchive);
    const DuplicateReport report = f.report("r", {{"r/a.ipa", "r/b.ipa"}});
    const std::shared_ptr<const Trash> trash = Trash::freedesktop(f.abs(".local/share"));
    f.scanner.moveToTrash = [&](const QString& home, const QString& path, const PathIdentity& identity,
                                const std::function<bool()>& keep) {
        return trash->moveToTrashIf(home, path, identity, [&] {
            removed(f.abs("r/a.ipa"));
            f.write("r/b.ipa", "someone else's");
            return keep();
        });
    };

    const Receipt receipt = f.trash(report, {"r/b.ipa"});
    ASSERT_EQ(receipt.entries.size(), 1);
    const ReceiptEntry& entry = receipt.entries.first();
    EXPECT_EQ(entry.method, RemovalMethod::trashed);
    EXPECT_EQ(entry.bytes, report.groups.first().files.last().allocatedBytes);
    EXPECT_EQ(entry.note,
              QStringLiteral("The copy that was to stay changed while this one moved, and something else "
                             "now has this one's name: restore it from the Trash under another name."));
    EXPECT_EQ(entry.trashedPaths, QStringList{f.abs(".local/share/Trash/files/b.ipa")});
    EXPECT_EQ(readBytes(f.abs(".local/share/Trash/files/b.ipa")), kArchive);
    EXPECT_EQ(readBytes(f.abs("r/b.ipa")), QByteArray("someone else's"));
    EXPECT_EQ(entriesIn(f.abs(".local/share/Trash/info")), QStringList{"b.ipa.trashinfo"});
}

namespace {

// "Exports" holding `groups` pairs of identical archives ("app-<g>.apk", "app-<g>-2.apk"), each
// pair in a folder of its own below it or all in it, beside `others` entries that are no copies;
// every second copy selected.
struct Exports {
    DuplicateReport report;
    QStringList selected;
};

Exports exportsIn(const TrashFixture& f, int groups, int others, bool ownFolders = false)
{
    for (int i = 0; i < others; ++i)
        f.write(QStringLiteral("Exports/notes-%1.txt").arg(i), "notes");
    Exports made{DuplicateReport{f.abs("Exports"), {}, {}, false}, {}};
    for (int g = 0; g < groups; ++g) {
        const QString folder = ownFolders ? QStringLiteral("Exports/build-%1").arg(g) : QStringLiteral("Exports");
        const QByteArray content = kArchive + QByteArray::number(g);
        const QString first = f.write(folder + QStringLiteral("/app-%1.apk").arg(g), content);
        const QString second = f.write(folder + QStringLiteral("/app-%1-2.apk").arg(g), content);
        made.report.groups.append(DuplicateFixture::group({first, second}));
        made.selected.append(second);
    }
    return made;
}

// How the system tells the move of changes to the folders above its copies: with a watch, or
// with none (no inotify instance, no room for a watch), the real-time clock `ahead` of the
// stamps the system gave (well ahead: the folders seem to have settled long before).
struct NoticesKind {
    const char* what;
    StagedNotices::Refuse refuse;
    qint64 ahead;
    bool marks = false; // fanotify stands in for inotify
};
const NoticesKind kWatched{"watched", StagedNotices::Refuse::nothing, 0};
const NoticesKind kNoInstance{"no inotify instance", StagedNotices::Refuse::instance, 0};
const NoticesKind kNoWatch{"no room for a watch", StagedNotices::Refuse::watch, 0};
const NoticesKind kNoInstanceSettled{"no inotify instance, folders settled", StagedNotices::Refuse::instance,
                                     10 * StagedNotices::second};
const NoticesKind kNoWatchSettled{"no room for a watch, folders settled", StagedNotices::Refuse::watch,
                                  10 * StagedNotices::second};
const NoticesKind kNoInstanceMarked{"no inotify instance, a fanotify mark", StagedNotices::Refuse::instance, 0, true};
const NoticesKind kNoWatchMarked{"no room for a watch, a fanotify mark", StagedNotices::Refuse::watch, 0, true};

void stage(TrashFixture& f, const NoticesKind& kind)
{
    const auto notices = std::make_shared<StagedNotices>(kind.refuse, kind.marks);
    notices->ahead = kind.ahead;
    f.scanner.folderNotices = notices;
}

// Every pair of an element of `a` and one of `b`, in that order.
template <typename A, size_t N, typename B, size_t M>
std::vector<std::pair<const A&, const B&>> allPairs(const A (&a)[N], const B (&b)[M])
{
    std::vector<std::pair<const A&, const B&>> pairs;
    for (const A& x : a) {
        for (const B& y : b)
            pairs.emplace_back(x, y);
    }
    return pairs;
}

// A steady clock that moves only when told.
struct StandingClock {
    std::chrono::steady_clock::time_point at = std::chrono::steady_clock::now();
    std::function<std::chrono::steady_clock::time_point()> reader()
    {
        return [this] { return at; };
    }
};

// The move records each copy it takes, as the fixture's does, and makes `change` once `moves`
// copies went (none: nothing changes).
void changeAfterMoves(TrashFixture& f, int moves, const std::function<void()>& change)
{
    f.scanner.moveToTrash = [&f, moves, change](const QString&, const QString& path, const PathIdentity&,
                                                const std::function<bool()>& keep) {
        if (!keep())
            return Trash::Move{std::nullopt, false};
        f.moved.append(path);
        if (change && f.moved.size() == moves)
            change();
        return Trash::Move{path, true};
    };
}

// What the move of `copies` copies is expected to do with each.
QList<RemovalMethod> outcomesOf(int copies, const std::function<RemovalMethod(int copy)>& outcome)
{
    QList<RemovalMethod> expected;
    for (int copy = 0; copy < copies; ++copy)
        expected.append(outcome(copy));
    return expected;
}

} // namespace

// The processes are looked at once for a batch of copies, each copy then held and checked as
// before; a look serves only while it is recent, and a system whose test costs a look per file
// asks about each copy on its own turn.
TEST(DuplicateTrash, TheProcessesAreLookedAtOnceForABatchOfCopies)
{
    struct Case {
        const char* what;
        int copies;
        qsizetype batch;
        bool atOnce;
        std::chrono::milliseconds eachMove; // how long a move takes, on the steady clock
        int leastLooks;
        int mostLooks;
    };
    const Case cases[] = {
        {"looks that stay recent", 300, 256, true, std::chrono::milliseconds(0), 1, 8},
        {"batches of 50", 300, 50, true, std::chrono::milliseconds(0), 6, 12},
        {"every look stale by the next copy", 20, 256, true, std::chrono::milliseconds(1500), 20, 20},
        {"a look per file", 20, 256, false, std::chrono::milliseconds(0), 20, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TrashFixture f;
        const Exports exports = exportsIn(f, c.copies, 0);
        StandingClock clock;
        f.scanner.steadyClock = clock.reader();
        f.scanner.moveBatch = c.batch;
        f.probe->atOnce = c.atOnce;
        f.scanner.moveToTrash = [&f, &clock, &c](const QString&, const QString& path, const PathIdentity&,
                                                 const std::function<bool()>& keep) {
            clock.at += c.eachMove;
            if (!keep())
                return Trash::Move{std::nullopt, false};
            f.moved.append(path);
            return Trash::Move{path, true};
        };

        const Receipt receipt = f.trash(exports.report, exports.selected);
        EXPECT_EQ(methodsOf(receipt), QList<RemovalMethod>(c.copies, RemovalMethod::trashed));
        EXPECT_GE(f.probe->looks, c.leastLooks);
        EXPECT_LE(f.probe->looks, c.mostLooks);
        // Each copy and the copy it keeps, no more than a batch of them at once.
        EXPECT_LE(f.probe->mostInALook, c.atOnce ? 2 * c.batch : 2);
    }
}

// A copy that another process opened after the comparison is refused at the move, and so is every
// copy whose kept copy it holds, whether it was opened before the move began or while it went on;
// the other copies go.
TEST(DuplicateTrash, ACopyOpenedByAnotherProcessAfterTheComparisonStays)
{
    for (const bool meanwhile : {false, true}) {
        SCOPED_TRACE(meanwhile ? "opened while the move goes on" : "opened before the move");
        TrashFixture f;
        const Exports exports = exportsIn(f, 24, 0);
        StandingClock clock;
        f.scanner.steadyClock = clock.reader();
        const QString heldCandidate = exports.report.groups.at(10).files.last().path;
        const QString heldKept = exports.report.groups.at(20).files.first().path;
        std::optional<HeldOpen> candidate;
        std::optional<HeldOpen> kept;
        const auto open = [&] {
            candidate.emplace(heldCandidate, HeldOpen::How::descriptor);
            kept.emplace(heldKept, HeldOpen::How::memoryMap);
            return candidate->ok() && kept->ok();
        };
        if (!meanwhile) {
            ASSERT_TRUE(open());
        }
        f.scanner.moveToTrash = [&](const QString&, const QString& path, const PathIdentity&,
                                    const std::function<bool()>& keep) {
            // The first move opens them; each later move takes long enough that the next copy
            // waits for a new look.
            if (meanwhile && !candidate) {
                EXPECT_TRUE(open());
            }
            clock.at += std::chrono::seconds(2);
            if (!keep())
                return Trash::Move{std::nullopt, false};
            f.moved.append(path);
            return Trash::Move{path, true};
        };

        const Receipt receipt = f.trash(exports.report, exports.selected);
        QList<RemovalMethod> expected(24, RemovalMethod::trashed);
        expected[10] = expected[20] = RemovalMethod::refused;
        EXPECT_EQ(methodsOf(receipt), expected);
        EXPECT_FALSE(f.moved.contains(heldCandidate));
    }
}

// Right before each copy goes, the folders above it are asked again: a project marker made there
// since the comparison, or while the move goes on, keeps every copy below it from then on, one
// taken away lets them go, however the name came or went.
TEST(DuplicateTrash, AProjectMarkerMadeAboveACopyAfterTheComparisonKeepsIt)
{
    using Change = std::function<void(TrashFixture&)>;
    const auto made = [](const char* relative, bool folder) -> Change {
        return [relative, folder](TrashFixture& f) {
            if (folder)
                f.home.dir(QLatin1String(relative));
            else
                f.write(QLatin1String(relative), "");
        };
    };
    const auto renamedIn = [](const char* relative) -> Change {
        return [relative](TrashFixture& f) {
            f.write("elsewhere/marker", "");
            EXPECT_TRUE(renamed(f.abs("elsewhere/marker"), f.abs(QLatin1String(relative))));
        };
    };
    const auto linkedIn = [](const char* relative) -> Change {
        return [relative](TrashFixture& f) { f.home.symlink(f.abs("nowhere"), QLatin1String(relative)); };
    };
    const auto hardLinkedIn = [](const char* relative) -> Change {
        return [relative](TrashFixture& f) {
            f.write("elsewhere/marker", "");
            f.home.hardlink("elsewhere/marker", QLatin1String(relative));
        };
    };
    enum class When { before, afterThreeMoves };
    struct Case {
        const char* what;
        bool ownFolders;
        Change change; // none: nothing changes
        When when;
        std::function<RemovalMethod(int copy)> outcome;
    };
    const auto allGo = [](int) { return RemovalMethod::trashed; };
    const auto noneGoes = [](int) { return RemovalMethod::refused; };
    const auto threeGo = [](int copy) { return copy < 3 ? RemovalMethod::trashed : RemovalMethod::refused; };
    const Case cases[] = {
        {"nothing changes", false, nullptr, When::before, allGo},
        {"package.json in their folder, before", false, made("Exports/package.json", false), When::before, noneGoes},
        {"main.tf in their folder, before", false, made("Exports/main.tf", false), When::before, noneGoes},
        {"package.json in their folder", false, made("Exports/package.json", false), When::afterThreeMoves, threeGo},
        {"a .git folder in the home folder", false, made(".git", true), When::afterThreeMoves, threeGo},
        {"an .xcodeproj folder", false, made("Exports/App.xcodeproj", true), When::afterThreeMoves, threeGo},
        {"a .tf file", false, made("Exports/main.tf", false), When::afterThreeMoves, threeGo},
        {"a .tf file renamed in", false, renamedIn("Exports/network.tf"), When::afterThreeMoves, threeGo},
        {"an .xcworkspace renamed in", false, renamedIn("Exports/App.xcworkspace"), When::afterThreeMoves, threeGo},
        {"Cargo.toml, a link to nothing", false, linkedIn("Exports/Cargo.toml"), When::afterThreeMoves, threeGo},
        {"pubspec.yaml in one copy's own folder", true, made("Exports/build-5/pubspec.yaml", false),
         When::afterThreeMoves, [](int copy) { return copy == 5 ? RemovalMethod::refused : RemovalMethod::trashed; }},
        {"a .tf file in the folder above their own", true, made("Exports/main.tf", false), When::afterThreeMoves,
         threeGo},
        {"a .tf file hard-linked in", false, hardLinkedIn("Exports/network.tf"), When::afterThreeMoves, threeGo},
        {"a .tf file hard-linked into the folder above their own", true, hardLinkedIn("Exports/network.tf"),
         When::afterThreeMoves, threeGo},
        {"Gemfile in the folder above their own", true, made("Exports/Gemfile", false), When::afterThreeMoves, threeGo},
    };
    // With a watch on the long folder; and where the system gives none, however long ago the
    // folder last changed as the move lists it.
    const NoticesKind noticesKinds[] = {kWatched,    kNoInstanceMarked, kNoWatchMarked,
                                        kNoInstance, kNoWatch,          kNoWatchSettled};
    for (const auto& [notices, c] : allPairs(noticesKinds, cases)) {
        SCOPED_TRACE(std::string(c.what) + ", " + notices.what);
        TrashFixture f;
        stage(f, notices);
        // A long folder, asked about for every copy: watched rather than listed each time.
        const Exports exports = exportsIn(f, 12, 200, c.ownFolders);
        if (c.change && c.when == When::before)
            c.change(f);
        if (c.change && c.when == When::afterThreeMoves)
            changeAfterMoves(f, 3, [&f, &c] { c.change(f); });

        const Receipt receipt = f.trash(exports.report, exports.selected);
        EXPECT_EQ(methodsOf(receipt), outcomesOf(12, c.outcome));
    }

    // Taken away while the move goes on: the copies whose turn comes after it go.
    TrashFixture f;
    const Exports exports = exportsIn(f, 12, 200);
    f.write("Exports/main.tf", "");
    int asks = 0;
    // A refused copy asks once, at its turn, and reads nothing: the fourth ask begins the fourth
    // copy's turn.
    const Receipt receipt = f.trash(exports.report, exports.selected, [&] {
        if (++asks == 4) {
            EXPECT_TRUE(removed(f.abs("Exports/main.tf")));
        }
        return false;
    });
    QList<RemovalMethod> expected(12, RemovalMethod::trashed);
    expected[0] = expected[1] = expected[2] = RemovalMethod::refused;
    EXPECT_EQ(methodsOf(receipt), expected);
}

// Right before each copy goes, a name near the marker rules in the folder above it keeps it
// exactly when the rule makes that folder a project, whether the name was there at the
// comparison or came while the move went on, and however the system tells the move of it.
TEST(DuplicateTrash, NamesNearTheMarkerRulesKeepACopyOnlyAsTheRuleSays)
{
    enum class When { before, afterThreeMoves };
    const NoticesKind noticesKinds[] = {kWatched, kNoWatchMarked, kNoInstance, kNoWatchSettled};
    for (const NameNearMarkers& near : namesNearMarkers()) {
        for (const NoticesKind& notices : noticesKinds) {
            for (const When when : {When::before, When::afterThreeMoves}) {
                SCOPED_TRACE(describe(near) + ", " + notices.what
                             + (when == When::before ? ", before the move" : ", after three copies moved"));
                TrashFixture f;
                stage(f, notices);
                // A long folder, asked about for every copy.
                const Exports exports = exportsIn(f, 8, 100);
                const auto make = [&f, &near] { makeNear(f.home, QStringLiteral("Exports"), near); };
                if (when == When::before)
                    make();
                else
                    changeAfterMoves(f, 3, make);

                const Receipt receipt = f.trash(exports.report, exports.selected);
                const int kept = when == When::before ? 0 : 3;
                EXPECT_EQ(methodsOf(receipt), outcomesOf(8, [&near, kept](int copy) {
                              return near.project && copy >= kept ? RemovalMethod::refused : RemovalMethod::trashed;
                          }));
            }
        }
    }
}

namespace {

// "Exports/sub" holding `groups` pairs of identical archives, each pair in a folder of its own,
// every second copy selected.
Exports exportsBelow(const TrashFixture& f, int groups)
{
    Exports made{DuplicateReport{f.abs("Exports"), {}, {}, false}, {}};
    for (int g = 0; g < groups; ++g) {
        const QByteArray content = kArchive + QByteArray::number(g);
        const QString first = f.write(QStringLiteral("Exports/sub/build-%1/app-%1.apk").arg(g), content);
        const QString second = f.write(QStringLiteral("Exports/sub/build-%1/app-%1-2.apk").arg(g), content);
        made.report.groups.append(DuplicateFixture::group({first, second}));
        made.selected.append(second);
    }
    return made;
}

// A folder at `relative` moved to `relative`-real and a link to it put where it was.
bool linkedInsteadOf(const TrashFixture& f, const QString& relative)
{
    const QString real = relative + QStringLiteral("-real");
    return renamed(f.abs(relative), f.abs(real)) && !f.home.symlink(real.section(u'/', -1), relative).isEmpty();
}

} // namespace

// Whether a copy is reached without a link is asked at its own turn, each folder on its way looked
// at again, no answer kept from the copies before it: a folder on its way replaced by a link to
// where it went while the move goes on keeps every copy below it from then on, at whatever height
// on the way it is; a link that goes lets the copies after it go.
TEST(DuplicateTrash, ALinkMadeOnACopysWayWhileTheMoveGoesOnKeepsIt)
{
    struct Case {
        const char* what;
        const char* replaced; // the folder replaced by a link after three copies moved
        std::function<RemovalMethod(int copy)> outcome;
    };
    const auto threeGo = [](int copy) { return copy < 3 ? RemovalMethod::trashed : RemovalMethod::refused; };
    const Case cases[] = {
        {"the compared folder", "Exports", threeGo},
        {"a folder between it and the copies", "Exports/sub", threeGo},
        {"one copy's own folder", "Exports/sub/build-5",
         [](int copy) { return copy == 5 ? RemovalMethod::refused : RemovalMethod::trashed; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TrashFixture f;
        const Exports exports = exportsBelow(f, 8);
        changeAfterMoves(f, 3, [&f, &c] { EXPECT_TRUE(linkedInsteadOf(f, QLatin1String(c.replaced))); });

        const Receipt receipt = f.trash(exports.report, exports.selected);
        EXPECT_EQ(methodsOf(receipt), outcomesOf(8, c.outcome));
    }

    // Compared through a link, which goes while the move goes on: the copies whose turn comes
    // after go.
    TrashFixture f;
    f.home.dir(QStringLiteral("Exports/sub-real"));
    f.home.symlink(QStringLiteral("sub-real"), QStringLiteral("Exports/sub"));
    const Exports exports = exportsBelow(f, 8);
    int asks = 0;
    // A refused copy asks once, at its turn, and reads nothing: the fourth ask begins the fourth
    // copy's turn.
    const Receipt receipt = f.trash(exports.report, exports.selected, [&] {
        if (++asks == 4) {
            EXPECT_TRUE(removed(f.abs("Exports/sub")) && renamed(f.abs("Exports/sub-real"), f.abs("Exports/sub")));
        }
        return false;
    });
    QList<RemovalMethod> expected(8, RemovalMethod::trashed);
    expected[0] = expected[1] = expected[2] = RemovalMethod::refused;
    EXPECT_EQ(methodsOf(receipt), expected);
}

// The move reads a long folder above its copies a few times, not once a copy, and looks at the
// processes once for many copies: with a watch on the folder, and where the system gives none
// (the folder's stamps then telling that nothing changed in it since it was listed).
TEST(DuplicateTrash, TheMoveReadsAFolderAboveItsCopiesAFewTimesNotOnceACopy)
{
    struct Case {
        NoticesKind notices;
        int reads;
    };
    const Case cases[] = {
        // Once as for a single copy, once more as its watch begins.
        {kWatched, 2}, {kNoInstanceMarked, 2}, {kNoWatchMarked, 2}, {kNoInstanceSettled, 1}, {kNoWatchSettled, 1},
    };
    for (const Case& c : cases) {
        for (const bool ownFolders : {false, true}) {
            SCOPED_TRACE(std::string(c.notices.what)
                         + (ownFolders ? ", each pair in a folder of its own" : ", all in one"));
            TrashFixture f;
            const Exports exports = exportsIn(f, 150, 1000, ownFolders);
            StandingClock clock;
            f.scanner.steadyClock = clock.reader();
            stage(f, c.notices);
            FolderReads exportsRead(f.abs("Exports"));

            const Receipt receipt = f.trash(exports.report, exports.selected);
            EXPECT_EQ(methodsOf(receipt), QList<RemovalMethod>(150, RemovalMethod::trashed));
            EXPECT_EQ(exportsRead.count(), c.reads);
            EXPECT_LE(f.probe->looks, 8);
        }
    }
}

// A look at the processes serves the copies whose turn comes while it is no older than twice the
// time it took, and never past a second: on a clock that moves as the look and each move take
// their time, the copies after that wait for a look of their own.
TEST(DuplicateTrash, ALookAtTheProcessesServesTwiceItsLengthAndASecondAtMost)
{
    using std::chrono::milliseconds;
    struct Case {
        const char* what;
        milliseconds look;
        milliseconds move;
        int looks; // for 12 copies
    };
    // Times from the moment the look began; each copy's turn comes as the move before it is done.
    const Case cases[] = {
        // The look serves until 200 ms: the copy it was made for (at 0 ms) and the next (200 ms).
        {"a look of 100 ms, moves of 100 ms", milliseconds(100), milliseconds(100), 6},
        // The next copy's turn at 350 ms is past 200 ms.
        {"a look of 100 ms, moves of 250 ms", milliseconds(100), milliseconds(250), 12},
        // Twice the look were 1,200 ms; a second is the most: the copies at 0 and 900 ms, not the
        // one at 1,200 ms.
        {"a look of 600 ms, moves of 300 ms", milliseconds(600), milliseconds(300), 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TrashFixture f;
        const Exports exports = exportsIn(f, 12, 0);
        StandingClock clock;
        f.scanner.steadyClock = clock.reader();
        f.probe->took = [&clock, &c] { clock.at += c.look; };
        f.scanner.moveToTrash = [&f, &clock, &c](const QString&, const QString& path, const PathIdentity&,
                                                 const std::function<bool()>& keep) {
            clock.at += c.move;
            if (!keep())
                return Trash::Move{std::nullopt, false};
            f.moved.append(path);
            return Trash::Move{path, true};
        };

        const Receipt receipt = f.trash(exports.report, exports.selected);
        EXPECT_EQ(methodsOf(receipt), QList<RemovalMethod>(12, RemovalMethod::trashed));
        EXPECT_EQ(f.probe->looks, c.looks);
    }
}

// Nothing is kept from one question about a report to the next, with one finder in one home: a
// marker made above the copies after they were said to go keeps them, and once taken away lets
// them go again, for saying which copies stay and for the move alike.
TEST(DuplicateTrash, NothingIsKeptFromOneReportToTheNext)
{
    for (const NoticesKind& notices : {kWatched, kNoWatchMarked, kNoWatchSettled}) {
        SCOPED_TRACE(notices.what);
        TrashFixture f;
        stage(f, notices);
        const Exports exports = exportsIn(f, 6, 200);
        const SafetyGuard guard(f.home.path());
        QSet<QString> everyCopy;
        for (const DuplicateGroup& group : exports.report.groups) {
            for (const DuplicateFile& file : group.files)
                everyCopy.insert(file.path);
        }
        struct Step {
            const char* what;
            std::function<bool()> change;
            bool stay;
        };
        const Step steps[] = {
            {"as compared", nullptr, false},
            {"main.tf made", [&] { return !f.write("Exports/main.tf", "").isEmpty(); }, true},
            {"main.tf removed", [&] { return removed(f.abs("Exports/main.tf")); }, false},
            {"package.json made", [&] { return !f.write("Exports/package.json", "{}").isEmpty(); }, true},
            {"package.json removed", [&] { return removed(f.abs("Exports/package.json")); }, false},
        };
        for (const Step& step : steps) {
            SCOPED_TRACE(step.what);
            if (step.change) {
                ASSERT_TRUE(step.change());
            }
            const QList<QString> staying = f.scanner.copiesThatStay(exports.report, guard).keys();
            EXPECT_EQ(QSet<QString>(staying.begin(), staying.end()), step.stay ? everyCopy : QSet<QString>());
            EXPECT_EQ(methodsOf(f.trash(exports.report, exports.selected)),
                      QList<RemovalMethod>(6, step.stay ? RemovalMethod::refused : RemovalMethod::trashed));
        }
    }
}
