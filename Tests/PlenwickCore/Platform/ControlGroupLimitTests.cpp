// Which control group's limit of processes keeps a program from starting one more, read from its
// /proc/<pid>/cgroup and mount table over hierarchies made of plain folders: the mounts that show
// them carry the mount id of the temporary folder ("#"), one hidden by a later mount another ("$").
#include "Platform/ControlGroupLimit.h"

#include "Platform/MountId.h"
#include "Support/PathCodec.h"
#include "Support/QtValues.h"
#include "Support/TestKit.h"

#include <gtest/gtest.h>

#include <functional>

namespace plenwick {

using testkit::s;
using testkit::TempHome;

namespace {

// A group's limit and count as its files hold them ("max" for none).
void group(const TempHome& home, const QString& relative, const char* limit, const char* current)
{
    home.write(relative + s("/pids.max"), QByteArray(limit) + '\n');
    home.write(relative + s("/pids.current"), QByteArray(current) + '\n');
}

// A group's count of starts refused for want of room, as pids.events holds it.
void refused(const TempHome& home, const QString& relative, int count)
{
    home.write(relative + s("/pids.events"), "max " + QByteArray::number(count) + '\n');
}

// `mountInfo` with "@" for the home folder, "#" for the id of the mount it is on and "$" for
// another mount's.
QByteArray table(const TempHome& home, const char* mountInfo)
{
    bool failed = false;
    const quint64 id = mountOf(PathCodec::encode(home.path()).constData(), &failed).value_or(30);
    return QByteArray(mountInfo)
        .replace('@', PathCodec::encode(home.path()))
        .replace('#', QByteArray::number(id))
        .replace('$', QByteArray::number(id + 1000));
}

} // namespace

TEST(ControlGroupLimitTests, NamesTheGroupWhoseLimitIsReached)
{
    const struct Case {
        const char* what;
        const char* groups;    // /proc/<pid>/cgroup
        const char* mountInfo; // with @ for the temporary home
        std::function<void(const TempHome&)> make;
        std::optional<ControlGroupLimit::Reached> reached;
    } cases[] = {
        {"cgroup v2: its own group at its limit", "0::/user.slice/app.scope\n",
         "# 25 0:26 / @/unified rw,nosuid - cgroup2 cgroup2 rw\n",
         [](const TempHome& h) {
             group(h, s("unified/user.slice"), "max", "80");
             group(h, s("unified/user.slice/app.scope"), "12", "12");
         },
         ControlGroupLimit::Reached{s("/user.slice/app.scope"), 12}},
        {"a limit lowered below what the group holds", "0::/user.slice/app.scope\n",
         "# 25 0:26 / @/unified rw - cgroup2 cgroup2 rw\n",
         [](const TempHome& h) { group(h, s("unified/user.slice/app.scope"), "1", "37"); },
         ControlGroupLimit::Reached{s("/user.slice/app.scope"), 1}},
        {"a process or two ended since the start failed", "0::/app.scope\n",
         "# 25 0:26 / @/unified rw - cgroup2 cgroup2 rw\n",
         [](const TempHome& h) { group(h, s("unified/app.scope"), "40", "38"); },
         ControlGroupLimit::Reached{s("/app.scope"), 40}},
        {"room for more", "0::/app.scope\n", "# 25 0:26 / @/unified rw - cgroup2 cgroup2 rw\n",
         [](const TempHome& h) { group(h, s("unified/app.scope"), "40", "37"); }, std::nullopt},
        {"the group above at its limit", "0::/user.slice/app.scope\n",
         "# 25 0:26 / @/unified rw - cgroup2 cgroup2 rw\n",
         [](const TempHome& h) {
             group(h, s("unified/user.slice"), "100", "100");
             group(h, s("unified/user.slice/app.scope"), "max", "60");
         },
         ControlGroupLimit::Reached{s("/user.slice"), 100}},
        {"no limit anywhere", "0::/user.slice/app.scope\n", "# 25 0:26 / @/unified rw - cgroup2 cgroup2 rw\n",
         [](const TempHome& h) {
             group(h, s("unified/user.slice"), "max", "100");
             group(h, s("unified/user.slice/app.scope"), "max", "60");
         },
         std::nullopt},
        {"cgroup v1's pids hierarchy, mounted where a space is escaped",
         "9:name=systemd:/\n8:pids:/test\n1:cpu:/\n0::/\n",
         "# 25 0:30 / @/pids\\040here rw - cgroup cgroup rw,pids\n"
         "# 25 0:31 / @/cpu rw - cgroup cgroup rw,cpu\n"
         "# 25 0:32 / @/unified rw - cgroup2 cgroup2 rw\n",
         [](const TempHome& h) {
             group(h, s("pids here/test"), "1", "5");
             group(h, s("unified"), "3", "3");
         },
         ControlGroupLimit::Reached{s("/test"), 1}},
        {"a mount that shows a part of the hierarchy", "0::/user.slice/app.scope\n",
         "# 25 0:26 /user.slice @/unified rw - cgroup2 cgroup2 rw\n",
         [](const TempHome& h) { group(h, s("unified/app.scope"), "7", "7"); },
         ControlGroupLimit::Reached{s("/user.slice/app.scope"), 7}},
        {"a group outside the part mounted", "0::/system.slice/other\n",
         "# 25 0:26 /user.slice @/unified rw - cgroup2 cgroup2 rw\n",
         [](const TempHome& h) { group(h, s("unified/other"), "7", "7"); }, std::nullopt},
        // Several mounts of the hierarchy: each group is read through one that shows it.
        {"a first mount that shows another part", "0::/user.slice/app.scope\n",
         "# 25 0:26 /system.slice @/system rw - cgroup2 cgroup2 rw\n"
         "# 25 0:26 / @/unified rw - cgroup2 cgroup2 rw\n",
         [](const TempHome& h) {
             h.dir(s("system"));
             group(h, s("unified/user.slice/app.scope"), "12", "12");
         },
         ControlGroupLimit::Reached{s("/user.slice/app.scope"), 12}},
        {"a first mount hidden by a later one on its mount point", "0::/user.slice/app.scope\n",
         "$ 25 0:26 / @/unified rw - cgroup2 cgroup2 rw\n"
         "# 25 0:26 /user.slice @/unified rw - cgroup2 cgroup2 rw\n",
         [](const TempHome& h) {
             // Through the hidden mount's path, the later mount's /user.slice/user.slice/app.scope.
             group(h, s("unified/user.slice/app.scope"), "12", "12");
             group(h, s("unified/app.scope"), "7", "7");
         },
         ControlGroupLimit::Reached{s("/user.slice/app.scope"), 7}},
        // Inside a cgroup namespace the program's groups are named from its root, "/", whose own
        // limit is the container's.
        {"a cgroup namespace's root at its limit", "0::/\n", "# 25 0:26 / @/unified rw - cgroup2 cgroup2 rw\n",
         [](const TempHome& h) { group(h, s("unified"), "40", "40"); }, ControlGroupLimit::Reached{s("/"), 40}},
        {"a group below a cgroup namespace's root at its limit", "0::/app.scope\n",
         "# 25 0:26 / @/unified rw - cgroup2 cgroup2 rw\n",
         [](const TempHome& h) {
             group(h, s("unified"), "40", "39");
             group(h, s("unified/app.scope"), "max", "12");
         },
         ControlGroupLimit::Reached{s("/"), 40}},
        {"the top group a mount shows at its limit", "0::/user.slice/app.scope\n",
         "# 25 0:26 /user.slice @/unified rw - cgroup2 cgroup2 rw\n",
         [](const TempHome& h) {
             group(h, s("unified"), "30", "30");
             group(h, s("unified/app.scope"), "max", "5");
         },
         ControlGroupLimit::Reached{s("/user.slice"), 30}},
        {"a group outside the namespace's root", "0::/../other.scope\n",
         "# 25 0:26 / @/unified rw - cgroup2 cgroup2 rw\n",
         [](const TempHome& h) {
             group(h, s("unified"), "40", "40");
             group(h, s("other.scope"), "7", "7");
         },
         std::nullopt},
        {"no hierarchy mounted", "0::/app.scope\n", "20 1 8:1 / / rw - ext4 /dev/sda1 rw\n", [](const TempHome&) {},
         std::nullopt},
        {"files that hold no number", "0::/app.scope\n", "# 25 0:26 / @/unified rw - cgroup2 cgroup2 rw\n",
         [](const TempHome& h) { group(h, s("unified/app.scope"), "12x", "-1"); }, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempHome home;
        c.make(home);
        EXPECT_EQ(ControlGroupLimit::reached(c.groups, table(home, c.mountInfo)), c.reached);
    }
}

// A tool that failed while a group refused a start for want of room is told by that group: the
// kernel counts a refusal in the group of the process that tried (cgroup v1) or in the group whose
// limit it was and every group above it (cgroup v2); once the tool has gone, the group may hold
// less than its limit again, but not its peak.
TEST(ControlGroupLimitTests, NamesTheGroupThatRanOutOfRoomDuringARun)
{
    const char* groups = "0::/user.slice/app.scope\n";
    const char* mountInfo = "# 25 0:26 / @/unified rw - cgroup2 cgroup2 rw\n";
    const QString own = s("unified/user.slice/app.scope");
    const QString above = s("unified/user.slice");
    const struct Case {
        const char* what;
        std::function<void(const TempHome&)> before;
        std::function<void(const TempHome&)> after;
        std::optional<ControlGroupLimit::Reached> named;
    } cases[] = {
        {"counted in the group that tried, the limit above it",
         [&](const TempHome& h) {
             group(h, own, "max", "10");
             refused(h, own, 0);
             group(h, above, "20", "15");
             h.write(above + s("/pids.peak"), "15\n");
             refused(h, above, 0);
         },
         [&](const TempHome& h) {
             refused(h, own, 1);
             h.write(above + s("/pids.peak"), "20\n");
         },
         ControlGroupLimit::Reached{s("/user.slice"), 20}},
        {"counted in the group whose limit it was and above",
         [&](const TempHome& h) {
             group(h, own, "12", "9");
             refused(h, own, 3);
             group(h, above, "max", "40");
             refused(h, above, 3);
         },
         [&](const TempHome& h) {
             refused(h, own, 4);
             refused(h, above, 4);
             h.write(own + s("/pids.peak"), "12\n");
         },
         ControlGroupLimit::Reached{s("/user.slice/app.scope"), 12}},
        {"counted where no group shows its limit reached any more",
         [&](const TempHome& h) {
             group(h, own, "12", "3");
             refused(h, own, 0);
         },
         [&](const TempHome& h) { refused(h, own, 2); }, ControlGroupLimit::Reached{s("/user.slice/app.scope"), 12}},
        {"nothing refused during the run",
         [&](const TempHome& h) {
             group(h, own, "12", "12");
             refused(h, own, 5);
         },
         [](const TempHome&) {}, std::nullopt},
        {"a group that counted nothing before the run", [&](const TempHome& h) { group(h, own, "12", "12"); },
         [&](const TempHome& h) { refused(h, own, 1); }, std::nullopt},
        {"refused with no limit anywhere (the system's own)",
         [&](const TempHome& h) {
             group(h, own, "max", "12");
             refused(h, own, 0);
         },
         [&](const TempHome& h) { refused(h, own, 1); }, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempHome home;
        c.before(home);
        const ControlGroupLimit::Chain chain = ControlGroupLimit::chainOf(groups, table(home, mountInfo));
        ASSERT_EQ(chain.size(), 3);
        const ControlGroupLimit::Refusals before = ControlGroupLimit::refusals(chain);
        c.after(home);
        EXPECT_EQ(ControlGroupLimit::ranOutSince(chain, before), c.named);
    }
}

} // namespace plenwick
