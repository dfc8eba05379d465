#include "Support/TaskGroup.h"

#include <oneapi/tbb/task_arena.h>

namespace plenwick {

TaskGroup::~TaskGroup()
{
    // tbb::task_group refuses to be destroyed with tasks outstanding; an owner that leaves by an
    // exception has not waited yet.
    try {
        m_group.wait();
    } catch (...) {
    }
}

void TaskGroup::wait()
{
    m_group.wait();
}

int TaskGroup::concurrency()
{
    return std::max(1, tbb::this_task_arena::max_concurrency());
}

} // namespace plenwick
