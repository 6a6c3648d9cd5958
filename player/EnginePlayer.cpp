#include "EnginePlayer.h"

#include "FrameSink.h"

#include <QPointer>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <utility>

// One request for the worker, made on the calling thread.
struct EnginePlayer::Request
{
    enum Kind {
        Open,
        Seek,
        Step,
        Show,
        Play,
        Pause,
        Stop,
        Audio,
        SubtitleStream,
        ClosedCaption,
        SubtitleFile,
        Call,
        Views,
        Close,
        Release
    };
    Kind kind = Show;
    PlayerHandle handle = nullptr;
    quint64 generation = 0;
    quint64 sequence = 0;
    uint64_t time = 0;
    int value = 0;
    QByteArray text;
    bool sized = false;
    unsigned width = 0, height = 0;
    // An open's first picture goes to the views (none for a window not
    // shown yet).
    bool showFirst = true;
    Work call;

    // What the engine's step gave.
    struct Outcome
    {
        bool ok = true;
        uint64_t time = 0; // where the time landed
        bool drew = true; // a picture was handed to a view
        Facts facts; // an open's
        std::function<void()> then; // a call's, for the calling thread
    };
    // What comes back to the calling thread: nothing (a release), that it
    // is done, a picture made (the sizes it was made at, and the time it
    // landed on), the file's facts, a refusal, a call's answer.
    enum class Answer { None, Done, Drawn, Opened, Refusal, Work };
    // Everything a kind of request is, in one place: the queue's rules and
    // the answers follow from it.
    struct Rule
    {
        // Makes a picture with the settings of the moment it runs.
        bool draws;
        // A redraw: not queued behind a request that draws, and dropped by
        // a newer one.
        bool redraw;
        // Its picture is drawn even while a seek waits: a file's first.
        bool firstPicture;
        // Belongs to the file open now, dropped with it. The stream choice
        // and the close stay: they are the player's, or let a file go.
        bool ofTheFile;
        // Works on the file: nothing to do for one dropped or not opened.
        bool onTheFile;
        // Lets the file go: what of it waits is dropped.
        bool endsTheFile;
        // A newer one replaces one of its kind still waiting.
        bool newestWins;
        Moves moves;
        Answer answer;
        // The engine's work, on the worker with the engine held.
        Outcome (*step)(Shared& s, const Request& r);
    };
    const Rule& rule() const { return rules()[kind]; }
    static const Rule* rules();
    static Outcome open(Shared& s, const Request& r);
    static Outcome seek(Shared& s, const Request& r);
    static Outcome step(Shared& s, const Request& r);
    static Outcome show(Shared& s, const Request& r);
    static Outcome play(Shared& s, const Request& r);
    static Outcome pause(Shared& s, const Request& r);
    static Outcome stop(Shared& s, const Request& r);
    static Outcome audio(Shared& s, const Request& r);
    static Outcome subtitleStream(Shared& s, const Request& r);
    static Outcome closedCaption(Shared& s, const Request& r);
    static Outcome subtitleFile(Shared& s, const Request& r);
    static Outcome runCall(Shared& s, const Request& r);
    static Outcome views(Shared& s, const Request& r);
    static Outcome close(Shared& s, const Request& r);
    static Outcome release(Shared& s, const Request& r);
};

// The newest seek's picture is the one shown. While a request that moves
// the time to a target waits, the pictures made meanwhile show a place the
// time shown has left: none of them reaches a view, and those a view was
// handed before it was sent are withdrawn. A file's first picture is shown
// whatever waits.
class EnginePlayer::NewestSeek
{
public:
    // With the queue's mutex held, after the queue changed.
    void queueChanged(const std::deque<Request>& queue)
    {
        m_waiting.store(int(
            std::count_if(queue.begin(), queue.end(), [](const Request& w) { return outdates(w.rule()); })));
    }
    // Around the step of a request whose picture is a file's first.
    void firstUnderWay(bool first) { m_first.store(first); }
    // Whether a picture made now may be shown.
    bool allows() const { return m_first.load() || m_waiting.load() == 0; }
    // Once a request is queued: one that outdates the pictures made
    // meanwhile has the views withdraw what they were handed. On the views'
    // thread, which owns them: it does not wait for a picture being copied
    // to a view; that delivery withdraws its own copy (deliverTo()).
    static void queued(const Request::Rule& rule, Shared& s);
    // Counts the requests queued that outdate pictures; a delivery that
    // sees it change while it copies withdraws what it posted.
    quint64 outdatings() const { return m_outdatings.load(); }

private:
    static bool outdates(const Request::Rule& rule)
    {
        return rule.moves == Moves::ToTarget && !rule.firstPicture;
    }

    std::atomic<int> m_waiting{0};
    std::atomic<bool> m_first{false};
    std::atomic<quint64> m_outdatings{0};
};

// The engine serves one call of a player at a time, so a question asked
// here while the worker runs would wait for it. Whoever calls the engine
// holds it: the worker for one request, this thread for one question, and
// only when it is free. Pictures reach the views through deliver(), which
// looks the view up under its own lock: a view unset here gets no picture
// after that, from any thread, and neither does a file dropped here.
struct EnginePlayer::Shared
{
    std::mutex mutex;
    std::condition_variable freed;
    EnginePlayer* owner = nullptr; // null once the object is gone
    bool engineHeld = false;
    std::deque<Request> queue;
    bool running = false; // a worker drains the queue
    // What the engine has registered: changed only by the engine's holder.
    PlayerHandle registeredFor = nullptr;
    bool viewRegistered = false, sourceRegistered = false;
    // The generation of the file in the engine, as the worker left it, and
    // whether it failed to open (its requests are then dropped).
    quint64 fileGeneration = 0;
    bool fileDead = false;

    NewestSeek newest;
    // Requests sent and not answered yet.
    std::atomic<int> busy{0};

    std::mutex viewsMutex;
    FrameSink* view = nullptr;
    FrameSink* sourceView = nullptr;
    // Pictures are wanted of this generation's file only.
    quint64 shownGeneration = 0;
    quint64 engineGeneration = 0; // fileGeneration, read under viewsMutex

    // A picture goes to the views when it is of the file shown and the
    // newest seek lets it.
    bool wanted() const { return shownGeneration == engineGeneration && newest.allows(); }
    static int deliver(void* user, FrameHandle frame)
    {
        auto* s = static_cast<Shared*>(user);
        std::lock_guard<std::mutex> lock(s->viewsMutex);
        return s->deliverTo(s->view, frame);
    }
    static int deliverSource(void* user, FrameHandle frame)
    {
        auto* s = static_cast<Shared*>(user);
        std::lock_guard<std::mutex> lock(s->viewsMutex);
        return s->deliverTo(s->sourceView, frame);
    }
    // With viewsMutex held. A seek queued while the picture is copied
    // withdraws what the view was handed without waiting for this copy, so
    // the copy, outdated, withdraws itself once posted. The count is read
    // before the picture is judged wanted, so no seek falls between.
    // A picture not handed over, or withdrawn, answers 0: the engine's
    // next redraw hands it again.
    int deliverTo(FrameSink* v, FrameHandle frame)
    {
        const quint64 outdatings = newest.outdatings();
        if (!v || !wanted())
            return 0;
        const int drawn = v->DrawVideoFrame(frame);
        if (newest.outdatings() != outdatings) {
            v->withdrawPosted();
            return 0;
        }
        return drawn;
    }
    // With mutex held: drops the requests waiting that match; how many.
    template <typename Pred>
    int drop(Pred pred)
    {
        const auto end = std::remove_if(queue.begin(), queue.end(), pred);
        const int dropped = int(queue.end() - end);
        queue.erase(end, queue.end());
        newest.queueChanged(queue);
        return dropped;
    }
    void setEngineGeneration(quint64 generation, bool dead)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            fileGeneration = generation;
            fileDead = dead;
        }
        std::lock_guard<std::mutex> lock(viewsMutex);
        engineGeneration = generation;
    }

    void hold()
    {
        std::unique_lock<std::mutex> lock(mutex);
        freed.wait(lock, [this] { return !engineHeld; });
        engineHeld = true;
    }
    bool tryHold()
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (engineHeld || running)
            return false;
        engineHeld = true;
        return true;
    }
    void letGo()
    {
        std::lock_guard<std::mutex> lock(mutex);
        engineHeld = false;
        freed.notify_all();
    }
    // Registers the trampolines for the views set now; with the engine held.
    void syncViews(PlayerHandle h)
    {
        if (!h)
            return;
        if (h != registeredFor) {
            registeredFor = h;
            viewRegistered = sourceRegistered = false;
        }
        bool hasView, hasSource;
        {
            std::lock_guard<std::mutex> lock(viewsMutex);
            hasView = view != nullptr;
            hasSource = sourceView != nullptr;
        }
        if (hasView != viewRegistered)
            Player_SetVideoFrameHandle(h, hasView ? &Shared::deliver : nullptr, this);
        if (hasSource != sourceRegistered)
            Player_SetOrignalVideoFrameHandle(h, hasSource ? &Shared::deliverSource : nullptr, this);
        viewRegistered = hasView;
        sourceRegistered = hasSource;
    }
    // The engine's redraw hands nothing to a view that has its picture; one
    // that lost it on the way (hidden then, a copy dropped) is registered
    // again, which has the engine hand it the picture anew. With the engine
    // held; the views are asked under their lock, the engine called after
    // it, as a delivery takes them the other way round.
    void renewMissed(PlayerHandle h)
    {
        if (!h || h != registeredFor)
            return;
        bool viewMisses, sourceMisses;
        {
            std::lock_guard<std::mutex> lock(viewsMutex);
            viewMisses = viewRegistered && view && view->missesPicture();
            sourceMisses = sourceRegistered && sourceView && sourceView->missesPicture();
        }
        if (viewMisses)
            Player_SetVideoFrameHandle(h, &Shared::deliver, this);
        if (sourceMisses)
            Player_SetOrignalVideoFrameHandle(h, &Shared::deliverSource, this);
    }
    // Posts an answer to the object if it still exists. Under the lock the
    // object cannot go away before the answer is posted; one still queued
    // when it goes is dropped with it.
    void answer(std::function<void(EnginePlayer*)> fn)
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (EnginePlayer* o = owner)
            QMetaObject::invokeMethod(
                o, [o, fn = std::move(fn)] { fn(o); }, Qt::QueuedConnection);
    }
};

void EnginePlayer::NewestSeek::queued(const Request::Rule& rule, Shared& s)
{
    if (!outdates(rule))
        return;
    s.newest.m_outdatings.fetch_add(1);
    // Set and unset on this thread only, so read here without the lock,
    // which a delivery holds while it copies a picture.
    for (FrameSink* v : {s.view, s.sourceView})
        if (v)
            v->withdrawPosted();
}

// This thread's hold on the engine for one question; none while the worker
// has it or has work waiting, and then the question answers from what is
// known.
class EnginePlayer::Hold
{
public:
    explicit Hold(Shared& s)
        : m_s(s)
        , m_held(s.tryHold())
    {}
    ~Hold()
    {
        if (m_held)
            m_s.letGo();
    }
    explicit operator bool() const { return m_held; }

private:
    Shared& m_s;
    bool m_held;
};

EnginePlayer::EnginePlayer(QObject* parent)
    : QObject(parent)
    , m_shared(std::make_shared<Shared>())
{
    m_shared->owner = this;
}

EnginePlayer::~EnginePlayer()
{
    release();
    std::lock_guard<std::mutex> lock(m_shared->mutex);
    m_shared->owner = nullptr;
}

bool EnginePlayer::create(int reserved)
{
    if (!m_handle)
        m_handle = Player_Create(reserved);
    return m_handle != nullptr;
}

void EnginePlayer::release()
{
    if (!m_handle)
        return;
    // No picture reaches a view that may be going too.
    {
        std::lock_guard<std::mutex> lock(m_shared->viewsMutex);
        m_shared->view = m_shared->sourceView = nullptr;
    }
    forgetFile();
    Request r;
    r.kind = Request::Release;
    send(std::move(r));
    m_handle = nullptr;
}

// ---- The worker -------------------------------------------------------------

// Drains the queue, one request at a time with the engine held; it ends when
// nothing waits, and the next request starts another.
void EnginePlayer::work(const std::shared_ptr<Shared>& s)
{
    while (true) {
        Request r;
        {
            std::lock_guard<std::mutex> lock(s->mutex);
            if (s->queue.empty()) {
                s->running = false;
                s->freed.notify_all();
                return;
            }
            r = std::move(s->queue.front());
            s->queue.pop_front();
            s->newest.queueChanged(s->queue);
        }
        s->hold();
        std::function<void()> then = run(s, r);
        s->letGo();
        if (then)
            then();
    }
}

// ---- The steps: the engine's work of each kind, with the engine held -------

// The new file's pictures are wanted from its first on.
EnginePlayer::Request::Outcome EnginePlayer::Request::open(Shared& s, const Request& r)
{
    s.setEngineGeneration(r.generation, false);
    s.syncViews(r.handle);
    const QByteArray& file = r.text;
    Outcome out;
    out.ok = (r.sized ? Player_OpenEx(r.handle, file.constData(), r.width, r.height, 0, 0)
                      : Player_Open(r.handle, file.constData()))
        != 0;
    if (out.ok) {
        if (r.showFirst)
            Player_ShowVideoFrame(r.handle);
        out.facts = readFacts(r.handle);
    } else {
        s.setEngineGeneration(r.generation, true);
    }
    return out;
}

// Lands at or after its target.
EnginePlayer::Request::Outcome EnginePlayer::Request::seek(Shared&, const Request& r)
{
    Player_Seek(r.handle, r.time);
    Outcome out;
    out.time = Player_GetPlayTime(r.handle);
    return out;
}

EnginePlayer::Request::Outcome EnginePlayer::Request::step(Shared&, const Request& r)
{
    Player_FrameStep(r.handle, r.value);
    Outcome out;
    out.time = Player_GetPlayTime(r.handle);
    return out;
}

// The engine skips a view that has the picture made with these settings:
// a still picture redrawn costs nothing.
EnginePlayer::Request::Outcome EnginePlayer::Request::show(Shared& s, const Request& r)
{
    s.renewMissed(r.handle);
    Outcome out;
    out.drew = Player_ShowVideoFrame(r.handle) != 0;
    return out;
}

EnginePlayer::Request::Outcome EnginePlayer::Request::play(Shared&, const Request& r)
{
    Outcome out;
    out.ok = Player_Play(r.handle) != 0;
    return out;
}

EnginePlayer::Request::Outcome EnginePlayer::Request::pause(Shared&, const Request& r)
{
    Outcome out;
    out.ok = Player_Pause(r.handle) != 0;
    return out;
}

// Back to 0.
EnginePlayer::Request::Outcome EnginePlayer::Request::stop(Shared&, const Request& r)
{
    Player_Stop(r.handle);
    return Outcome();
}

EnginePlayer::Request::Outcome EnginePlayer::Request::audio(Shared&, const Request& r)
{
    Player_SetAudioIndex(r.handle, r.value);
    return Outcome();
}

EnginePlayer::Request::Outcome EnginePlayer::Request::subtitleStream(Shared&, const Request& r)
{
    Player_SetSubtlIndex(r.handle, r.value);
    return Outcome();
}

EnginePlayer::Request::Outcome EnginePlayer::Request::closedCaption(Shared&, const Request& r)
{
    Player_EnableClosedCaption(r.handle, r.value);
    return Outcome();
}

EnginePlayer::Request::Outcome EnginePlayer::Request::subtitleFile(Shared&, const Request& r)
{
    Player_SetSubtlFile(r.handle, r.text.constData());
    return Outcome();
}

EnginePlayer::Request::Outcome EnginePlayer::Request::runCall(Shared&, const Request& r)
{
    Outcome out;
    out.then = r.call(r.handle);
    return out;
}

EnginePlayer::Request::Outcome EnginePlayer::Request::views(Shared& s, const Request& r)
{
    s.syncViews(r.handle);
    return Outcome();
}

EnginePlayer::Request::Outcome EnginePlayer::Request::close(Shared& s, const Request& r)
{
    Player_Close(r.handle);
    s.setEngineGeneration(r.generation, false);
    return Outcome();
}

EnginePlayer::Request::Outcome EnginePlayer::Request::release(Shared&, const Request& r)
{
    Player_Close(r.handle);
    Player_Release(r.handle);
    return Outcome();
}

const EnginePlayer::Request::Rule* EnginePlayer::Request::rules()
{
    using M = Moves;
    using A = Answer;
    constexpr bool y = true, n = false;
    // One row per kind, in the order of Kind. The stream choice is the
    // player's, kept across files; the views are registered whatever the
    // file.
    // clang-format off
    static const Rule table[] = {
        //                draws redraw first ofFile onFile ends newest moves        answer      step
        /* Open */       {y,    n,     y,    n,     n,     y,   n,     M::ToTarget, A::Opened,  &open},
        /* Seek */       {y,    n,     n,    y,     y,     n,   y,     M::ToTarget, A::Drawn,   &seek},
        /* Step */       {y,    n,     n,    y,     y,     n,   n,     M::ByStep,   A::Drawn,   &step},
        /* Show */       {y,    y,     n,    y,     y,     n,   n,     M::No,       A::Drawn,   &show},
        /* Play */       {n,    n,     n,    y,     y,     n,   n,     M::No,       A::Refusal, &play},
        /* Pause */      {n,    n,     n,    y,     y,     n,   n,     M::No,       A::Refusal, &pause},
        /* Stop */       {y,    n,     n,    y,     y,     n,   n,     M::ToTarget, A::Drawn,   &stop},
        /* Audio */      {n,    n,     n,    n,     n,     n,   y,     M::No,       A::Done,    &audio},
        /* Subtitles */  {n,    n,     n,    n,     n,     n,   n,     M::No,       A::Done,    &subtitleStream},
        /* Captions */   {n,    n,     n,    n,     n,     n,   n,     M::No,       A::Done,    &closedCaption},
        /* SubFile */    {n,    n,     n,    n,     n,     n,   n,     M::No,       A::Done,    &subtitleFile},
        /* Call */       {n,    n,     n,    y,     y,     n,   n,     M::No,       A::Work,    &runCall},
        /* Views */      {n,    n,     n,    y,     n,     n,   n,     M::No,       A::Done,    &views},
        /* Close */      {n,    n,     n,    n,     n,     y,   n,     M::No,       A::Done,    &close},
        /* Release */    {n,    n,     n,    n,     n,     y,   n,     M::No,       A::None,    &release},
    };
    // clang-format on
    static_assert(sizeof(table) / sizeof(table[0]) == Release + 1, "one rule per kind");
    return table;
}

// One request: its step, then what it returns runs on the worker after the
// engine is let go, to post its answer.
std::function<void()> EnginePlayer::run(const std::shared_ptr<Shared>& s, Request& r)
{
    const Request::Rule& rule = r.rule();
    const quint64 generation = r.generation;
    const quint64 sequence = r.sequence;
    auto done = [s, sequence, generation] {
        return [s, sequence, generation] {
            s->answer([=](EnginePlayer* o) { o->finishRequest(sequence, generation, 0); });
        };
    };
    if (rule.onTheFile) {
        {
            // A request of a file dropped or not opened has nothing to work on.
            std::lock_guard<std::mutex> lock(s->mutex);
            if (generation != s->fileGeneration || s->fileDead)
                return done();
        }
        s->syncViews(r.handle);
    }
    if (rule.firstPicture)
        s->newest.firstUnderWay(true);
    Request::Outcome out = rule.step(*s, r);
    if (rule.firstPicture)
        s->newest.firstUnderWay(false);

    switch (rule.answer) {
    case Request::Answer::None:
        return {};
    case Request::Answer::Done:
        return done();
    case Request::Answer::Drawn: {
        // A redraw that drew nothing has nothing to tell: the calling
        // thread is not woken for it.
        if (!out.drew && rule.moves == Moves::No) {
            s->busy.fetch_sub(1);
            return {};
        }
        // The sizes the picture was made at, for the questions asked while
        // the worker is busy.
        const Layout layout = readLayout(r.handle);
        const uint64_t time = out.time;
        return [s, sequence, generation, time, layout] {
            s->answer([=](EnginePlayer* o) {
                if (generation == o->m_generation)
                    o->m_layout = layout;
                o->finishRequest(sequence, generation, time);
            });
        };
    }
    case Request::Answer::Opened:
        return [s, sequence, generation, ok = out.ok, facts = out.facts] {
            s->answer([=](EnginePlayer* o) {
                o->finishOpen(generation, ok, facts);
                o->finishRequest(sequence, generation, 0);
            });
        };
    case Request::Answer::Refusal: {
        const Operation operation = r.kind == Request::Play ? EnginePlayer::Play : EnginePlayer::Pause;
        return [s, sequence, generation, ok = out.ok, operation] {
            s->answer([=](EnginePlayer* o) {
                o->finishRequest(sequence, generation, 0);
                if (!ok && generation == o->m_generation)
                    emit o->error(operation);
            });
        };
    }
    case Request::Answer::Work:
        return [s, sequence, generation, then = std::move(out.then)] {
            s->answer([=](EnginePlayer* o) {
                o->finishRequest(sequence, generation, 0);
                if (then && generation == o->m_generation)
                    then();
            });
        };
    }
    return {};
}

EnginePlayer::Layout EnginePlayer::readLayout(PlayerHandle h)
{
    Layout l;
    l.outputWidth = Player_GetOutputWidth(h);
    l.outputHeight = Player_GetOutputHeight(h);
    const double textWidth = Player_GetWatermarkTextWidth(h);
    l.text = QSizeF(textWidth, Player_GetWatermarkTextHeight(h));
    const double imageWidth = Player_GetWatermarkImageWidth(h);
    l.image = QSizeF(imageWidth, Player_GetWatermarkImageHeight(h));
    return l;
}

EnginePlayer::Facts EnginePlayer::readFacts(PlayerHandle h)
{
    Facts f;
    f.video = Player_HasVideo(h) != 0;
    f.audio = Player_HasAudio(h) != 0;
    f.width = Player_GetVideoWidth(h);
    f.height = Player_GetVideoHeight(h);
    f.aspectX = Player_GetVideoAspectRatioX(h);
    f.aspectY = Player_GetVideoAspectRatioY(h);
    f.outputWidth = Player_GetOutputWidth(h);
    f.outputHeight = Player_GetOutputHeight(h);
    f.duration = Player_GetDuration(h);
    return f;
}

void EnginePlayer::send(Request r)
{
    r.handle = m_handle;
    r.generation = m_generation;
    r.sequence = ++m_sequence;
    const Request::Rule& rule = r.rule();
    const Request::Kind kind = r.kind;
    if (rule.moves != Moves::No)
        m_timeMove = {m_sequence, rule.moves, r.time, r.value};
    int dropped = 0;
    bool start = false;
    {
        std::lock_guard<std::mutex> lock(m_shared->mutex);
        std::deque<Request>& q = m_shared->queue;
        if (rule.redraw && std::any_of(q.begin(), q.end(), [](const Request& w) { return w.rule().draws; }))
            dropped = 1; // this one: a picture is made anyway
        else {
            if (rule.endsTheFile)
                dropped += m_shared->drop([](const Request& w) { return w.rule().ofTheFile; });
            if (rule.draws)
                dropped += m_shared->drop([](const Request& w) { return w.rule().redraw; });
            if (rule.newestWins)
                dropped += m_shared->drop([kind](const Request& w) { return w.kind == kind; });
            q.push_back(std::move(r));
            m_shared->newest.queueChanged(q);
            start = !std::exchange(m_shared->running, true);
        }
    }
    // Those that answer answer once each, unless dropped.
    m_shared->busy += (rule.answer == Request::Answer::None ? 0 : 1) - dropped;
    NewestSeek::queued(rule, *m_shared);
    if (start)
        QThreadPool::globalInstance()->start([s = m_shared] { work(s); });
}

void EnginePlayer::forgetFile()
{
    ++m_generation;
    {
        std::lock_guard<std::mutex> lock(m_shared->viewsMutex);
        m_shared->shownGeneration = m_generation;
    }
    m_opening = false;
    m_facts = Facts();
    m_timeMove = TimeMove();
    m_lastTime = 0;
}

void EnginePlayer::finishRequest(quint64 sequence, quint64 generation, uint64_t time)
{
    m_shared->busy.fetch_sub(1);
    if (sequence != m_timeMove.sequence || m_timeMove.moves == Moves::No)
        return;
    const TimeMove done = std::exchange(m_timeMove, TimeMove());
    m_lastTime = time;
    if (done.moves == Moves::ByStep && generation == m_generation)
        emit stepped(time, done.direction);
}

void EnginePlayer::finishOpen(quint64 generation, bool ok, const Facts& facts)
{
    if (!m_opening || generation != m_generation)
        return;
    m_opening = false;
    if (!ok) {
        emit error(Open);
        return;
    }
    m_facts = facts;
    m_layout.outputWidth = facts.outputWidth;
    m_layout.outputHeight = facts.outputHeight;
    emit opened();
}

bool EnginePlayer::report(Operation operation, int result)
{
    if (result == 0)
        emit error(operation);
    return result != 0;
}

// ---- The file ---------------------------------------------------------------

bool EnginePlayer::open(const QString& path) { return openHere(path, false, 0, 0); }

bool EnginePlayer::open(const QString& path, unsigned width, unsigned height)
{
    return openHere(path, true, width, height);
}

EnginePlayer::Request EnginePlayer::openRequest(const QString& path, bool sized, unsigned width,
                                                unsigned height) const
{
    Request r;
    r.kind = Request::Open;
    r.text = path.toUtf8();
    r.sized = sized;
    r.width = width;
    r.height = height;
    return r;
}

bool EnginePlayer::openHere(const QString& path, bool sized, unsigned width, unsigned height)
{
    forgetFile();
    {
        // What waits for the file before is dropped; the rest (a close, the
        // stream choice) is waited for, with the request under way.
        std::unique_lock<std::mutex> lock(m_shared->mutex);
        m_shared->busy -= m_shared->drop([](const Request& w) { return w.rule().ofTheFile; });
        m_shared->freed.wait(lock, [this] { return !m_shared->engineHeld && !m_shared->running; });
        m_shared->engineHeld = true;
    }
    // The worker's open step, here: no first picture, for the window is not
    // shown.
    Request r = openRequest(path, sized, width, height);
    r.handle = m_handle;
    r.generation = m_generation;
    r.showFirst = false;
    const Request::Outcome out = Request::open(*m_shared, r);
    m_shared->letGo();
    m_opening = true;
    finishOpen(m_generation, out.ok, out.facts);
    return out.ok;
}

void EnginePlayer::openInBackground(const QString& path) { startOpen(path, false, 0, 0); }

void EnginePlayer::openInBackground(const QString& path, unsigned width, unsigned height)
{
    startOpen(path, true, width, height);
}

void EnginePlayer::startOpen(const QString& path, bool sized, unsigned width, unsigned height)
{
    forgetFile();
    if (!m_handle) {
        emit error(Open);
        return;
    }
    m_opening = true;
    send(openRequest(path, sized, width, height));
}

void EnginePlayer::close()
{
    forgetFile();
    if (!m_handle)
        return;
    Request r;
    r.kind = Request::Close;
    send(std::move(r));
}

void EnginePlayer::cancelOpen()
{
    if (m_opening && m_handle)
        Player_CancelOpen(m_handle);
}

// The questions below never wait for the worker: the facts were read as the
// file opened.

bool EnginePlayer::hasVideo() const { return m_facts.video; }

bool EnginePlayer::hasAudio() const { return m_facts.audio; }

int EnginePlayer::videoWidth() const { return m_facts.width; }

int EnginePlayer::videoHeight() const { return m_facts.height; }

int EnginePlayer::aspectX() const { return m_facts.aspectX; }

int EnginePlayer::aspectY() const { return m_facts.aspectY; }

uint64_t EnginePlayer::duration() const { return m_facts.duration; }

int EnginePlayer::outputWidth() const { return layout().outputWidth; }

int EnginePlayer::outputHeight() const { return layout().outputHeight; }

const EnginePlayer::Layout& EnginePlayer::layout() const
{
    // The engine's sizes follow the settings sent straight to it: asked
    // when it is free, else the last known.
    Hold hold(*m_shared);
    if (hold && !m_opening && m_handle)
        m_layout = readLayout(m_handle);
    return m_layout;
}

// ---- Transport --------------------------------------------------------------

bool EnginePlayer::play()
{
    // No player: the engine refuses at once, without a worker.
    if (!m_handle)
        return report(Play, Player_Play(m_handle));
    Request r;
    r.kind = Request::Play;
    send(std::move(r));
    return true;
}

bool EnginePlayer::pause()
{
    if (!m_handle)
        return report(Pause, Player_Pause(m_handle));
    Request r;
    r.kind = Request::Pause;
    send(std::move(r));
    return true;
}

bool EnginePlayer::stop()
{
    if (!m_handle)
        return false;
    Request r;
    r.kind = Request::Stop;
    send(std::move(r));
    return true;
}

bool EnginePlayer::isBusy() const { return m_shared->busy.load() != 0; }

bool EnginePlayer::isCompleted() const
{
    // The engine answers this one without waiting for its other calls.
    return !m_opening && m_timeMove.moves == Moves::No && Player_IsCompleted(m_handle) != 0;
}

uint64_t EnginePlayer::playTime() const
{
    if (m_timeMove.moves == Moves::ToTarget)
        return m_timeMove.target;
    if (m_timeMove.moves == Moves::ByStep)
        return m_lastTime;
    Hold hold(*m_shared);
    if (!hold)
        return m_lastTime;
    const uint64_t time = Player_GetPlayTime(m_handle);
    m_lastTime = time;
    return time;
}

bool EnginePlayer::seek(uint64_t time)
{
    if (!m_handle)
        return Player_Seek(m_handle, time) != 0;
    Request r;
    r.kind = Request::Seek;
    r.time = time;
    send(std::move(r));
    return true;
}

void EnginePlayer::frameStep(int direction)
{
    if (!m_handle)
        return;
    // The time it lands on is known when it is done; till then the last one.
    const uint64_t from = playTime();
    Request r;
    r.kind = Request::Step;
    r.value = direction;
    send(std::move(r));
    m_lastTime = from;
}

void EnginePlayer::poll()
{
    if (!m_handle || m_opening || m_timeMove.moves != Moves::No)
        return;
    if (isCompleted())
        emit ended();
    else
        emit position(playTime());
}

// ---- Sound and streams ------------------------------------------------------

void EnginePlayer::setVolume(int volume) { Player_SetAudioVolume(m_handle, volume); }

void EnginePlayer::setAudioStream(int index)
{
    // The engine reads the file again for a stream choice, even the same
    // one: a choice made before the open is not made again after it.
    index = index < 0 ? -1 : index;
    if (index == m_audioIndex || !m_handle)
        return;
    m_audioIndex = index;
    Request r;
    r.kind = Request::Audio;
    r.value = index;
    send(std::move(r));
}

void EnginePlayer::setSubtitleStream(int index)
{
    if (!m_handle)
        return;
    Request r;
    r.kind = Request::SubtitleStream;
    r.value = index;
    send(std::move(r));
}

void EnginePlayer::enableClosedCaption(bool on)
{
    if (!m_handle)
        return;
    Request r;
    r.kind = Request::ClosedCaption;
    r.value = on ? 1 : 0;
    send(std::move(r));
}

void EnginePlayer::setSubtitleFile(const QString& path)
{
    if (!m_handle)
        return;
    Request r;
    r.kind = Request::SubtitleFile;
    r.text = path.toUtf8();
    send(std::move(r));
}

// ---- Pictures ---------------------------------------------------------------

void EnginePlayer::setFrameView(FrameSink* view)
{
    {
        std::lock_guard<std::mutex> lock(m_shared->viewsMutex);
        m_shared->view = view;
    }
    syncViews();
}

void EnginePlayer::syncViews()
{
    // While the worker is busy it registers the views after what it has.
    Hold hold(*m_shared);
    if (hold) {
        m_shared->syncViews(m_handle);
    } else if (m_handle) {
        Request r;
        r.kind = Request::Views;
        send(std::move(r));
    }
}

void EnginePlayer::setSourceFrameView(FrameSink* view)
{
    {
        std::lock_guard<std::mutex> lock(m_shared->viewsMutex);
        m_shared->sourceView = view;
    }
    syncViews();
}

void EnginePlayer::showFrame()
{
    if (!m_handle)
        return;
    Request r;
    r.kind = Request::Show;
    send(std::move(r));
}

void EnginePlayer::onWorker(Work work)
{
    if (!m_handle)
        return;
    Request r;
    r.kind = Request::Call;
    r.call = std::move(work);
    send(std::move(r));
}

void EnginePlayer::setCropBorder(bool on) { Player_EnableVideoCropBorder(m_handle, on ? 1 : 0); }

void EnginePlayer::setTextBorder(bool on) { Player_EnableWatermarkTextBorder(m_handle, on ? 1 : 0); }

void EnginePlayer::setImageBorder(bool on) { Player_EnableWatermarkImageBorder(m_handle, on ? 1 : 0); }

namespace {
// A null string is the engine's null pointer: no layer at all.
void sendText(PlayerHandle h, int (*send)(PlayerHandle, const char*), const QString& value)
{
    if (value.isNull()) {
        send(h, nullptr);
        return;
    }
    const QByteArray utf8 = value.toUtf8();
    send(h, utf8.constData());
}
} // namespace

void EnginePlayer::setWatermarkText(const QString& text)
{
    sendText(m_handle, Player_SetWatermarkText, text);
}

void EnginePlayer::setWatermarkImageFile(const QString& path)
{
    sendText(m_handle, Player_SetWatermarkImageFile, path);
}

QSizeF EnginePlayer::watermarkTextSize() const { return layout().text; }

QSizeF EnginePlayer::watermarkImageSize() const { return layout().image; }
