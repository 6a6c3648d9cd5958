#pragma once

#include <orvalta.h>

#include <QObject>
#include <QSizeF>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class FrameSink;

// One engine player for a preview window: it makes the handle (create()),
// frees it (release() or the destructor) and offers the player's calls with
// Qt types.
//
// Whatever decodes, waits or closes runs on one worker, in the order asked:
// the open, seek, frame step, redraw, stop, play and pause, the stream and
// subtitle choice, close and release. The calling thread sends the request
// and returns; the answers come back as signals on it. A newer seek replaces
// one still waiting, a redraw waits behind no request that draws anyway, and
// an open, a close or a release drop whatever of the file waits. The newest
// seek's picture is the one shown: while a seek or a stop waits, no picture
// made meanwhile is drawn (but a file's first). The questions never wait for the worker: the file's facts
// are read as it opens, and playTime() answers the target of a seek or stop
// still under way.
//
// The calls pass the handle held now: none before create() and none after
// release(), which the engine takes as a call that does nothing. So a window
// may set the preview up before its player exists, and nothing ever reaches
// a freed player.
//
// The picture and watermark settings go to the engine through the shared
// mapping, which takes handle(); they only mark the engine's chain, so they
// go straight through.
class EnginePlayer : public QObject
{
    Q_OBJECT
public:
    // The calls whose failure error() reports.
    enum Operation { Open, Play, Pause };
    Q_ENUM(Operation)

    explicit EnginePlayer(QObject* parent = nullptr);
    ~EnginePlayer() override;

    // Makes the engine player, with the engine's reserved value; a second
    // call keeps the first player. false when the engine made none.
    bool create(int reserved);
    // Closes the file and frees the player on the worker; later calls do
    // nothing.
    void release();
    bool isCreated() const { return m_handle != nullptr; }
    PlayerHandle handle() const { return m_handle; }

    // ---- The file ----------------------------------------------------------
    // Opens path here, waiting for the worker and the engine: for a window
    // that is not shown. Stopped on its first picture; the processed
    // pictures come at width x height (0: the source's). opened() or
    // error(Open) follows.
    bool open(const QString& path);
    bool open(const QString& path, unsigned width, unsigned height);
    // The same on the worker, with the first picture to the views set:
    // opened() or error(Open) follow on this thread. Until then the facts
    // answer as without a file; what is asked meanwhile runs after the open.
    void openInBackground(const QString& path);
    void openInBackground(const QString& path, unsigned width, unsigned height);
    // Stops and lets the file go on the worker; no picture of it reaches a
    // view after this returns, and what waited is dropped.
    void close();
    // An open under way on the worker stops reading the file and fails, at
    // once and without waiting; a close() or release() must follow, which
    // end the cancel.
    void cancelOpen();
    bool hasVideo() const;
    bool hasAudio() const;
    // The source picture's size, and its shape as a reduced ratio.
    int videoWidth() const;
    int videoHeight() const;
    int aspectX() const;
    int aspectY() const;
    // The size of the processed pictures: the engine's when it is free,
    // else the last known.
    int outputWidth() const;
    int outputHeight() const;

    // ---- Transport (times in microseconds) -----------------------------------
    // Sent to the worker: true but for a player that is gone, and
    // error(Play) or error(Pause) follows a refusal.
    bool play();
    bool pause();
    // Back to 0 on the first picture.
    bool stop();
    bool isCompleted() const;
    uint64_t duration() const;
    // The time shown, or the one a seek or stop under way lands on.
    uint64_t playTime() const;
    // Lands at or after time and shows that picture with its subtitles.
    bool seek(uint64_t time);
    // Pauses and shows the next (+1) or the previous (-1) picture;
    // stepped() follows with its time and direction.
    void frameStep(int direction);
    // One look at the clock, for a window's tick: ended() once playback has
    // reached the end, else position() with the time shown. Nothing without
    // a player or while a request that moves the time is under way.
    void poll();
    // A request is waiting or running on the worker.
    bool isBusy() const;

    // ---- Sound and streams ---------------------------------------------------
    // 0..100.
    void setVolume(int volume);
    void setAudioStream(int index);
    // Negative: no subtitles.
    void setSubtitleStream(int index);
    void enableClosedCaption(bool on);
    // "" = none.
    void setSubtitleFile(const QString& path);

    // ---- Pictures ------------------------------------------------------------
    // The processed pictures go to view, the unprocessed source ones to the
    // source view; they arrive on the engine's or the worker's thread.
    // nullptr sends them nowhere.
    void setFrameView(FrameSink* view);
    void setSourceFrameView(FrameSink* view);
    // Processes the current picture again, with the settings as they are
    // when the worker gets to it, and hands it to the views; a view that
    // has that picture made with those settings gets nothing, unless it
    // lost it on the way (FrameSink::missesPicture()).
    void showFrame();
    // Runs work on the worker with the engine to itself, after what was
    // asked before; what it returns then runs on this thread, unless this
    // object or its file (a close, another open) went meanwhile.
    using Work = std::function<std::function<void()>(PlayerHandle)>;
    void onWorker(Work work);
    // The preview outlines: the crop box on the source picture and the
    // watermark boxes on the processed one.
    void setCropBorder(bool on);
    void setTextBorder(bool on);
    void setImageBorder(bool on);
    // The watermark layers' text and picture file: a null string removes
    // the layer, an empty one keeps it empty (its outline still shows).
    void setWatermarkText(const QString& text);
    void setWatermarkImageFile(const QString& path);
    // The size the layer is drawn at on the processed picture, in pixels;
    // while the worker is busy, as at its last picture.
    QSizeF watermarkTextSize() const;
    QSizeF watermarkImageSize() const;

signals:
    void opened();
    void position(uint64_t time);
    void ended();
    void error(EnginePlayer::Operation operation);
    // A frame step is done: the time of the picture it shows, and which
    // way it went.
    void stepped(uint64_t time, int direction);

private:
    struct Shared;
    struct Request;
    class Hold;
    class NewestSeek;
    // How a request moves the time shown.
    enum class Moves { No, ToTarget, ByStep };
    // What the file is, read as it opens.
    struct Facts
    {
        bool video = false, audio = false;
        int width = 0, height = 0, aspectX = 0, aspectY = 0, outputWidth = 0, outputHeight = 0;
        uint64_t duration = 0;
    };
    static Facts readFacts(PlayerHandle h);
    // The sizes the settings give the pictures, read after each picture.
    struct Layout
    {
        int outputWidth = 0, outputHeight = 0;
        QSizeF text, image;
    };
    static Layout readLayout(PlayerHandle h);
    const Layout& layout() const;
    static void work(const std::shared_ptr<Shared>& s);
    static std::function<void()> run(const std::shared_ptr<Shared>& s, Request& r);

    void send(Request r);
    // A new file generation: what waits of the file before is dropped, no
    // picture of it reaches a view, and what is known of it is forgotten.
    void forgetFile();
    void finishOpen(quint64 generation, bool ok, const Facts& facts);
    void finishRequest(quint64 sequence, quint64 generation, uint64_t time);
    Request openRequest(const QString& path, bool sized, unsigned width, unsigned height) const;
    bool openHere(const QString& path, bool sized, unsigned width, unsigned height);
    void startOpen(const QString& path, bool sized, unsigned width, unsigned height);
    bool report(Operation operation, int result);
    // Registers the views set now with the engine, here or on the worker.
    void syncViews();

    PlayerHandle m_handle = nullptr;
    // What the worker and this object share; it outlives both.
    std::shared_ptr<Shared> m_shared;
    bool m_opening = false;
    quint64 m_sequence = 0;
    // The last request that moves the time, while it is under way: how,
    // and where it lands (a target at once, a step when it is done).
    struct TimeMove
    {
        quint64 sequence = 0;
        Moves moves = Moves::No;
        uint64_t target = 0;
        int direction = 0;
    };
    TimeMove m_timeMove;
    // The last answers known, for a question asked while the worker is busy.
    mutable uint64_t m_lastTime = 0;
    mutable Facts m_facts;
    mutable Layout m_layout;
    quint64 m_generation = 0;
    // The audio stream chosen last; the engine's default (-1) at first.
    int m_audioIndex = -1;
};
