#pragma once

#include "../Waits.h"

#include <QCoreApplication>
#include <QThreadPool>

// The editor's player, on the real engine, has done what it was asked: its
// worker is idle and this thread has taken its answers and the pictures it
// posted.
inline void settle()
{
    do {
        if (!QThreadPool::globalInstance()->waitForDone(testwait::kHangMs))
            qFatal("the player's worker hangs");
        QCoreApplication::sendPostedEvents();
    } while (QThreadPool::globalInstance()->activeThreadCount() != 0);
}
