#pragma once

#include <QByteArray>
#include <QObject>

#include <functional>

class QOffscreenSurface;

// The preview surface's one-time set-up, done before the first preview
// window opens, within Qt's rules for OpenGL: the offscreen surface is made
// and destroyed on the GUI thread, and a context is made current on it on a
// worker only where the driver takes contexts on other threads
// (QOpenGLContext::supportsThreadedOpenGL); elsewhere nothing is done. The
// driver then reads in its code off the GUI thread rather than at the
// first preview's show.
class SurfaceWarmUp : public QObject
{
    Q_OBJECT
public:
    // Whether a renderer draws in software on the processor (Mesa's
    // llvmpipe, softpipe and swrast, and the like).
    static bool isSoftwareRenderer(const QByteArray& renderer);

    // Started once a process, from the GUI thread once a window that opens
    // previews shows; only on X (never on the offscreen platform of
    // headless tests). Returns whether it was started now.
    static bool startOnce();

    // Whether the driver takes contexts on other threads: Qt's answer
    // unless a test hands in its own. GUI thread only.
    using ThreadsTaken = std::function<bool()>;
    explicit SurfaceWarmUp(ThreadsTaken threadsTaken = {});
    ~SurfaceWarmUp() override;

    // GUI thread, once. finished() follows from the event loop whatever
    // was done, after which the object deletes itself.
    void start();

    // Whether a worker's context was made, and the renderer it named;
    // final by finished().
    bool warmedUp() const { return m_warmUp; }
    QByteArray renderer() const { return m_renderer; }

signals:
    // The surface the worker draws to, made on the GUI thread; it is
    // destroyed there as well, before finished().
    void surfaceMade(QOffscreenSurface* surface);
    void finished();

private:
    void finish();

    ThreadsTaken m_threadsTaken;
    QOffscreenSurface* m_surface = nullptr;
    QByteArray m_renderer;
    bool m_warmUp = false;
};
