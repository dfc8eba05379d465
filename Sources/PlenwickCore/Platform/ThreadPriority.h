#pragma once
// The priority of the engine's threads against the interface's. A scan keeps every processor
// busy (dozens of walks, a thread per module, git runs); at the same priority the GUI thread,
// and the threads Qt's painting hands its larger fills to, wait behind them for a processor,
// and the window stops answering. The engine's threads take a lower scheduling priority (a
// higher nice value) than the interface's, as the interface outranks user-started work on the
// system this program was first made for; the engine still gets every processor the interface
// leaves idle.
//
// Linux keeps the nice value per thread and every thread or process started from a thread takes
// it over, so lowering the thread at the root of a piece of work lowers everything it starts:
// its module threads, its walks' threads started from them and the tools it runs. A thread
// cannot be raised again without privilege, so only threads that do nothing but engine work are
// lowered; and what must outlive the work that started it at the program's own priority (the
// tool supervisor, which serves every later run) is started through atProgramPriority.

#include <functional>

namespace plenwick::ThreadPriority {

// How much lower than the program's main thread engine work runs.
inline constexpr int engineNiceOffset = 10;

// The nice value of engine work: `engineNiceOffset` above the main thread's (the process's
// first thread, which runs the interface), at most 19. A program started with a nice value of
// its own keeps its engine that far below its window.
int engineNice();

// Lowers the calling thread to engineNice(); a thread already as low or lower stays as it is.
// True when the thread now runs at engineNice() or lower. The first thread lowered from the
// program's own priority leaves a thread at that priority behind for atProgramPriority.
bool lowerCurrentThreadForEngineWork();

// The calling thread's nice value.
int currentNice();

// The program's own nice value: its main thread's.
int programNice();

// Runs `work` at the program's own priority and returns once it has run, passing on what it
// throws: on the calling thread when that runs at the program's priority or higher, otherwise on
// the thread lowerCurrentThreadForEngineWork left behind, so that a process `work` starts takes
// the program's priority rather than the engine's. Where no such thread is (no thread of this
// process was lowered that way, or this is a fork's child), on the calling thread.
void atProgramPriority(const std::function<void()>& work);

} // namespace plenwick::ThreadPriority
