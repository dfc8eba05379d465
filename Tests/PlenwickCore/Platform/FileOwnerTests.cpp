// A file of the program's own (the settings, the history) counts as the user's only when the user
// or root owns it, judged on the file opened for reading. Everything runs as root here: another
// account is made with chown to nobody.
#include "Platform/FileOwner.h"

#include "Platform/LockedFile.h"
#include "Platform/RegularFile.h"
#include "Support/PathCodec.h"
#include "Support/QtValues.h"
#include "Support/TestKit.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plenwick {
namespace {

using testkit::s;

bool chownTo(const QString& path, uid_t owner)
{
    return ::chown(PathCodec::encode(path).constData(), owner, owner) == 0;
}

TEST(FileOwner, TheUserAndRootOwnTheirFilesAndNoOtherAccountDoes)
{
    const uid_t user = ::geteuid();
    const struct {
        const char* name;
        uid_t owner;
        bool accepted;
    } cases[] = {
        {"the user", user, true},
        {"root", 0, true},
        {"nobody", uid_t(testkit::kNobody), user == testkit::kNobody},
        {"another account", uid_t(testkit::kNobody - 1), user == testkit::kNobody - 1},
    };
    testkit::TempHome home;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        struct stat status {};
        status.st_uid = c.owner;
        EXPECT_EQ(FileOwner::ownedByUserOrRoot(status), c.accepted);

        const QString path = home.abs(QString::fromUtf8(c.name));
        home.write(QString::fromUtf8(c.name), "{}");
        ASSERT_TRUE(chownTo(path, c.owner));
        const int fd = ::open(PathCodec::encode(path).constData(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(FileOwner::ownedByUserOrRoot(fd), c.accepted);
        ::close(fd);
    }
    EXPECT_FALSE(FileOwner::ownedByUserOrRoot(-1)) << "nothing to look at";
}

// What another account owns is never handed over as the file's contents, however it came there:
// also when it takes the place of the user's file between the look at the path and the open.
TEST(FileOwner, AFileOfAnotherAccountIsNotReadAsTheUsersEvenWhenSwappedInBeforeTheOpen)
{
    testkit::TempHome home;
    const QString path = home.abs(s("history.json"));
    home.write(s("history.json"), "mine");
    int error = -1;
    EXPECT_EQ(LockedFile(path).read(&error, 1000), QByteArray("mine"));
    EXPECT_EQ(error, 0);

    ASSERT_TRUE(chownTo(path, testkit::kNobody));
    qint64 size = -1;
    EXPECT_EQ(LockedFile(path).read(&error, 1000, &size), std::nullopt);
    EXPECT_EQ(error, LockedFile::ownedByAnother);
    EXPECT_EQ(size, 4) << "it is a plain file, found";
    // Its owner is judged before its size: what is wrong with it first is whose it is.
    EXPECT_EQ(LockedFile(path).read(&error, 1), std::nullopt);
    EXPECT_EQ(error, LockedFile::ownedByAnother);

    // The user's file at the look; another account's file renamed over it before the open.
    ASSERT_TRUE(chownTo(path, ::geteuid()));
    home.write(s("theirs"), "theirs");
    ASSERT_TRUE(chownTo(home.abs(s("theirs")), testkit::kNobody));
    static QString swapFrom;
    static QString swapTo;
    swapFrom = home.abs(s("theirs"));
    swapTo = path;
    RegularFile::betweenLookAndOpenForTests = [] {
        ::rename(PathCodec::encode(swapFrom).constData(), PathCodec::encode(swapTo).constData());
    };
    const std::optional<QByteArray> read = LockedFile(path).read(&error, 1000);
    RegularFile::betweenLookAndOpenForTests = nullptr;
    EXPECT_EQ(read, std::nullopt);
    EXPECT_EQ(error, LockedFile::ownedByAnother);
    EXPECT_EQ(testkit::readBytes(path), QByteArray("theirs")) << "left as it is";
}

// A refusal that is no owner's keeps its own error: the owner's is told apart from every other.
TEST(FileOwner, OtherRefusalsAreNotTakenForAnotherAccountsFile)
{
    testkit::TempHome home;
    int error = 0;
    EXPECT_EQ(LockedFile(home.abs(s("missing.json"))).read(&error, 1000), std::nullopt);
    EXPECT_EQ(error, ENOENT);
    home.dir(s("folder.json"));
    EXPECT_EQ(LockedFile(home.abs(s("folder.json"))).read(&error, 1000), std::nullopt);
    EXPECT_EQ(error, EISDIR);
    home.write(s("large.json"), QByteArray(2000, 'x'));
    EXPECT_EQ(LockedFile(home.abs(s("large.json"))).read(&error, 1000), std::nullopt);
    EXPECT_EQ(error, EFBIG);
}

} // namespace
} // namespace plenwick
