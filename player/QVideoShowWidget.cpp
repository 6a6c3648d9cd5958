#include "QVideoShowWidget.h"

#include "LogCategories.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMetaType>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

GLuint buildShader(const char* source, GLenum type);

namespace {

// More frames than this waiting for the GUI thread are dropped at the
// hand-over instead of copied.
constexpr int kMaxInFlight = 6;

const char* const kVertexShader = "attribute vec4 vPosition;\n"
                                  "attribute vec2 a_texCoord;\n"
                                  "varying vec2 tc;\n"
                                  "void main()\n"
                                  "{\n"
                                  "    gl_Position = vPosition;\n"
                                  "    tc = a_texCoord;\n"
                                  "}\n";

// Limited-range BT.601.
const char* const kFragmentShader = "uniform sampler2D SamplerY;\n"
                                    "uniform sampler2D SamplerU;\n"
                                    "uniform sampler2D SamplerV;\n"
                                    "varying vec2 tc;\n"
                                    "void main()\n"
                                    "{\n"
                                    "    float y = texture2D(SamplerY, tc).r - 0.0625;\n"
                                    "    float u = texture2D(SamplerU, tc).r - 0.5;\n"
                                    "    float v = texture2D(SamplerV, tc).r - 0.5;\n"
                                    "    gl_FragColor = vec4(1.164 * y + 1.596 * v,\n"
                                    "                        1.164 * y - 0.392 * u - 0.813 * v,\n"
                                    "                        1.164 * y + 2.017 * u,\n"
                                    "                        1.0);\n"
                                    "}\n";

int textureSize(int n)
{
    int p = powceil(n);
    return p < 128 ? 128 : p;
}

// The info log of a failed compile or link goes to the debug output only.
void logFailure(QOpenGLFunctions* f, GLuint object, void (QOpenGLFunctions::*getiv)(GLuint, GLenum, GLint*),
                void (QOpenGLFunctions::*getLog)(GLuint, GLsizei, GLsizei*, char*), const char* step)
{
    GLint length = 0;
    (f->*getiv)(object, GL_INFO_LOG_LENGTH, &length);
    if (length <= 0)
        return;
    QByteArray log(length, '\0');
    (f->*getLog)(object, length, nullptr, log.data());
    qCDebug(lcPlayer) << step << "failed:" << log;
}

std::atomic<int> liveCopies{0};

PictureBuffer copyPlane(const uchar* src, size_t bytes, const std::shared_ptr<PlanePool>& pool)
{
    PictureBuffer copy(bytes, pool);
    std::memcpy(copy.data(), src, bytes);
    return copy;
}

// A w x h plane of `bytes`-byte pixels, one of every k x k kept as the mean
// of the 2 x 2 block at its corner (the last row or column repeated at the
// edge): a 4K picture on a screen half its size costs the GUI thread a
// quarter of the upload.
PictureBuffer reducePlane(const uchar* src, int stride, int w, int h, int bytes, int k, int* outW, int* outH,
                          const std::shared_ptr<PlanePool>& pool)
{
    const int rw = std::max(1, w / k), rh = std::max(1, h / k);
    PictureBuffer out(size_t(rw) * size_t(rh) * size_t(bytes), pool);
    for (int y = 0; y < rh; ++y) {
        const uchar* row0 = src + ptrdiff_t(y) * k * stride;
        const uchar* row1 = y * k + 1 < h ? row0 + stride : row0;
        uchar* dst = out.data() + ptrdiff_t(y) * rw * bytes;
        for (int x = 0; x < rw; ++x) {
            const int x0 = x * k * bytes;
            const int x1 = x * k + 1 < w ? x0 + bytes : x0;
            for (int c = 0; c < bytes; ++c)
                dst[x * bytes + c] =
                    uchar((row0[x0 + c] + row0[x1 + c] + row1[x0 + c] + row1[x1 + c] + 2) / 4);
        }
    }
    *outW = rw;
    *outH = rh;
    return out;
}

} // namespace

// Planes of pictures already shown, kept for the copies of the next ones: a
// picture's planes are large, so each new one came from the system and was
// given back to it, and the engine's thread faulted every page of every copy
// in while the GUI thread, which lets the copies go, unmapped them. A view
// plays pictures of one size, so a few blocks of the sizes last let go go
// round.
class PlanePool
{
public:
    ~PlanePool()
    {
        for (const Block& block : m_free)
            delete[] block.bytes;
    }

    // A kept block of `size` bytes, or null.
    uchar* take(size_t size)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        for (auto it = m_free.begin(); it != m_free.end(); ++it) {
            if (it->size != size)
                continue;
            uchar* bytes = it->bytes;
            m_keptBytes -= size;
            m_free.erase(it);
            return bytes;
        }
        return nullptr;
    }

    // Keeps `bytes` for a later take(); false when the caller frees it. A
    // block of a size no longer played makes room first.
    bool keep(uchar* bytes, size_t size)
    {
        if (size > kMaxKeptBytes)
            return false;
        std::vector<uchar*> dropped;
        {
            std::lock_guard<std::mutex> hold(m_lock);
            while (!m_free.empty() && (m_free.size() >= kMaxKept || m_keptBytes + size > kMaxKeptBytes)) {
                auto other = std::find_if(m_free.begin(), m_free.end(),
                                          [size](const Block& block) { return block.size != size; });
                if (other == m_free.end())
                    return false;
                dropped.push_back(other->bytes);
                m_keptBytes -= other->size;
                m_free.erase(other);
            }
            m_free.push_back({bytes, size});
            m_keptBytes += size;
        }
        for (uchar* block : dropped)
            delete[] block;
        return true;
    }

private:
    struct Block
    {
        uchar* bytes;
        size_t size;
    };
    // Enough for the three planes of the few pictures a view has in flight
    // at once while it keeps up.
    static constexpr size_t kMaxKept = 12;
    static constexpr size_t kMaxKeptBytes = size_t(48) << 20;

    std::mutex m_lock;
    std::vector<Block> m_free;
    size_t m_keptBytes = 0;
};

PictureBuffer::PictureBuffer(size_t bytes)
    : PictureBuffer(bytes, nullptr)
{}

PictureBuffer::PictureBuffer(size_t bytes, const std::shared_ptr<PlanePool>& pool)
{
    uchar* block = pool ? pool->take(bytes) : nullptr;
    if (!block)
        block = new uchar[bytes];
    m_bytes.reset(block, [pool = std::weak_ptr<PlanePool>(pool), bytes](uchar* p) {
        liveCopies.fetch_sub(1);
        const std::shared_ptr<PlanePool> kept = pool.lock();
        if (!kept || !kept->keep(p, bytes))
            delete[] p;
    });
    liveCopies.fetch_add(1);
}

int powceil(int n)
{
    int p = 1;
    while (p < n)
        p <<= 1;
    return p;
}

GLuint buildShader(const char* source, GLenum type)
{
    QOpenGLFunctions* f = QOpenGLContext::currentContext()->functions();
    GLuint shader = f->glCreateShader(type);
    if (!shader)
        return 0;
    f->glShaderSource(shader, 1, &source, nullptr);
    f->glCompileShader(shader);
    GLint ok = GL_FALSE;
    f->glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok == GL_TRUE)
        return shader;
    logFailure(f, shader, &QOpenGLFunctions::glGetShaderiv, &QOpenGLFunctions::glGetShaderInfoLog, "compile");
    f->glDeleteShader(shader);
    return 0;
}

GLuint buildProgram(GLuint* vertexShader, GLuint* fragmentShader)
{
    QOpenGLFunctions* f = QOpenGLContext::currentContext()->functions();
    GLuint vs = buildShader(kVertexShader, GL_VERTEX_SHADER);
    if (!vs)
        return 0;
    GLuint fs = buildShader(kFragmentShader, GL_FRAGMENT_SHADER);
    if (!fs) {
        f->glDeleteShader(vs);
        return 0;
    }
    GLuint program = f->glCreateProgram();
    if (!program) {
        f->glDeleteShader(vs);
        f->glDeleteShader(fs);
        return 0;
    }
    f->glAttachShader(program, vs);
    f->glAttachShader(program, fs);
    f->glBindAttribLocation(program, 0, "vPosition");
    f->glBindAttribLocation(program, 1, "a_texCoord");
    f->glLinkProgram(program);
    GLint ok = GL_FALSE;
    f->glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
        logFailure(f, program, &QOpenGLFunctions::glGetProgramiv, &QOpenGLFunctions::glGetProgramInfoLog,
                   "link");
        f->glDeleteProgram(program);
        f->glDeleteShader(vs);
        f->glDeleteShader(fs);
        return 0;
    }
    if (vertexShader)
        *vertexShader = vs;
    if (fragmentShader)
        *fragmentShader = fs;
    return program;
}

namespace frameview {

void drawPicture(QOpenGLFunctions_2_0* gl, GLuint packed, GLuint program, const GLuint planes[3], float s,
                 float t)
{
    if (packed) {
        gl->glUseProgram(0);
        gl->glActiveTexture(GL_TEXTURE0);
        gl->glEnable(GL_TEXTURE_2D);
        gl->glBindTexture(GL_TEXTURE_2D, packed);
        gl->glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
        gl->glBegin(GL_QUADS);
        gl->glTexCoord2f(0.0f, 0.0f);
        gl->glVertex3f(-1.0f, 1.0f, 1.0f);
        gl->glTexCoord2f(0.0f, t);
        gl->glVertex3f(-1.0f, -1.0f, 1.0f);
        gl->glTexCoord2f(s, t);
        gl->glVertex3f(1.0f, -1.0f, 1.0f);
        gl->glTexCoord2f(s, 0.0f);
        gl->glVertex3f(1.0f, 1.0f, 1.0f);
        gl->glEnd();
        return;
    }
    if (!program)
        return;
    static const GLfloat vertices[] = {-1.0f, -1.0f, 1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f};
    const GLfloat texCoords[] = {0.0f, t, s, t, 0.0f, 0.0f, s, 0.0f};
    gl->glUseProgram(program);
    gl->glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, vertices);
    gl->glEnableVertexAttribArray(0);
    gl->glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 0, texCoords);
    gl->glEnableVertexAttribArray(1);
    const char* const samplers[3] = {"SamplerY", "SamplerU", "SamplerV"};
    for (int i = 0; i < 3; ++i) {
        gl->glActiveTexture(GLenum(GL_TEXTURE0 + i));
        gl->glBindTexture(GL_TEXTURE_2D, planes[i]);
        gl->glUniform1i(gl->glGetUniformLocation(program, samplers[i]), i);
    }
    gl->glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    gl->glDisableVertexAttribArray(0);
    gl->glDisableVertexAttribArray(1);
    gl->glActiveTexture(GL_TEXTURE0);
    gl->glUseProgram(0);
}

void allocTexture(QOpenGLFunctions_2_0* gl, GLuint tex, int w, int h, GLenum internalFormat, GLenum format)
{
    gl->glBindTexture(GL_TEXTURE_2D, tex);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // The picture's first row and column are not blended with the
    // texture's far edge, as the default wrap would.
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl->glTexImage2D(GL_TEXTURE_2D, 0, GLint(internalFormat), w, h, 0, format, GL_UNSIGNED_BYTE, nullptr);
}

} // namespace frameview

QVideoShowWidget::QVideoShowWidget(QWidget* parent)
    : QOpenGLWidget(parent)
    , m_planes(std::make_shared<PlanePool>())
{
    // Copies handed over from the engine's thread travel queued.
    qRegisterMetaType<PictureBuffer>();
    setMouseTracking(true);
    connect(this, &QVideoShowWidget::updateImage, this, &QVideoShowWidget::OnUpdateImage, Qt::AutoConnection);
    connect(this, &QVideoShowWidget::updateYUVImage, this, &QVideoShowWidget::OnUpdateYUVImage,
            Qt::AutoConnection);
}

QVideoShowWidget::~QVideoShowWidget()
{
    if (m_glReady && context()) {
        makeCurrent();
        if (m_program)
            glDeleteProgram(m_program);
        if (m_vertexShader)
            glDeleteShader(m_vertexShader);
        if (m_fragmentShader)
            glDeleteShader(m_fragmentShader);
        doneCurrent();
    }
}

void QVideoShowWidget::prepareSurface()
{
    const QWindow* handle = window()->windowHandle();
    if (context() || isVisible() || !handle || QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    // A grab of a view not shown makes what its first show would.
    grabFramebuffer();
}

void QVideoShowWidget::initDatas()
{
    m_texPacked = m_texY = m_texU = m_texV = 0;
    m_program = m_vertexShader = m_fragmentShader = 0;
    m_frameWidth = m_frameHeight = 0;
    m_texWidth = m_texHeight = 0;
    m_s = m_t = 1.0f;
}

bool QVideoShowWidget::event(QEvent* e)
{
    const bool handled = QOpenGLWidget::event(e);
    if (e->type() == QEvent::Show || e->type() == QEvent::Hide)
        m_shown.store(isVisible(), std::memory_order_relaxed);
    if (m_reduceToView) {
        if (e->type() == QEvent::Show || e->type() == QEvent::Resize
            || e->type() == QEvent::ScreenChangeInternal)
            takeViewSize();
    } else if (e->type() == QEvent::Show || e->type() == QEvent::ScreenChangeInternal) {
        takeScreenSize();
    }
    return handled;
}

int QVideoShowWidget::reductionFor(uint width, uint height) const
{
    const int w = m_pixelWidth.load(std::memory_order_relaxed);
    const int h = m_pixelHeight.load(std::memory_order_relaxed);
    if (w < 1 || h < 1)
        return 1;
    return std::max(1, int(std::min(width / uint(w), height / uint(h))));
}

void QVideoShowWidget::reduceToView()
{
    m_reduceToView = true;
    takeViewSize();
}

void QVideoShowWidget::takeViewSize()
{
    const QSize pixels = size() * devicePixelRatioF();
    m_pixelWidth.store(pixels.width(), std::memory_order_relaxed);
    m_pixelHeight.store(pixels.height(), std::memory_order_relaxed);
}

void QVideoShowWidget::takeScreenSize()
{
    // The screen's size, not the view's: a window resized to its video or
    // to full screen keeps the reduction, so the textures are not made
    // again (which waits for the drawing under way) as it grows.
    const QScreen* where = screen();
    if (!where)
        return;
    const QSize pixels = where->geometry().size() * where->devicePixelRatio();
    m_pixelWidth.store(pixels.width(), std::memory_order_relaxed);
    m_pixelHeight.store(pixels.height(), std::memory_order_relaxed);
}

void QVideoShowWidget::showImage(uchar* data, uint width, uint height, uint stride, int reduce)
{
    const quint64 serial = quint64(m_framesHanded.fetch_add(1)) + 1;
    PictureBuffer copy;
    if (data) {
        if (m_inFlight.load() >= kMaxInFlight) {
            noteLost(serial);
            return;
        }
        if (reduce > 1 && stride >= width * 4) {
            int w = 0, h = 0;
            copy = reducePlane(data, int(stride), int(width), int(height), 4, reduce, &w, &h, m_planes);
            width = uint(w);
            height = uint(h);
            stride = width * 4;
        } else {
            copy = copyPlane(data, size_t(height) * stride, m_planes);
        }
    }
    copy.setRound(m_postRound.load());
    copy.setSerial(serial);
    m_inFlight.fetch_add(1);
    emit updateImage(copy, width, height, stride);
}

void QVideoShowWidget::showYUVImage(uchar** planes, uint width, uint height, uint* strides, int reduce)
{
    const quint64 serial = quint64(m_framesHanded.fetch_add(1)) + 1;
    if (!planes || !strides || !planes[0] || !planes[1] || !planes[2])
        return;
    if (m_inFlight.load() >= kMaxInFlight) {
        noteLost(serial);
        return;
    }
    PictureBuffer copies[3];
    uint copyStrides[3];
    const int chromaW = int(width + 1) / 2, chromaH = int(height + 1) / 2;
    // Both chroma planes of a reduced picture must cover its own chroma.
    if (reduce > 1 && strides[0] >= width && strides[1] >= uint(chromaW) && strides[2] >= uint(chromaW)
        && int(width) / reduce >= 2 && int(height) / reduce >= 2) {
        int yw = 0, yh = 0, cw = 0, ch = 0;
        copies[0] =
            reducePlane(planes[0], int(strides[0]), int(width), int(height), 1, reduce, &yw, &yh, m_planes);
        copies[1] = reducePlane(planes[1], int(strides[1]), chromaW, chromaH, 1, reduce, &cw, &ch, m_planes);
        copies[2] = reducePlane(planes[2], int(strides[2]), chromaW, chromaH, 1, reduce, &cw, &ch, m_planes);
        // The picture shown is no larger than its reduced chroma covers.
        width = uint(std::min(yw, 2 * cw));
        height = uint(std::min(yh, 2 * ch));
        copyStrides[0] = uint(yw);
        copyStrides[1] = copyStrides[2] = uint(cw);
    } else {
        const size_t chromaRows = (size_t(height) + 1) / 2;
        copies[0] = copyPlane(planes[0], size_t(height) * strides[0], m_planes);
        copies[1] = copyPlane(planes[1], chromaRows * strides[1], m_planes);
        copies[2] = copyPlane(planes[2], chromaRows * strides[2], m_planes);
        std::copy(strides, strides + 3, copyStrides);
    }
    const unsigned round = m_postRound.load();
    for (PictureBuffer& c : copies) {
        c.setRound(round);
        c.setSerial(serial);
    }
    m_inFlight.fetch_add(1);
    emit updateYUVImage(copies[0], copies[1], copies[2], width, height, copyStrides[0], copyStrides[1],
                        copyStrides[2]);
}

void QVideoShowWidget::withdrawPosted() { m_postRound.fetch_add(1); }

int QVideoShowWidget::copiesAlive() { return liveCopies.load(); }

bool QVideoShowWidget::takes(const PictureBuffer& copy)
{
    m_inFlight.fetch_sub(1);
    if (copy.round() != m_postRound.load()) {
        noteLost(copy.serial());
        return false;
    }
    ++m_framesTaken;
    return true;
}

void QVideoShowWidget::noteLost(quint64 serial)
{
    quint64 lost = m_lostSerial.load();
    while (lost < serial && !m_lostSerial.compare_exchange_weak(lost, serial)) {
    }
}

void QVideoShowWidget::initializeGL()
{
    initializeOpenGLFunctions();
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glEnable(GL_TEXTURE_2D);
    m_glReady = true;
}

void QVideoShowWidget::resizeGL(int w, int h) { glViewport(0, 0, w, h); }

bool QVideoShowWidget::beginUpload()
{
    if (!m_glReady || !context())
        return false;
    makeCurrent();
    // Rows of any byte length: the default alignment of 4 would make GL read
    // past the end of a copy whose stride is not a multiple of 4.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    return true;
}

void QVideoShowWidget::uploadPlane(GLuint tex, const uchar* data, int stride, int w, int h, int pixelBytes,
                                   GLenum format, int texW, int texH)
{
    // never past a row, whatever width a frame claims
    w = std::min(w, stride / pixelBytes);
    if (w <= 0 || h <= 0)
        return;
    glBindTexture(GL_TEXTURE_2D, tex);
    // Only the picture's own pixels: a row's padding is left out.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, stride / pixelBytes);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, format, GL_UNSIGNED_BYTE, data);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    // The quad's edges sample halfway between the last pixel and the texel
    // beyond it; that texel repeats the last pixel, or a picture a few
    // pixels across shows a stripe of whatever the texture held there.
    if (h < texH)
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, h, w, 1, format, GL_UNSIGNED_BYTE,
                        data + ptrdiff_t(h - 1) * stride);
    if (w < texW) {
        const int rows = h < texH ? h + 1 : h;
        std::vector<uchar> column(size_t(rows) * size_t(pixelBytes));
        for (int y = 0; y < rows; ++y)
            std::memcpy(column.data() + ptrdiff_t(y) * pixelBytes,
                        data + ptrdiff_t(std::min(y, h - 1)) * stride + ptrdiff_t(w - 1) * pixelBytes,
                        size_t(pixelBytes));
        glTexSubImage2D(GL_TEXTURE_2D, 0, w, 0, 1, rows, format, GL_UNSIGNED_BYTE, column.data());
    }
}

void QVideoShowWidget::OnUpdateImage(const PictureBuffer& copy, uint width, uint height, uint stride)
{
    if (!takes(copy))
        return;
    const uchar* data = copy.data();
    if (!data) {
        m_frameWidth = m_frameHeight = 0;
        m_texWidth = m_texHeight = 0;
        m_shownSerial.store(copy.serial());
        update();
        return;
    }
    if (!beginUpload()) {
        noteLost(copy.serial());
        return;
    }
    if (!m_texPacked) {
        glEnable(GL_TEXTURE_2D);
        glGenTextures(1, &m_texPacked);
    }
    if (width != m_frameWidth || height != m_frameHeight || uint(m_texWidth) * 4 < stride) {
        m_texWidth = textureSize(int(stride / 4));
        m_texHeight = textureSize(int(height));
        m_frameWidth = width;
        m_frameHeight = height;
        m_s = float(width) / float(m_texWidth);
        m_t = float(height) / float(m_texHeight);
        frameview::allocTexture(this, m_texPacked, m_texWidth, m_texHeight, GL_RGBA, GL_BGRA);
    }
    uploadPlane(m_texPacked, data, int(stride), int(width), int(height), 4, GL_BGRA, m_texWidth, m_texHeight);
    if (m_frameUndrawn)
        qCDebug(lcPlayer) << "frame replaced before it was drawn";
    ++m_framesUploaded;
    m_shownSerial.store(copy.serial());
    m_frameUndrawn = true;
    update();
}

void QVideoShowWidget::OnUpdateYUVImage(const PictureBuffer& copyY, const PictureBuffer& copyU,
                                        const PictureBuffer& copyV, uint width, uint height, uint strideY,
                                        uint strideU, uint strideV)
{
    if (!takes(copyY))
        return;
    const uchar* imageDataY = copyY.data();
    const uchar* imageDataU = copyU.data();
    const uchar* imageDataV = copyV.data();
    if (!imageDataY || !imageDataU || !imageDataV || !beginUpload()) {
        noteLost(copyY.serial());
        return;
    }
    if (!m_program) {
        glEnable(GL_TEXTURE_2D);
        m_program = buildProgram(&m_vertexShader, &m_fragmentShader);
        if (!m_program) {
            // Tried again with the next frame. The frame size stays unrecorded
            // so that the build that succeeds allocates its textures.
            noteLost(copyY.serial());
            return;
        }
        glUseProgram(m_program);
        GLuint tex[3];
        glGenTextures(3, tex);
        m_texY = tex[0];
        m_texU = tex[1];
        m_texV = tex[2];
        m_texWidth = m_texHeight = 0;
        m_frameWidth = m_frameHeight = 0;
    }
    const uint half = uint(m_texWidth) / 2;
    if (width != m_frameWidth || height != m_frameHeight || strideY > uint(m_texWidth) || strideU > half
        || strideV > half) {
        m_texWidth = textureSize(int(qMax(strideY, 2 * qMax(strideU, strideV))));
        m_texHeight = textureSize(int(height));
        m_frameWidth = width;
        m_frameHeight = height;
        m_s = float(width) / float(m_texWidth);
        m_t = float(height) / float(m_texHeight);
        frameview::allocTexture(this, m_texY, m_texWidth, m_texHeight, GL_LUMINANCE, GL_LUMINANCE);
        frameview::allocTexture(this, m_texU, m_texWidth / 2, m_texHeight / 2, GL_LUMINANCE, GL_LUMINANCE);
        frameview::allocTexture(this, m_texV, m_texWidth / 2, m_texHeight / 2, GL_LUMINANCE, GL_LUMINANCE);
    }
    // An odd width or height has a last, half-covered colour sample.
    const int chromaW = int(width + 1) / 2, chromaH = int(height + 1) / 2;
    uploadPlane(m_texY, imageDataY, int(strideY), int(width), int(height), 1, GL_LUMINANCE, m_texWidth,
                m_texHeight);
    uploadPlane(m_texU, imageDataU, int(strideU), chromaW, chromaH, 1, GL_LUMINANCE, m_texWidth / 2,
                m_texHeight / 2);
    uploadPlane(m_texV, imageDataV, int(strideV), chromaW, chromaH, 1, GL_LUMINANCE, m_texWidth / 2,
                m_texHeight / 2);
    ++m_framesUploaded;
    m_shownSerial.store(copyY.serial());
    m_frameUndrawn = true;
    update();
}

void QVideoShowWidget::paintGL()
{
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    if (m_frameWidth == 0 || m_frameHeight == 0) {
        glFlush();
        return;
    }
    const GLuint planes[3] = {m_texY, m_texU, m_texV};
    frameview::drawPicture(this, m_texPacked, m_program, planes, m_s, m_t);
    if (m_frameUndrawn) {
        ++m_framesDrawn;
        m_frameUndrawn = false;
    }
    glFlush();
}
