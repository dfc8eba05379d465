// How fast Settings answers a change, whatever its lists hold, offscreen over a temporary home
// with a real settings file (the file store at a temporary XDG_CONFIG_HOME; nothing of the real
// home is read or written).
//
// A change: a protected path added and taken away, a module switched and the schedule switched,
// with 0, 100 and 1,000 protected paths in the file. For each, the click's own event (press and
// release), the window's thread's whole time spent for the change until it has settled (the
// file's answer heard and the event loop quiet again) and of it what went to drawing the window
// (the offscreen window is drawn as a shown one is), that thread's processor time, and how often
// the window's thread opened preferences.json meanwhile (every open of the file on that thread is
// counted, whoever makes it).
//
// A record of changes not saved (changes-not-saved.json beside the settings) of N valid changes
// found at start and stored with the lock free, with Settings shown and without a window: the
// start (the model made, the screen made and drawn), the longest the event loop stalled after it
// (the lateness of a 10 ms timer), the longest single event, the time until every change is
// stored and the screen shows it, and the window's thread's opens of preferences.json.
//
// The same record found at start while another program keeps the settings' lock, so that every
// change stands: the start with Settings shown and the longest the event loop stalled until every
// change stood refused; Settings shown again (made and drawn, the window's thread's whole time until
// the event loop is quiet); a scroll step of the page (a notch of the wheel over the changes, and
// the thumb dragged to places along the page); and a read of the window's accessible tree in this
// process (each object's role, name, states and place, and its children).
//
// One JSON line per measured thing, milliseconds.
//
//     plenwick-settings-bench [--paths 0,100,1000] [--runs N] [--records 1001,3000] [--limit S]
//                             [--only changes|records|kept] [--trace MS]

#include "AppModel.h"
#include "BenchJson.h"
#include "BenchSupport.h"
#include "Desktop/DesktopNotifier.h"
#include "Desktop/FolderChooser.h"
#include "Desktop/LoginItem.h"
#include "InterfaceStrings.h"
#include "Notifier.h"
#include "PictureSupport.h"
#include "Platform/DefaultsStore.h"
#include "Screens/Settings/ChipFlow.h"
#include "Screens/Settings/SettingsView.h"
#include "Support/CoreStrings.h"
#include "Updater.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMouseEvent>
#include <QPointer>
#include <QProcess>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstring>
#include <ctime>
#include <dlfcn.h>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <pthread.h>
#include <string>
#include <vector>

using namespace plenwick;

// --- The opens of preferences.json on the window's thread ----------------------------------------
// Every open the program makes goes through these, whichever layer makes it: the one that names
// the settings file on the window's thread is counted, then the system's own is called.

namespace {

std::atomic<bool> g_counting{false};
pthread_t g_windowThread;
std::atomic<long> g_windowOpens{0};

void noteOpen(const char* path)
{
    if (!g_counting.load(std::memory_order_relaxed) || !path)
        return;
    const size_t length = std::strlen(path);
    static constexpr char kName[] = "/preferences.json";
    constexpr size_t kNameLength = sizeof kName - 1;
    if (length >= kNameLength && std::strcmp(path + length - kNameLength, kName) == 0
        && pthread_equal(pthread_self(), g_windowThread))
        g_windowOpens.fetch_add(1, std::memory_order_relaxed);
}

template <typename Function>
Function real(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

mode_t modeOf(int flags, va_list arguments)
{
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? mode_t(va_arg(arguments, int)) : 0;
}

} // namespace

extern "C" {

int open(const char* path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeOf(flags, arguments);
    va_end(arguments);
    noteOpen(path);
    static const auto system = real<int (*)(const char*, int, ...)>("open");
    return system(path, flags, mode);
}

int open64(const char* path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeOf(flags, arguments);
    va_end(arguments);
    noteOpen(path);
    static const auto system = real<int (*)(const char*, int, ...)>("open64");
    return system(path, flags, mode);
}

int openat(int folder, const char* path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeOf(flags, arguments);
    va_end(arguments);
    noteOpen(path);
    static const auto system = real<int (*)(int, const char*, int, ...)>("openat");
    return system(folder, path, flags, mode);
}

int openat64(int folder, const char* path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeOf(flags, arguments);
    va_end(arguments);
    noteOpen(path);
    static const auto system = real<int (*)(int, const char*, int, ...)>("openat64");
    return system(folder, path, flags, mode);
}

} // extern "C"

namespace {

// --- The window's thread's time --------------------------------------------------------------

// Sums the time the window's thread spends handling events (outermost deliveries only), and keeps
// the longest.
class TimedApplication final : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override
    {
        if (m_depth++ > 0) {
            const bool handled = QApplication::notify(receiver, event);
            --m_depth;
            return handled;
        }
        // The receiver may go with its event (a deferred delete).
        const char* receiverClass = receiver->metaObject()->className();
        const int type = int(event->type());
        QElapsedTimer took;
        took.start();
        const bool handled = QApplication::notify(receiver, event);
        const qint64 nanoseconds = took.nsecsElapsed();
        --m_depth;
        busy += nanoseconds;
        if (type == int(QEvent::UpdateRequest) || type == int(QEvent::Paint))
            painting += nanoseconds;
        ++deliveries;
        if (traceFrom >= 0 && nanoseconds >= traceFrom)
            std::fprintf(stderr, "event %d to %s: %.2f ms\n", type, receiverClass, nanoseconds / 1e6);
        if (nanoseconds > longest) {
            longest = nanoseconds;
            longestWhat = QStringLiteral("%1 to %2").arg(type).arg(QString::fromLatin1(receiverClass));
        }
        return handled;
    }

    void restart()
    {
        busy = 0;
        painting = 0;
        longest = 0;
        deliveries = 0;
        longestWhat.clear();
    }

    qint64 busy = 0;
    // Of `busy`, what went to drawing the window (its update requests).
    qint64 painting = 0;
    qint64 longest = 0;
    qint64 deliveries = 0;
    QString longestWhat;
    // Every delivery that takes at least this many nanoseconds is printed (none when negative).
    qint64 traceFrom = -1;

private:
    int m_depth = 0;
};

TimedApplication* application()
{
    return static_cast<TimedApplication*>(QCoreApplication::instance());
}

double threadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// --- The desktop, faked ------------------------------------------------------------------------

class SilentDesktop final : public DesktopNotifier {
public:
    QFuture<void> post(const QString&, const QString&, const QString&) override { return QtFuture::makeReadyFuture(); }
    Authorization authorization() const override { return Authorization::authorized; }
    QFuture<void> requestAuthorization() override { return QtFuture::makeReadyFuture(); }
};

class AnsweringChooser final : public FolderChooser {
public:
    std::optional<QString> chooseFolder(QWidget*, const Request&) override { return answer; }
    std::optional<QString> answer;
};

// A temporary home: HOME and the XDG folders inside it, for this process.
class TemporaryHome {
public:
    TemporaryHome()
    {
        for (const char* folder : {".config", ".local/share", ".cache", "run"})
            QDir(m_dir.path()).mkpath(QString::fromLatin1(folder));
        QFile::setPermissions(path() + QStringLiteral("/run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("HOME", QFile::encodeName(path()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(path() + QStringLiteral("/.config")));
        qputenv("XDG_DATA_HOME", QFile::encodeName(path() + QStringLiteral("/.local/share")));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(path() + QStringLiteral("/.cache")));
    }
    QString path() const { return m_dir.path(); }
    QString settingsFolder() const { return path() + QStringLiteral("/.config/Plenwick"); }

private:
    QTemporaryDir m_dir;
};

QString protectedPath(const QString& home, const char* kind, int i)
{
    return QStringLiteral("%1/%2/folder-%3").arg(home, QString::fromLatin1(kind)).arg(i, 4, 10, QLatin1Char('0'));
}

// A model over the settings file of `home` as the program has it, with the desktop faked.
struct Program {
    explicit Program(const TemporaryHome& home)
        : store(std::make_shared<FileDefaultsStore>(FileDefaultsStore::standardPath())),
          updater([](const QString&) { return std::optional<QVariant>(); }, QStringList(), nullptr)
    {
        AppModel::Services services;
        services.scanOperation = [](const ScanContext&, const AppModel::ModuleFinished&) { return ScanReport(); };
        services.preferences = Preferences(store, home.path());
        services.home = home.path();
        services.recordsDiskState = false;
        services.historyDirectory = home.path() + QStringLiteral("/.local/share/Plenwick");
        services.toolRunner = ProcessRunner(QStringList{});
        services.notifier = std::make_shared<Notifier>(std::make_shared<SilentDesktop>(), services.preferences);
        services.desktop.fullDiskAccess = [] { return true; };
        services.desktop.loginItem = std::make_shared<AutostartLoginItem>(home.path() + QStringLiteral("/.config"),
                                                                          QStringLiteral("/opt/Plenwick/plenwick"));
        services.desktop.updater = &updater;
        services.desktop.folderChooser = chooser;
        services.desktop.openURL = [](const QUrl&) {};
        services.desktop.relaunch = [] {};
        model = std::make_unique<AppModel>(services);
    }

    std::shared_ptr<FileDefaultsStore> store;
    std::shared_ptr<AnsweringChooser> chooser = std::make_shared<AnsweringChooser>();
    Updater updater;
    std::unique_ptr<AppModel> model;
};

void click(QWidget* widget)
{
    const QPointF point = QRectF(widget->rect()).center();
    const QPointF global = widget->mapToGlobal(point);
    QMouseEvent press(QEvent::MouseButtonPress, point, global, Qt::LeftButton, Qt::LeftButton, {});
    QApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, point, global, Qt::LeftButton, Qt::NoButton, {});
    QApplication::sendEvent(widget, &release);
}

// Runs the event loop for `ms` milliseconds, waiting for events rather than looking for them;
// how many deliveries were made meanwhile, the timer that ends the wait left out.
qint64 runFor(int ms)
{
    static QTimer* const wake = [] {
        auto* timer = new QTimer(QCoreApplication::instance());
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
        return timer;
    }();
    const qint64 before = application()->deliveries;
    QEventLoop loop;
    const QMetaObject::Connection ends = QObject::connect(wake, &QTimer::timeout, &loop, &QEventLoop::quit);
    wake->start(ms);
    loop.exec();
    QObject::disconnect(ends);
    return application()->deliveries - before - 1;
}

// Runs the event loop until every change asked for has ended and nothing more is delivered for
// 30 ms (at most `limit` seconds); whether it did within the limit.
bool settle(AppModel& model, double limit = 10)
{
    QElapsedTimer since;
    since.start();
    while (since.elapsed() < limit * 1000) {
        if (model.settingsChanges().writesPending()) {
            runFor(2);
            continue;
        }
        if (runFor(30) <= 0 && !model.settingsChanges().writesPending())
            return true;
    }
    return false;
}

struct ChangeFigures {
    std::vector<double> click;
    std::vector<double> busy;
    std::vector<double> painting;
    std::vector<double> processor;
    std::vector<double> opens;
    double longestEvent = 0;
    QString longestWhat;
    int unsettled = 0;
};

void printChange(const char* change, int paths, const ChangeFigures& f)
{
    QJsonObject line{{QStringLiteral("bench"), QStringLiteral("settings-change")},
                     {QStringLiteral("change"), QString::fromLatin1(change)},
                     {QStringLiteral("paths"), paths},
                     {QStringLiteral("runs"), int(f.click.size())},
                     {QStringLiteral("click_ms"), bench::median(f.click) * 1000},
                     {QStringLiteral("click_max_ms"), *std::max_element(f.click.cbegin(), f.click.cend()) * 1000},
                     {QStringLiteral("window_ms"), bench::median(f.busy) * 1000},
                     {QStringLiteral("window_max_ms"), *std::max_element(f.busy.cbegin(), f.busy.cend()) * 1000},
                     {QStringLiteral("window_painting_ms"), bench::median(f.painting) * 1000},
                     {QStringLiteral("window_cpu_ms"), bench::median(f.processor) * 1000},
                     {QStringLiteral("preferences_opens"), bench::median(f.opens)},
                     {QStringLiteral("longest_event_ms"), f.longestEvent * 1000},
                     {QStringLiteral("longest_event"), f.longestWhat}};
    if (f.unsettled > 0)
        line.insert(QStringLiteral("unsettled"), f.unsettled);
    bench::printJsonLine(line);
}

// One change, measured from the click until it has settled.
void measure(AppModel& model, ChangeFigures& figures, const std::function<QWidget*()>& control)
{
    QWidget* target = control();
    if (!target) {
        ++figures.unsettled;
        return;
    }
    application()->restart();
    g_windowOpens = 0;
    const double processorBefore = threadSeconds();
    QElapsedTimer took;
    took.start();
    click(target);
    figures.click.push_back(took.nsecsElapsed() / 1e9);
    if (!settle(model))
        ++figures.unsettled;
    figures.processor.push_back(threadSeconds() - processorBefore);
    figures.busy.push_back(application()->busy / 1e9);
    figures.painting.push_back(application()->painting / 1e9);
    figures.opens.push_back(double(g_windowOpens.load()));
    if (application()->longest / 1e9 > figures.longestEvent) {
        figures.longestEvent = application()->longest / 1e9;
        figures.longestWhat = application()->longestWhat;
    }
}

void measureChanges(int paths, int runs)
{
    const TemporaryHome home;
    {
        FileDefaultsStore file(FileDefaultsStore::standardPath());
        QStringList list;
        for (int i = 0; i < paths; ++i)
            list.append(protectedPath(home.path(), "Kept", i));
        file.setBoolean(Preferences::onboardedKey, true);
        file.setBoolean(Preferences::scheduledScansKey, true);
        if (paths > 0)
            file.setTextList(Preferences::protectedPathsKey, list);
    }
    Program program(home);
    AppModel& model = *program.model;
    auto view = std::make_unique<SettingsView>(model);
    view->resize(1044, 800);
    view->show();
    settle(model);

    const auto named = [&view](const QString& name) { return view->findChild<QWidget*>(name); };
    ChangeFigures add;
    ChangeFigures remove;
    ChangeFigures module;
    ChangeFigures schedule;
    g_counting = true;
    for (int run = 0; run < runs; ++run) {
        const QString added = protectedPath(home.path(), "Added", run);
        program.chooser->answer = added;
        measure(model, add, [&] { return named(QStringLiteral("protected.add")); });
        measure(model, remove, [&]() -> QWidget* {
            QWidget* chip = named(QStringLiteral("protected.chip.") + added);
            return chip ? chip->findChild<QWidget*>(QStringLiteral("remove")) : nullptr;
        });
        measure(model, module, [&] { return named(QStringLiteral("modules.switch.docker")); });
        measure(model, schedule, [&] { return named(QStringLiteral("automation.scheduledScans")); });
    }
    g_counting = false;
    printChange("protect", paths, add);
    printChange("stopProtecting", paths, remove);
    printChange("module", paths, module);
    printChange("schedule", paths, schedule);
    view.reset();
    settle(model);
}

// How late a 10 ms timer comes at the most while it runs: the event loop's longest stall.
class StallProbe {
public:
    StallProbe()
    {
        m_tick.start();
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            m_longest = std::max(m_longest, m_tick.nsecsElapsed() / 1e6 - 10);
            m_tick.restart();
        });
        m_timer.start();
    }
    void stop() { m_timer.stop(); }
    double longest() const { return m_longest; }

private:
    QElapsedTimer m_tick;
    QTimer m_timer;
    double m_longest = 0;
};

// --- A record of changes not saved, found at start -------------------------------------------------

// A settings file and, beside it, a record of `changes` protections not saved, as a run that
// ended with them standing leaves them.
void writeRecord(const TemporaryHome& home, int changes)
{
    QJsonArray kept;
    FileDefaultsStore file(FileDefaultsStore::standardPath());
    file.setBoolean(Preferences::onboardedKey, true);
    for (int i = 0; i < changes; ++i) {
        const QString path = protectedPath(home.path(), "Kept", i);
        kept.append(QJsonObject{{QStringLiteral("adds"), true},
                                {QStringLiteral("entry"), path},
                                {QStringLiteral("name"), QStringLiteral("Protect ~") + path.mid(home.path().size())},
                                {QStringLiteral("setting"), Preferences::protectedPathsKey}});
    }
    QFile record(home.settingsFolder() + QStringLiteral("/changes-not-saved.json"));
    if (!record.open(QIODevice::WriteOnly)
        || record.write(QJsonDocument(QJsonObject{{QStringLiteral("changes"), kept}}).toJson()) < 0)
        std::fprintf(stderr, "plenwick-settings-bench: the record could not be written\n");
}

void measureRecord(int changes, bool shown, double limit)
{
    const TemporaryHome home;
    writeRecord(home, changes);

    g_windowOpens = 0;
    g_counting = true;
    application()->restart();
    QElapsedTimer total;
    total.start();
    const double processorBefore = threadSeconds();
    Program program(home);
    AppModel& model = *program.model;
    const int standingAtStart = int(model.settingsChanges().standing().size());
    std::unique_ptr<SettingsView> view;
    if (shown) {
        view = std::make_unique<SettingsView>(model);
        view->resize(1044, 800);
        view->show();
        QCoreApplication::processEvents();
    }
    const double start = total.nsecsElapsed() / 1e9;

    // The event loop's stalls from here.
    StallProbe probe;
    application()->restart();
    bool settled = false;
    while (total.elapsed() < limit * 1000) {
        runFor(20);
        if (model.settingsChanges().standing().isEmpty() && !model.settingsChanges().writesPending()) {
            probe.stop();
            settled = settle(model, std::max(0.5, limit - total.elapsed() / 1000.0));
            break;
        }
    }
    probe.stop();
    const double seconds = total.nsecsElapsed() / 1e9;
    const double processor = threadSeconds() - processorBefore;
    g_counting = false;

    // What Settings shows is what the file holds: the chips of its list (those near the view made),
    // and the chips made.
    int chips = -1;
    int made = -1;
    if (view) {
        if (const auto* flow = view->findChild<ChipFlow*>(QStringLiteral("protected.chips")))
            chips = int(flow->entries().size());
        made = 0;
        for (QWidget* chip : view->findChildren<QWidget*>())
            if (chip->objectName().startsWith(QStringLiteral("protected.chip.")) && chip->isVisibleTo(view.get()))
                ++made;
    }
    QJsonObject line{{QStringLiteral("bench"), QStringLiteral("settings-record")},
                     {QStringLiteral("changes"), changes},
                     {QStringLiteral("shown"), shown},
                     {QStringLiteral("standing_at_start"), standingAtStart},
                     {QStringLiteral("settled"), settled},
                     {QStringLiteral("standing_left"), int(model.settingsChanges().standing().size())},
                     {QStringLiteral("start_ms"), start * 1000},
                     {QStringLiteral("longest_stall_ms"), probe.longest()},
                     {QStringLiteral("longest_event_ms"), application()->longest / 1e6},
                     {QStringLiteral("longest_event"), application()->longestWhat},
                     {QStringLiteral("settle_s"), seconds},
                     {QStringLiteral("window_busy_s"), application()->busy / 1e9 + start},
                     {QStringLiteral("window_cpu_s"), processor},
                     {QStringLiteral("preferences_opens"), double(g_windowOpens.load())},
                     {QStringLiteral("stored_paths"),
                      int(program.model->preferences().read().protectedPaths().size())}};
    if (chips >= 0)
        line.insert(QStringLiteral("chips_shown"), chips);
    if (made >= 0)
        line.insert(QStringLiteral("chips_made"), made);
    bench::printJsonLine(line);
    view.reset();
    // The writes still in line are let go with the model; the record stays in the temporary home.
    program.model->settingsChanges().stopAll();
}

// --- A record of changes not saved found at start while another program keeps the lock ------------

// Another program keeps the settings' lock while this lives.
class ForeignLock {
public:
    explicit ForeignLock(const QString& path)
    {
        m_process.start(QStringLiteral("flock"),
                        {QStringLiteral("-x"), path, QStringLiteral("-c"),
                         QStringLiteral("echo held; exec cat >/dev/null")});
        QByteArray said;
        while (!said.contains("held") && m_process.waitForReadyRead(10000))
            said += m_process.readAllStandardOutput();
        if (!said.contains("held"))
            std::fprintf(stderr, "plenwick-settings-bench: the settings' lock could not be kept\n");
    }
    ~ForeignLock()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished(5000);
    }

private:
    QProcess m_process;
};

// Runs the event loop until nothing is delivered for 30 ms (at most two seconds).
void quiet()
{
    QElapsedTimer since;
    since.start();
    while (since.elapsed() < 2000 && runFor(30) > 0) {}
}

// The window's thread's whole time for `step` and what it sets off, until the event loop is quiet.
double windowTime(const std::function<void()>& step)
{
    application()->restart();
    QElapsedTimer took;
    took.start();
    step();
    const double outside = took.nsecsElapsed() / 1e6 - application()->busy / 1e6;
    quiet();
    return std::max(0.0, outside) + application()->busy / 1e6;
}

double longest(const std::vector<double>& values)
{
    return values.empty() ? 0 : *std::max_element(values.cbegin(), values.cend());
}

// Reads the accessible tree under `widget` as a screen reader reads it: each object's role, name,
// states and place, and its children. How many objects it read.
int readTree(QAccessibleInterface* element)
{
    if (!element || !element->isValid())
        return 0;
    (void)element->role();
    (void)element->text(QAccessible::Name);
    (void)element->rect();
    const QAccessible::State state = element->state();
    if (state.invisible)
        return 1;
    int read = 1;
    const int children = element->childCount();
    for (int i = 0; i < children; ++i)
        read += readTree(element->child(i));
    return read;
}

// The rows of changes not saved made under the cards now.
int rowsMade(const QWidget* view)
{
    int made = 0;
    for (const QWidget* row : view->findChildren<QWidget*>())
        if (row->objectName().startsWith(QStringLiteral("notSaved.")) && !row->isHidden())
            ++made;
    return made;
}

void measureKept(int changes, int runs, double limit)
{
    const TemporaryHome home;
    writeRecord(home, changes);
    const ForeignLock lock(home.settingsFolder() + QStringLiteral("/.preferences.json.lock"));
    const auto standsBusy = [](const SettingsChanges& kept) {
        return !kept.writesPending()
            && std::all_of(kept.standing().cbegin(), kept.standing().cend(),
                           [](const SettingsChanges::Standing& change) { return change.busy(); });
    };

    // The start with Settings shown, and the window's thread until every change stands, refused.
    application()->restart();
    QElapsedTimer total;
    total.start();
    Program program(home);
    AppModel& model = *program.model;
    auto view = std::make_unique<SettingsView>(model);
    view->resize(1044, 800);
    view->show();
    QCoreApplication::processEvents();
    const double start = total.nsecsElapsed() / 1e9;
    StallProbe probe;
    application()->restart();
    bool settled = false;
    while (total.elapsed() < limit * 1000 && !settled) {
        runFor(20);
        settled = standsBusy(model.settingsChanges());
    }
    quiet();
    probe.stop();
    bench::printJsonLine(QJsonObject{{QStringLiteral("bench"), QStringLiteral("settings-kept")},
                                     {QStringLiteral("name"), QStringLiteral("start")},
                                     {QStringLiteral("changes"), changes},
                                     {QStringLiteral("settled"), settled},
                                     {QStringLiteral("standing"), int(model.settingsChanges().standing().size())},
                                     {QStringLiteral("start_ms"), start * 1000},
                                     {QStringLiteral("longest_stall_ms"), probe.longest()},
                                     {QStringLiteral("longest_event_ms"), application()->longest / 1e6},
                                     {QStringLiteral("longest_event"), application()->longestWhat},
                                     {QStringLiteral("settle_s"), total.nsecsElapsed() / 1e9}});
    view.reset();
    quiet();

    // Settings shown again and again, the changes standing.
    std::vector<double> shown;
    std::vector<double> painting;
    int made = 0;
    for (int run = 0; run < runs; ++run) {
        view.reset();
        quiet();
        shown.push_back(windowTime([&] {
            view = std::make_unique<SettingsView>(model);
            view->resize(1044, 800);
            view->show();
        }));
        painting.push_back(application()->painting / 1e6);
        made = rowsMade(view.get());
    }
    bench::printJsonLine(QJsonObject{{QStringLiteral("bench"), QStringLiteral("settings-kept")},
                                     {QStringLiteral("name"), QStringLiteral("shown")},
                                     {QStringLiteral("changes"), changes},
                                     {QStringLiteral("runs"), runs},
                                     {QStringLiteral("shown_ms"), bench::median(shown)},
                                     {QStringLiteral("shown_max_ms"), longest(shown)},
                                     {QStringLiteral("painting_ms"), bench::median(painting)},
                                     {QStringLiteral("rows_made"), made}});

    // Scrolled with the wheel, a notch at a time, from the first change on; and the thumb dragged
    // to places along the page.
    auto* area = view->findChild<QScrollArea*>(QStringLiteral("scrollArea"));
    QWidget* block = view->findChild<QWidget*>(QStringLiteral("protectedSection.notSaved"));
    if (area && block) {
        QScrollBar* bar = area->verticalScrollBar();
        QWidget* viewport = area->viewport();
        windowTime([&] { bar->setValue(block->mapTo(area->widget(), QPoint()).y()); });
        std::vector<double> steps;
        for (int step = 0; step < 40; ++step)
            steps.push_back(windowTime([&] {
                const QPointF at = QRectF(viewport->rect()).center();
                QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                                  Qt::NoModifier, Qt::NoScrollPhase, false);
                QApplication::sendEvent(viewport, &wheel);
            }));
        const int madeScrolled = rowsMade(view.get());
        std::vector<double> jumps;
        for (int jump = 1; jump <= 10; ++jump)
            jumps.push_back(windowTime([&] { bar->setValue(bar->maximum() * ((jump * 7) % 10) / 10); }));
        bench::printJsonLine(QJsonObject{{QStringLiteral("bench"), QStringLiteral("settings-kept")},
                                         {QStringLiteral("name"), QStringLiteral("scroll")},
                                         {QStringLiteral("changes"), changes},
                                         {QStringLiteral("wheel_ms"), bench::median(steps)},
                                         {QStringLiteral("wheel_max_ms"), longest(steps)},
                                         {QStringLiteral("jump_ms"), bench::median(jumps)},
                                         {QStringLiteral("jump_max_ms"), longest(jumps)},
                                         {QStringLiteral("rows_made"), madeScrolled}});
    }

    // The window's accessible tree read whole, in this process.
    std::vector<double> reads;
    int objects = 0;
    for (int read = 0; read < 3; ++read) {
        QElapsedTimer took;
        took.start();
        objects = readTree(QAccessible::queryAccessibleInterface(view->window()));
        reads.push_back(took.nsecsElapsed() / 1e6);
    }
    bench::printJsonLine(QJsonObject{{QStringLiteral("bench"), QStringLiteral("settings-kept")},
                                     {QStringLiteral("name"), QStringLiteral("treeRead")},
                                     {QStringLiteral("changes"), changes},
                                     {QStringLiteral("read_ms"), bench::median(reads)},
                                     {QStringLiteral("read_max_ms"), longest(reads)},
                                     {QStringLiteral("objects"), objects}});
    view.reset();
    model.settingsChanges().stopAll();
}

std::vector<int> numbers(bench::CommandLine& arguments)
{
    std::vector<int> found;
    const QStringList parts = QString::fromLocal8Bit(arguments.value()).split(QLatin1Char(','));
    for (const QString& part : parts) {
        bool ok = false;
        const int n = part.toInt(&ok);
        if (!ok || n < 0)
            arguments.fail("a list of whole numbers, such as 0,100,1000, was expected");
        found.push_back(n);
    }
    return found;
}

} // namespace

constexpr const char kUsage[] =
    "usage: plenwick-settings-bench [--paths 0,100,1000] [--runs N] [--records 1001,3000] [--limit S]\n"
    "                               [--only changes|records|kept] [--trace MS]\n"
    "Times Settings offscreen over a temporary home: a change with each count of protected paths in the\n"
    "file (N runs each, default 10), and a record of changes not saved of each size found at start\n"
    "(given up after S seconds, default 600), with the lock free and while another program keeps it\n"
    "(Settings shown N times, scrolled, its accessible tree read). --trace prints each event of the\n"
    "window's thread that took at least MS milliseconds to standard error.\n";

int main(int argc, char** argv)
{
    std::vector<int> paths{0, 100, 1000};
    std::vector<int> records{1001, 3000};
    int runs = 10;
    double limit = 600;
    std::string only;
    double trace = -1;
    bench::CommandLine arguments(argc, argv, kUsage);
    while (arguments.next()) {
        if (arguments.is("--paths"))
            paths = numbers(arguments);
        else if (arguments.is("--records"))
            records = numbers(arguments);
        else if (arguments.is("--runs"))
            runs = arguments.count();
        else if (arguments.is("--limit"))
            limit = arguments.number();
        else if (arguments.is("--trace"))
            trace = arguments.number();
        else if (arguments.is("--only")) {
            only = arguments.value();
            if (only != "changes" && only != "records" && only != "kept")
                arguments.fail("--only takes changes, records or kept");
        } else
            arguments.unknown();
    }
    picturekit::OffscreenPictures offscreen;
    g_windowThread = pthread_self();
    TimedApplication app(argc, argv);
    app.traceFrom = trace < 0 ? -1 : qint64(trace * 1e6);
    CoreStrings::setApplicationCatalogues(InterfaceStrings::catalogueFolder());

    if (only.empty() || only == "changes")
        for (const int count : paths)
            measureChanges(count, runs);
    if (only.empty() || only == "records")
        for (const int count : records) {
            measureRecord(count, false, limit);
            measureRecord(count, true, limit);
        }
    if (only.empty() || only == "kept")
        for (const int count : records)
            measureKept(count, runs, limit);
    return 0;
}
