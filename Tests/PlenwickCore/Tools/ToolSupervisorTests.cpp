#include "Tools/ToolSupervisor.h"

#include "Tools/ToolSupervisorProtocol.h"

#include "Support/GitRepository.h"
#include "Support/TestKit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace plenwick {

namespace {

QString s(const char* text)
{
    return QString::fromUtf8(text);
}

QString supervisorBesideTests()
{
    return QFileInfo(testkit::driverPath()).absolutePath() + s("/plenwick-tool-supervisor");
}

bool copyProgram(const QString& from, const QString& to)
{
    QDir().mkpath(QFileInfo(to).absolutePath());
    QFile::remove(to);
    if (!QFile::copy(from, to))
        return false;
    return ::chmod(QFile::encodeName(to).constData(), 0755) == 0;
}

// An installation of the test driver in a folder of its own: the program in "bin", and the
// supervisor where each case puts it (or nowhere), so the driver finds it as an installed
// program would.
class Installation {
public:
    Installation() { QDir().mkpath(bin()); }
    QString bin() const { return m_root.path() + s("/bin"); }
    QString driver() const { return bin() + s("/plenwick-test-driver"); }
    QString root() const { return m_root.path(); }

    // Git reads the configuration of `home`, never the real one.
    testkit::ProgramOutput run(const QStringList& arguments, const QString& home) const
    {
        return testkit::runProgram(driver(), arguments, {s("HOME=") + home});
    }

private:
    QTemporaryDir m_root{testkit::trustedScratchFolder() + s("/installation-XXXXXX")};
};

} // namespace

TEST(ToolSupervisorTests, TheTestsFindTheSupervisorBesideThemselves)
{
    const std::optional<std::string>& found = ToolSupervisor::installedSupervisor();
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(QString::fromStdString(*found), supervisorBesideTests());
    EXPECT_EQ(ToolSupervisor::expectedPath(), supervisorBesideTests());
}

// The supervisor is taken from beside the program or from the helper folder an install puts
// beside its bin folder, and only when the user can trust it. Anywhere else, or untrusted, it is
// missing: no tool runs, and every road that needs one says so in one sentence naming it (the
// projects' Git evidence included, which would otherwise ask for another scan).
TEST(ToolSupervisorTests, FoundOnlyBesideTheProgramOrInItsHelperFolderAndOnlyWhenTrusted)
{
    testkit::TempHome home;
    testkit::GitRepository git(home.path());
    const QString project = home.dir(s("Developer/app"));
    git.init(project);
    home.write(s("Developer/app/README.md"), "hello\n");
    git.commitAll(project, s("first"));

    const struct Case {
        const char* what;
        std::function<QString(const Installation&)> place; // where the supervisor goes; empty for nowhere
        std::function<void(const QString&)> spoil;         // what happens to it then
        bool found;
    } cases[] = {
        {"beside the program",
         [](const Installation& i) { return i.bin() + s("/plenwick-tool-supervisor"); },
         {},
         true},
        {"in the installed helper folder",
         [](const Installation& i) { return i.root() + s("/libexec/plenwick/plenwick-tool-supervisor"); },
         {},
         true},
        {"missing", [](const Installation&) { return QString(); }, {}, false},
        {"in another folder",
         [](const Installation& i) { return i.root() + s("/lib/plenwick-tool-supervisor"); },
         {},
         false},
        {"owned by another account", [](const Installation& i) { return i.bin() + s("/plenwick-tool-supervisor"); },
         [](const QString& path) {
             ASSERT_EQ(::chown(QFile::encodeName(path).constData(), testkit::kNobody, testkit::kNobody), 0);
         },
         false},
        {"writable by its group", [](const Installation& i) { return i.bin() + s("/plenwick-tool-supervisor"); },
         [](const QString& path) { ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0775), 0); }, false},
        {"in a folder others may write to",
         [](const Installation& i) { return i.root() + s("/libexec/plenwick/plenwick-tool-supervisor"); },
         [](const QString& path) {
             ASSERT_EQ(::chmod(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), 01777), 0);
         },
         false},
    };
    for (const Case& c : cases) {
        Installation installation;
        ASSERT_TRUE(copyProgram(testkit::driverPath(), installation.driver())) << c.what;
        const QString place = c.place(installation);
        if (!place.isEmpty()) {
            ASSERT_TRUE(copyProgram(supervisorBesideTests(), place)) << c.what;
            if (c.spoil)
                c.spoil(place);
        }

        const testkit::ProgramOutput found = installation.run({s("supervisor")}, home.path());
        EXPECT_EQ(found.out.trimmed(), c.found ? QFile::encodeName(place) : QByteArray("none")) << c.what;

        const testkit::ProgramOutput ran = installation.run({s("run"), s("/bin/echo"), s("ran")}, home.path());
        const testkit::ProgramOutput inspected = installation.run({s("inspect-project"), project}, home.path());
        if (c.found) {
            EXPECT_EQ(ran.out, QByteArray("ok 0\nran\n\n")) << c.what;
            EXPECT_FALSE(inspected.out.contains("plenwick-tool-supervisor")) << c.what;
            continue;
        }
        // The driver speaks the language of its environment; the sentence names the helper in each.
        EXPECT_TRUE(ran.out.startsWith("error\n") && ran.out.contains("(plenwick-tool-supervisor)"))
            << c.what << ": " << ran.out.toStdString();
        EXPECT_TRUE(inspected.out.startsWith("inspected\n")) << c.what << ": " << inspected.out.toStdString();
        EXPECT_TRUE(inspected.out.contains("(plenwick-tool-supervisor)"))
            << c.what << ": " << inspected.out.toStdString();
        EXPECT_FALSE(inspected.out.contains("Git inspection could not finish"))
            << c.what << ": " << inspected.out.toStdString();
    }
}

// Whether the user can trust the supervisor is asked again at each start, not only when it was
// first found: one a group may change since the last start is not started again.
TEST(ToolSupervisorTests, EachStartAsksAgainWhetherTheSupervisorCanBeTrusted)
{
    testkit::TempHome home;
    Installation installation;
    ASSERT_TRUE(copyProgram(testkit::driverPath(), installation.driver()));
    const QString supervisor = installation.bin() + s("/plenwick-tool-supervisor");
    ASSERT_TRUE(copyProgram(supervisorBesideTests(), supervisor));
    const QString spoiled = home.abs(s("spoiled"));

    QProcess driver;
    driver.setProcessEnvironment(
        testkit::environmentOf({s("HOME=") + home.path()}, {}, QProcessEnvironment::systemEnvironment()));
    driver.start(installation.driver(), {s("run-again"), spoiled, s("/bin/echo"), s("ran")});
    QByteArray out;
    while (!out.contains("ran\n\n") && driver.waitForReadyRead(30000))
        out += driver.readAllStandardOutput();
    ASSERT_EQ(out, QByteArray("ok 0\nran\n\n"));

    ASSERT_EQ(::chmod(QFile::encodeName(supervisor).constData(), 0775), 0);
    QFile signal(spoiled);
    ASSERT_TRUE(signal.open(QIODevice::WriteOnly));
    signal.close();
    ASSERT_TRUE(driver.waitForFinished(30000));
    const QByteArray again = driver.readAllStandardOutput();
    EXPECT_TRUE(again.startsWith("error\n") && again.contains("(plenwick-tool-supervisor)")) << again.toStdString();
}

namespace {

// Sends `request` with `fds` attached over `socket`.
bool sendRequest(int socket, const toolsupervisor::Request& request, const std::vector<int>& fds)
{
    iovec part{const_cast<toolsupervisor::Request*>(&request), sizeof request};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * toolsupervisor::requestDescriptorsMax)] = {};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = CMSG_SPACE(sizeof(int) * fds.size());
    cmsghdr* header = CMSG_FIRSTHDR(&message);
    header->cmsg_level = SOL_SOCKET;
    header->cmsg_type = SCM_RIGHTS;
    header->cmsg_len = CMSG_LEN(sizeof(int) * fds.size());
    std::memcpy(CMSG_DATA(header), fds.data(), sizeof(int) * fds.size());
    return ::sendmsg(socket, &message, MSG_NOSIGNAL) == ssize_t(sizeof request);
}

// Waits up to `seconds` for `events` on `fd`; the events seen.
short awaitEvents(int fd, short events, int seconds)
{
    pollfd entry{fd, events, 0};
    int ready;
    do {
        ready = ::poll(&entry, 1, seconds * 1000);
    } while (ready < 0 && errno == EINTR);
    return ready > 0 ? entry.revents : 0;
}

} // namespace

// A supervisor changed from outside ends rather than serve the request in hand, and lets go of
// its request socket before it says so to that request's run: the runs whose requests wait in the
// socket find it hung up, and go to a fresh supervisor, however long the word and the exit take.
// Here the word cannot go out until the run reads (its report pipe is full): the socket has hung
// up meanwhile.
TEST(ToolSupervisorTests, ASupervisorThatEndsLetsGoOfItsRequestsBeforeItSaysSo)
{
    namespace protocol = toolsupervisor;
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair), 0);
    const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    ASSERT_GE(null, 0);
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    for (const int target : {0, 1, 2})
        ::posix_spawn_file_actions_adddup2(&actions, null, target);
    ::posix_spawn_file_actions_adddup2(&actions, pair[1], protocol::requestFd);
    const QByteArray program = QFile::encodeName(supervisorBesideTests());
    char* arguments[] = {const_cast<char*>(program.constData()), const_cast<char*>(protocol::token), nullptr};
    char* environment[] = {nullptr};
    pid_t supervisor = -1;
    const int spawned = ::posix_spawn(&supervisor, program.constData(), &actions, nullptr, arguments, environment);
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(pair[1]);
    ASSERT_EQ(spawned, 0);
    const auto collect = [&] {
        ::close(pair[0]);
        int status = 0;
        while (::waitpid(supervisor, &status, 0) < 0 && errno == EINTR) {}
    };

    // A request of no use, which it drops once it serves: it has taken the measure of what it
    // started with by then.
    int first[2];
    ASSERT_EQ(::pipe2(first, O_CLOEXEC), 0);
    ASSERT_TRUE(sendRequest(pair[0], protocol::Request{}, {first[1]}));
    ::close(first[1]);
    char byte = 0;
    EXPECT_NE(awaitEvents(first[0], POLLIN, 20), 0);
    EXPECT_EQ(::read(first[0], &byte, 1), 0) << "the request of no use was answered";
    ::close(first[0]);

    // Changed from outside.
    errno = 0;
    const int nice = ::getpriority(PRIO_PROCESS, id_t(supervisor));
    ASSERT_EQ(errno, 0);
    ASSERT_EQ(::setpriority(PRIO_PROCESS, id_t(supervisor), std::min(nice + 1, 19)), 0);

    // A request whose report pipe takes nothing more until the run reads it.
    int report[2];
    int control[2];
    ASSERT_EQ(::pipe2(report, O_CLOEXEC), 0);
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, control), 0);
    ::fcntl(report[1], F_SETFL, O_NONBLOCK);
    const QByteArray filler(4096, 'x');
    qint64 filled = 0;
    for (ssize_t n; (n = ::write(report[1], filler.constData(), size_t(filler.size()))) > 0;)
        filled += n;
    ::fcntl(report[1], F_SETFL, 0);
    ASSERT_TRUE(sendRequest(pair[0], protocol::Request{}, {null, null, null, control[1], report[1]}));
    ::close(report[1]);
    ::close(control[1]);

    const short seen = awaitEvents(pair[0], POLLRDHUP, 20);
    EXPECT_NE(seen & (POLLHUP | POLLRDHUP), 0) << "the request socket stayed open while the supervisor said it ends";
    int status = 0;
    EXPECT_EQ(::waitpid(supervisor, &status, WNOHANG), 0) << "the supervisor was gone before it said it ends";

    // Its word, behind what filled the pipe.
    QByteArray said;
    char buffer[8192];
    for (ssize_t n; (n = ::read(report[0], buffer, sizeof buffer)) > 0;)
        said.append(buffer, n);
    ::close(report[0]);
    ::close(control[0]);
    ::close(null);
    collect();
    ASSERT_EQ(said.size(), filled + qint64(sizeof(protocol::Record)));
    protocol::Record record{};
    std::memcpy(&record, said.constData() + filled, sizeof record);
    EXPECT_EQ(record.kind, protocol::ending);
}

TEST(ToolSupervisorTests, NothingButAnAbsoluteProgramFolderIsSearched)
{
    EXPECT_FALSE(ToolSupervisor::supervisorFor(std::string()));
    EXPECT_FALSE(ToolSupervisor::supervisorFor("bin"));
    EXPECT_EQ(ToolSupervisor::supervisorFor(
                  QFile::encodeName(QFileInfo(testkit::driverPath()).absolutePath()).toStdString()),
              std::optional<std::string>(QFile::encodeName(supervisorBesideTests()).toStdString()));
}

} // namespace plenwick
