#pragma once

#include <QByteArray>
#include <QObject>

#include <functional>

class QOffscreenSurface;

// The preview surface's one-time set-up, done before the first preview
// window opens, within Qt's rules for OpenGL: the offscreen surface is made
// and destroyed on the GUI thread, and a context is made and used on a
// worker only where the driver takes contexts on other threads
// (QOpenGLContext::supportsThreadedOpenGL); elsewhere nothing is done.
// With a software renderer the worker also draws once each kind of drawing
// the views and their windows' composition draw, and has the newest of the
// driver's compiled shaders read in: such a driver reads in its code for a
// kind of drawing and compiles its shaders at the first draw of the kind,
// which after a cold start otherwise fell to the GUI thread in one go at
// the first show. A graphics card's driver gains nothing from either.
class SurfaceWarmUp : public QObject
{
    Q_OBJECT
public:
    // What is done for a driver.
    struct Plan
    {
        bool warmUp = false; // a context made and made current on a worker
        bool readAheadShaders = false; // the driver's newest compiled shaders read in
        bool rehearse = false; // a first drawing of each kind drawn
    };
    // The plan for a driver by whether it takes contexts on other threads
    // and the renderer it names (GL_RENDERER; empty while unknown).
    static Plan planFor(bool threadsTaken, const QByteArray& renderer);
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

    // The renderer the worker's context named, and what was done for it;
    // final by finished().
    QByteArray renderer() const { return m_renderer; }
    Plan plan() const { return m_plan; }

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
    Plan m_plan;
};
