/*
 * Builds the shared thread pool on the first call and hands out the same one afterwards.
 */
#include "utils/list_workers.h"

#include <QThread>

#include <algorithm>

namespace kestrane::utils
{

QThreadPool &listWorkers()
{
    // Initialised once even when several threads call first; the pool is never deleted.
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool;
        p->setMaxThreadCount(std::max(2, QThread::idealThreadCount() / 2));
        return p;
    }();
    return *pool;
}

} // namespace kestrane::utils
