/*
 * Tests moving files and folders into a freedesktop-style Trash through Trash::freedesktop and
 * Trash::freedesktopPausing, each test inside a fresh temporary home whose data home is
 * ~/.local/share. The fixture wraps a move so a test gets either the new location or the
 * RemovalError, then inspects the files and info folders, the Path= line of .trashinfo files and,
 * in some tests, what the external trash-list and trash-restore tools see. Cases cover colliding,
 * long and non-UTF-8 names, other volumes' trash folders, unusable trash folders and their
 * messages, entries replaced before or during a move, and names another program takes mid-move.
 * The pausing variants take callbacks run between steps of a move, so a test can change the file
 * system at exactly that point.
 */
#include "Platform/Trash.h"

#include "Platform/RemovalError.h"
#include "Support/LanguageOverride.h"
#include "Support/PathCodec.h"
#include "Support/QtValues.h"
#include "Support/TestKit.h"
#include "Support/UniqueFd.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>

#include <gtest/gtest.h>

#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plenwick {

using testkit::exists;
using testkit::s;
using testkit::TempHome;

namespace {

// Reads the mode with lstat, so a link's own mode is returned, not its target's.
unsigned modeOf(const QString& path)
{
    struct stat st {};
    ::lstat(PathCodec::encode(path).constData(), &st);
    // The 07777 mask keeps the permission, setuid, setgid and sticky bits and drops the file-type
    // bits, so a folder made with mode 0700 compares equal to 0700u.
    return st.st_mode & 07777;
}

// Each test gets its own TempHome, and every Trash path used here derives from it, so tests never
// see each other's entries in the home Trash.
class TrashFixture : public ::testing::Test {
protected:
    // Passed to Trash::freedesktop as the data home, so the home Trash is expected at
    // ~/.local/share/Trash inside the temporary home.
    QString dataHome() const { return home.abs(s(".local/share")); }
    QString trashFolder() const { return dataHome() + s("/Trash"); }

    // Trashes `path`, expected to be `identity` (by default the one it has now); the new
    // location, or the error.
    std::variant<QString, RemovalError> trash(const QString& path,
                                              std::optional<PathIdentity> identity = std::nullopt) const
    {
        // By default the identity is whatever is at the path now, so a plain trash passes the
        // identity check; tests pass an older identity to provoke a replaced error.
        if (!identity)
            identity = PathIdentity::read(path);
        // A path whose identity cannot be read is reported as replaced without building a Trash at
        // all.
        if (!identity)
            return RemovalError::replaced(path);
        // moveToTrash reports failure by throwing RemovalError; catching it here turns it into the
        // variant's second alternative so tests can check its kind and message.
        try {
            // A new Trash object is made for each call, so nothing but what is on disk carries
            // from one move to the next.
            return Trash::freedesktop(dataHome())->moveToTrash(home.path(), path, *identity);
        } catch (const RemovalError& error) {
            return error;
        }
    }

    // Returns nullopt when the move succeeds, so an EXPECT_EQ against a Kind also fails if the
    // entry was moved.
    std::optional<RemovalError::Kind> failureOf(const QString& path, const PathIdentity& identity) const
    {
        const auto result = trash(path, identity);
        if (const auto* error = std::get_if<RemovalError>(&result))
            return error->kind();
        return std::nullopt;
    }

    // On failure this records a non-fatal failure and returns an empty string, so the test keeps
    // running; tests that depend on the move check the result themselves.
    QString trashed(const QString& path) const
    {
        const auto result = trash(path);
        if (const auto* error = std::get_if<RemovalError>(&result)) {
            ADD_FAILURE() << "not trashed: " << error->description().toStdString();
            return {};
        }
        return std::get<QString>(result);
    }

    // The Path= line of an info file, percent-decoded to bytes.
    static QByteArray recordedPath(const QString& infoFile)
    {
        // Splitting at '\n' works for names containing a newline only because the value is
        // percent-encoded, which the "line\nfeed" cases expect; an info file with no Path= line
        // yields an empty array.
        for (const QByteArray& line : testkit::readBytes(infoFile).split('\n')) {
            if (line.startsWith("Path="))
                return QByteArray::fromPercentEncoding(line.mid(5));
        }
        return {};
    }

    // What trash-list, the standard tool, lists for this home: "original path" per line, sorted.
    // It lists the Trash of every mounted volume, other tests' too: only this home's count.
    QStringList listed() const
    {
        // trash-list is pointed at the temporary home through HOME and XDG_DATA_HOME, so it reads
        // this fixture's home Trash as well as the trash folders of mounted volumes.
        const testkit::ProgramOutput run =
            testkit::runProgram(s("trash-list"), {}, {s("HOME=") + home.path(), s("XDG_DATA_HOME=") + dataHome()});
        EXPECT_EQ(run.status, 0) << run.err.toStdString();
        QStringList paths;
        for (const QByteArray& line : run.out.split('\n')) {
            // The timestamp is 19 characters plus a space, so the original path starts at index
            // 20.
            const QString path = QString::fromUtf8(line.mid(20)); // after "YYYY-MM-DD HH:MM:SS "
            // The size check skips short lines, such as the empty one after the last newline; the
            // prefix check drops entries from other homes and volumes.
            if (line.size() > 20 && path.startsWith(home.path() + u'/'))
                paths.append(path);
        }
        // Sorting makes the result independent of trash-list's order; expected lists must be given
        // in sorted order too.
        paths.sort();
        return paths;
    }

    TempHome home;
};

} // namespace

// A file and a folder keep their names in files, the Trash and both subfolders are made with mode
// 0700, and the info file has the header, the original path and a deletion date close to now.
TEST_F(TrashFixture, MovesFilesAndFoldersIntoTheHomeTrashWithTheirInfo)
{
    const QString file = home.file(s("Library/Caches/report.txt"), 100);
    const QString folder = home.dir(s("Library/Caches/tool"));
    home.file(s("Library/Caches/tool/inside"), 10);

    const QString fileLocation = trashed(file);
    const QString folderLocation = trashed(folder);
    EXPECT_EQ(fileLocation, trashFolder() + s("/files/report.txt"));
    EXPECT_EQ(folderLocation, trashFolder() + s("/files/tool"));
    EXPECT_FALSE(exists(file));
    EXPECT_TRUE(exists(folderLocation + s("/inside")));
    // The empty string checks the Trash folder itself.
    for (const char* made : {"", "/files", "/info"})
        EXPECT_EQ(modeOf(trashFolder() + s(made)), 0700u) << made;

    const QByteArray info = testkit::readBytes(trashFolder() + s("/info/report.txt.trashinfo"));
    EXPECT_TRUE(info.startsWith("[Trash Info]\nPath=")) << info.toStdString();
    EXPECT_EQ(recordedPath(trashFolder() + s("/info/report.txt.trashinfo")), PathCodec::encode(file));
    // Adding 13 skips the "DeletionDate=" key; trimmed drops the line's newline.
    const QByteArray date = info.mid(info.indexOf("DeletionDate=") + 13).trimmed();
    // An ISO date without a zone parses as local time, matching currentDateTime.
    const QDateTime when = QDateTime::fromString(QString::fromLatin1(date), Qt::ISODate);
    EXPECT_TRUE(when.isValid()) << date.toStdString();
    // Allows up to a minute between the move and this check.
    EXPECT_LT(qAbs(when.secsTo(QDateTime::currentDateTime())), 60);

    EXPECT_EQ(listed(), (QStringList{file, folder}));
}

// Seven names, each trashed from three folders, plus one name that is not UTF-8: 22 moves that
// must all land in distinct places, with numbers inserted before the last extension.
TEST_F(TrashFixture, CollidingAndOddNamesEachGetTheirOwnPlace)
{
    const QStringList names{s("same"),       s("report.tar.gz"), s("with space %41 and %"),
                            s("line\nfeed"), s(".hidden"),       QString(250, u'n'),
                            s("caf\u00e9")};
    QList<QByteArray> originals;
    QStringList locations;
    for (const char* folder : {"one", "two", "three"}) {
        for (const QString& name : names) {
            const QString path = home.file(s("Library/Caches/") + s(folder) + u'/' + name, 10);
            originals.append(PathCodec::encode(path));
            locations.append(trashed(path));
        }
    }
    // A name that is not UTF-8.
    const QString odd = home.abs(s("Library/Caches/one/")) + PathCodec::decode(QByteArray("\xff\xfe"));
    {
        // Created with open on the encoded bytes, then closed; the file stays empty.
        const int fd = ::open(PathCodec::encode(odd).constData(), O_WRONLY | O_CREAT, 0644);
        ::close(fd);
    }
    originals.append(PathCodec::encode(odd));
    locations.append(trashed(odd));

    // The set has as many members as the list only if no two moves got the same location.
    EXPECT_EQ(QSet<QString>(locations.cbegin(), locations.cend()).size(), locations.size());
    // The second "same" is numbered 2 …
    EXPECT_TRUE(locations.contains(trashFolder() + s("/files/same_2")));
    // … and the third "report.tar.gz" gets _3 before its last extension only, giving
    // report.tar_3.gz.
    EXPECT_TRUE(locations.contains(trashFolder() + s("/files/report.tar_3.gz")));
    for (qsizetype i = 0; i < locations.size(); ++i) {
        ASSERT_TRUE(exists(locations.at(i))) << locations.at(i).toStdString();
        const QString name = locations.at(i).mid(locations.at(i).lastIndexOf(u'/') + 1);
        // The extra 10 bytes are ".trashinfo", so the info file's name must also fit the 255-byte
        // name limit checked here; the 250-byte name of n's must be shortened.
        EXPECT_LE(PathCodec::encode(name).size() + 10, 255);
        // Each info file is named after the location's name and records the original bytes,
        // including the non-UTF-8 ones.
        EXPECT_EQ(recordedPath(trashFolder() + s("/info/") + name + s(".trashinfo")), originals.at(i));
    }
    // 7 names × 3 folders + 1 odd name = 22 entries listed.
    EXPECT_EQ(listed().size(), locations.size());

    // The temporary home's own clean-up cannot name what is not UTF-8.
    const QString oddName = locations.last().mid(locations.last().lastIndexOf(u'/') + 1);
    ::unlink(PathCodec::encode(locations.last()).constData());
    ::unlink(PathCodec::encode(trashFolder() + s("/info/") + oddName + s(".trashinfo")).constData());
}

// Four stems whose cut point falls inside a multi-byte character, each trashed twice so the
// numbered name is shortened too.
TEST_F(TrashFixture, ALongNameIsShortenedBetweenCharactersAndKeepsItsExtension)
{
    // Stems that are cut inside a character of one, two, three and four bytes at the limit.
    const struct {
        const char* character;
        int count;
    } stems[] = {{"a", 246}, {"\u00e9", 123}, {"\u20ac", 81}, {"\U0001F600", 61}};
    for (const auto& stem : stems) {
        const QString name = s(stem.character).repeated(stem.count) + s(".ipa");
        // Traces the encoded length of the name, not its text.
        SCOPED_TRACE(PathCodec::encode(name).size());
        for (const char* folder : {"first", "second"}) {
            const QString path = home.file(s("Library/Caches/") + s(folder) + u'/' + name, 10);
            const QString location = trashed(path);
            const QByteArray given = PathCodec::encode(location.mid(location.lastIndexOf(u'/') + 1));
            EXPECT_TRUE(given.endsWith(".ipa")) << given.toStdString();
            // The name plus ".trashinfo" must fit in 255 bytes, so a given name is at most 245
            // bytes.
            EXPECT_LE(given.size() + 10, 255);
            // fromUtf8 replaces a broken trailing sequence, so the round trip changes the bytes
            // only if the cut split a character.
            EXPECT_EQ(QString::fromUtf8(given).toUtf8(), given) << "cut inside a character";
            // The second copy is numbered; both keep the beginning of the name.
            const QByteArray kept = given.chopped(qstrcmp(folder, "first") == 0 ? 4 : 6);
            EXPECT_TRUE(PathCodec::encode(name).startsWith(kept)) << given.toStdString();
            // The info file's name is the given name plus ".trashinfo", so decoding it back from
            // the given bytes finds it.
            EXPECT_EQ(recordedPath(trashFolder() + s("/info/") + PathCodec::decode(given) + s(".trashinfo")),
                      PathCodec::encode(path));
        }
    }
    // 4 stems × 2 folders = 8 entries.
    EXPECT_EQ(listed().size(), 8);
}

// Round trip with the external tool: trash-restore must find each entry and put back the same
// contents under the same name, including spaces, percent signs and a newline.
TEST_F(TrashFixture, TheStandardToolPutsBackWhatItTrashedUnderItsOwnName)
{
    const QStringList names{s("with space"), s("100% done %41"), s("line\nfeed"), s("a folder")};
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        // Each in a folder of its own: trash-restore offers what was trashed from the folder it
        // runs in, and the only one there is answer 0.
        const QString folder = home.dir(s("Library/Caches/") + QString::number(names.indexOf(name)));
        const QString path = folder + u'/' + name;
        // For "a folder" the path becomes a folder because the contents are written to a file
        // inside it.
        const QString inside = name == s("a folder") ? path + s("/inside") : path;
        const QByteArray contents = "contents of " + PathCodec::encode(name);
        // home.write takes a path relative to the home, so the home path and its slash are
        // stripped.
        home.write(inside.mid(home.path().size() + 1), contents);
        ASSERT_FALSE(trashed(path).isEmpty());
        ASSERT_FALSE(exists(path));

        QProcess restore;
        restore.setWorkingDirectory(folder);
        // The tool runs with HOME and XDG_DATA_HOME pointed at the temporary home, on top of the
        // system environment.
        restore.setProcessEnvironment(
            testkit::environmentOf({s("HOME=") + home.path(), s("XDG_DATA_HOME=") + dataHome()}, {},
                                   QProcessEnvironment::systemEnvironment()));
        restore.start(s("trash-restore"), {});
        ASSERT_TRUE(restore.waitForStarted()) << "trash-restore, the standard tool, is missing";
        // Answers 0, the only entry offered, then closes stdin so the tool does not wait for more
        // input.
        restore.write("0\n");
        restore.closeWriteChannel();
        // Waits up to 60 seconds.
        ASSERT_TRUE(restore.waitForFinished(60000));
        EXPECT_EQ(restore.exitCode(), 0) << restore.readAllStandardError().toStdString();
        EXPECT_EQ(testkit::readBytes(inside), contents) << restore.readAllStandardOutput().toStdString();
    }
    // After all four are restored, no entry and no info file is left in the home Trash.
    EXPECT_TRUE(QDir(trashFolder() + s("/files")).isEmpty());
    EXPECT_TRUE(QDir(trashFolder() + s("/info")).isEmpty());
}

// Inside a tmpfs mounted under the home, entries go to the volume's own trash folder with paths
// recorded relative to its top; the test is skipped where the mount cannot be made.
TEST_F(TrashFixture, AnEntryOnAnotherVolumeGoesToThatVolumesTrash)
{
    testkit::TmpfsMount volume(home.abs(s("Library/Caches/volume")));
    if (!volume.ok())
        GTEST_SKIP() << volume.reason().toStdString();
    const QString file = home.file(s("Library/Caches/volume/sub/file"), 10);
    const QString location = trashed(file);
    EXPECT_EQ(location, volume.path() + s("/.Trash-0/files/file"));
    EXPECT_EQ(modeOf(volume.path() + s("/.Trash-0")), 0700u);
    // The recorded path is relative to the volume's top, "sub/file", not absolute.
    EXPECT_EQ(recordedPath(volume.path() + s("/.Trash-0/info/file.trashinfo")), QByteArray("sub/file"));
    // The home Trash is never created for an entry on another volume.
    EXPECT_FALSE(exists(trashFolder()));
    EXPECT_TRUE(listed().contains(file));

    // A shared sticky ".Trash" at the top takes precedence, with a folder per user.
    home.dir(s("Library/Caches/volume/.Trash"));
    // Mode 01777 sets the sticky bit on a world-writable folder, which makes the shared .Trash
    // usable.
    home.chmod(s("Library/Caches/volume/.Trash"), 01777);
    EXPECT_EQ(trashed(home.file(s("Library/Caches/volume/second"), 10)), volume.path() + s("/.Trash/0/files/second"));
    // Without the sticky bit it is not used.
    home.chmod(s("Library/Caches/volume/.Trash"), 0777);
    // With mode 0777 the shared .Trash is passed over and the per-user .Trash-0 is used again.
    EXPECT_EQ(trashed(home.file(s("Library/Caches/volume/third"), 10)), volume.path() + s("/.Trash-0/files/third"));
}

// A regular file where the volume's trash folder goes gives a noTrash error; the entry stays, and
// the home Trash is not used in its place.
TEST_F(TrashFixture, AVolumeWhoseTrashIsAFileIsAClearErrorNeverACopy)
{
    // The expected messages are English, so the language is fixed for the test's scope.
    testkit::LanguageOverride english{QStringLiteral("en")};
    testkit::TmpfsMount volume(home.abs(s("Library/Caches/volume")));
    if (!volume.ok())
        GTEST_SKIP() << volume.reason().toStdString();
    home.write(s("Library/Caches/volume/.Trash-0"), "not a folder");
    const QString file = home.file(s("Library/Caches/volume/file"), 10);
    const auto result = trash(file);
    ASSERT_TRUE(std::holds_alternative<RemovalError>(result));
    EXPECT_EQ(std::get<RemovalError>(result).kind(), RemovalError::Kind::noTrash);
    // description(home.path()) shows paths under the home with a leading "~".
    EXPECT_EQ(std::get<RemovalError>(result).description(home.path()),
              s("It cannot be moved to the Trash: ~/Library/Caches/volume/.Trash-0 is not a folder."));
    EXPECT_TRUE(exists(file));
    EXPECT_FALSE(exists(trashFolder()));
}

// Each case puts something unusable at .Trash-<uid> on a tmpfs volume and expects a message naming
// both the cause and the folder.
TEST_F(TrashFixture, AVolumesTrashThatCannotBeUsedNamesItsCauseAndFolder)
{
    testkit::LanguageOverride english{QStringLiteral("en")};
    testkit::TmpfsMount volume(home.abs(s("Library/Caches/volume")));
    if (!volume.ok())
        GTEST_SKIP() << volume.reason().toStdString();
    // Uses the real user id, so the cases hit the folder the Trash would look for.
    const QString own = s(".Trash-") + QString::number(::getuid());
    const QString shown = s("~/Library/Caches/volume/") + own;
    const struct {
        const char* what;
        std::function<void()> make;
        QString reason;
    } cases[] = {
        {"a link",
         [&] { home.symlink(home.dir(s("Library/Caches/volume/elsewhere")), s("Library/Caches/volume/") + own); },
         shown + s(" is a link, not a folder.")},
        {"another user's folder",
         [&] {
             // The folder is made, then handed to testkit::kNobody so it belongs to another user.
             home.dir(s("Library/Caches/volume/") + own);
             ::chown(PathCodec::encode(volume.path() + u'/' + own).constData(), testkit::kNobody, testkit::kNobody);
         },
         shown + s(" belongs to another user.")},
        {"a link in place of its info folder",
         [&] {
             home.symlink(home.dir(s("Library/Caches/volume/elsewhere")),
                          s("Library/Caches/volume/") + own + s("/info"));
         },
         shown + s("/info is a link, not a folder.")},
    };
    // Made once; each case expects the move to fail and the file to stay.
    const QString file = home.file(s("Library/Caches/volume/file"), 10);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts with nothing at .Trash-<uid>: a folder goes with its contents, a link
        // is unlinked.
        QDir(volume.path() + u'/' + own).removeRecursively();
        ::unlink(PathCodec::encode(volume.path() + u'/' + own).constData());
        c.make();
        const auto result = trash(file);
        ASSERT_TRUE(std::holds_alternative<RemovalError>(result));
        EXPECT_EQ(std::get<RemovalError>(result).description(home.path()),
                  QString(s("It cannot be moved to the Trash: ") + c.reason));
        EXPECT_TRUE(exists(file));
    }
}

// An identity read earlier no longer matches once the folder was renamed and a new one made under
// its name; nor does a file reached through a parent that became a link. Both are refused as
// replaced with no info file left behind.
TEST_F(TrashFixture, AReplacedEntryOrASwappedParentIsLeftWithoutAnInfoFile)
{
    const QString path = home.dir(s("Library/Caches/tool"));
    const PathIdentity identity = *PathIdentity::read(path);
    ASSERT_TRUE(QDir().rename(path, home.abs(s("Library/Caches/old"))));
    home.dir(s("Library/Caches/tool"));
    // Same name, different folder: replaced.
    EXPECT_EQ(failureOf(path, identity), RemovalError::Kind::replaced);

    const QString inner = home.file(s("Library/Caches/tool/data"), 10);
    const PathIdentity innerIdentity = *PathIdentity::read(inner);
    ASSERT_TRUE(QDir().rename(home.abs(s("Library/Caches/tool")), home.abs(s("Library/Caches/moved"))));
    home.symlink(home.abs(s("Library/Caches/moved")), s("Library/Caches/tool"));
    // The file is the very one the identity names, but the path now goes through a link, and that
    // alone makes it replaced.
    EXPECT_EQ(failureOf(inner, innerIdentity), RemovalError::Kind::replaced);
    EXPECT_TRUE(exists(home.abs(s("Library/Caches/moved/data"))));
    EXPECT_TRUE(QDir(trashFolder() + s("/info")).isEmpty());
}

// A mode that changed since the identity was read, and a path with a ".." step, are both refused
// as replaced.
TEST_F(TrashFixture, AnEntryWhoseModeChangedOrAPathWithAParentStepIsLeft)
{
    const QString tool = home.dir(s("Library/Caches/tool"));
    const PathIdentity before = *PathIdentity::read(tool);
    // Changing the mode after reading the identity makes it stale.
    home.chmod(s("Library/Caches/tool"), 0700);
    EXPECT_EQ(failureOf(tool, before), RemovalError::Kind::replaced);

    // The very entry the identity names, reached through "..".
    home.dir(s("Library/Caches/other"));
    const QString file = home.file(s("Library/Caches/tool/data"), 10);
    // The path resolves to the same file the identity was read from, yet the ".." step alone makes
    // it replaced.
    EXPECT_EQ(failureOf(home.abs(s("Library/Caches/other/../tool/data")), *PathIdentity::read(file)),
              RemovalError::Kind::replaced);
    EXPECT_TRUE(exists(file));
    EXPECT_TRUE(QDir(trashFolder() + s("/info")).isEmpty());
}

namespace {

// What stands where the Trash's folders go, and the sentence the user reads: the real cause and
// the folder, never another step's error.
struct UnusableTrash {
    const char* what;
    // Builds the obstruction in the given home before the file to trash is made.
    std::function<void(const TempHome&)> make;
    // The message text after the fixed opening, with paths shown under "~".
    const char* reason;
};

// Lets gtest print a case by its description in test output.
std::ostream& operator<<(std::ostream& out, const UnusableTrash& c)
{
    return out << c.what;
}

class UnusableTrashes : public TrashFixture, public ::testing::WithParamInterface<UnusableTrash> {};

} // namespace

// Each table row builds its obstruction, then a move from Library/Caches must fail with that row's
// message and leave the file in place.
TEST_P(UnusableTrashes, NameTheirRealCauseAndFolder)
{
    testkit::LanguageOverride english{QStringLiteral("en")};
    GetParam().make(home);
    const QString file = home.file(s("Library/Caches/report.txt"), 10);
    const auto result = trash(file);
    ASSERT_TRUE(std::holds_alternative<RemovalError>(result));
    EXPECT_EQ(std::get<RemovalError>(result).description(home.path()),
              QString(s("It cannot be moved to the Trash: ") + s(GetParam().reason)));
    EXPECT_TRUE(exists(file));
}

// Covers files and links, including a dangling one, at the Trash, a folder above it, and its files
// and info subfolders.
INSTANTIATE_TEST_SUITE_P(
    Table, UnusableTrashes,
    ::testing::Values(UnusableTrash{"a file in the Trash's place",
                                    [](const TempHome& home) { home.write(s(".local/share/Trash"), "x"); },
                                    "~/.local/share/Trash is not a folder."},
                      UnusableTrash{"a file in place of a folder above it",
                                    [](const TempHome& home) { home.write(s(".local/share"), "x"); },
                                    "~/.local/share is not a folder."},
                      UnusableTrash{"a link in the Trash's place",
                                    [](const TempHome& home) {
                                        home.symlink(home.dir(s("elsewhere")), s(".local/share/Trash"));
                                    },
                                    "~/.local/share/Trash is a link, not a folder."},
                      UnusableTrash{"a link to nothing in the Trash's place",
                                    [](const TempHome& home) {
                                        // .local/share is made first so the link can be placed in
                                        // it; "nowhere" is never created, so the link points at
                                        // nothing.
                                        home.dir(s(".local/share"));
                                        home.symlink(home.abs(s("nowhere")), s(".local/share/Trash"));
                                    },
                                    "~/.local/share/Trash is a link, not a folder."},
                      UnusableTrash{"a link in place of its files folder",
                                    [](const TempHome& home) {
                                        home.symlink(home.dir(s("elsewhere")), s(".local/share/Trash/files"));
                                    },
                                    "~/.local/share/Trash/files is a link, not a folder."},
                      UnusableTrash{"a file in place of its info folder",
                                    [](const TempHome& home) { home.write(s(".local/share/Trash/info"), "x"); },
                                    "~/.local/share/Trash/info is not a folder."}));

// An entry in files without an info file still takes its name: the new entry is numbered, and the
// old one keeps its contents and gets no info file.
TEST_F(TrashFixture, AnEntryInFilesWithoutItsInfoIsNeverReplaced)
{
    // Left by a program that stopped between its two steps, or put there by hand.
    home.write(s(".local/share/Trash/files/report.txt"), "older");
    // The info folder exists but is empty.
    home.dir(s(".local/share/Trash/info"));
    const QString file = home.write(s("Library/Caches/report.txt"), "newer");
    EXPECT_EQ(trashed(file), trashFolder() + s("/files/report_2.txt"));
    EXPECT_EQ(testkit::readBytes(trashFolder() + s("/files/report.txt")), QByteArray("older"));
    EXPECT_EQ(testkit::readBytes(trashFolder() + s("/files/report_2.txt")), QByteArray("newer"));
    EXPECT_FALSE(exists(trashFolder() + s("/info/report.txt.trashinfo")));
    EXPECT_EQ(recordedPath(trashFolder() + s("/info/report_2.txt.trashinfo")), PathCodec::encode(file));
}

// Thousands of entries of one name (a build's "app-release.apk" from each of its folders) each
// find a place in one Trash, past the ten thousandth too, and none of them makes the next look at
// every name taken before it.
TEST_F(TrashFixture, ThousandsOfEntriesOfOneNameEachFindAPlace)
{
    // Ten thousand names taken as that many moves leave them, their info files made here.
    const QString info = home.dir(s(".local/share/Trash/info"));
    // Only info files are made below; files stays empty, so names are taken by info files alone.
    home.dir(s(".local/share/Trash/files"));
    {
        // Creating the info files through one folder descriptor with openat; O_EXCL makes a name
        // that already exists fail the assertion.
        const UniqueFd folder(::open(PathCodec::encode(info).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        ASSERT_GE(folder.get(), 0);
        for (int k = 1; k <= 10000; ++k) {
            // k = 1 gives the unnumbered "app-release.apk.trashinfo"; k = 2 gives
            // "app-release_2.apk.trashinfo", and so on to 10000.
            const QByteArray name =
                (k == 1 ? QByteArray("app-release") : "app-release_" + QByteArray::number(k)) + ".apk.trashinfo";
            const int fd = ::openat(folder.get(), name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            ASSERT_GE(fd, 0) << name.constData();
            ::close(fd);
        }
    }
    const QString first = home.write(s("builds/10001/app-release.apk"), "first");
    // Names 1 to 10000 are taken, so the next is 10001.
    EXPECT_EQ(trashed(first), trashFolder() + s("/files/app-release_10001.apk"));
    EXPECT_EQ(recordedPath(info + s("/app-release_10001.apk.trashinfo")), PathCodec::encode(first));

    // A name an entry in "files" has without its info file is passed over as well.
    home.write(s(".local/share/Trash/files/app-release_10002.apk"), "older");
    const QString second = home.write(s("builds/10003/app-release.apk"), "second");
    // 10002 is taken by an entry in files only, so the next move gets 10003.
    EXPECT_EQ(trashed(second), trashFolder() + s("/files/app-release_10003.apk"));
    EXPECT_EQ(testkit::readBytes(trashFolder() + s("/files/app-release_10002.apk")), QByteArray("older"));

    // Where entries were put back, a free name is found all the same, and nothing is replaced.
    ASSERT_TRUE(QFile::remove(info + s("/app-release_5000.apk.trashinfo")));
    const QString third = home.write(s("builds/later/app-release.apk"), "third");
    const QString location = trashed(third);
    const QString name = location.mid(location.lastIndexOf(u'/') + 1);
    // After the info file for 5000 is removed, either that freed name or the next after 10003 is
    // accepted.
    EXPECT_TRUE(name == s("app-release_5000.apk") || name == s("app-release_10004.apk")) << name.toStdString();
    EXPECT_EQ(recordedPath(info + u'/' + name + s(".trashinfo")), PathCodec::encode(third));
    EXPECT_EQ(testkit::readBytes(location), QByteArray("third"));
}

// Another program takes the name the Trash found free between its look and its take: an info
// file of that name made before the Trash makes its own, or an entry of that name put in "files"
// once the Trash made its info file and before it moves the entry there. Neither is replaced:
// the entry goes under the next name, with an info file of its own, and the other program's
// files stay as it left them.
TEST_F(TrashFixture, ANameAnotherProgramTakesBetweenTheLookAndTheTakeIsNeverReplaced)
{
    // One case per name the other program can take.
    struct Case {
        const char* what;
        bool info; // the other program takes the info file's name; else the entry's
    };
    for (const Case c : {Case{"the info file's name", true}, Case{"the entry's name", false}}) {
        SCOPED_TRACE(c.what);
        // A home of its own per case, so the second case does not find the first case's entries.
        TempHome here;
        const QString data = here.abs(s(".local/share"));
        const QString trash = data + s("/Trash");
        here.dir(s(".local/share/Trash/files"));
        here.dir(s(".local/share/Trash/info"));
        const QString file = here.write(s("builds/app-release.apk"), "ours");
        // std::exchange returns the old value and sets true, so each hook acts on its first call
        // only, and taken shows afterwards that it ran.
        bool taken = false;
        // Receives the name the Trash chose and writes an info file of that name before the Trash
        // makes its own.
        const auto takeInfo = [&](const QString& name) {
            if (c.info && !std::exchange(taken, true))
                here.write(s(".local/share/Trash/info/") + name + s(".trashinfo"), "theirs");
        };
        // Puts an entry under the unnumbered name in files after the Trash made its info file for
        // that name.
        const auto takeEntry = [&] {
            if (!c.info && !std::exchange(taken, true))
                here.write(s(".local/share/Trash/files/app-release.apk"), "theirs");
        };
        // freedesktopPausing runs these callbacks between steps of the move.
        const auto pausing = Trash::freedesktopPausing(data, takeEntry, takeInfo);
        const QString location = pausing->moveToTrash(here.path(), file, *PathIdentity::read(file));
        EXPECT_TRUE(taken);
        // Either way the entry ends up under the next name, app-release_2.apk.
        EXPECT_EQ(location, trash + s("/files/app-release_2.apk"));
        EXPECT_EQ(testkit::readBytes(location), QByteArray("ours"));
        EXPECT_EQ(recordedPath(trash + s("/info/app-release_2.apk.trashinfo")), PathCodec::encode(file));
        if (c.info) {
            // The other program's info file keeps its contents, and no entry was moved under the
            // unnumbered name.
            EXPECT_EQ(testkit::readBytes(trash + s("/info/app-release.apk.trashinfo")), QByteArray("theirs"));
            EXPECT_FALSE(exists(trash + s("/files/app-release.apk")));
        } else {
            EXPECT_EQ(testkit::readBytes(trash + s("/files/app-release.apk")), QByteArray("theirs"));
            EXPECT_FALSE(exists(trash + s("/info/app-release.apk.trashinfo"))) << "its info file went again";
        }
    }
}

namespace {

// What happens to the entry after the Trash first looked at it and made its info file, right
// before the move.
struct LateChange {
    const char* what;
    // Runs after the info file is made and right before the move, with the path being trashed.
    std::function<void(const TempHome&, const QString& path)> change;
    bool somethingStays; // something is at the path afterwards, and stays there
};

std::ostream& operator<<(std::ostream& out, const LateChange& c)
{
    return out << c.what;
}

// Every case first renames the folder to "moved", so its contents survive there; they differ in
// what, if anything, is put at the old path.
const LateChange kLateChanges[] = {
    {"another folder of that name",
     [](const TempHome& home, const QString& path) {
         QDir().rename(path, home.abs(s("Library/Caches/moved")));
         // A new folder of the same name, with a file in it.
         home.file(s("Library/Caches/tool/new"), 10);
     },
     true},
    {"a link to it",
     [](const TempHome& home, const QString& path) {
         QDir().rename(path, home.abs(s("Library/Caches/moved")));
         home.symlink(home.abs(s("Library/Caches/moved")), s("Library/Caches/tool"));
     },
     true},
    {"a file",
     [](const TempHome& home, const QString& path) {
         QDir().rename(path, home.abs(s("Library/Caches/moved")));
         home.write(s("Library/Caches/tool"), "x");
     },
     true},
    {"gone",
     [](const TempHome& home, const QString& path) { QDir().rename(path, home.abs(s("Library/Caches/moved"))); },
     false},
};

class LateChanges : public TrashFixture, public ::testing::WithParamInterface<LateChange> {};

} // namespace

// Whatever the late change, the move throws replaced, nothing is moved, and the info file already
// made is gone again.
TEST_P(LateChanges, LeaveTheEntryWhereItIsWithoutAnInfoFile)
{
    const QString path = home.dir(s("Library/Caches/tool"));
    home.file(s("Library/Caches/tool/data"), 10);
    const PathIdentity identity = *PathIdentity::read(path);
    // A pausing Trash with one callback, which applies this case's change.
    const auto pausing = Trash::freedesktopPausing(dataHome(), [&] { GetParam().change(home, path); });
    try {
        pausing->moveToTrash(home.path(), path, identity);
        // Reached only if moveToTrash returned instead of throwing.
        ADD_FAILURE() << "moved";
    } catch (const RemovalError& error) {
        EXPECT_EQ(error.kind(), RemovalError::Kind::replaced);
    }
    // The path holds something only in the cases that put something there, and that something is
    // left as it is.
    EXPECT_EQ(exists(path), GetParam().somethingStays);
    EXPECT_TRUE(exists(home.abs(s("Library/Caches/moved/data"))));
    EXPECT_TRUE(QDir(trashFolder() + s("/files")).isEmpty());
    EXPECT_TRUE(QDir(trashFolder() + s("/info")).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Table, LateChanges, ::testing::ValuesIn(kLateChanges));

// An absolute XDG_DATA_HOME is used with its trailing slash dropped; a relative one is ignored in
// favour of $HOME/.local/share.
TEST(TrashTests, TheStandardDataHome)
{
    TempHome home;
    {
        // The variable is set for this block only.
        testkit::VariableScope data("XDG_DATA_HOME", "/data/here/");
        EXPECT_EQ(Trash::standardDataHome(), s("/data/here"));
    }
    testkit::VariableScope variable("HOME", PathCodec::encode(home.path()));
    testkit::VariableScope relative("XDG_DATA_HOME", "relative/data");
    EXPECT_EQ(Trash::standardDataHome(), home.abs(s(".local/share")));
}

} // namespace plenwick
