// Which control group's limit of processes keeps a program from starting one more, read from its
// /proc/<pid>/cgroup and mount table over hierarchies made of plain folders.
#include "Platform/ControlGroupLimit.h"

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
         "30 25 0:26 / @/unified rw,nosuid - cgroup2 cgroup2 rw\n",
         [](const TempHome& h) {
             group(h, s("unified/user.slice"), "max", "80");
             group(h, s("unified/user.slice/app.scope"), "12", "12");
         },
         ControlGroupLimit::Reached{s("/user.slice/app.scope"), 12}},
        {"a limit lowered below what the group holds", "0::/user.slice/app.scope\n",
         "30 25 0:26 / @/unified rw - cgroup2 cgroup2 rw\n",
         [](const TempHome& h) { group(h, s("unified/user.slice/app.scope"), "1", "37"); },
         ControlGroupLimit::Reached{s("/user.slice/app.scope"), 1}},
        {"a process or two ended since the start failed", "0::/app.scope\n",
         "30 25 0:26 / @/unified rw - cgroup2 cgroup2 rw\n",
         [](const TempHome& h) { group(h, s("unified/app.scope"), "40", "38"); },
         ControlGroupLimit::Reached{s("/app.scope"), 40}},
        {"room for more", "0::/app.scope\n", "30 25 0:26 / @/unified rw - cgroup2 cgroup2 rw\n",
         [](const TempHome& h) { group(h, s("unified/app.scope"), "40", "37"); }, std::nullopt},
        {"the group above at its limit", "0::/user.slice/app.scope\n",
         "30 25 0:26 / @/unified rw - cgroup2 cgroup2 rw\n",
         [](const TempHome& h) {
             group(h, s("unified/user.slice"), "100", "100");
             group(h, s("unified/user.slice/app.scope"), "max", "60");
         },
         ControlGroupLimit::Reached{s("/user.slice"), 100}},
        {"no limit anywhere", "0::/user.slice/app.scope\n", "30 25 0:26 / @/unified rw - cgroup2 cgroup2 rw\n",
         [](const TempHome& h) {
             group(h, s("unified/user.slice"), "max", "100");
             group(h, s("unified/user.slice/app.scope"), "max", "60");
         },
         std::nullopt},
        {"cgroup v1's pids hierarchy, mounted where a space is escaped",
         "9:name=systemd:/\n8:pids:/test\n1:cpu:/\n0::/\n",
         "40 25 0:30 / @/pids\\040here rw - cgroup cgroup rw,pids\n"
         "41 25 0:31 / @/cpu rw - cgroup cgroup rw,cpu\n"
         "42 25 0:32 / @/unified rw - cgroup2 cgroup2 rw\n",
         [](const TempHome& h) {
             group(h, s("pids here/test"), "1", "5");
             group(h, s("unified"), "3", "3");
         },
         ControlGroupLimit::Reached{s("/test"), 1}},
        {"a mount that shows a part of the hierarchy", "0::/user.slice/app.scope\n",
         "30 25 0:26 /user.slice @/unified rw - cgroup2 cgroup2 rw\n",
         [](const TempHome& h) { group(h, s("unified/app.scope"), "7", "7"); },
         ControlGroupLimit::Reached{s("/user.slice/app.scope"), 7}},
        {"a group outside the part mounted", "0::/system.slice/other\n",
         "30 25 0:26 /user.slice @/unified rw - cgroup2 cgroup2 rw\n",
         [](const TempHome& h) { group(h, s("unified/other"), "7", "7"); }, std::nullopt},
        {"no hierarchy mounted", "0::/app.scope\n", "20 1 8:1 / / rw - ext4 /dev/sda1 rw\n", [](const TempHome&) {},
         std::nullopt},
        {"files that hold no number", "0::/app.scope\n", "30 25 0:26 / @/unified rw - cgroup2 cgroup2 rw\n",
         [](const TempHome& h) { group(h, s("unified/app.scope"), "12x", "-1"); }, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempHome home;
        c.make(home);
        const QByteArray mountInfo = QByteArray(c.mountInfo).replace('@', PathCodec::encode(home.path()));
        EXPECT_EQ(ControlGroupLimit::reached(c.groups, mountInfo), c.reached);
    }
}

} // namespace plenwick
