// How the program answers a person while it works: the real application (model, main window,
// launch scan) started on a home folder, measured from inside and from outside. It runs on the
// platform QT_QPA_PLATFORM names (an X server's, "xcb", say), offscreen when it names none.
//
//     plenwick-responsiveness-bench HOME [--runs N] [--only scan|cancel|quit] [--scan-ms MS]
//                                   [--removal-files N] [--trace-events MS]
//
// Every run is a fresh process (this program started again), so no run inherits what an earlier
// one warmed. Every moment of a paint below is the end of the event that painted the frame,
// when it is whole. One JSON line per measurement:
//  - "responsiveness.scan": the launch scan of HOME with the window shown: the first frame's end
//    from the start of the program's making ("firstFrameMs") and from the process's spawning
//    ("processFirstFrameMs"), the scan's length, the event loop's delay (a queued call posted
//    every 10 ms from another thread, from before the program is made; its largest and
//    99th-percentile wait from the start to the scan's end, and the same for the calls posted
//    once the first frame was whole, since before it there is no window to answer anyone), and
//    synthetic clicks on sidebar rows posted every 400 ms (the time to the route change and to
//    the end of the first frame after it); then, for 1.5 s after the scan's end, the time to the
//    first frame of its report and the event loop's largest wait meanwhile ("endLoopWaitMaxMs";
//    a call posted during the scan and held up by the report's publication counts in the scan's
//    figures). Each largest wait comes with its cause: the event the GUI thread spent most of
//    that wait on, its length and its processor time (a length well above the processor time is
//    a thread kept from running: by other threads on the processors, or blocked); and the
//    longest single event of the run with its processor time;
//  - "responsiveness.scanRuns": over the runs, the median, least and largest of those figures,
//    and how many runs had the event loop wait over 50 ms at any moment;
//  - "responsiveness.cancel": "Cancel scan" at 10, 50 and 90 % of the scan's length: the time
//    from the request to the model leaving its scanning phase; a run whose scan was over before
//    the cancel was due is counted apart ("scanEndedFirst") and in no figure;
//  - "responsiveness.quit": SIGTERM to a copy of this program running the application at 10, 50
//    and 90 % of the scan, and during the removal of a cache of --removal-files files (default
//    100,000) in a home of its own: the time to the process's exit and its exit status;
//  - "responsiveness.longEvent" (with --trace-events MS): during the launch scans, every event
//    the GUI thread took at least MS to handle (MS of 2 or more) (its type, receiver, length and
//    moment, and of that length the thread's processor time, its time ready to run but
//    without a processor, where in the kernel it slept ("blockedIn", its stack sampled every
//    millisecond) and the paints, polishes, layouts and shows inside it by widget ("inside")),
//    and "responsiveness.busy": every stretch longer than MS in which the event loop did not
//    wait.
//
// HOME is only read (the preferences and history go to a private folder beside a copy-free
// configuration), but for the program's one-instance lock, which it keeps at a fixed place under
// the home folder ("~/.local/state/Plenwick/instance.lock"): two runs on one HOME at once would
// hand over to each other. Nothing of the user's own home, caches or session bus is touched.
#include "AppModel.h"
#include "BenchJson.h"
#include "BenchSupport.h"
#include "LaunchOptions.h"
#include "MainWindow.h"
#include "Desktop/QuitSignals.h"
#include "Desktop/SingleInstance.h"
#include "PlenwickApp.h"
#include "Settings/Preferences.h"

#include <QAbstractButton>
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QMetaEnum>
#include <QMouseEvent>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <mutex>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

using namespace plenwick;
using Clock = std::chrono::steady_clock;

namespace {

double msSince(Clock::time_point from, Clock::time_point to = Clock::now())
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const auto index = size_t(std::min<double>(double(values.size() - 1), p * double(values.size() - 1) + 0.5));
    return values[index];
}

double median(std::vector<double> values)
{
    return percentile(std::move(values), 0.5);
}

// The environment of every run: HOME as given, everything the program writes in `scratch`, no
// session bus, the platform given or else offscreen.
void prepareEnvironment(const QString& home, const QString& scratch)
{
    const QByteArray config = QFile::encodeName(scratch + QStringLiteral("/config"));
    const QByteArray runtime = QFile::encodeName(scratch + QStringLiteral("/runtime"));
    // The history lives under the data folder: never in HOME, which is only read.
    const QByteArray data = QFile::encodeName(scratch + QStringLiteral("/data"));
    QDir().mkpath(QString::fromLocal8Bit(config) + QStringLiteral("/Plenwick"));
    QDir().mkpath(QString::fromLocal8Bit(runtime));
    QDir().mkpath(QString::fromLocal8Bit(data));
    QFile::setPermissions(QString::fromLocal8Bit(runtime), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Onboarding done, so the launch scan runs as on every later start.
    QFile preferences(QString::fromLocal8Bit(config) + QStringLiteral("/Plenwick/preferences.json"));
    if (preferences.open(QIODevice::WriteOnly))
        preferences.write("{\"plenwick.onboarded\": true}\n");
    preferences.close();
    ::setenv("HOME", QFile::encodeName(home).constData(), 1);
    ::setenv("XDG_CONFIG_HOME", config.constData(), 1);
    ::setenv("XDG_RUNTIME_DIR", runtime.constData(), 1);
    ::unsetenv("XDG_CACHE_HOME");
    ::setenv("XDG_DATA_HOME", data.constData(), 1);
    ::setenv("DBUS_SESSION_BUS_ADDRESS",
             QFile::encodeName(QStringLiteral("unix:path=") + scratch + QStringLiteral("/no-bus")).constData(), 1);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::setenv("PLENWICK_NO_INSTALL_PROMPT", "1", 1);
}

// Posts a queued call to the GUI thread every 10 ms and records how long each waited.
class LoopProbe {
public:
    explicit LoopProbe(QObject* context) : m_context(context)
    {
        m_thread = std::thread([this] {
            while (!m_stop.load()) {
                const auto posted = Clock::now();
                QMetaObject::invokeMethod(
                    m_context,
                    [this, posted] {
                        const double waited = msSince(posted);
                        const std::lock_guard lock(m_lock);
                        m_waits.push_back({posted, waited});
                    },
                    Qt::QueuedConnection);
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });
    }
    ~LoopProbe() { stop(); }
    void stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    struct Wait {
        Clock::time_point posted;
        double ms;
    };
    // The waits of the calls posted in [from, until).
    std::vector<Wait> waits(Clock::time_point from, Clock::time_point until)
    {
        const std::lock_guard lock(m_lock);
        std::vector<Wait> result;
        for (const auto& [posted, waited] : m_waits) {
            if (posted >= from && posted < until)
                result.push_back({posted, waited});
        }
        return result;
    }

private:
    QObject* m_context;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    std::mutex m_lock;
    std::vector<std::pair<Clock::time_point, double>> m_waits;
};

// The application object, timing every event the GUI thread handles (outermost ones only)
// while armed: those of at least `keptMs` are kept, with the GUI thread's processor time in them,
// so that the longest waits can be put down to what ran meanwhile. Traced (a threshold above 0),
// it also reads the thread's time ready to run without a processor for every event, and keeps
// every stretch of at least the threshold between the event loop's waking and its next wait.
class TracingApplication : public QApplication {
public:
    static constexpr double keptMs = 2;
    struct Event {
        Clock::time_point start;
        Clock::time_point end;
        double cpuMs = 0;     // the GUI thread's own processor time in it
        double queuedMs = -1; // its time ready to run but waiting for a processor (traced only)
        int type = 0;
        const char* className = "";
        QString objectName;
        // Traced only: where in the kernel the GUI thread slept while the event lasted, in
        // milliseconds per place (sampled every millisecond once the event ran 5 ms).
        std::map<QString, double> blockedIn;
        // Traced only: the widgets' paints, polishes, layouts and shows delivered inside it, in
        // milliseconds per kind and receiver (a paint's own, without its children's).
        std::map<QString, double> inside;

        double ms() const { return msSince(start, end); }
        QString what() const
        {
            if (type < 0)
                return QString::fromLatin1(className);
            QString text = QString::fromLatin1(QMetaEnum::fromType<QEvent::Type>().valueToKey(type));
            if (text.isEmpty())
                text = QString::number(type);
            text += QStringLiteral(" to ") + QString::fromLatin1(className);
            if (!objectName.isEmpty())
                text += QStringLiteral(" \"") + objectName + QStringLiteral("\"");
            return text;
        }
    };
    using QApplication::QApplication;

    void arm(double traceMs)
    {
        m_armed = true;
        m_trace = traceMs;
        m_origin = Clock::now();
        m_events.clear();
        m_busy.clear();
        if (traceMs <= 0)
            return;
        startSampler();
        QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(thread());
        if (!m_hooked && dispatcher) {
            m_hooked = true;
            QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, dispatcher, [this] {
                if (!m_awake && m_trace > 0) {
                    Event stretch;
                    stretch.start = Clock::now();
                    stretch.cpuMs = threadCpuMs();
                    stretch.queuedMs = threadQueuedMs();
                    m_awake = stretch;
                }
            });
            QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, dispatcher, [this] {
                if (m_awake && m_trace > 0) {
                    Event stretch = *m_awake;
                    stretch.end = Clock::now();
                    if (stretch.ms() >= m_trace) {
                        stretch.cpuMs = threadCpuMs() - stretch.cpuMs;
                        stretch.queuedMs = threadQueuedMs() - stretch.queuedMs;
                        m_busy.push_back(stretch);
                    }
                }
                m_awake.reset();
            });
        }
    }
    void disarm()
    {
        m_armed = false;
        m_trace = 0;
        m_sampling = false;
        if (m_sampler.joinable())
            m_sampler.join();
    }
    ~TracingApplication() override { disarm(); }
    Clock::time_point origin() const { return m_origin; }
    // Keeps a stretch of the GUI thread's work outside any event (the program's making, before
    // the event loop runs) among the events, so that a wait it caused is put down to it.
    void noteOutsideEvents(const char* what, Clock::time_point start, double cpuMsAtStart, double queuedMsAtStart)
    {
        Event e;
        e.start = start;
        e.end = Clock::now();
        e.cpuMs = threadCpuMs() - cpuMsAtStart;
        e.queuedMs = threadQueuedMs() - queuedMsAtStart;
        e.className = what;
        e.type = -1;
        m_events.push_back(std::move(e));
    }
    // Every event of at least `keptMs`, in the order they ended.
    const std::vector<Event>& events() const { return m_events; }
    const std::vector<Event>& busy() const { return m_busy; }

    // Called at the end of every outermost event in which a widget was painted: the moment that
    // frame is whole. A paint's start says nothing of how long it takes.
    std::function<void(Clock::time_point)> onFrame;

    bool notify(QObject* receiver, QEvent* event) override
    {
        if (m_armed && event->type() == QEvent::Paint && receiver->isWidgetType()
            && QThread::currentThread() == thread())
            m_painted = true;
        if (m_armed && m_trace > 0 && m_depth > 0 && QThread::currentThread() == thread())
            return notifyInside(receiver, event);
        if (!m_armed || m_depth > 0 || QThread::currentThread() != thread())
            return QApplication::notify(receiver, event);
        // Named before delivery: the receiver may be gone after it.
        Event e;
        e.type = int(event->type());
        e.className = receiver->metaObject()->className();
        e.objectName = receiver->objectName();
        const bool traced = m_trace > 0;
        e.start = Clock::now();
        e.cpuMs = threadCpuMs();
        if (traced)
            e.queuedMs = threadQueuedMs();
        if (traced)
            m_eventStartNs.store(
                std::chrono::duration_cast<std::chrono::nanoseconds>(e.start.time_since_epoch()).count());
        ++m_depth;
        const bool result = QApplication::notify(receiver, event);
        --m_depth;
        e.end = Clock::now();
        if (traced) {
            m_eventStartNs.store(0);
            const std::lock_guard lock(m_samplesLock);
            e.blockedIn = std::exchange(m_samples, {});
            e.inside = std::exchange(m_inside, {});
        }
        if (m_painted) {
            m_painted = false;
            if (onFrame)
                onFrame(e.end);
        }
        if (e.ms() >= keptMs) {
            e.cpuMs = threadCpuMs() - e.cpuMs;
            if (traced)
                e.queuedMs = threadQueuedMs() - e.queuedMs;
            m_events.push_back(std::move(e));
        }
        return result;
    }

    // An event delivered inside the one being timed: the widgets' own work is tallied.
    bool notifyInside(QObject* receiver, QEvent* event)
    {
        const QEvent::Type type = event->type();
        if (!receiver->isWidgetType()
            || (type != QEvent::Paint && type != QEvent::Polish && type != QEvent::LayoutRequest && type != QEvent::Show
                && type != QEvent::Resize && type != QEvent::StyleChange))
            return QApplication::notify(receiver, event);
        QString what = QString::fromLatin1(QMetaEnum::fromType<QEvent::Type>().valueToKey(type))
            + QStringLiteral(" to ") + QString::fromLatin1(receiver->metaObject()->className());
        if (!receiver->objectName().isEmpty())
            what += QStringLiteral(" \"") + receiver->objectName() + QStringLiteral("\"");
        const auto start = Clock::now();
        ++m_depth;
        const bool result = QApplication::notify(receiver, event);
        --m_depth;
        m_inside[what] += msSince(start);
        return result;
    }

    // The kernel's count of this thread's time spent runnable on a run queue.
    static double threadQueuedMs()
    {
        char text[128] = {};
        const int fd = ::open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return 0;
        const ssize_t got = ::read(fd, text, sizeof text - 1);
        ::close(fd);
        if (got <= 0)
            return 0;
        const QList<QByteArray> fields = QByteArray(text, int(got)).split(' ');
        return fields.size() >= 2 ? fields[1].toDouble() / 1e6 : 0;
    }

    static double threadCpuMs()
    {
        timespec t{};
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return double(t.tv_sec) * 1000 + double(t.tv_nsec) / 1e6;
    }

private:
    // Samples the GUI thread's kernel stack while an event has lasted 5 ms and the thread is
    // asleep: a long event with little processor time and little time on a run queue was waiting
    // for something, and the stack says for what (a lock, memory mapping, a thread pool, a file).
    void startSampler()
    {
        if (m_sampling)
            return;
        m_sampling = true;
        const QString task = QStringLiteral("/proc/self/task/%1/").arg(::gettid());
        m_sampler = std::thread([this, stat = QFile::encodeName(task + QStringLiteral("stat")),
                                 stack = QFile::encodeName(task + QStringLiteral("stack"))] {
            constexpr auto period = std::chrono::milliseconds(1);
            while (m_sampling.load()) {
                std::this_thread::sleep_for(period);
                const qint64 start = m_eventStartNs.load();
                if (start == 0
                    || std::chrono::steady_clock::now().time_since_epoch() - std::chrono::nanoseconds(start)
                        < std::chrono::milliseconds(5))
                    continue;
                const QByteArray state = readSmall(stat.constData());
                const qsizetype close = state.lastIndexOf(')');
                if (close < 0 || close + 2 >= state.size() || (state[close + 2] != 'S' && state[close + 2] != 'D'))
                    continue;
                // The first frames past the scheduler's own: the place it waits in.
                QStringList frames;
                for (const QByteArray& line : readSmall(stack.constData()).split('\n')) {
                    const qsizetype space = line.indexOf(' ');
                    QByteArray name = line.mid(space + 1);
                    name = name.left(name.indexOf('+'));
                    if (name.isEmpty() || name.startsWith("schedule") || name.startsWith("__schedule")
                        || name.startsWith("io_schedule"))
                        continue;
                    frames.append(QString::fromLatin1(name));
                    if (frames.size() == 4)
                        break;
                }
                const QString where = frames.isEmpty() ? QStringLiteral("?") : frames.join(QStringLiteral(" < "));
                // The event may have ended meanwhile: its samples were taken already.
                if (m_eventStartNs.load() != start)
                    continue;
                const std::lock_guard lock(m_samplesLock);
                m_samples[where] += 1.0;
            }
        });
    }
    static QByteArray readSmall(const char* path)
    {
        char text[4096];
        const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return {};
        const ssize_t got = ::read(fd, text, sizeof text);
        ::close(fd);
        return got > 0 ? QByteArray(text, int(got)) : QByteArray();
    }

    std::atomic<bool> m_sampling{false};
    std::thread m_sampler;
    std::atomic<qint64> m_eventStartNs{0};
    std::mutex m_samplesLock;
    std::map<QString, double> m_samples;
    std::map<QString, double> m_inside;
    bool m_armed = false;
    bool m_painted = false;
    double m_trace = 0;
    int m_depth = 0;
    bool m_hooked = false;
    Clock::time_point m_origin;
    std::optional<Event> m_awake;
    std::vector<Event> m_events;
    std::vector<Event> m_busy;
};

// The event that took the largest share of [from, to]: what held up a call that waited then.
const TracingApplication::Event* heldUpBy(const std::vector<TracingApplication::Event>& events, Clock::time_point from,
                                          Clock::time_point to)
{
    const TracingApplication::Event* found = nullptr;
    Clock::duration most{};
    for (const auto& e : events) {
        const Clock::duration overlap = std::min(e.end, to) - std::max(e.start, from);
        if (overlap > most) {
            most = overlap;
            found = &e;
        }
    }
    return found;
}

LaunchOptions benchOptions()
{
    // "--validation": no scheduler, no notification question, no samples; the launch scan runs.
    return LaunchOptions::parse({QStringLiteral("plenwick"), LaunchOptions::validationSwitch});
}

// The application as main() makes it, except that its quit road does not end the event loop: a
// QCoreApplication::exit() would make every later event loop of this process return at once.
std::unique_ptr<PlenwickApp> makeProgram()
{
    PlenwickApp::Seams seams;
    seams.steps.exit = [](int) {};
    return std::make_unique<PlenwickApp>(benchOptions(), std::move(seams));
}

QAbstractButton* sidebarRow(QWidget* root, const QString& route)
{
    return root->findChild<QAbstractButton*>(QStringLiteral("sidebarRow.") + route);
}

void postClick(QWidget* target)
{
    const QPointF local(target->width() / 2.0, target->height() / 2.0);
    const QPointF global = target->mapToGlobal(local);
    QCoreApplication::postEvent(target,
                                new QMouseEvent(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton,
                                                Qt::NoModifier));
    QCoreApplication::postEvent(target,
                                new QMouseEvent(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton,
                                                Qt::NoModifier));
}

// The longest of some waits of the loop probe, and what the GUI thread did meanwhile.
struct LongestWait {
    double ms = 0;
    std::optional<TracingApplication::Event> cause;

    static LongestWait of(const std::vector<LoopProbe::Wait>& waits,
                          const std::vector<TracingApplication::Event>& events)
    {
        LongestWait longest;
        const LoopProbe::Wait* found = nullptr;
        for (const auto& w : waits) {
            if (!found || w.ms > found->ms)
                found = &w;
        }
        if (!found)
            return longest;
        longest.ms = found->ms;
        const auto waitedUntil = found->posted
            + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double, std::milli>(found->ms));
        if (const auto* e = heldUpBy(events, found->posted, waitedUntil))
            longest.cause = *e;
        return longest;
    }
    // "<event> (<ms> ms, <cpu> ms of processor)", or empty when no event of note ran meanwhile.
    QString causeText() const
    {
        if (!cause)
            return QString();
        return QStringLiteral("%1 (%2 ms, %3 ms of processor)")
            .arg(cause->what())
            .arg(std::round(cause->ms() * 10) / 10)
            .arg(std::round(cause->cpuMs * 10) / 10);
    }
};

std::vector<double> msOf(const std::vector<LoopProbe::Wait>& waits)
{
    std::vector<double> result;
    for (const auto& w : waits)
        result.push_back(w.ms);
    return result;
}

struct ScanFigures {
    // From the start of the program's making to the end of its first frame; and from this
    // process's start (the moment its parent spawned it) to the same end.
    double firstFrameMs = -1;
    double processFirstFrameMs = -1;
    double scanMs = 0;
    // When the scan started and ended, from the start of the program's making.
    double scanStartAtMs = -1;
    double scanEndAtMs = -1;
    // The process's resident memory at the measurement's end, in MiB.
    double residentMb = -1;
    // From the start (before the program is made: building it holds the loop up too) to the
    // scan's end; and of those, the calls posted once the first frame was whole (before it there
    // is no window to answer a person).
    std::vector<LoopProbe::Wait> waits;
    std::vector<LoopProbe::Wait> waitsAfterFirstFrame;
    // After the scan: its report's publication, the screens taking it and their first paint.
    std::vector<LoopProbe::Wait> endWaits;
    LongestWait longest;
    LongestWait longestAfterFirstFrame;
    LongestWait longestAtEnd;
    // The longest single event the GUI thread handled from the start to the measurement's end.
    std::optional<TracingApplication::Event> longestEvent;
    double reportPaintMs = -1;
    std::vector<double> clickToRoute;
    std::vector<double> clickToPaint;
    int clicksUnanswered = 0;
};

// This process's resident memory now, in MiB.
double residentMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
    return -1;
}

// How long the launch scan's measurement goes on after the scan's end.
constexpr int afterScanMs = 1500;

// The launch scan with the window shown, the loop probed and the sidebar clicked, until
// `afterScanMs` after its end. `spawned`: when this process was started.
ScanFigures measureLaunchScan(TracingApplication& app, double traceMs, std::optional<Clock::time_point> spawned)
{
    ScanFigures figures;
    const auto started = Clock::now();
    const double cpuAtStart = TracingApplication::threadCpuMs();
    const double queuedAtStart = TracingApplication::threadQueuedMs();
    app.arm(traceMs);
    // The probe's calls go to an object of their own, made before the program, so that none is
    // left queued for a probe that is gone.
    QObject probeContext;
    LoopProbe probe(&probeContext);
    std::optional<Clock::time_point> firstFrame;
    std::optional<Clock::time_point> scanStart;
    std::optional<Clock::time_point> scanEnd;
    std::optional<Clock::time_point> clickPosted;
    bool routeSeen = false;
    // Every moment below is a frame's end, not its paint's start.
    app.onFrame = [&](Clock::time_point end) {
        if (!firstFrame)
            firstFrame = end;
        if (scanEnd && figures.reportPaintMs < 0)
            figures.reportPaintMs = msSince(*scanEnd, end);
        if (clickPosted && routeSeen) {
            figures.clickToPaint.push_back(msSince(*clickPosted, end));
            clickPosted.reset();
        }
    };
    const auto owned = makeProgram();
    PlenwickApp& program = *owned;
    AppModel& model = program.model();
    QObject::connect(&model, &AppModel::phaseChanged, &program, [&] {
        if (model.phase().isScanning() && !scanStart)
            scanStart = Clock::now();
        if (!model.phase().isScanning() && scanStart && !scanEnd) {
            scanEnd = Clock::now();
            // The end is measured too: the report's publication and its first paint.
            QTimer::singleShot(afterScanMs, &app, [&app] { app.exit(0); });
        }
    });

    // Clicks: every 400 ms, the other of two sidebar rows.
    QObject::connect(&model, &AppModel::routeChanged, &program, [&] {
        if (clickPosted && !routeSeen) {
            routeSeen = true;
            figures.clickToRoute.push_back(msSince(*clickPosted));
        }
    });
    QTimer clicker;
    int clicks = 0;
    QObject::connect(&clicker, &QTimer::timeout, &program, [&] {
        if (clickPosted)
            ++figures.clicksUnanswered; // the previous click has not been painted yet
        const QString route = clicks++ % 2 == 0 ? QStringLiteral("projects") : QStringLiteral("overview");
        if (QAbstractButton* row = sidebarRow(program.mainWindow().centralWidget(), route)) {
            clickPosted = Clock::now();
            routeSeen = false;
            postClick(row);
        }
    });
    clicker.start(400);

    if (!program.start()) {
        std::fprintf(stderr, "the application did not start\n");
        std::exit(1);
    }
    QTimer::singleShot(std::chrono::minutes(30), &app, [&app] { app.exit(1); });
    app.noteOutsideEvents("the program's making and start, before the event loop", started, cpuAtStart, queuedAtStart);
    app.exec();
    app.disarm();
    app.onFrame = nullptr;
    clicker.stop();
    probe.stop();
    const auto& events = app.events();
    for (const auto& e : events) {
        if (!figures.longestEvent || e.ms() > figures.longestEvent->ms())
            figures.longestEvent = e;
    }
    if (scanEnd) {
        figures.waits = probe.waits(started, *scanEnd);
        figures.endWaits = probe.waits(*scanEnd, Clock::time_point::max());
        figures.longest = LongestWait::of(figures.waits, events);
        figures.longestAtEnd = LongestWait::of(figures.endWaits, events);
        if (firstFrame) {
            figures.waitsAfterFirstFrame = probe.waits(*firstFrame, *scanEnd);
            figures.longestAfterFirstFrame = LongestWait::of(figures.waitsAfterFirstFrame, events);
        }
    }
    if (firstFrame) {
        figures.firstFrameMs = msSince(started, *firstFrame);
        if (spawned)
            figures.processFirstFrameMs = msSince(*spawned, *firstFrame);
    }
    if (scanStart && scanEnd) {
        figures.scanMs = msSince(*scanStart, *scanEnd);
        figures.scanStartAtMs = msSince(started, *scanStart);
        figures.scanEndAtMs = msSince(started, *scanEnd);
    }
    figures.residentMb = residentMb();
    // Leave by the quit road, as a person would.
    bool quitDone = false;
    program.quit().then(&program, [&] { quitDone = true; });
    while (!quitDone)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return figures;
}

struct CancelFigure {
    double toIdleMs = -1;        // from the request to the model's leaving its scanning phase
    bool scanEndedFirst = false; // the scan was over before the cancel was due: nothing timed
    double scanMs = -1;          // the scan's own length, when nothing was cancelled
};

// "Cancel scan" `fraction` of the way into a launch scan of `scanMs` with the window shown, as in
// measureLaunchScan. With a negative fraction nothing is cancelled: the scan's own length.
CancelFigure measureCancel(double fraction, double scanMs)
{
    CancelFigure figure;
    std::optional<Clock::time_point> scanStarted;
    const auto owned = makeProgram();
    PlenwickApp& program = *owned;
    AppModel& model = program.model();
    std::optional<Clock::time_point> cancelledAt;
    QEventLoop loop;
    QObject::connect(&model, &AppModel::phaseChanged, &program, [&] {
        if (model.phase().isScanning())
            return;
        if (cancelledAt)
            figure.toIdleMs = msSince(*cancelledAt);
        else if (fraction < 0 && scanStarted)
            figure.scanMs = msSince(*scanStarted);
        else
            figure.scanEndedFirst = true;
        loop.quit();
    });
    QObject::connect(
        &model, &AppModel::phaseChanged, &program,
        [&] {
            scanStarted = Clock::now();
            if (model.phase().isScanning() && fraction >= 0)
                QTimer::singleShot(int(fraction * scanMs), &program, [&] {
                    // Only a scan still under way can be cancelled: one whose report is already on
                    // its way to the window has ended, though the phase says scanning until it shows.
                    if (!model.phase().isScanning() || !model.scanCancellation())
                        return;
                    cancelledAt = Clock::now();
                    model.cancelScan();
                });
        },
        Qt::SingleShotConnection);
    if (!program.start()) {
        std::fprintf(stderr, "the application did not start\n");
        std::exit(1);
    }
    QTimer::singleShot(std::chrono::minutes(30), &loop, &QEventLoop::quit);
    loop.exec();
    bool quitDone = false;
    program.quit().then(&program, [&] { quitDone = true; });
    while (!quitDone)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return figure;
}

// The child: the application as main() runs it, saying on standard output when its scan starts
// and when a removal runs. With `clean`, every safe finding is cleaned once the scan is done.
int runChild(int argc, char** argv, bool clean)
{
    QuitSignals::install();
    QApplication app(argc, argv);
    QuitSignals quitSignals;
    QApplication::setQuitOnLastWindowClosed(false);
    const LaunchOptions options = benchOptions();
    PlenwickApp::applyLanguages(options, Preferences::shared());
    PlenwickApp program(options);
    QObject::connect(&quitSignals, &QuitSignals::received, &program, [&program] { program.quit(); });
    AppModel& model = program.model();
    bool saidScanning = false;
    bool saidScanned = false;
    QObject::connect(&model, &AppModel::phaseChanged, &program, [&] {
        if (model.phase().isScanning() && !saidScanning) {
            saidScanning = true;
            std::printf("scanning\n");
            std::fflush(stdout);
        }
        if (!model.phase().isScanning() && saidScanning && !saidScanned) {
            saidScanned = true;
            std::printf("scanned\n");
            std::fflush(stdout);
        }
        if (clean && model.phase().kind == AppModel::Phase::Kind::done
            && model.cleanPhase().kind == AppModel::CleanPhase::Kind::none) {
            model.selectAllSafe();
            model.requestClean();
            if (model.cleanPhase().kind == AppModel::CleanPhase::Kind::confirming)
                model.performClean();
        }
    });
    QObject::connect(&model, &AppModel::cleanPhaseChanged, &program, [&] {
        static bool said = false;
        static bool saidEnd = false;
        if (model.cleanPhase().kind == AppModel::CleanPhase::Kind::running && !said) {
            said = true;
            std::printf("removing\n");
            std::fflush(stdout);
        }
        if (model.cleanPhase().kind == AppModel::CleanPhase::Kind::finished && said && !saidEnd) {
            saidEnd = true;
            std::printf("removed\n");
            std::fflush(stdout);
        }
    });
    if (!program.start())
        return 3;
    return app.exec();
}

struct QuitFigure {
    double exitMs = -1;
    int status = -1;
    bool stillWorking = false; // the work had not ended when the signal went
};

// Starts the child, waits for `line`, waits `delayMs` more, sends SIGTERM and times the exit.
QuitFigure measureQuit(const QString& self, const QStringList& arguments, const QByteArray& line, double delayMs)
{
    QuitFigure figure;
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(self, arguments);
    if (!child.waitForStarted(30'000))
        return figure;
    QByteArray seen;
    QElapsedTimer waiting;
    waiting.start();
    while (!seen.contains(line) && waiting.elapsed() < 30 * 60 * 1000) {
        if (!child.waitForReadyRead(1000) && child.state() == QProcess::NotRunning)
            return figure;
        seen += child.readAllStandardOutput();
    }
    std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(delayMs));
    seen += child.readAllStandardOutput();
    const QByteArray ended = line == "scanning" ? QByteArray("scanned") : QByteArray("removed");
    figure.stillWorking = !seen.contains(ended);
    const auto signalled = Clock::now();
    ::kill(pid_t(child.processId()), SIGTERM);
    child.waitForFinished(10 * 60 * 1000);
    figure.exitMs = msSince(signalled);
    figure.status = child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
    return figure;
}

// A home of its own with one large npm cache to remove.
void makeRemovalHome(const QString& home, int files)
{
    const QString base = home + QStringLiteral("/.npm/_cacache/content-v2");
    const QByteArray payload(3000, 'x');
    for (int i = 0; i < files; ++i) {
        const QString folder = base + QStringLiteral("/d%1").arg(i / 200);
        if (i % 200 == 0)
            QDir().mkpath(folder);
        QFile file(folder + QStringLiteral("/f%1").arg(i % 200));
        if (file.open(QIODevice::WriteOnly))
            file.write(payload);
    }
}

QJsonArray toArray(const std::vector<double>& values)
{
    QJsonArray array;
    for (const double v : values)
        array.append(std::round(v * 10) / 10);
    return array;
}

// A value given after `name` on the command line, or `fallback`.
QString option(const QStringList& arguments, const QString& name, const QString& fallback = QString())
{
    const qsizetype at = arguments.indexOf(name);
    return at >= 0 && at + 1 < arguments.size() ? arguments[at + 1] : fallback;
}

// Runs this program again with `arguments`, in a scratch folder of its own over `home`, and
// hands on every JSON line it prints; returns them. Every run is a fresh process: nothing the
// program caches or warms (fonts, styles, allocations, the lazily made screens) carries over.
QList<QJsonObject> runFresh(const QString& self, const QString& home, QStringList arguments)
{
    QTemporaryDir scratch;
    prepareEnvironment(home, scratch.path());
    arguments << QStringLiteral("--spawned-at")
              << QString::number(
                     std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count());
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(self, arguments);
    QList<QJsonObject> lines;
    if (!child.waitForStarted(30'000))
        return lines;
    QByteArray pending;
    const auto take = [&] {
        pending += child.readAllStandardOutput();
        qsizetype end;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QByteArray line = pending.left(end);
            pending.remove(0, end + 1);
            const QJsonDocument document = QJsonDocument::fromJson(line);
            if (document.isObject()) {
                lines.append(document.object());
                bench::printJsonLine(document.object());
            }
        }
    };
    QElapsedTimer waiting;
    waiting.start();
    while (child.state() != QProcess::NotRunning && waiting.elapsed() < 60 * 60 * 1000) {
        child.waitForReadyRead(1000);
        take();
    }
    child.waitForFinished(10'000);
    take();
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        std::fprintf(stderr, "a run of %s ended abnormally\n", qPrintable(arguments.join(QLatin1Char(' '))));
    return lines;
}

// The median, least and largest of a figure over runs.
QJsonObject spread(std::vector<double> values)
{
    if (values.empty())
        return {};
    const auto round1 = [](double v) { return std::round(v * 10) / 10; };
    const auto [least, most] = std::minmax_element(values.begin(), values.end());
    return {{"median", round1(bench::median(values))}, {"min", round1(*least)}, {"max", round1(*most)}};
}

// Where an event's thread slept, in milliseconds per place, most first.
QJsonObject blockedIn(const TracingApplication::Event& e)
{
    QJsonObject places;
    for (const auto& [where, ms] : e.blockedIn)
        places.insert(where, ms);
    return places;
}

// The largest of the work delivered inside an event (at most eight, of 1 ms or more).
QJsonObject largestInside(const TracingApplication::Event& e)
{
    std::vector<std::pair<double, QString>> all;
    for (const auto& [what, ms] : e.inside)
        if (ms >= 1)
            all.emplace_back(ms, what);
    std::sort(all.begin(), all.end(), std::greater<>());
    QJsonObject largest;
    for (size_t i = 0; i < all.size() && i < 8; ++i)
        largest.insert(all[i].second, std::round(all[i].first * 10) / 10);
    return largest;
}

// The child of one launch scan: measures it and prints its lines.
int scanRun(int argc, char** argv, const QStringList& arguments)
{
    const int run = option(arguments, QStringLiteral("--run"), QStringLiteral("1")).toInt();
    const double traceMs = option(arguments, QStringLiteral("--trace-events"), QStringLiteral("0")).toDouble();
    std::optional<Clock::time_point> spawned;
    const QString spawnedAt = option(arguments, QStringLiteral("--spawned-at"));
    if (!spawnedAt.isEmpty())
        spawned = Clock::time_point(
            std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(spawnedAt.toLongLong())));
    const QString home = QDir::homePath();

    TracingApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    PlenwickApp::applyLanguages(benchOptions(), Preferences::shared());
    const ScanFigures f = measureLaunchScan(app, traceMs, spawned);
    const auto round1 = [](double v) { return std::round(v * 10) / 10; };
    if (traceMs > 0) {
        for (const auto& e : app.events()) {
            if (e.ms() < traceMs)
                continue;
            bench::printJsonLine({{"bench", "responsiveness.longEvent"},
                                  {"run", run},
                                  {"atMs", std::round(msSince(app.origin(), e.start))},
                                  {"ms", round1(e.ms())},
                                  {"cpuMs", round1(e.cpuMs)},
                                  {"queuedMs", round1(e.queuedMs)},
                                  {"blockedIn", blockedIn(e)},
                                  {"inside", largestInside(e)},
                                  {"event", e.what()}});
        }
        for (const auto& b : app.busy())
            bench::printJsonLine({{"bench", "responsiveness.busy"},
                                  {"run", run},
                                  {"atMs", std::round(msSince(app.origin(), b.start))},
                                  {"ms", round1(b.ms())},
                                  {"cpuMs", round1(b.cpuMs)},
                                  {"queuedMs", round1(b.queuedMs)}});
    }
    const std::vector<double> waits = msOf(f.waits);
    const std::vector<double> waitsAfterFirstFrame = msOf(f.waitsAfterFirstFrame);
    const TracingApplication::Event longestEvent = f.longestEvent.value_or(TracingApplication::Event{});
    bench::printJsonLine({{"bench", "responsiveness.scan"},
                          {"home", home},
                          {"platform", QGuiApplication::platformName()},
                          {"run", run},
                          {"firstFrameMs", round1(f.firstFrameMs)},
                          {"processFirstFrameMs", round1(f.processFirstFrameMs)},
                          {"scanMs", std::round(f.scanMs)},
                          {"scanStartAtMs", std::round(f.scanStartAtMs)},
                          {"scanEndAtMs", std::round(f.scanEndAtMs)},
                          {"residentMb", std::round(f.residentMb)},
                          {"loopWaitMaxMs", round1(f.longest.ms)},
                          {"loopWaitMaxCause", f.longest.causeText()},
                          {"loopWaitP99Ms", round1(percentile(waits, 0.99))},
                          {"loopProbes", int(waits.size())},
                          {"loopWaitMaxAfterFirstFrameMs", round1(f.longestAfterFirstFrame.ms)},
                          {"loopWaitMaxAfterFirstFrameCause", f.longestAfterFirstFrame.causeText()},
                          {"loopWaitP99AfterFirstFrameMs", round1(percentile(waitsAfterFirstFrame, 0.99))},
                          {"reportPaintMs", round1(f.reportPaintMs)},
                          {"endLoopWaitMaxMs", round1(f.longestAtEnd.ms)},
                          {"endLoopWaitMaxCause", f.longestAtEnd.causeText()},
                          {"longestEventMs", round1(longestEvent.ms())},
                          {"longestEventCpuMs", round1(longestEvent.cpuMs)},
                          {"longestEvent", f.longestEvent ? longestEvent.what() : QString()},
                          {"clickToRouteMedianMs", round1(median(f.clickToRoute))},
                          {"clickToRouteMaxMs", round1(percentile(f.clickToRoute, 1.0))},
                          {"clickToPaintMedianMs", round1(median(f.clickToPaint))},
                          {"clickToPaintMaxMs", round1(percentile(f.clickToPaint, 1.0))},
                          {"clicks", int(f.clickToRoute.size())},
                          {"clicksOverlapped", f.clicksUnanswered}});
    return f.scanMs > 0 ? 0 : 1;
}

// The child of one cancel (a negative fraction: one plain scan): prints its one line.
int cancelRun(int argc, char** argv, const QStringList& arguments)
{
    const double fraction = option(arguments, QStringLiteral("--fraction"), QStringLiteral("-1")).toDouble();
    const double scanMs = option(arguments, QStringLiteral("--scan-ms"), QStringLiteral("0")).toDouble();
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    PlenwickApp::applyLanguages(benchOptions(), Preferences::shared());
    const CancelFigure f = measureCancel(fraction, scanMs);
    QJsonObject line{{"bench", "responsiveness.cancelRun"}, {"fraction", fraction}};
    if (f.scanMs >= 0)
        line.insert(QStringLiteral("scanMs"), std::round(f.scanMs));
    if (f.toIdleMs >= 0)
        line.insert(QStringLiteral("toIdleMs"), std::round(f.toIdleMs * 10) / 10);
    line.insert(QStringLiteral("scanEndedFirst"), f.scanEndedFirst);
    bench::printJsonLine(line);
    return 0;
}

} // namespace

// What --help prints.
constexpr const char kUsage[] =
    "usage: plenwick-responsiveness-bench HOME [--runs N] [--only scan|cancel|quit] [--scan-ms MS]\n"
    "                                     [--removal-files N] [--trace-events MS]\n"
    "Runs the whole application on HOME (read only) and times how it answers during the launch scan,\n"
    "a cancel and a quit, N runs each (default 1). It runs on the platform QT_QPA_PLATFORM names,\n"
    "offscreen by default.\n";

int main(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    // The children's own modes: the environment was prepared by the parent.
    if (arguments.size() >= 2
        && (arguments[1] == QStringLiteral("--child") || arguments[1] == QStringLiteral("--child-clean")))
        return runChild(argc, argv, arguments[1] == QStringLiteral("--child-clean"));
    if (arguments.size() >= 2 && arguments[1] == QStringLiteral("--scan-run"))
        return scanRun(argc, argv, arguments);
    if (arguments.size() >= 2 && arguments[1] == QStringLiteral("--cancel-run"))
        return cancelRun(argc, argv, arguments);

    QString home;
    int runs = 1;
    int removalFiles = 100'000;
    QString only;
    double givenScanMs = 0;
    QString traceMs = QStringLiteral("0");
    bench::CommandLine options(argc, argv, kUsage);
    while (options.next()) {
        if (options.is("--only")) {
            only = QString::fromLocal8Bit(options.value());
            if (only != QLatin1String("scan") && only != QLatin1String("cancel") && only != QLatin1String("quit"))
                options.fail("--only takes scan, cancel or quit, not \"" + only.toStdString() + "\"");
        } else if (options.is("--scan-ms")) {
            givenScanMs = options.number();
        } else if (options.is("--runs")) {
            runs = options.count();
        } else if (options.is("--trace-events")) {
            traceMs = QString::number(options.number());
        } else if (options.is("--removal-files")) {
            removalFiles = options.count();
        } else if (options.isOperand() && home.isEmpty()) {
            home = QDir(QFile::decodeName(options.current())).absolutePath();
        } else {
            options.unknown();
        }
    }
    if (home.isEmpty())
        options.fail("no HOME given");
    QCoreApplication parent(argc, argv);
    const QString self = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));

    const auto wanted = [&only](const char* phase) { return only.isEmpty() || only == QLatin1String(phase); };
    if (wanted("scan")) {
        std::map<QString, std::vector<double>> figures;
        int over50 = 0;
        int measured = 0;
        for (int run = 0; run < runs; ++run) {
            for (const QJsonObject& line :
                 runFresh(self, home,
                          {QStringLiteral("--scan-run"), QStringLiteral("--run"), QString::number(run + 1),
                           QStringLiteral("--trace-events"), traceMs})) {
                if (line.value(QStringLiteral("bench")).toString() != QStringLiteral("responsiveness.scan"))
                    continue;
                ++measured;
                for (const char* key :
                     {"firstFrameMs", "processFirstFrameMs", "scanMs", "loopWaitMaxMs", "loopWaitMaxAfterFirstFrameMs",
                      "endLoopWaitMaxMs", "longestEventMs", "longestEventCpuMs", "reportPaintMs", "clickToPaintMaxMs"})
                    figures[QLatin1String(key)].push_back(line.value(QLatin1String(key)).toDouble());
                if (std::max(line.value(QStringLiteral("loopWaitMaxMs")).toDouble(),
                             line.value(QStringLiteral("endLoopWaitMaxMs")).toDouble())
                    > 50)
                    ++over50;
            }
        }
        QJsonObject summary{{"bench", "responsiveness.scanRuns"},
                            {"home", home},
                            {"runs", measured},
                            {"runsWaitingOver50Ms", over50}};
        for (const auto& [key, values] : figures)
            summary.insert(key, spread(values));
        bench::printJsonLine(summary);
    }

    // Cancels and quits are timed against scans started the same way, without the probes.
    double plainScanMs = givenScanMs;
    if (plainScanMs <= 0 && (wanted("cancel") || wanted("quit"))) {
        std::vector<double> lengths;
        for (int run = 0; run < runs; ++run) {
            for (const QJsonObject& line :
                 runFresh(self, home,
                          {QStringLiteral("--cancel-run"), QStringLiteral("--fraction"), QStringLiteral("-1")}))
                if (line.contains(QStringLiteral("scanMs")))
                    lengths.push_back(line.value(QStringLiteral("scanMs")).toDouble());
        }
        plainScanMs = bench::median(lengths);
        bench::printJsonLine({{"bench", "responsiveness.plainScan"}, {"scanMs", toArray(lengths)}});
    }
    for (const double fraction : {0.1, 0.5, 0.9}) {
        if (!wanted("cancel"))
            break;
        std::vector<double> answers;
        int endedFirst = 0;
        for (int run = 0; run < runs; ++run) {
            for (const QJsonObject& line :
                 runFresh(self, home,
                          {QStringLiteral("--cancel-run"), QStringLiteral("--fraction"), QString::number(fraction),
                           QStringLiteral("--scan-ms"), QString::number(plainScanMs)})) {
                if (line.value(QStringLiteral("scanEndedFirst")).toBool())
                    ++endedFirst;
                else if (line.contains(QStringLiteral("toIdleMs")))
                    answers.push_back(line.value(QStringLiteral("toIdleMs")).toDouble());
            }
        }
        // A cancel that found the scan over timed nothing: it is counted apart, never as a figure.
        QJsonObject line{{"bench", "responsiveness.cancel"},
                         {"fraction", fraction},
                         {"scanMs", std::round(plainScanMs)},
                         {"toIdleMs", toArray(answers)},
                         {"scanEndedFirst", endedFirst}};
        if (!answers.empty())
            line.insert(QStringLiteral("toIdleMedianMs"), std::round(bench::median(answers) * 10) / 10);
        bench::printJsonLine(line);
    }
    if (!wanted("quit"))
        return 0;
    QTemporaryDir scratch;
    prepareEnvironment(home, scratch.path());
    for (const double fraction : {0.1, 0.5, 0.9}) {
        std::vector<double> exits;
        QJsonArray statuses;
        QJsonArray during;
        for (int run = 0; run < runs; ++run) {
            const QuitFigure f = measureQuit(self, {QStringLiteral("--child")}, "scanning", fraction * plainScanMs);
            exits.push_back(f.exitMs);
            statuses.append(f.status);
            during.append(f.stillWorking);
        }
        bench::printJsonLine({{"bench", "responsiveness.quit"},
                              {"during", "scan"},
                              {"fraction", fraction},
                              {"scanMs", std::round(plainScanMs)},
                              {"stillScanning", during},
                              {"toExitMs", toArray(exits)},
                              {"toExitMedianMs", std::round(median(exits) * 10) / 10},
                              {"exitStatus", statuses}});
    }

    // During a removal: a home of its own, made again for every run.
    std::vector<double> exits;
    QJsonArray statuses;
    QJsonArray during;
    for (int run = 0; run < runs; ++run) {
        QTemporaryDir removalHome;
        makeRemovalHome(removalHome.path(), removalFiles);
        QTemporaryDir removalScratch;
        prepareEnvironment(removalHome.path(), removalScratch.path());
        const QuitFigure f = measureQuit(self, {QStringLiteral("--child-clean")}, "removing", 300);
        exits.push_back(f.exitMs);
        statuses.append(f.status);
        during.append(f.stillWorking);
    }
    bench::printJsonLine({{"bench", "responsiveness.quit"},
                          {"during", "removal"},
                          {"files", removalFiles},
                          {"stillRemoving", during},
                          {"toExitMs", toArray(exits)},
                          {"toExitMedianMs", std::round(median(exits) * 10) / 10},
                          {"exitStatus", statuses}});
    return 0;
}
