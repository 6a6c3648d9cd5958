#include "SurfaceWarmUp.h"

#include "QVideoShowWidget.h"
#include "ReadAhead.h"

#include <QDateTime>
#include <QDirIterator>
#include <QFileInfo>
#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QOpenGLFunctions_2_0>
#include <QOpenGLTextureBlitter>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <vector>

#include <pwd.h>
#include <unistd.h>

namespace {

// What a view's first pictures and its window's first composition ask of
// the driver, asked once here: a software driver reads in its code for a
// kind of drawing, and compiles that drawing's shaders (keeping them in its
// shader cache), at the first draw of the kind, which would otherwise fall
// to the GUI thread in one go at the first show. `gl` is current.
void rehearseDrawing(QOpenGLFunctions_2_0* gl)
{
    constexpr int kSide = 128;
    // A view's framebuffer and a window's picture, as the widget and the
    // window make them. Their sides are not powers of two, as they mostly
    // are not on screen: a driver compiles apart for those.
    const QSize viewSize(kSide + 62, kSide + 58);
    const QSize windowSize(kSide + 54, kSide / 2 + 2);
    QOpenGLFramebufferObject view(viewSize, QOpenGLFramebufferObject::CombinedDepthStencil);
    if (!view.isValid() || !view.bind())
        return;
    gl->glViewport(0, 0, view.width(), view.height());
    gl->glEnable(GL_TEXTURE_2D);
    gl->glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // A packed picture and a YUV one, uploaded and drawn as the view does.
    const std::vector<uchar> grey(size_t(kSide) * kSide * 4, 128);
    GLuint textures[5] = {};
    gl->glGenTextures(5, textures);
    for (int i = 0; i < 4; ++i) {
        const GLenum format = i == 0 ? GL_BGRA : GL_LUMINANCE;
        const int side = i < 2 ? kSide : kSide / 2;
        frameview::allocTexture(gl, textures[i], side, side, i == 0 ? GL_RGBA : GL_LUMINANCE, format);
        gl->glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, side, side, format, GL_UNSIGNED_BYTE, grey.data());
    }
    frameview::drawPicture(gl, textures[0], 0, textures + 1, 1.0f, 1.0f);
    GLuint vs = 0, fs = 0;
    const GLuint program = buildProgram(&vs, &fs);
    frameview::drawPicture(gl, 0, program, textures + 1, 1.0f, 1.0f);
    view.release();
    // The window's composition: cleared, the view's picture, then the
    // window's own picture (its image's bytes in an RGBA texture read
    // nearest, red and blue swapped in the shader) blended over it without
    // touching alpha, and the same unswapped.
    const GLuint windowPicture = textures[4];
    gl->glBindTexture(GL_TEXTURE_2D, windowPicture);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, windowSize.width(), windowSize.height(), 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, grey.data());
    QOpenGLTextureBlitter blitter;
    if (blitter.create()) {
        const QRect area(QPoint(0, 0), view.size());
        const QMatrix4x4 whole = QOpenGLTextureBlitter::targetTransform(QRectF(area), area);
        gl->glViewport(0, 0, area.width(), area.height());
        gl->glClearColor(0, 0, 0, 1);
        gl->glClear(GL_COLOR_BUFFER_BIT);
        blitter.bind();
        gl->glDisable(GL_BLEND);
        blitter.blit(view.texture(), whole, QOpenGLTextureBlitter::OriginBottomLeft);
        gl->glEnable(GL_BLEND);
        gl->glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE);
        gl->glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
        blitter.setRedBlueSwizzle(true);
        blitter.blit(windowPicture, whole, QOpenGLTextureBlitter::OriginTopLeft);
        blitter.setRedBlueSwizzle(false);
        blitter.blit(windowPicture, whole, QOpenGLTextureBlitter::OriginTopLeft);
        gl->glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        gl->glDisable(GL_BLEND);
        blitter.release();
        blitter.destroy();
    }
    // Drawn to the end: the rasterizer's own code is read in too.
    gl->glFinish();
    if (program) {
        gl->glDeleteProgram(program);
        gl->glDeleteShader(vs);
        gl->glDeleteShader(fs);
    }
    gl->glDeleteTextures(5, textures);
}

// Where Mesa keeps the shaders it compiled: $MESA_SHADER_CACHE_DIR, else
// mesa_shader_cache in $XDG_CACHE_HOME, else in .cache of the user's home
// as the password database gives it.
QString driverShaderCache()
{
    const QString set = qEnvironmentVariable("MESA_SHADER_CACHE_DIR");
    if (!set.isEmpty())
        return set;
    QString base = qEnvironmentVariable("XDG_CACHE_HOME");
    if (base.isEmpty()) {
        struct passwd entry;
        struct passwd* found = nullptr;
        char text[4096];
        if (getpwuid_r(getuid(), &entry, text, sizeof text, &found) != 0 || !found || !found->pw_dir)
            return QString();
        base = QString::fromLocal8Bit(found->pw_dir) + QStringLiteral("/.cache");
    }
    return base + QStringLiteral("/mesa_shader_cache");
}

// Asks the system to read the newest of the driver's compiled shaders into
// memory. The rehearsal draws most of what the first show draws, but not
// every variant a view can come to need; those are looked up in that cache
// on the GUI thread, which after a cold start waited on the disk for each.
// A few megabytes at most, and only the first 4096 files found are looked
// at: a cache filled by games is neither read nor listed whole, so there
// the newest of those files are read, not the newest of the cache.
void readAheadDriverShaders()
{
    const QString folder = driverShaderCache();
    if (folder.isEmpty())
        return;
    struct Entry
    {
        qint64 modified;
        ReadAheadFile file;
    };
    std::vector<Entry> entries;
    QDirIterator it(folder, QDir::Files | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext() && entries.size() < 4096) {
        it.next();
        const QFileInfo info = it.fileInfo();
        entries.push_back({info.lastModified().toMSecsSinceEpoch(), {info.filePath(), info.size()}});
    }
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return a.modified > b.modified; });
    std::vector<ReadAheadFile> newestFirst;
    newestFirst.reserve(entries.size());
    for (Entry& entry : entries)
        newestFirst.push_back(std::move(entry.file));
    readAheadFiles(newestFirst, qint64(8) << 20);
}

// On the worker: a context on `surface`, and what the plan for its
// renderer asks. Returns the renderer, empty when no context was made.
QByteArray warmUpOn(QOffscreenSurface* surface, const QSurfaceFormat& format)
{
    QOpenGLContext context;
    context.setFormat(format);
    if (!context.create() || !context.makeCurrent(surface))
        return QByteArray();
    const QByteArray renderer(reinterpret_cast<const char*>(context.functions()->glGetString(GL_RENDERER)));
    const SurfaceWarmUp::Plan plan = SurfaceWarmUp::planFor(true, renderer);
    if (plan.readAheadShaders)
        readAheadDriverShaders();
    if (plan.rehearse) {
        QOpenGLFunctions_2_0 gl;
        if (gl.initializeOpenGLFunctions())
            rehearseDrawing(&gl);
    }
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

SurfaceWarmUp::Plan SurfaceWarmUp::planFor(bool threadsTaken, const QByteArray& renderer)
{
    Plan plan;
    if (!threadsTaken)
        return plan;
    plan.warmUp = true;
    const bool software = isSoftwareRenderer(renderer);
    plan.readAheadShaders = software;
    plan.rehearse = software;
    return plan;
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
    m_plan = planFor(threadsTaken, QByteArray());
    if (!m_plan.warmUp) {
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
                m_plan = planFor(true, renderer);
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
