#include "queue/Opener.h"

#include "clips/ConfigMapping.h"

#include <QCoreApplication>
#include <QThreadPool>

#include <atomic>

namespace {
QThreadPool& pool()
{
    static QThreadPool* opener = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(1);
        p->setExpiryTimeout(-1);
        return p;
    }();
    return *opener;
}

// Hand-backs handed over and not run yet: work may finish, and post its
// hand-back, between a look at the pool and the next.
std::atomic<int>& handBacksDue()
{
    static std::atomic<int> due{0};
    return due;
}
} // namespace

void Opener::run(std::function<void()> work) { pool().start(std::move(work)); }

void Opener::runThenHandBack(std::function<void()> work, std::function<void()> back)
{
    handBacksDue().fetch_add(1);
    run([work = std::move(work), back = std::move(back)] {
        work();
        const bool posted = QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [back] {
                handBacksDue().fetch_sub(1);
                back();
            },
            Qt::QueuedConnection);
        if (!posted)
            handBacksDue().fetch_sub(1);
    });
}

void Opener::waitForDone() { pool().waitForDone(); }

void Opener::waitForHandBacks()
{
    // A hand-back may hand more work over (a release): until none is left.
    for (int round = 0; round < 100; ++round) {
        waitForDone();
        QCoreApplication::sendPostedEvents(QCoreApplication::instance(), QEvent::MetaCall);
        if (pool().activeThreadCount() == 0 && handBacksDue().load() == 0)
            return;
    }
}

Config Opener::configFor(const MappingValues& values)
{
    Config config = Config_Create();
    ConfigMapping::send(config, values);
    return config;
}
