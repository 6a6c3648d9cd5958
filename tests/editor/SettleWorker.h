#pragma once

#include "../Waits.h"

#include <orvalta_fake_control.h>

#include <QCoreApplication>
#include <QThreadPool>

// The editor's player works on a worker: what it was asked is done once
// the worker is idle and this thread has taken its answers (and what they
// asked for in turn). Not while an open is held: that one waits on purpose.
inline void settle()
{
    while (orvfake::opensWaiting() == 0) {
        if (!QThreadPool::globalInstance()->waitForDone(testwait::kHangMs))
            qFatal("the player's worker hangs");
        // Its answers, without the timers' ticks.
        QCoreApplication::sendPostedEvents();
        if (QThreadPool::globalInstance()->activeThreadCount() == 0)
            break;
    }
}
