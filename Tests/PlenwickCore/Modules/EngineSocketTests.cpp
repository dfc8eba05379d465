// Which engine sockets a prune may be sent to: real unix sockets in a temporary home, runtime
// folder and elsewhere, owned by this user or another, reached directly or through links.
#include "Modules/EngineSocket.h"

#include "Support/HomePath.h"
#include "Support/PathCodec.h"
#include "Support/QtValues.h"
#include "Support/TestKit.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <variant>

#include <sys/stat.h>
#include <unistd.h>

namespace plenwick {

using testkit::s;
using testkit::TempHome;

namespace {

// ASSERT in a void helper returns only from this helper, so a failed bind is reported with its
// path and the calling case goes on.
void bindSocket(const QString& path)
{
    ASSERT_TRUE(testkit::bindUnixSocket(path)) << path.toStdString();
}

// A runtime folder of the test's own, named by "$XDG_RUNTIME_DIR" for as long as it lives.
class RuntimeFolder {
public:
    // Members are initialised in declaration order, which this list relies on: the folder is made,
    // its canonical path read, then the variable set from that path. Mode 0700 closes it to other
    // accounts, as the refused cases require of folders on the way.
    RuntimeFolder()
        : m_dir(QDir::tempPath() + QStringLiteral("/plenwick-run-XXXXXX")),
          m_path(QFileInfo(m_dir.path()).canonicalFilePath()), m_variable("XDG_RUNTIME_DIR", PathCodec::encode(m_path))
    {
        ::chmod(PathCodec::encode(m_path).constData(), 0700);
    }
    QString path() const { return m_path; }

private:
    QTemporaryDir m_dir;
    QString m_path;
    testkit::VariableScope m_variable;
};

} // namespace

// Each case builds its place in a fresh home, runtime folder and outside folder, then asks refusal
// about it; approved means no refusal, and any refusal must carry the fixed message with the place
// shown relative to the home.
TEST(EngineSocketTests, OnlyASocketOfTheUsersOwnInTheHomeOrRuntimeFolderIsApproved)
{
    // The effective user id is the owner the socket and the folders on its way are held to.
    const uid_t me = ::geteuid();
    struct Case {
        const char* what;
        // Makes what the client's context names, and answers its path.
        std::function<QString(const TempHome& home, const QString& runtime, const QString& elsewhere)> make;
        bool approved;
    };
    const Case cases[] = {
        {"colima's socket in the home folder",
         [](const TempHome& home, const QString&, const QString&) {
             bindSocket(home.abs(s(".colima/default/docker.sock")));
             return home.abs(s(".colima/default/docker.sock"));
         },
         true},
        {"Rancher Desktop's",
         [](const TempHome& home, const QString&, const QString&) {
             bindSocket(home.abs(s(".rd/docker.sock")));
             return home.abs(s(".rd/docker.sock"));
         },
         true},
        {"Podman's in the runtime folder",
         [](const TempHome&, const QString& runtime, const QString&) {
             bindSocket(runtime + s("/podman/podman.sock"));
             return runtime + s("/podman/podman.sock");
         },
         true},
        {"a link in the home folder to a socket of the user's own in it",
         [](const TempHome& home, const QString&, const QString&) {
             bindSocket(home.abs(s(".colima/default/docker.sock")));
             home.symlink(home.abs(s(".colima/default/docker.sock")), s(".docker/run/engine.sock"));
             return home.abs(s(".docker/run/engine.sock"));
         },
         true},
        {"Docker Desktop's place with nothing there (nothing to connect to)",
         [](const TempHome& home, const QString&, const QString&) {
             // Nothing is bound here, yet the place is approved, as is /var/run/docker.sock below;
             // both are among the places knownPlaces lists, whereas the empty colima place further
             // down is refused.
             return home.abs(s(".docker/desktop/docker.sock"));
         },
         true},
        {"the system daemon's",
         [](const TempHome&, const QString&, const QString&) { return s("/var/run/docker.sock"); }, true},

        {"a socket outside the home and runtime folders",
         [](const TempHome&, const QString&, const QString& elsewhere) {
             bindSocket(elsewhere + s("/docker.sock"));
             return elsewhere + s("/docker.sock");
         },
         false},
        {"a link in the home folder to a socket outside it",
         [](const TempHome& home, const QString&, const QString& elsewhere) {
             bindSocket(elsewhere + s("/docker.sock"));
             home.symlink(elsewhere + s("/docker.sock"), s(".colima/default/docker.sock"));
             // The link lies in the home but its target is outside, so following it leads out and
             // the place is refused.
             return home.abs(s(".colima/default/docker.sock"));
         },
         false},
        {"a folder on the way that is a link out of the home folder",
         [](const TempHome& home, const QString&, const QString& elsewhere) {
             bindSocket(elsewhere + s("/default/docker.sock"));
             // The socket's name sits in the home, but the .colima folder leading to it is a link
             // out of it.
             home.symlink(elsewhere, s(".colima"));
             return home.abs(s(".colima/default/docker.sock"));
         },
         false},
        {"a socket of another user's",
         [](const TempHome& home, const QString&, const QString&) {
             bindSocket(home.abs(s(".colima/default/docker.sock")));
             // lchown gives the socket node itself, not a link target, to another account; EXPECT
             // rather than ASSERT lets the case still return its place.
             EXPECT_EQ(::lchown(PathCodec::encode(home.abs(s(".colima/default/docker.sock"))).constData(),
                                testkit::kNobody, testkit::kNobody),
                       0);
             return home.abs(s(".colima/default/docker.sock"));
         },
         false},
        {"a socket in a folder others may change",
         [](const TempHome& home, const QString&, const QString&) {
             bindSocket(home.abs(s(".colima/default/docker.sock")));
             // The socket is the user's own, but the folder holding it is writable by any account.
             home.chmod(s(".colima/default"), 0777);
             return home.abs(s(".colima/default/docker.sock"));
         },
         false},
        {"a chain whose middle link lies in a folder another account owns (it could re-point it)",
         [](const TempHome& home, const QString&, const QString& elsewhere) {
             // The chain runs .rd/docker.sock, then other/hop, then real/docker.sock in the home:
             // the end is the user's own socket, yet the middle link's folder belongs to another
             // account.
             bindSocket(home.abs(s("real/docker.sock")));
             const QString other = elsewhere + s("/other");
             EXPECT_TRUE(QDir().mkpath(other));
             EXPECT_EQ(::symlink(PathCodec::encode(home.abs(s("real/docker.sock"))).constData(),
                                 PathCodec::encode(other + s("/hop")).constData()),
                       0);
             EXPECT_EQ(::chown(PathCodec::encode(other).constData(), testkit::kNobody, testkit::kNobody), 0);
             home.symlink(other + s("/hop"), s(".rd/docker.sock"));
             return home.abs(s(".rd/docker.sock"));
         },
         false},
        {"Docker Desktop's place with nothing there, in a folder others may write to",
         [](const TempHome& home, const QString&, const QString&) {
             // The same Docker Desktop place as the approved empty case, now under a folder any
             // account may write to, which turns approval into refusal.
             home.dir(s(".docker/desktop"));
             home.chmod(s(".docker/desktop"), 0777);
             return home.abs(s(".docker/desktop/docker.sock"));
         },
         false},
        {"a plain file in a socket's place",
         [](const TempHome& home, const QString&, const QString&) {
             // A plain file stands where the socket should be and is refused even inside the home.
             return home.file(s(".colima/default/docker.sock"), 10);
         },
         false},
        {"a place where nothing is",
         [](const TempHome& home, const QString&, const QString&) {
             return home.abs(s(".colima/default/docker.sock"));
         },
         false},
        {"a place written with \"..\"",
         [](const TempHome& home, const QString&, const QString&) {
             bindSocket(home.abs(s(".colima/default/docker.sock")));
             // The path resolves to a real socket of the user's own, yet a place written with ..
             // is refused as written.
             return home.abs(s(".colima/x/../default/docker.sock"));
         },
         false},
        {"the home folder's own place, not below it",
         [](const TempHome& home, const QString&, const QString&) { return home.path(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempHome home;
        const RuntimeFolder runtime;
        QTemporaryDir elsewhere(QDir::tempPath() + QStringLiteral("/plenwick-sock-XXXXXX"));
        // The outside folder is passed canonical, so paths built from it hold no link of their
        // own.
        const QString place = c.make(home, runtime.path(), QFileInfo(elsewhere.path()).canonicalFilePath());
        const std::optional<SafetyVerdict> refusal = EngineSocket::refusal(place, home.path(), me);
        EXPECT_EQ(!refusal, c.approved) << place.toStdString();
        if (refusal) {
            EXPECT_EQ(refusal->reason(),
                      std::optional<QString>(HomePath::display(place, home.path())
                                             + s(" is not an engine socket of your own in your home or runtime folder, "
                                                 "so Plenwick does not prune through it.")));
        }
    }
}

// The folders above the home and runtime folders count too: where one of them is open to every
// account without the sticky bit, another account can rename the home folder away and put its
// own engine at the same path. And the prune connects to the socket as checked, every link
// already followed.
TEST(EngineSocketTests, TheWholeWayToTheSocketIsHeldToTheRuleToolsAreHeldTo)
{
    const uid_t me = ::geteuid();
    // The home is made inside a folder whose mode the test then varies.
    QTemporaryDir open(QDir::tempPath() + QStringLiteral("/plenwick-open-XXXXXX"));
    const QString shared = QFileInfo(open.path()).canonicalFilePath();
    const QString home = shared + s("/ada");
    const QString socket = home + s("/.colima/default/docker.sock");
    bindSocket(socket);
    for (const QString& folder : {home, home + s("/.colima"), home + s("/.colima/default")})
        ASSERT_EQ(::chmod(PathCodec::encode(folder).constData(), 0700), 0);
    // engine.sock is a link in the home to the real socket, to show that approve hands back the
    // target.
    ASSERT_EQ(::symlink(PathCodec::encode(socket).constData(), PathCodec::encode(home + s("/engine.sock")).constData()),
              0);

    ASSERT_EQ(::chmod(PathCodec::encode(shared).constData(), 0755), 0);
    // approve answers the socket's resolved path once the link is followed, the same path as when
    // the socket is named directly.
    EXPECT_EQ(EngineSocket::approve(home + s("/engine.sock"), home, me),
              (std::variant<QString, SafetyVerdict>(socket)));
    EXPECT_EQ(EngineSocket::approve(socket, home, me), (std::variant<QString, SafetyVerdict>(socket)));

    const QString refusal = s(" is not an engine socket of your own in your home or runtime folder, so Plenwick does "
                              "not prune through it.");
    // Writable by others without the sticky bit, by every account at 0777 or by the group at 0775,
    // the shared folder makes the home's name replaceable, so the socket is refused and shown with
    // ~ for the home.
    for (const mode_t mode : {mode_t(0777), mode_t(0775)}) {
        SCOPED_TRACE(mode);
        ASSERT_EQ(::chmod(PathCodec::encode(shared).constData(), mode), 0);
        EXPECT_EQ(EngineSocket::refusal(socket, home, me),
                  std::optional<SafetyVerdict>(SafetyVerdict::refused(s("~/.colima/default/docker.sock") + refusal)));
    }
    // Sticky, nobody can rename what the user put there.
    ASSERT_EQ(::chmod(PathCodec::encode(shared).constData(), 01777), 0);
    // With the sticky bit (01777) the same open folder no longer causes a refusal.
    EXPECT_EQ(EngineSocket::refusal(socket, home, me), std::nullopt);

    // The runtime folder likewise.
    ASSERT_EQ(::chmod(PathCodec::encode(shared).constData(), 0777), 0);
    // The home passed is now an unrelated TempHome, so the socket counts only as inside the
    // runtime folder, which lies under the shared folder and is judged by it: refused at 0777,
    // approved at 0755.
    const testkit::VariableScope runtime("XDG_RUNTIME_DIR", PathCodec::encode(home));
    TempHome elsewhere;
    EXPECT_TRUE(EngineSocket::refusal(socket, elsewhere.path(), me).has_value());
    ASSERT_EQ(::chmod(PathCodec::encode(shared).constData(), 0755), 0);
    EXPECT_EQ(EngineSocket::refusal(socket, elsewhere.path(), me), std::nullopt);
}

TEST(EngineSocketTests, TheKnownPlacesAndTheOwnFolders)
{
    const RuntimeFolder runtime;
    // knownPlaces lists, in fixed order, two places in the home, then the user's folder under
    // /run/user by uid, then /run and /var/run; it takes the uid, not $XDG_RUNTIME_DIR.
    EXPECT_EQ(EngineSocket::knownPlaces(s("/home/al"), 1000),
              (QStringList{s("/home/al/.docker/desktop/docker.sock"), s("/home/al/.docker/run/docker.sock"),
                           s("/run/user/1000/docker.sock"), s("/run/docker.sock"), s("/var/run/docker.sock")}));
    // ownFolders gives the home, the folder named by $XDG_RUNTIME_DIR, then /run/user/<uid>.
    EXPECT_EQ(EngineSocket::ownFolders(s("/home/al"), 1000),
              (QStringList{s("/home/al"), runtime.path(), s("/run/user/1000")}));
    // No home folder to speak of, no runtime folder named: the user's runtime folder alone.
    const testkit::VariableScope unnamed("XDG_RUNTIME_DIR", QByteArray());
    // A home of / is dropped as no home, and an empty variable names no runtime folder, leaving
    // /run/user/1000 alone.
    EXPECT_EQ(EngineSocket::ownFolders(s("/"), 1000), QStringList{s("/run/user/1000")});
}

} // namespace plenwick
