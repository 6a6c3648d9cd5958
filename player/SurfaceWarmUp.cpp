#include "SurfaceWarmUp.h"

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>

namespace {

// On the worker: a context on `surface`, made current once, which reads
// in the driver's code for this screen. Returns the renderer, empty when no
// context was made.
QByteArray warmUpOn(QOffscreenSurface* surface, const QSurfaceFormat& format)
{
    QOpenGLContext context;
    context.setFormat(format);
    if (!context.create() || !context.makeCurrent(surface))
        return QByteArray();
    const QByteArray renderer(reinterpret_cast<const char*>(context.functions()->glGetString(GL_RENDERER)));
    context.doneCurrent();
    return renderer;
}

} // namespace

bool SurfaceWarmUp::isSoftwareRenderer(const QByteArray& renderer)
{
    static const char* const kSoftware[] = {"llvmpipe", "softpipe", "swrast", "software", "swiftshader"};
    const QByteArray name = renderer.toLower();
    return std::any_of(std::begin(kSoftware), std::end(kSoftware),
                       [&name](const char* word) { return name.contains(word); });
}

bool SurfaceWarmUp::startOnce()
{
    static bool asked = false;
    if (asked)
        return false;
    asked = true;
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return false;
    (new SurfaceWarmUp)->start();
    return true;
}

SurfaceWarmUp::SurfaceWarmUp(ThreadsTaken threadsTaken)
    : m_threadsTaken(std::move(threadsTaken))
{}

SurfaceWarmUp::~SurfaceWarmUp() { delete m_surface; }

void SurfaceWarmUp::start()
{
    Q_ASSERT(QThread::currentThread() == thread() && thread() == qApp->thread());
    const QSurfaceFormat format = QSurfaceFormat::defaultFormat();
    m_surface = new QOffscreenSurface;
    m_surface->setFormat(format);
    m_surface->create();
    emit surfaceMade(m_surface);
    // Qt finds its answer with a context of its own, made on this thread
    // once a process; the surface has loaded the driver here already.
    const bool threadsTaken = m_surface->isValid()
        && (m_threadsTaken ? m_threadsTaken() : QOpenGLContext::supportsThreadedOpenGL());
    m_warmUp = threadsTaken;
    if (!m_warmUp) {
        QTimer::singleShot(0, this, &SurfaceWarmUp::finish);
        return;
    }
    // The object outlives the worker: only finish(), which the worker's
    // answer calls, lets it go, and the surface with it.
    QThreadPool::globalInstance()->start([this, surface = m_surface, format] {
        const QByteArray renderer = warmUpOn(surface, format);
        QMetaObject::invokeMethod(
            this,
            [this, renderer] {
                m_renderer = renderer;
                finish();
            },
            Qt::QueuedConnection);
    });
}

void SurfaceWarmUp::finish()
{
    delete m_surface;
    m_surface = nullptr;
    emit finished();
    deleteLater();
}
