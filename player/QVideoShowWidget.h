#pragma once

#include <QMetaType>
#include <QOpenGLFunctions_2_0>
#include <QOpenGLWidget>

#include <atomic>
#include <cstddef>
#include <memory>

// One plane copied from a frame for the view's upload. Copies share the
// bytes and the last one to go frees them, so a delivery dropped with its
// view frees what it carried. It keeps the round of withdrawals it was
// handed over in.
class PlanePool;
class PictureBuffer
{
public:
    PictureBuffer() = default;
    explicit PictureBuffer(size_t bytes);
    // Taken from `pool` where it keeps a block of that size, and given back
    // to it by the last copy when the pool still lives.
    PictureBuffer(size_t bytes, const std::shared_ptr<PlanePool>& pool);
    uchar* data() const { return m_bytes.get(); }
    explicit operator bool() const { return m_bytes != nullptr; }
    unsigned round() const { return m_round; }
    void setRound(unsigned round) { m_round = round; }
    // Which hand-over of its view it is, counted from 1.
    quint64 serial() const { return m_serial; }
    void setSerial(quint64 serial) { m_serial = serial; }

private:
    std::shared_ptr<uchar> m_bytes;
    unsigned m_round = 0;
    quint64 m_serial = 0;
};
Q_DECLARE_METATYPE(PictureBuffer)

// The picture inside a video surface. Frames arrive from any thread through
// showImage / showYUVImage, which copy them and deliver the copies through
// updateImage / updateYUVImage to the slots on the GUI thread (queued from
// any other); there they are uploaded into textures that live as long as the
// view and drawn over the whole widget. Packed BGRA frames use one texture;
// planar YUV 4:2:0 frames use three single-channel textures and a shader.
// The fixed-pipeline quad and the GLSL 1.10 shaders need a compatibility
// context.
class QVideoShowWidget : public QOpenGLWidget, protected QOpenGLFunctions_2_0
{
    Q_OBJECT
public:
    explicit QVideoShowWidget(QWidget* parent = nullptr);
    ~QVideoShowWidget() override;

    // Hand-overs, callable from any thread; nothing of the caller's buffers
    // is used after they return. With reduce > 1 the copy keeps one pixel
    // of every reduce x reduce (the mean of a 2 x 2 block there).
    void showImage(uchar* data, uint width, uint height, uint stride, int reduce = 1);
    void showYUVImage(uchar** planes, uint width, uint height, uint* strides, int reduce = 1);
    // The largest reduction that leaves a width x height picture at least
    // as large as the view's screen, which no view of it outgrows, or as
    // the view itself once reduceToView() was called; callable from any
    // thread.
    int reductionFor(uint width, uint height) const;
    // For a view that keeps its size (the editor's): pictures are reduced
    // to the view rather than to the screen, so a 1080p picture in a small
    // view costs the GUI thread a fraction of its upload and texture.
    void reduceToView();

    // Back to the construction values without deleting GL objects.
    void initDatas();

    // For a view in a window made but not shown yet: its context,
    // framebuffer and set-up are made now rather than in the show, which
    // then has that much less to do in one go. Only on X.
    void prepareSurface();

    // Copies posted and not yet taken are not drawn: a seek made them out
    // of date. GUI thread.
    void withdrawPosted();
    // Planes copied and not freed yet, in every view: a test's count.
    static int copiesAlive();

    // Whether frames should be handed over now; safe to ask from any thread.
    bool acceptsFrames() const { return m_shown.load(std::memory_order_relaxed); }
    // The newest picture handed over was dropped on its way (withdrawn,
    // too many in flight, no drawing context yet) and none after it shown;
    // any thread.
    bool lostPicture() const { return m_lostSerial.load() > m_shownSerial.load(); }

    int textureWidth() const { return m_texWidth; }
    int textureHeight() const { return m_texHeight; }
    float texS() const { return m_s; }
    float texT() const { return m_t; }
    uint frameWidth() const { return m_frameWidth; }
    bool hasYuvProgram() const { return m_program != 0; }

    // Frames handed over, taken on the GUI thread (not withdrawn), uploaded,
    // and shown by a repaint at least once.
    int framesHanded() const { return m_framesHanded.load(); }
    int framesTaken() const { return m_framesTaken; }
    int framesUploaded() const { return m_framesUploaded; }
    int framesDrawn() const { return m_framesDrawn; }

signals:
    void updateImage(const PictureBuffer& data, uint width, uint height, uint stride);
    void updateYUVImage(const PictureBuffer& imageDataY, const PictureBuffer& imageDataU,
                        const PictureBuffer& imageDataV, uint width, uint height, uint strideY, uint strideU,
                        uint strideV);

public slots:
    // The uploads, on the GUI thread; a copy withdrawn since it was handed
    // over is dropped.
    void OnUpdateImage(const PictureBuffer& data, uint width, uint height, uint stride);
    void OnUpdateYUVImage(const PictureBuffer& imageDataY, const PictureBuffer& imageDataU,
                          const PictureBuffer& imageDataV, uint width, uint height, uint strideY,
                          uint strideU, uint strideV);

protected:
    void initializeGL() override;
    void resizeGL(int w, int h) override;
    void paintGL() override;
    bool event(QEvent* e) override;

private:
    // Whether a copy handed over is taken: counts it as delivered.
    bool takes(const PictureBuffer& copy);
    void noteLost(quint64 serial);
    void takeScreenSize();
    void takeViewSize();
    bool beginUpload();
    // A w x h plane of rows `stride` bytes apart into a texW x texH texture,
    // with its last row and column repeated just beyond it.
    void uploadPlane(GLuint tex, const uchar* data, int stride, int w, int h, int pixelBytes, GLenum format,
                     int texW, int texH);

    GLuint m_texPacked = 0;
    GLuint m_texY = 0, m_texU = 0, m_texV = 0;
    GLuint m_program = 0;
    GLuint m_vertexShader = 0, m_fragmentShader = 0;
    uint m_frameWidth = 0, m_frameHeight = 0;
    int m_texWidth = 0, m_texHeight = 0;
    float m_s = 1.0f, m_t = 1.0f;

    bool m_glReady = false;
    std::atomic<bool> m_shown{false};
    // The view's screen in device pixels, for the threads that hand frames.
    std::atomic<int> m_pixelWidth{0}, m_pixelHeight{0};
    bool m_reduceToView = false;
    // Copies posted but not yet uploaded: a GUI thread that falls behind
    // must not collect an unbounded queue of full-size frames.
    std::atomic<int> m_inFlight{0};
    // Raised by withdrawPosted(): a copy handed over before is not taken.
    std::atomic<unsigned> m_postRound{0};
    std::atomic<int> m_framesHanded{0};
    // The newest hand-over lost, and the newest one uploaded.
    std::atomic<quint64> m_lostSerial{0}, m_shownSerial{0};
    int m_framesTaken = 0;
    int m_framesUploaded = 0;
    int m_framesDrawn = 0;
    bool m_frameUndrawn = false;
    // The planes of pictures already uploaded, for the next copies.
    std::shared_ptr<PlanePool> m_planes;
};

// Smallest power of two not below n; 1 for 0.
int powceil(int n);

// The YUV program of the view's shaders in the current context, 0 when it
// does not build.
GLuint buildProgram(GLuint* vertexShader, GLuint* fragmentShader);

// The view's own drawing, which the surface warm-up rehearses as the view
// does it. `gl` is current.
namespace frameview {
// The picture over the whole viewport: the packed texture as a
// fixed-pipeline quad, else the three planes through the YUV program, else
// nothing. `s` and `t` are the picture's share of its textures.
void drawPicture(QOpenGLFunctions_2_0* gl, GLuint packed, GLuint program, const GLuint planes[3], float s,
                 float t);
// A w x h texture of no content yet, drawn with linear filtering.
void allocTexture(QOpenGLFunctions_2_0* gl, GLuint tex, int w, int h, GLenum internalFormat, GLenum format);
} // namespace frameview
