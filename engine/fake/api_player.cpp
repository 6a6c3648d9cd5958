/*
 * Answers the Player_ and Frame_ C APIs for one PlayerObj per handle, whose media facts and
 * PlaybackScript are looked up by path at open. Playback is a small state machine whose clock
 * moves only when IsCompleted or GetPlayTime polls while playing, by the script's step. Pictures
 * are built under the engine lock and handed to the registered handlers after that lock is
 * released, while the player's delivery mutex is held. pictureSerial and settingsSerial identify
 * each picture, so a redraw skips handlers that already took it. Frame_ getters answer only for
 * frames listed in liveFrames, and the orvfake functions at the end script playback, move the
 * clock and push frames.
 */
#include "fake_player.h"
#include "open_gate.h"

#include <algorithm>
#include <cstring>
#include <numeric>

using namespace orvfake::detail;

namespace {

// Takes the engine lock itself, so it may only be called where that lock is not held; inside a
// Call body the code uses findObject directly instead.
std::shared_ptr<PlayerObj> lookup(PlayerHandle h)
{
    std::lock_guard<std::mutex> lock(state().mutex);
    return std::static_pointer_cast<PlayerObj>(findObject(Kind::Player, idOf(h), true));
}

// Close, Release and the handler setters wait for a handler call in progress.
std::unique_lock<std::mutex> holdDelivery(PlayerHandle h)
{
    // The delivery mutex is always taken before the engine lock, here and in deliver, so the two
    // are never awaited in opposite order. A handle that names no player gives an empty lock.
    // Because the mutex is held across handler calls, a handler must not call these functions for
    // its own player.
    auto player = lookup(h);
    return player ? std::unique_lock<std::mutex>(player->delivery) : std::unique_lock<std::mutex>();
}

// The gate of holdOpens(); Player_CancelOpen lets a held open go.
OpenGate& openGate()
{
    // One gate for all players, used by both Player_Open and Player_OpenEx.
    static OpenGate gate;
    return gate;
}

bool hasFile(const PlayerObj& p) { return p.media.has_value(); }

bool videoOpen(const PlayerObj& p) { return p.media && factsHaveVideo(*p.media); }

// A file counts as having audio when any program has a track; a file with neither audio nor video
// cannot be opened.
bool hasAudio(const MediaFacts& media)
{
    for (const Program& p : media.programs)
        if (!p.audio.empty())
            return true;
    return false;
}

uint64_t frameUs(const MediaFacts& media)
{
    // One frame's length, rounded to the nearest microsecond: 25 fps gives 40000 and 29.97 fps
    // gives 33367. A file without a positive rate steps by 40000.
    return media.frameRate > 0 ? static_cast<uint64_t>(1000000.0 / media.frameRate + 0.5) : 40000;
}

void closeFile(PlayerObj& p)
{
    // The serial moves so that no handler's taken picture matches any more.
    ++p.pictureSerial;
    p.media.reset();
    p.record.path.clear();
    p.record.openW = p.record.openH = 0;
    p.record.state = PlayState::Closed;
    p.record.timeUs = 0;
}

// A cancelled open fails; the file open before is closed all the same.
int cancelled(PlayerObj& p)
{
    closeFile(p);
    return 0;
}

// Any file open before is closed, even when this one fails.
int openFile(PlayerObj& p, const char* path, unsigned w, unsigned h)
{
    // The old file is closed before the lookup, so a failed open leaves the player Closed.
    closeFile(p);
    const MediaFacts* media = mediaFor(path);
    // A file with neither video nor audio is refused like an unknown path.
    if (!media || (!factsHaveVideo(*media) && !hasAudio(*media)))
        return 0;
    p.media = *media;
    ++p.pictureSerial;
    // The script for this path replaces the one set at creation, so its step, frame format and box
    // sizes apply to this file.
    p.script = playbackFor(path);
    p.record.path = path;
    p.record.openW = w;
    p.record.openH = h;
    p.record.state = PlayState::Stopped;
    return 1;
}

// A poll while playing moves the scripted clock.
void poll(PlayerObj& p)
{
    // Playing implies an open file, so media is present below. With stepUs 100000 and a 250000 us
    // file, three polls reach 100000, then 200000, then clamp at 250000 and complete.
    if (p.record.state != PlayState::Playing || p.script.stepUs == 0)
        return;
    ++p.pictureSerial;
    p.record.timeUs += p.script.stepUs;
    if (p.record.timeUs >= p.media->durationUs) {
        p.record.timeUs = p.media->durationUs;
        p.record.state = PlayState::Completed;
    }
}

struct Pictures
{
    // processed is made at the output size and original at the source size; both use pictureArgb
    // and the script's frame format.
    std::shared_ptr<FakeFrame> processed, original;
    Taken now; // what a handler that answers non-zero takes
};

// The processed pictures' size: OpenEx's, else the source's.
struct OutputSize
{
    int w, h;
};

// Width and height fall back independently: OpenEx with 640 by 0 on a 1920x1080 file gives
// 640x1080.
OutputSize outputSize(const PlayerObj& p, const MediaFacts& m)
{
    return {static_cast<int>(p.record.openW ? p.record.openW : m.width),
            static_cast<int>(p.record.openH ? p.record.openH : m.height)};
}

// Under the engine lock: the current pictures, or none without video.
Pictures picturesOf(const PlayerObj& p)
{
    // Both frames are new on every call; now records the serials current when they were made.
    if (!videoOpen(p))
        return {};
    const MediaFacts& m = *p.media;
    const auto [w, h] = outputSize(p, m);
    return Pictures{std::make_shared<FakeFrame>(p.script.frameFormat, w, h, m.pictureArgb),
                    std::make_shared<FakeFrame>(p.script.frameFormat, static_cast<int>(m.width),
                                                static_cast<int>(m.height), m.pictureArgb),
                    Taken{p.pictureSerial, p.settingsSerial}};
}

// Without the engine lock: hands the pictures to the handlers registered
// now, unless the file was closed meanwhile. A redraw hands each handler
// only what it has not taken, as the engine does. True when a handler was
// called.
bool deliver(PlayerObj& p, const Pictures& pictures, bool redraw = false)
{
    // Without video there is nothing to hand out.
    if (!pictures.processed)
        return false;
    std::lock_guard<std::mutex> delivery(p.delivery);
    // The handlers to call are settled under the delivery mutex, which the handler setters also
    // hold, so a handler being set or cleared cannot be called midway.
    const bool toFrame = p.frameFn && !(redraw && p.frameTaken == pictures.now);
    const bool toOriginal = p.originalFn && !(redraw && p.originalTaken == pictures.now);
    {
        std::lock_guard<std::mutex> lock(state().mutex);
        // The file may have closed between building the pictures and here; then nothing is counted
        // or delivered.
        if (!hasFile(p))
            return false;
        if (toFrame)
            ++p.record.processedFrames;
        if (toOriginal)
            ++p.record.originalFrames;
        // The frames stay listed as live for the whole handler calls, which is what lets Frame_
        // getters read them then and answer 0 afterwards.
        state().liveFrames.insert(pictures.processed.get());
        state().liveFrames.insert(pictures.original.get());
    }
    if (toFrame) {
        // Taken is reset before the call, so a handler that answers 0 is offered the same picture
        // again at the next redraw.
        p.frameTaken = Taken();
        if (p.frameFn(p.frameUser, pictures.processed.get()) != 0)
            p.frameTaken = pictures.now;
    }
    if (toOriginal) {
        p.originalTaken = Taken();
        if (p.originalFn(p.originalUser, pictures.original.get()) != 0)
            p.originalTaken = pictures.now;
    }
    // The engine lock is taken again only to drop the frames from the live set.
    std::lock_guard<std::mutex> lock(state().mutex);
    state().liveFrames.erase(pictures.processed.get());
    state().liveFrames.erase(pictures.original.get());
    return toFrame || toOriginal;
}

// A transport call that may deliver the current picture on the caller's
// thread: body returns the result and sets `show` when a picture is due,
// which goes to the handlers once the engine lock is released.
template <class Body, class... A>
int transport(const char* function, PlayerHandle h, Body&& body, const A&... args)
{
    std::shared_ptr<PlayerObj> player;
    Pictures pictures;
    int result = 0;
    {
        Call call(function, h, args...);
        // body runs inside the Call. When it asks to show, the pictures and a shared_ptr to the
        // player are taken under the same lock, so the object outlives a Release that comes before
        // delivery.
        result = call.on<PlayerObj>(h, 0, [&](PlayerObj& p) {
            bool show = false;
            const int r = body(p, show);
            if (show) {
                pictures = picturesOf(p);
                player = std::static_pointer_cast<PlayerObj>(findObject(Kind::Player, idOf(h), true));
            }
            return r;
        });
    }
    // Delivery happens after the Call's scope, so handlers run without the engine lock and may
    // call back into the API.
    if (player)
        deliver(*player, pictures);
    return result;
}

// Setters store their arguments, as logged, under their name without the
// "Player_" prefix, and answer 1 with or without a file. Every one but the
// sound's changes the pictures made from then on.
template <class... A>
int store(const char* function, PlayerHandle h, const A&... args)
{
    Call call(function, h, args...);
    return call.on<PlayerObj>(h, 0, [&](PlayerObj& p) {
        // The key is the function name after "Player_", and the value is the logged arguments
        // after the first ", ", which drops the handle; a later call of the same setter overwrites
        // the earlier value.
        p.record.settings[function + std::strlen("Player_")] = call.args().substr(call.args().find(", ") + 2);
        // A new settingsSerial changes the picture identity, so the next redraw offers it again
        // even at the same play time.
        if (std::strcmp(function, "Player_SetAudioVolume") != 0
            && std::strcmp(function, "Player_SetAudioIndex") != 0)
            ++p.settingsSerial;
        return 1;
    });
}

// A getter of the open file: 0 without one.
template <class R, class Get>
R fact(const char* function, PlayerHandle h, Get&& get)
{
    Call call(function, h);
    return call.on<PlayerObj>(h, R{}, [&](PlayerObj& p) { return p.media ? R(get(p, *p.media)) : R{}; });
}

int setHandler(const char* function, PlayerHandle h, FrameHandler fn, void* user, bool original)
{
    auto delivery = holdDelivery(h);
    // Only whether fn and user are set is logged, not their values.
    Call call(function, h, FnArg{fn != nullptr}, PtrArg{user != nullptr});
    return call.on<PlayerObj>(h, 0, [&](PlayerObj& p) {
        (original ? p.originalFn : p.frameFn) = fn;
        (original ? p.originalUser : p.frameUser) = fn ? user : nullptr;
        (original ? p.record.originalHandler : p.record.frameHandler) = fn != nullptr;
        // Set again, even as it was: it takes the picture anew at the next redraw.
        (original ? p.originalTaken : p.frameTaken) = Taken();
        return 1;
    });
}

int gcdPart(const MediaFacts& m, bool x)
{
    if (!factsHaveVideo(m))
        return 0;
    // The aspect is the source size in lowest terms: 1920x1080 has gcd 120 and gives 16:9. Without
    // video both parts read 0.
    const unsigned g = std::gcd(m.width, m.height);
    return static_cast<int>((x ? m.width : m.height) / g);
}

// Reads a frame inside a handler call; 0 or NULL for any other pointer.
template <class R, class Get>
R frameFact(const char* function, FrameHandle frame, Get&& get)
{
    Call call(function, PtrArg{frame != nullptr});
    // Only frames of a delivery now running answer; a pointer kept after its handler returned, or
    // any other pointer, reads 0 or NULL.
    if (!frame || !state().liveFrames.count(frame))
        return R{};
    return get(*static_cast<FakeFrame*>(frame));
}

// A plane the format does not use is empty and reads NULL, so BGRA frames have no data 1 or 2.
unsigned char* planeData(FakeFrame& f, int i) { return f.plane[i].empty() ? nullptr : f.plane[i].data(); }

} // namespace

namespace orvfake::detail {

FakeFrame::FakeFrame(int format, int w, int h, uint32_t argb)
    : format(format)
    , width(w)
    , height(h)
{
    // Rows are padded to multiples of 64 bytes: a BGRA row of 100 pixels is 400 bytes and gets
    // stride 448.
    auto align = [](int bytes) { return (bytes + 63) / 64 * 64; };
    const int r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
    if (format == ORV_FRAME_BGRA) {
        stride[0] = align(4 * w);
        plane[0].resize(static_cast<size_t>(stride[0]) * h);
        // Pixels are written blue, green, red, then 255, so the alpha of argb is ignored and every
        // pixel is opaque.
        const unsigned char pixel[4] = {static_cast<unsigned char>(b), static_cast<unsigned char>(g),
                                        static_cast<unsigned char>(r), 255};
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                std::memcpy(&plane[0][static_cast<size_t>(y) * stride[0] + 4 * x], pixel, 4);
        return;
    }
    // BT.601, limited range: what a decoder hands out for ordinary video.
    const int yv = ((66 * r + 129 * g + 25 * b + 128) >> 8) + 16;
    const int uv = ((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128;
    const int vv = ((112 * r - 94 * g - 18 * b + 128) >> 8) + 128;
    // Chroma planes are half size rounded up, as in 4:2:0: a 101x75 frame has 51x38 chroma.
    const int cw = (w + 1) / 2, ch = (h + 1) / 2;
    stride[0] = align(w);
    stride[1] = stride[2] = align(cw);
    plane[0].assign(static_cast<size_t>(stride[0]) * h, static_cast<unsigned char>(yv));
    plane[1].assign(static_cast<size_t>(stride[1]) * ch, static_cast<unsigned char>(uv));
    plane[2].assign(static_cast<size_t>(stride[2]) * ch, static_cast<unsigned char>(vv));
}

} // namespace orvfake::detail

extern "C" {

ORV_API PlayerHandle Player_Create(int reserved)
{
    Call call(__func__, reserved);
    auto player = std::make_shared<PlayerObj>();
    // The default script is copied at creation; a later setPlaybackScript without a path leaves
    // existing players as they are, and Open replaces the script anyway.
    player->script = state().defaultPlayback;
    return call.create<OrvPlayer_>(player);
}

ORV_API int Player_Open(PlayerHandle h, const char* path)
{
    // The gate is passed before the Call. False means Player_CancelOpen released this open, which
    // then fails and still closes the previous file.
    const bool go = openGate().pass(h);
    Call call(__func__, h, path);
    return call.on<PlayerObj>(h, 0,
                              [&](PlayerObj& p) { return go ? openFile(p, path, 0, 0) : cancelled(p); });
}

ORV_API int Player_OpenEx(PlayerHandle h, const char* path, unsigned w, unsigned hgt, int reserved1,
                          int reserved2)
{
    const bool go = openGate().pass(h);
    Call call(__func__, h, path, w, hgt, reserved1, reserved2);
    return call.on<PlayerObj>(h, 0,
                              [&](PlayerObj& p) { return go ? openFile(p, path, w, hgt) : cancelled(p); });
}

ORV_API int Player_CancelOpen(PlayerHandle h)
{
    Call call(__func__, h);
    return call.on<PlayerObj>(h, 0, [&](PlayerObj&) {
        // Only the gate is touched; the player's state is left as it is.
        openGate().cancel(h);
        return 1;
    });
}

ORV_API int Player_Close(PlayerHandle h)
{
    // The gate entry is cleared, and any handler call in progress is waited for, before the Call,
    // keeping the delivery-then-engine lock order.
    openGate().clear(h);
    auto delivery = holdDelivery(h);
    Call call(__func__, h);
    return call.on<PlayerObj>(h, 0, [](PlayerObj& p) {
        closeFile(p);
        return 1;
    });
}

ORV_API int Player_Release(PlayerHandle h)
{
    openGate().clear(h);
    auto delivery = holdDelivery(h);
    Call call(__func__, h);
    return call.release<PlayerObj>(h, [](PlayerObj& p) {
        closeFile(p);
        // Release also frees every captured picture and drops both handlers, which Close keeps.
        p.captures.clear();
        p.record.captures = 0;
        p.frameFn = p.originalFn = nullptr;
        p.record.frameHandler = p.record.originalHandler = false;
    });
}

ORV_API int Player_Play(PlayerHandle h)
{
    Call call(__func__, h);
    return call.on<PlayerObj>(h, 0, [](PlayerObj& p) {
        if (!hasFile(p))
            return 0;
        // Play after completion restarts from 0; from Stopped or Paused it continues at the
        // current time. Nothing is delivered here.
        if (p.record.state == PlayState::Completed)
            p.record.timeUs = 0;
        p.record.state = PlayState::Playing;
        return 1;
    });
}

ORV_API int Player_Pause(PlayerHandle h)
{
    Call call(__func__, h);
    return call.on<PlayerObj>(h, 0, [](PlayerObj& p) {
        if (!hasFile(p))
            return 0;
        // Pause outside Playing changes nothing but still answers 1 while a file is open.
        if (p.record.state == PlayState::Playing)
            p.record.state = PlayState::Paused;
        return 1;
    });
}

ORV_API int Player_Stop(PlayerHandle h)
{
    return transport(__func__, h, [](PlayerObj& p, bool& show) {
        if (!hasFile(p))
            return 0;
        // Stop rewinds to 0 and always shows the first picture to the handlers.
        p.record.state = PlayState::Stopped;
        p.record.timeUs = 0;
        ++p.pictureSerial;
        show = true;
        return 1;
    });
}

ORV_API int Player_IsCompleted(PlayerHandle h)
{
    Call call(__func__, h);
    return call.on<PlayerObj>(h, 0, [](PlayerObj& p) {
        if (!hasFile(p))
            return 0;
        // The poll here, and the one in Player_GetPlayTime, is what moves the clock.
        poll(p);
        return p.record.state == PlayState::Completed ? 1 : 0;
    });
}

ORV_API uint64_t Player_GetDuration(PlayerHandle h)
{
    return fact<uint64_t>(__func__, h, [](PlayerObj&, const MediaFacts& m) { return m.durationUs; });
}

ORV_API uint64_t Player_GetPlayTime(PlayerHandle h)
{
    return fact<uint64_t>(__func__, h, [](PlayerObj& p, const MediaFacts&) {
        poll(p);
        return p.record.timeUs;
    });
}

ORV_API int Player_Seek(PlayerHandle h, uint64_t timeUs)
{
    return transport(
        __func__, h,
        [&](PlayerObj& p, bool& show) {
            if (!hasFile(p))
                return 0;
            // Seeking past the end clamps to the duration but does not complete: a completed
            // player becomes Paused there instead.
            p.record.timeUs = std::min(timeUs, p.media->durationUs);
            ++p.pictureSerial;
            if (p.record.state == PlayState::Completed)
                p.record.state = PlayState::Paused;
            // While playing no picture is shown; a paused or stopped player shows the new position
            // at once.
            show = p.record.state != PlayState::Playing;
            return 1;
        },
        timeUs);
}

ORV_API int Player_FrameStep(PlayerHandle h, int direction)
{
    return transport(
        __func__, h,
        [&](PlayerObj& p, bool& show) {
            if (!videoOpen(p) || direction == 0)
                return 0;
            const uint64_t step = frameUs(*p.media);
            uint64_t& t = p.record.timeUs;
            // A playing player pauses before the bounds check, so even a step that fails pauses
            // it; a stopped player stays Stopped unless the step succeeds.
            if (p.record.state != PlayState::Stopped)
                p.record.state = PlayState::Paused;
            // Forward fails when the step would reach the end, and backward fails only at 0. At
            // 960000 us of a 1000000 us file with 40000 us frames, a forward step fails; a
            // backward step from 30000 goes to 0.
            if (direction > 0 ? t + step >= p.media->durationUs : t == 0)
                return 0;
            t = direction > 0 ? t + step : (t >= step ? t - step : 0);
            ++p.pictureSerial;
            p.record.state = PlayState::Paused;
            show = true;
            return 1;
        },
        direction);
}

ORV_API int Player_HasVideo(PlayerHandle h)
{
    return fact<int>(__func__, h, [](PlayerObj&, const MediaFacts& m) { return factsHaveVideo(m) ? 1 : 0; });
}

ORV_API int Player_HasAudio(PlayerHandle h)
{
    return fact<int>(__func__, h, [](PlayerObj&, const MediaFacts& m) { return hasAudio(m) ? 1 : 0; });
}

ORV_API int Player_GetVideoWidth(PlayerHandle h)
{
    return fact<int>(__func__, h, [](PlayerObj&, const MediaFacts& m) {
        return factsHaveVideo(m) ? static_cast<int>(m.width) : 0;
    });
}

ORV_API int Player_GetVideoHeight(PlayerHandle h)
{
    return fact<int>(__func__, h, [](PlayerObj&, const MediaFacts& m) {
        return factsHaveVideo(m) ? static_cast<int>(m.height) : 0;
    });
}

ORV_API int Player_GetOutputWidth(PlayerHandle h)
{
    return fact<int>(__func__, h, [](PlayerObj& p, const MediaFacts& m) {
        // Output size is OpenEx's when given, else the source's, and 0 without video.
        return factsHaveVideo(m) ? outputSize(p, m).w : 0;
    });
}

ORV_API int Player_GetOutputHeight(PlayerHandle h)
{
    return fact<int>(__func__, h, [](PlayerObj& p, const MediaFacts& m) {
        return factsHaveVideo(m) ? outputSize(p, m).h : 0;
    });
}

ORV_API int Player_GetVideoAspectRatioX(PlayerHandle h)
{
    return fact<int>(__func__, h, [](PlayerObj&, const MediaFacts& m) { return gcdPart(m, true); });
}

ORV_API int Player_GetVideoAspectRatioY(PlayerHandle h)
{
    return fact<int>(__func__, h, [](PlayerObj&, const MediaFacts& m) { return gcdPart(m, false); });
}

ORV_API int Player_SetVideoFrameHandle(PlayerHandle h, FrameHandler fn, void* user)
{
    return setHandler(__func__, h, fn, user, false);
}

ORV_API int Player_SetOrignalVideoFrameHandle(PlayerHandle h, FrameHandler fn, void* user)
{
    return setHandler(__func__, h, fn, user, true);
}

ORV_API int Player_ShowVideoFrame(PlayerHandle h)
{
    std::shared_ptr<PlayerObj> player;
    Pictures pictures;
    int result = 0;
    {
        Call call(__func__, h);
        result = call.on<PlayerObj>(h, 0, [&](PlayerObj& p) {
            if (!videoOpen(p))
                return 0;
            // Unlike transport, this delivers as a redraw, so handlers that already took the
            // current picture are skipped.
            pictures = picturesOf(p);
            player = std::static_pointer_cast<PlayerObj>(findObject(Kind::Player, idOf(h), true));
            return 1;
        });
    }
    // A call that hands nothing answers 0, as one without a picture does.
    if (player)
        result = deliver(*player, pictures, true) ? 1 : 0;
    return result;
}

ORV_API unsigned char* Player_CaptureVideoImage(PlayerHandle h, int w, int hgt)
{
    Call call(__func__, h, w, hgt);
    return call.on<PlayerObj>(h, static_cast<unsigned char*>(nullptr), [&](PlayerObj& p) -> unsigned char* {
        if (!videoOpen(p))
            return nullptr;
        PictureBlock block;
        // The capture uses the given size as is, with no fallback to the source size; a failed
        // fill returns NULL and records nothing.
        unsigned char* picture = block.fill(w, hgt, p.media->pictureArgb);
        if (!picture)
            return nullptr;
        // The block is kept with the pointer it returned, which Player_FreeVideoImage matches to
        // release it; Player_Release drops any captures left.
        p.captures.emplace_back(std::move(block), picture);
        p.record.captures = static_cast<int>(p.captures.size());
        return picture;
    });
}

ORV_API int Player_FreeVideoImage(PlayerHandle h, void* picture)
{
    Call call(__func__, h, PtrArg{picture != nullptr});
    return call.on<PlayerObj>(h, 0, [&](PlayerObj& p) {
        auto it = std::find_if(p.captures.begin(), p.captures.end(),
                               [&](const auto& capture) { return capture.second == picture; });
        // A NULL pointer, or one not captured from this player, including one already freed,
        // answers 0.
        if (!picture || it == p.captures.end())
            return 0;
        p.captures.erase(it);
        p.record.captures = static_cast<int>(p.captures.size());
        return 1;
    });
}

ORV_API int Player_SetWatermarkText(PlayerHandle h, const char* text)
{
    const int r = store(__func__, h, text);
    // The layer flag is set in a second locked step after store; a non-empty text switches it on,
    // and a NULL or empty one switches it off.
    if (r) {
        std::lock_guard<std::mutex> lock(state().mutex);
        if (auto p = std::static_pointer_cast<PlayerObj>(findObject(Kind::Player, idOf(h), true)))
            p->textLayer = text && *text;
    }
    return r;
}

ORV_API int Player_SetWatermarkImageFile(PlayerHandle h, const char* path)
{
    const int r = store(__func__, h, path);
    if (r) {
        std::lock_guard<std::mutex> lock(state().mutex);
        if (auto p = std::static_pointer_cast<PlayerObj>(findObject(Kind::Player, idOf(h), true)))
            p->imageLayer = path && *path;
    }
    return r;
}

ORV_API double Player_GetWatermarkTextWidth(PlayerHandle h)
{
    return fact<double>(__func__, h, [](PlayerObj& p, const MediaFacts&) {
        // The box sizes come from the script; they read 0 without video or while the matching
        // layer is off.
        return videoOpen(p) && p.textLayer ? p.script.textBoxW : 0.0;
    });
}

ORV_API double Player_GetWatermarkTextHeight(PlayerHandle h)
{
    return fact<double>(__func__, h, [](PlayerObj& p, const MediaFacts&) {
        return videoOpen(p) && p.textLayer ? p.script.textBoxH : 0.0;
    });
}

ORV_API double Player_GetWatermarkImageWidth(PlayerHandle h)
{
    return fact<double>(__func__, h, [](PlayerObj& p, const MediaFacts&) {
        return videoOpen(p) && p.imageLayer ? p.script.imageBoxW : 0.0;
    });
}

ORV_API double Player_GetWatermarkImageHeight(PlayerHandle h)
{
    return fact<double>(__func__, h, [](PlayerObj& p, const MediaFacts&) {
        return videoOpen(p) && p.imageLayer ? p.script.imageBoxH : 0.0;
    });
}

// clang-format off
ORV_API int Player_SetAudioVolume(PlayerHandle h, int volume) { return store(__func__, h, volume); }
ORV_API int Player_SetAudioIndex(PlayerHandle h, int index) { return store(__func__, h, index); }
ORV_API int Player_SetSubtlIndex(PlayerHandle h, int index) { return store(__func__, h, index); }
ORV_API int Player_EnableClosedCaption(PlayerHandle h, int on) { return store(__func__, h, on); }
ORV_API int Player_SetSubtlFile(PlayerHandle h, const char *path) { return store(__func__, h, path); }
ORV_API int Player_SetVideoCrop(PlayerHandle h, double x, double y, double w, double hgt) { return store(__func__, h, x, y, w, hgt); }
ORV_API int Player_SetVideoAspectRatio(PlayerHandle h, int aw, int ah) { return store(__func__, h, aw, ah); }
ORV_API int Player_SetVideoPadAndColor(PlayerHandle h, int pad, uint32_t argb) { return store(__func__, h, pad, Argb{argb}); }
ORV_API int Player_SetVideoRotate(PlayerHandle h, int degrees) { return store(__func__, h, degrees); }
ORV_API int Player_SetVideoMirror(PlayerHandle h, int mirror) { return store(__func__, h, mirror); }
ORV_API int Player_EnableVideoCropBorder(PlayerHandle h, int on) { return store(__func__, h, on); }
ORV_API int Player_SetWatermarkTextFont(PlayerHandle h, const char *family) { return store(__func__, h, family); }
ORV_API int Player_SetWatermarkTextAlpha(PlayerHandle h, int alpha) { return store(__func__, h, alpha); }
ORV_API int Player_SetWatermarkTextScale(PlayerHandle h, int sx, int sy) { return store(__func__, h, sx, sy); }
ORV_API int Player_SetWatermarkTextSize(PlayerHandle h, int pt) { return store(__func__, h, pt); }
ORV_API int Player_SetWatermarkTextBold(PlayerHandle h, int on) { return store(__func__, h, on); }
ORV_API int Player_SetWatermarkTextItalic(PlayerHandle h, int on) { return store(__func__, h, on); }
ORV_API int Player_SetWatermarkTextUnderline(PlayerHandle h, int on) { return store(__func__, h, on); }
ORV_API int Player_SetWatermarkTextStrikeout(PlayerHandle h, int on) { return store(__func__, h, on); }
ORV_API int Player_SetWatermarkTextColor(PlayerHandle h, uint32_t argb) { return store(__func__, h, Argb{argb}); }
ORV_API int Player_SetWatermarkTextShadowColor(PlayerHandle h, uint32_t argb) { return store(__func__, h, Argb{argb}); }
ORV_API int Player_SetWatermarkTextOutlineColor(PlayerHandle h, uint32_t argb) { return store(__func__, h, Argb{argb}); }
ORV_API int Player_SetWatermarkTextShadowOffset(PlayerHandle h, double px) { return store(__func__, h, px); }
ORV_API int Player_SetWatermarkTextOutlineSize(PlayerHandle h, double px) { return store(__func__, h, px); }
ORV_API int Player_SetWatermarkTextPosition(PlayerHandle h, double x, double y) { return store(__func__, h, x, y); }
ORV_API int Player_SetWatermarkTextLayerTopmost(PlayerHandle h, int topmost) { return store(__func__, h, topmost); }
ORV_API int Player_SetWatermarkImageAlpha(PlayerHandle h, int alpha) { return store(__func__, h, alpha); }
ORV_API int Player_SetWatermarkImageScale(PlayerHandle h, int sx, int sy) { return store(__func__, h, sx, sy); }
ORV_API int Player_SetWatermarkImagePosition(PlayerHandle h, double x, double y) { return store(__func__, h, x, y); }
ORV_API int Player_EnableWatermarkTextBorder(PlayerHandle h, int on) { return store(__func__, h, on); }
ORV_API int Player_EnableWatermarkImageBorder(PlayerHandle h, int on) { return store(__func__, h, on); }
ORV_API int Player_SetSubtlAlpha(PlayerHandle h, int alpha) { return store(__func__, h, alpha); }
ORV_API int Player_SetSubtlScale(PlayerHandle h, int sx, int sy) { return store(__func__, h, sx, sy); }
ORV_API int Player_SetSubtlDelay(PlayerHandle h, int64_t us) { return store(__func__, h, us); }
ORV_API int Player_SetSubtlTextFont(PlayerHandle h, const char *family) { return store(__func__, h, family); }
ORV_API int Player_SetSubtlTextBold(PlayerHandle h, int on) { return store(__func__, h, on); }
ORV_API int Player_SetSubtlTextItalic(PlayerHandle h, int on) { return store(__func__, h, on); }
ORV_API int Player_SetSubtlTextUnderline(PlayerHandle h, int on) { return store(__func__, h, on); }
ORV_API int Player_SetSubtlTextStrikeout(PlayerHandle h, int on) { return store(__func__, h, on); }
ORV_API int Player_SetSubtlTextSize(PlayerHandle h, int pt) { return store(__func__, h, pt); }
ORV_API int Player_SetSubtlTextColor(PlayerHandle h, uint32_t argb) { return store(__func__, h, Argb{argb}); }
ORV_API int Player_SetSubtlTextShadowColor(PlayerHandle h, uint32_t argb) { return store(__func__, h, Argb{argb}); }
ORV_API int Player_SetSubtlTextOutlineColor(PlayerHandle h, uint32_t argb) { return store(__func__, h, Argb{argb}); }
ORV_API int Player_SetSubtlTextShadowOffset(PlayerHandle h, double px) { return store(__func__, h, px); }
ORV_API int Player_SetSubtlTextOutlineSize(PlayerHandle h, double px) { return store(__func__, h, px); }
// clang-format on

// ---- Frame ----------------------------------------------------------------

ORV_API int Frame_GetVideoFormat(FrameHandle frame)
{
    // Every Frame_ getter answers only during a handler call for that frame.
    return frameFact<int>(__func__, frame, [](FakeFrame& f) { return f.format; });
}
ORV_API int Frame_GetVideoWidth(FrameHandle frame)
{
    return frameFact<int>(__func__, frame, [](FakeFrame& f) { return f.width; });
}
ORV_API int Frame_GetVideoHeight(FrameHandle frame)
{
    return frameFact<int>(__func__, frame, [](FakeFrame& f) { return f.height; });
}
ORV_API int Frame_GetVideoStride0(FrameHandle frame)
{
    return frameFact<int>(__func__, frame, [](FakeFrame& f) { return f.stride[0]; });
}
ORV_API int Frame_GetVideoStride1(FrameHandle frame)
{
    return frameFact<int>(__func__, frame, [](FakeFrame& f) { return f.stride[1]; });
}
ORV_API int Frame_GetVideoStride2(FrameHandle frame)
{
    return frameFact<int>(__func__, frame, [](FakeFrame& f) { return f.stride[2]; });
}
ORV_API unsigned char* Frame_GetVideoData0(FrameHandle frame)
{
    return frameFact<unsigned char*>(__func__, frame, [](FakeFrame& f) { return planeData(f, 0); });
}
ORV_API unsigned char* Frame_GetVideoData1(FrameHandle frame)
{
    return frameFact<unsigned char*>(__func__, frame, [](FakeFrame& f) { return planeData(f, 1); });
}
ORV_API unsigned char* Frame_GetVideoData2(FrameHandle frame)
{
    return frameFact<unsigned char*>(__func__, frame, [](FakeFrame& f) { return planeData(f, 2); });
}

} // extern "C"

// ---- Control ----------------------------------------------------------------

namespace orvfake {

void setPlaybackScript(const PlaybackScript& script)
{
    std::lock_guard<std::mutex> lock(state().mutex);
    // Players created after this call start with this script; existing players keep theirs.
    state().defaultPlayback = script;
}

void setPlaybackScript(const std::string& path, const PlaybackScript& script)
{
    std::lock_guard<std::mutex> lock(state().mutex);
    state().playbacks[path] = script;
}

std::optional<PlayerRecord> player(const std::string& label)
{
    std::lock_guard<std::mutex> lock(state().mutex);
    // A copy of the record is returned, so it does not follow the player afterwards.
    if (auto p = std::static_pointer_cast<PlayerObj>(objectByLabel(Kind::Player, label, false)))
        return p->record;
    return std::nullopt;
}

namespace {

template <class Body>
bool onOpenPlayer(const std::string& label, Body&& body)
{
    std::lock_guard<std::mutex> lock(state().mutex);
    auto p = std::static_pointer_cast<PlayerObj>(objectByLabel(Kind::Player, label, true));
    // The result is false when no player has the label or the player has no file open. body runs
    // under the engine lock and must not take it again.
    if (!p || !p->media)
        return false;
    body(*p);
    return true;
}

} // namespace

bool setPlayTime(const std::string& label, uint64_t timeUs)
{
    return onOpenPlayer(label, [&](PlayerObj& p) {
        // Moves the clock as Player_Seek does, but delivers no picture and leaves a playing player
        // playing.
        p.record.timeUs = std::min(timeUs, p.media->durationUs);
        ++p.pictureSerial;
        if (p.record.state == PlayState::Completed)
            p.record.state = PlayState::Paused;
    });
}

bool completePlayback(const std::string& label)
{
    return onOpenPlayer(label, [](PlayerObj& p) {
        // Jumps straight to the end and completes, whatever the current state.
        p.record.timeUs = p.media->durationUs;
        ++p.pictureSerial;
        p.record.state = PlayState::Completed;
    });
}

bool deliverFrame(const std::string& label)
{
    std::shared_ptr<PlayerObj> player;
    Pictures pictures;
    {
        std::lock_guard<std::mutex> lock(state().mutex);
        player = std::static_pointer_cast<PlayerObj>(objectByLabel(Kind::Player, label, true));
        if (!player)
            return false;
        // A new picture, as the engine's presenter shows while playing.
        ++player->pictureSerial;
        pictures = picturesOf(*player);
    }
    // A player without video gets a new serial but no delivery, and the answer is false; with
    // video the answer is true even when no handler is registered.
    if (!pictures.processed)
        return false;
    // This is not a redraw, so every registered handler is called.
    deliver(*player, pictures);
    return true;
}

} // namespace orvfake

namespace orvfake {

void holdOpens(bool hold) { openGate().hold(hold); }

int opensWaiting() { return openGate().waiting(); }

} // namespace orvfake
