#include "Platform/ThreadPriority.h"

#include "Tools/ProcessRunner.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <thread>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace plenwick {
namespace {

// Runs `work` on a thread of its own, so nothing lowered here outlives the test.
template <typename Work>
void onFreshThread(Work work)
{
    std::thread(work).join();
}

TEST(ThreadPriority, EngineWorkTakesTheEngineNiceValueAndNeverRisesAboveWhatItHad)
{
    // The starting nice value (none: as the test was started) and what lowering leaves.
    struct Case {
        std::optional<int> start;
    };
    const Case cases[] = {{std::nullopt}, {ThreadPriority::engineNice()}, {ThreadPriority::engineNice() + 5}, {19}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start ? *c.start : -100);
        onFreshThread([&] {
            if (c.start) {
                ASSERT_EQ(::setpriority(PRIO_PROCESS, id_t(::syscall(SYS_gettid)), *c.start), 0);
            }
            const int before = ThreadPriority::currentNice();
            EXPECT_TRUE(ThreadPriority::lowerCurrentThreadForEngineWork());
            EXPECT_EQ(ThreadPriority::currentNice(), std::max(before, ThreadPriority::engineNice()));
            // Asked again, nothing changes.
            EXPECT_TRUE(ThreadPriority::lowerCurrentThreadForEngineWork());
            EXPECT_EQ(ThreadPriority::currentNice(), std::max(before, ThreadPriority::engineNice()));
        });
    }
}

// A program started with a nice value keeps its engine the same distance below its window.
TEST(ThreadPriority, TheEngineStaysTenBelowTheMainThreadWhateverItStartedAt)
{
    for (const int start : {0, 4, 12}) {
        SCOPED_TRACE(start);
        // In a child process, so that this one's main thread keeps its own value.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (::setpriority(PRIO_PROCESS, id_t(::getpid()), start) != 0)
                ::_exit(10);
            const int expected = std::min(19, start + ThreadPriority::engineNiceOffset);
            if (ThreadPriority::engineNice() != expected)
                ::_exit(11);
            int lowered = -100;
            std::thread([&] {
                ThreadPriority::lowerCurrentThreadForEngineWork();
                lowered = ThreadPriority::currentNice();
            }).join();
            ::_exit(lowered == expected && ThreadPriority::currentNice() == start ? 0 : 12);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
}

TEST(ThreadPriority, OnlyTheCallingThreadIsLowered)
{
    const int mine = ThreadPriority::currentNice();
    onFreshThread([] { ThreadPriority::lowerCurrentThreadForEngineWork(); });
    EXPECT_EQ(ThreadPriority::currentNice(), mine);
    int sibling = -100;
    onFreshThread([&] { sibling = ThreadPriority::currentNice(); });
    EXPECT_EQ(sibling, mine);
}

// What must outlive lowered work at the program's own priority (the tool supervisor) starts
// there, also when a lowered thread asks for it; what it throws reaches the thread that asked.
TEST(ThreadPriority, WorkForTheProgramRunsAtItsPriorityWhicheverThreadAsks)
{
    int unlowered = -100;
    int lowered = -100;
    onFreshThread([&] {
        ThreadPriority::atProgramPriority([&] { unlowered = ThreadPriority::currentNice(); });
        ASSERT_TRUE(ThreadPriority::lowerCurrentThreadForEngineWork());
        ThreadPriority::atProgramPriority([&] { lowered = ThreadPriority::currentNice(); });
        EXPECT_THROW(ThreadPriority::atProgramPriority([] { throw std::runtime_error("refused"); }),
                     std::runtime_error);
        EXPECT_EQ(ThreadPriority::currentNice(), ThreadPriority::engineNice());
    });
    EXPECT_EQ(unlowered, ThreadPriority::programNice());
    EXPECT_EQ(lowered, ThreadPriority::programNice());
}

// The reason one call at the root of a scan is enough: the threads and the tools it starts
// run at its priority, also through a runner whose tool supervisor a thread of the window's
// priority started.
TEST(ThreadPriority, WhatLoweredWorkStartsRunsLoweredToo)
{
    QTemporaryDir temporary;
    ASSERT_TRUE(temporary.isValid());
    const auto makeRunner = [&] {
        return ProcessRunner({QStringLiteral("/usr/bin"), QStringLiteral("/bin")}, ProcessRunner::defaultOutputCap,
                             temporary.path());
    };
    // The 19th field of /proc/<pid>/stat is the nice value; the command name "sh" holds no space
    // that could shift the fields.
    const QStringList niceOfTool{QStringLiteral("-c"), QStringLiteral("cut -d' ' -f19 /proc/$$/stat")};
    for (const bool startedAbove : {false, true}) {
        int thread = -100;
        std::optional<ProcessResult> tool;
        std::optional<ProcessRunner> runner;
        if (startedAbove) {
            runner = makeRunner();
            runner->run(QStringLiteral("sh"), niceOfTool, 30);
        }
        onFreshThread([&] {
            ASSERT_TRUE(ThreadPriority::lowerCurrentThreadForEngineWork());
            std::thread([&] { thread = ThreadPriority::currentNice(); }).join();
            if (!runner)
                runner = makeRunner();
            tool = runner->run(QStringLiteral("sh"), niceOfTool, 30);
        });
        EXPECT_EQ(thread, ThreadPriority::engineNice());
        ASSERT_TRUE(tool.has_value());
        EXPECT_EQ(tool->status, 0) << tool->stderr_.toStdString();
        EXPECT_EQ(tool->stdout_.trimmed().toInt(), ThreadPriority::engineNice())
            << "supervisor started above: " << startedAbove;
    }
}

} // namespace
} // namespace plenwick
