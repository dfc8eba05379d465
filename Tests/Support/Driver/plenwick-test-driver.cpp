// Runs one engine operation and prints its outcome on standard output, for tests that need the
// operation to run as another (unprivileged) user than the test itself: everything runs as root
// here, and root is never refused a folder. Started through `setpriv` by
// testkit::runDriverUnprivileged; never touches anything but the paths it is given.
//
//   delete-tree HOME PATH          TreeDeleter on PATH (its identity read first): "ok" or
//                                  "error <replaced|system|noTrash> <errno> <where>"
//   trash HOME DATAHOME PATH       the freedesktop Trash: "ok <new location>" or as above
//   perform HOME safe|review PATH… Cleaner::perform of one finding removing the PATHs, its
//                                  Trash in HOME/.local/share: the receipt of that one entry,
//                                  as the history file writes it
//   load-history DIR               HistoryStore::loadChecked: "loaded <n>", "read-error <errno>",
//                                  "decoding-error" or "invalid-history"
//   append-history DIR ITEM        HistoryStore::append of one entry: "true" or "false"
//   home-history HOME              the history of HOME (HistoryStore::ofHome, moved from its
//                                  earlier place on first use): the line of load-history, then
//                                  an append's "true" or "false", then a reservation's "kept" or
//                                  "refused <unreadable|noRoom|busy|ownedByAnother>"
//   append-history-killed DIR ITEM the same, killed (SIGKILL) once the new history is written
//                                  and flushed, before it is put in place
//   is-closed proc|lsof PATH…      the open-file test through the process table or lsof: one line
//                                  per PATH, "closed" or "open"
//   hold-instance-lock             InstanceLock::acquire() in this process's environment: "held",
//                                  then keeps it until standard input ends; or "refused"
//   locate NAME FOLDER…            ProcessRunner::find of NAME on the FOLDERs: "found <path>",
//                                  "refused <folder>" or "missing"
//   supervisor                     the tool supervisor this program found: its path, or "none"
//   run PROGRAM ARG…               the tool runner on PROGRAM (an absolute path): "ok <status>"
//                                  and the standard output, or "error" and the sentence it failed with
//   run-again FILE PROGRAM ARG…    "run" once, lets that runner go, waits until FILE exists and
//                                  "run"s again through a new runner
//   run-short-of-processes PROGRAM ARG…
//                                  "run" with a limit of processes that leaves room for the
//                                  supervisor and a keeper but not for the tool
//   runs-as-asked                  one runner's tools, each printing its nice value, umask and
//                                  open-file limit: "program <nice>" (this program's own), then
//                                  "engine …" from a thread lowered for engine work under umask
//                                  077 and 64 open files, then "window …" from the main thread
//                                  under umask 022 and 128 open files
//   runs-after-a-tool-changed-its-supervisor
//                                  one runner's tools from the main thread: "program <nice>
//                                  <stack KB>" (this program's own), then what a first tool that
//                                  renices its supervisor to 17 and limits its stack to 1 KB
//                                  found there afterwards ("changed <nice> <stack KB>"), then
//                                  "after <nice> <stack KB>" from a second tool, or "after error …"
//   after-a-tool-changes-its-supervisor CHANGE PROBE
//                                  in a session of its own, PROBE (shell text that prints one
//                                  line about the process whose id is in $p) of a shell this
//                                  program starts itself ("program …"), then, through one runner
//                                  from the main thread,
//                                  of the supervisor after a first tool ran CHANGE (shell text
//                                  acting on the supervisor, whose id is in $s) ("changed …"),
//                                  then of a second tool itself ("after …", or "after error …")
//   autogroup-after-a-tool-raised-its-own
//                                  in a session of its own, through one runner from the main
//                                  thread: "program <nice>" (this program's scheduling group's
//                                  nice value, or "none"), then what a first tool that sets its
//                                  own group's to 19 finds there ("raised <nice>"), then a second
//                                  tool's ("after <nice>"), then this program's again ("program …")
//   run-after-a-tool-lowers-the-process-limit FILE
//                                  one runner from the main thread: a first tool writes 1 into
//                                  FILE (a control group's pids.max): "lowered <status>" or
//                                  "error …", then "run" of /bin/true
//   run-a-tool-whose-processes-find-no-room FOLDER
//                                  one runner from the main thread: a tool lowers the pids.max of
//                                  the control group FOLDER to what it holds, then starts a
//                                  process of its own: "ok <status>", then "room <group> <limit>"
//                                  (where the run says the group ran out of room) or "room none"
//   inspect-project DIR            ProjectDetector::inspect of DIR: "inspected", then each concern
//                                  of the project's audit; or "none"
//   settings FILE                  one reading of the settings file FILE: "sound" or its problem
//   auto-clean HOME HISTORYDIR     one scheduled run over the settings in
//                                  HOME/.config/Plenwick/preferences.json and the history in
//                                  HISTORYDIR, its scan offering HOME/.cache/pip as a safe
//                                  finding: "held-back history|settings|room|busy", "cleaned <entries>"
//                                  or "nothing"

#include "Cleaning/Cleaner.h"
#include "Cleaning/HistoryCodec.h"
#include "Cleaning/HistoryStore.h"
#include "Platform/InstanceLock.h"
#include "Platform/LockedFile.h"
#include "Discovery/OpenFileProbe.h"
#include "Platform/RemovalError.h"
#include "Tools/ToolSupervisor.h"
#include "Projects/ProjectDetector.h"
#include "Tools/ProcessRunner.h"
#include "Platform/Trash.h"
#include "Cleaning/TreeDeleter.h"
#include "Support/PathCodec.h"
#include "Scheduling/Scheduler.h"
#include "Sizing/PathIdentities.h"

#include "Platform/ThreadPriority.h"

#include <QFile>
#include <QProcess>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <system_error>
#include <thread>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace plenwick;

namespace {

int print(const QByteArray& line)
{
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fputc('\n', stdout);
    return 0;
}

int printError(const RemovalError& error)
{
    const char* kinds[] = {"replaced", "system", "noTrash"};
    return print(QByteArray("error ") + kinds[int(error.kind())] + ' ' + QByteArray::number(error.errorNumber()) + ' '
                 + PathCodec::encode(error.where()));
}

// Runs PROGRAM (an absolute path) through `runner`: "ok <status>" and the standard output, or
// "error" and the sentence the run failed with.
int runTool(const ProcessRunner& runner, const QString& program, const QStringList& arguments)
{
    try {
        const ProcessResult result = runner.run(program, arguments, 20);
        print("ok " + QByteArray::number(result.status));
        return print(result.stdout_.toUtf8());
    } catch (const std::exception& error) {
        print("error");
        return print(Cleaner::errorReason(error).toUtf8());
    }
}

// loadChecked of `store`: "loaded <n>", "read-error <errno>", "decoding-error" or "invalid-history".
int printLoad(const HistoryStore& store)
{
    try {
        return print("loaded " + QByteArray::number(store.loadChecked().size()));
    } catch (const std::system_error& error) {
        return print("read-error " + QByteArray::number(error.code().value()));
    } catch (const DecodingError&) {
        return print("decoding-error");
    } catch (const HistoryStore::ReadError&) {
        return print("invalid-history");
    }
}

int run(const QStringList& args)
{
    const QString command = args.value(0);
    if (command == QLatin1String("delete-tree") && args.size() == 3) {
        const std::optional<PathIdentity> identity = PathIdentity::read(args.at(2));
        if (!identity)
            return print("missing");
        try {
            TreeDeleter::standard()->remove(args.at(1), args.at(2), *identity);
            return print("ok");
        } catch (const RemovalError& error) {
            return printError(error);
        }
    }
    if (command == QLatin1String("trash") && args.size() == 4) {
        const std::optional<PathIdentity> identity = PathIdentity::read(args.at(3));
        if (!identity)
            return print("missing");
        try {
            return print(
                "ok "
                + PathCodec::encode(Trash::freedesktop(args.at(2))->moveToTrash(args.at(1), args.at(3), *identity)));
        } catch (const RemovalError& error) {
            return printError(error);
        }
    }
    if (command == QLatin1String("perform") && args.size() >= 4) {
        const QString home = args.at(1);
        const Classification classification =
            args.at(2) == QLatin1String("safe") ? Classification::safe : Classification::review;
        const CleanupItem item =
            withPathIdentities(CleanupItem(QStringLiteral("driver.item"), ModuleID::tools,
                                           QStringLiteral("Driver item"), QString(), DirectoryMeasurement(),
                                           classification, Explanation(), RemovalStrategy::deletePaths(args.mid(3))));
        Cleaner cleaner;
        cleaner.trash = Trash::freedesktop(home + QStringLiteral("/.local/share"));
        const ReceiptEntry entry = cleaner.perform(item, SafetyGuard(home), false);
        QByteArray text =
            HistoryCodec::encode({Receipt{QUuid::createUuid(), CalendarClock().nowInWholeSeconds(), {entry}, false}});
        std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
        return 0;
    }
    if (command == QLatin1String("load-history") && args.size() == 2)
        return printLoad(HistoryStore(args.at(1)));
    if (command == QLatin1String("home-history") && args.size() == 2) {
        const HistoryStore store = HistoryStore::ofHome(args.at(1));
        printLoad(store);
        ReceiptEntry entry;
        entry.itemID = QStringLiteral("item");
        entry.title = entry.itemID;
        print(store.append(Receipt{QUuid::createUuid(), CalendarClock().nowInWholeSeconds(), {entry}, false})
                  ? "true"
                  : "false");
        HistoryStore::Refusal refusal = HistoryStore::Refusal::unreadable;
        if (store.reserve({}, 1, &refusal))
            return print("kept");
        const char* refusals[] = {"unreadable", "noRoom", "busy", "ownedByAnother"};
        return print(QByteArray("refused ") + refusals[int(refusal)]);
    }
    if (command == QLatin1String("append-history-killed") && args.size() == 3)
        LockedFile::beforeNamingForTests = [] { ::raise(SIGKILL); };
    if ((command == QLatin1String("append-history") || command == QLatin1String("append-history-killed"))
        && args.size() == 3) {
        ReceiptEntry entry;
        entry.itemID = args.at(2);
        entry.title = args.at(2);
        const bool stored =
            HistoryStore(args.at(1))
                .append(Receipt{QUuid::createUuid(), CalendarClock().nowInWholeSeconds(), {entry}, false});
        return print(stored ? "true" : "false");
    }
    if (command == QLatin1String("is-closed") && args.size() >= 3) {
        const auto probe = args.at(1) == QLatin1String("lsof") ? OpenFileProbe::lsof() : OpenFileProbe::processTable();
        for (const bool closed : probe->closed(args.mid(2), neverCancelled()))
            print(closed ? "closed" : "open");
        return 0;
    }
    if (command == QLatin1String("hold-instance-lock") && args.size() == 1) {
        if (!InstanceLock::acquire())
            return print("refused");
        print("held");
        std::fflush(stdout);
        while (std::fgetc(stdin) != EOF) {}
        return 0;
    }
    if (command == QLatin1String("locate") && args.size() >= 2) {
        const ProcessRunner::Lookup lookup = ProcessRunner::find(args.at(1), args.mid(2));
        if (lookup.path)
            return print("found " + PathCodec::encode(*lookup.path));
        if (lookup.refusedFolder)
            return print("refused " + PathCodec::encode(*lookup.refusedFolder));
        return print("missing");
    }
    if (command == QLatin1String("supervisor") && args.size() == 1) {
        const std::optional<std::string>& found = ToolSupervisor::installedSupervisor();
        return print(found ? QByteArray::fromStdString(*found) : QByteArray("none"));
    }
    if (command == QLatin1String("run") && args.size() >= 2)
        return runTool(ProcessRunner(), args.at(1), args.mid(2));
    if (command == QLatin1String("run-again") && args.size() >= 3) {
        runTool(ProcessRunner(), args.at(2), args.mid(3));
        std::fflush(stdout);
        const QByteArray signal = PathCodec::encode(args.at(1));
        for (int waited = 0; ::access(signal.constData(), F_OK) != 0 && waited < 3000; ++waited)
            ::usleep(10'000);
        return runTool(ProcessRunner(), args.at(2), args.mid(3));
    }
    if (command == QLatin1String("run-short-of-processes") && args.size() >= 2) {
        // Every task of this user counts, and this program's own are all there are.
        int tasks = 0;
        QFile status(QStringLiteral("/proc/self/status"));
        if (status.open(QIODevice::ReadOnly)) {
            for (const QByteArray& line : status.readAll().split('\n')) {
                if (line.startsWith("Threads:"))
                    tasks = line.mid(8).trimmed().toInt();
            }
        }
        const rlimit processes{rlim_t(tasks + 2), rlim_t(tasks + 2)};
        if (tasks <= 0 || ::setrlimit(RLIMIT_NPROC, &processes) != 0)
            return print("no-limit");
        return runTool(ProcessRunner(), args.at(1), args.mid(2));
    }
    if (command == QLatin1String("runs-as-asked") && args.size() == 1) {
        const ProcessRunner runner;
        const QStringList probe{QStringLiteral("-c"),
                                QStringLiteral("echo \"$(cut -d' ' -f19 /proc/$$/stat) $(umask) $(ulimit -n)\"")};
        const auto ask = [&] {
            try {
                return runner.run(QStringLiteral("/bin/sh"), probe, 20).stdout_.trimmed().toUtf8();
            } catch (const std::exception& error) {
                return "error " + Cleaner::errorReason(error).toUtf8();
            }
        };
        const auto limitOpenFiles = [](rlim_t soft) {
            rlimit limit{};
            ::getrlimit(RLIMIT_NOFILE, &limit);
            limit.rlim_cur = soft;
            return ::setrlimit(RLIMIT_NOFILE, &limit) == 0;
        };
        errno = 0;
        const int nice = ::getpriority(PRIO_PROCESS, id_t(::getpid()));
        print("program " + QByteArray::number(errno == 0 ? nice : 0));
        ::umask(077);
        if (!limitOpenFiles(64))
            return print("no-limit");
        QByteArray engine;
        std::thread([&] {
            ThreadPriority::lowerCurrentThreadForEngineWork();
            engine = ask();
        }).join();
        print("engine " + engine);
        ::umask(022);
        if (!limitOpenFiles(128))
            return print("no-limit");
        return print("window " + ask());
    }
    if (command == QLatin1String("runs-after-a-tool-changed-its-supervisor") && args.size() == 1) {
        const ProcessRunner runner;
        const auto ask = [&](const QString& script) {
            try {
                return runner.run(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script}, 20)
                    .stdout_.trimmed()
                    .toUtf8();
            } catch (const std::exception& error) {
                return "error " + Cleaner::errorReason(error).toUtf8();
            }
        };
        errno = 0;
        const int nice = ::getpriority(PRIO_PROCESS, id_t(::getpid()));
        rlimit stack{};
        ::getrlimit(RLIMIT_STACK, &stack);
        print(
            "program " + QByteArray::number(errno == 0 ? nice : 0) + ' '
            + (stack.rlim_cur == RLIM_INFINITY ? QByteArray("unlimited") : QByteArray::number(stack.rlim_cur / 1024)));
        // The tool's parent is its keeper, and the keeper's parent the supervisor.
        print("changed "
              + ask(QStringLiteral("s=$(cut -d' ' -f4 /proc/$PPID/stat); renice 17 -p \"$s\" >/dev/null; "
                                   "prlimit --pid \"$s\" --stack=1024:1024; "
                                   "echo \"$(cut -d' ' -f19 /proc/$s/stat) "
                                   "$(prlimit --pid \"$s\" --stack --noheadings --output SOFT)\"")));
        return print("after " + ask(QStringLiteral("echo \"$(cut -d' ' -f19 /proc/$$/stat) $(ulimit -s)\"")));
    }
    if (command == QLatin1String("autogroup-after-a-tool-raised-its-own") && args.size() == 1) {
        // A session, and a scheduling group, of its own, as a desktop starts a program: the
        // group a tool may change is never the test's.
        ::setsid();
        const auto own = [] {
            QFile group(QStringLiteral("/proc/self/autogroup"));
            const QByteArray text = group.open(QIODevice::ReadOnly) ? group.readAll().trimmed() : QByteArray();
            const qsizetype at = text.indexOf(" nice ");
            return at < 0 ? QByteArray("none") : text.mid(at + 6);
        };
        print("program " + own());
        const ProcessRunner runner;
        const auto ask = [&](const QString& script) {
            try {
                return runner.run(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script}, 20)
                    .stdout_.trimmed()
                    .toUtf8();
            } catch (const std::exception& error) {
                return "error " + Cleaner::errorReason(error).toUtf8();
            }
        };
        // The system lets a group's nice value be set a tenth of a second apart at most.
        print("raised "
              + ask(QStringLiteral("i=0; until echo 19 2>/dev/null > /proc/self/autogroup || [ $i -ge 200 ]; do "
                                   "i=$((i + 1)); sleep 0.05; done; sed 's/.* nice //' /proc/self/autogroup")));
        print("after " + ask(QStringLiteral("sed 's/.* nice //' /proc/self/autogroup")));
        return print("program " + own());
    }
    if (command == QLatin1String("run-after-a-tool-lowers-the-process-limit") && args.size() == 2) {
        const ProcessRunner runner;
        try {
            const ProcessResult lowered =
                runner.run(QStringLiteral("/bin/sh"),
                           {QStringLiteral("-c"), QStringLiteral("echo 1 > \"$0\""), args.at(1)}, 20);
            print("lowered " + QByteArray::number(lowered.status));
        } catch (const std::exception& error) {
            print("error " + Cleaner::errorReason(error).toUtf8());
        }
        return runTool(runner, QStringLiteral("/bin/true"), {});
    }
    if (command == QLatin1String("run-a-tool-whose-processes-find-no-room") && args.size() == 2) {
        try {
            const ProcessResult result =
                ProcessRunner().run(QStringLiteral("/bin/sh"),
                                    {QStringLiteral("-c"),
                                     QStringLiteral(
                                         "read n < \"$0/pids.current\"; echo $n > \"$0/pids.max\"; /bin/true"),
                                     args.at(1)},
                                    20);
            print("ok " + QByteArray::number(result.status));
            if (!result.roomRanOut)
                return print("room none");
            return print("room " + result.roomRanOut->group.toUtf8() + ' '
                         + QByteArray::number(result.roomRanOut->limit));
        } catch (const std::exception& error) {
            print("error");
            return print(Cleaner::errorReason(error).toUtf8());
        }
    }
    if (command == QLatin1String("after-a-tool-changes-its-supervisor") && args.size() == 3) {
        // A session of its own, as a desktop starts a program: a change a tool makes to the
        // scheduling group it shares with its supervisor never reaches the test's.
        ::setsid();
        const QString& change = args.at(1);
        const QString& probe = args.at(2);
        // What a tool this program started itself would find.
        QProcess own;
        own.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("p=$$; ") + probe});
        own.waitForFinished(20'000);
        print("program " + own.readAllStandardOutput().trimmed());
        const ProcessRunner runner;
        const auto ask = [&](const QString& script) {
            try {
                return runner.run(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script}, 20)
                    .stdout_.trimmed()
                    .toUtf8();
            } catch (const std::exception& error) {
                return "error " + Cleaner::errorReason(error).toUtf8();
            }
        };
        // The tool's parent is its keeper, and the keeper's parent the supervisor.
        print("changed "
              + ask(QStringLiteral("s=$(cut -d' ' -f4 /proc/$PPID/stat); (%1) >/dev/null 2>&1; p=$s; %2")
                        .arg(change, probe)));
        return print("after " + ask(QStringLiteral("p=$$; ") + probe));
    }
    if (command == QLatin1String("inspect-project") && args.size() == 2) {
        const std::optional<Project> project = ProjectDetector().inspect(args.at(1), neverCancelled());
        if (!project || !project->safety)
            return print("none");
        print("inspected");
        for (const SafetySignal& signal : project->safety->concerns())
            print(signal.text().toUtf8());
        return 0;
    }
    if (command == QLatin1String("settings") && args.size() == 2) {
        const Preferences::Soundness soundness =
            Preferences(std::make_shared<FileDefaultsStore>(args.at(1))).soundness();
        return print(soundness.problem ? soundness.problem->toUtf8() : QByteArray("sound"));
    }
    if (command == QLatin1String("auto-clean") && args.size() == 3) {
        const QString home = args.at(1);
        Scheduler scheduler(Preferences(std::make_shared<FileDefaultsStore>(
                                            home + QStringLiteral("/.config/Plenwick/preferences.json")),
                                        home));
        scheduler.home = home;
        scheduler.historyDirectory = args.at(2);
        scheduler.scan = [home](const ScanContext&, const QSet<ModuleID>&) {
            ScanReport report;
            report.modules.append(
                ModuleResult(ModuleID::python,
                             {withPathIdentities(
                                 CleanupItem(QStringLiteral("python.pip"), ModuleID::python, QStringLiteral("pip"),
                                             QString(), DirectoryMeasurement(), Classification::safe, Explanation(),
                                             RemovalStrategy::deletePaths({home + QStringLiteral("/.cache/pip")})))},
                             {}, true));
            return report;
        };
        const Scheduler::Outcome outcome = scheduler.run(CalendarClock().now(), neverCancelled());
        if (outcome.heldBack) {
            const char* causes[] = {"history", "settings", "room", "busy"};
            return print(QByteArray("held-back ") + causes[int(outcome.heldBack->cause)]);
        }
        if (outcome.receipt)
            return print("cleaned " + QByteArray::number(outcome.receipt->entries.size()));
        return print("nothing");
    }
    std::fputs("usage: see the top of plenwick-test-driver.cpp\n", stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args.append(PathCodec::decode(argv[i]));
    return run(args);
}
