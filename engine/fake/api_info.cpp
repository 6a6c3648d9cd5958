/*
 * Answers the Info_ C API for one handle from the MediaFacts that mediaFor finds for the opened
 * path. Info_Open stores those facts in the InfoObj and selects the merged view of all programs.
 * Program, audio and subtitle indices then narrow a cached view, which the count, title and
 * language getters read. File-wide getters go through fact, which answers 0 or NULL while no file
 * is open. Opens pass a shared OpenGate first, which holdInfoOpens and Info_CancelOpen control,
 * and returned texts and pictures point into storage the handle keeps until its next open, close
 * or release.
 */
#include "fake_objects.h"
#include "open_gate.h"

#include <cmath>

using namespace orvfake::detail;

namespace {

// The streams behind a program index; -1 or out of range means all of them.
Program viewOf(const MediaFacts& media, int program)
{
    // A valid index returns a copy of that program. Otherwise the view concatenates every
    // program's audio and subtitle tracks in program order and sums their video counts: programs
    // with 1 video and 2 audio tracks and with 1 video and 1 audio track give 2 videos and 3 audio
    // tracks.
    if (program >= 0 && program < static_cast<int>(media.programs.size()))
        return media.programs[program];
    Program all;
    all.videoCount = 0;
    all.audio.clear();
    for (const Program& p : media.programs) {
        all.videoCount += p.videoCount;
        all.audio.insert(all.audio.end(), p.audio.begin(), p.audio.end());
        all.subtitles.insert(all.subtitles.end(), p.subtitles.begin(), p.subtitles.end());
    }
    return all;
}

// Every program change resets the track choice: audio moves to the view's first track, or -1 when
// it has none, and the subtitle to none, so indices from an earlier view never outlive it.
void select(InfoObj& info, int program)
{
    info.program = program;
    info.view = viewOf(*info.media, program);
    info.audio = info.view.audio.empty() ? -1 : 0;
    info.subtitle = -1;
}

bool hasVideo(const MediaFacts& media) { return factsHaveVideo(media); }

// Callers get NULL rather than an empty C string; a non-null result points into the string passed
// in and lasts only as long as that string does.
const char* textOrNull(const std::string& text) { return text.empty() ? nullptr : text.c_str(); }

// A negative or too-large index gives nullptr, so neither the setters nor the title getters ever
// read past the vector.
const Track* selected(const std::vector<Track>& tracks, int index)
{
    return index >= 0 && index < static_cast<int>(tracks.size()) ? &tracks[index] : nullptr;
}

// The gate of holdInfoOpens(); Info_CancelOpen lets a held open go.
OpenGate& infoGate()
{
    // A single gate shared by all Info handles; each gate call names the handle it concerns.
    static OpenGate gate;
    return gate;
}

// A getter of the open file's facts: 0 or NULL when nothing is open.
template <class R, class Get>
R fact(const char* function, InfoHandle h, Get&& get)
{
    // The Call lives for the whole getter, so get runs while it is active; R{} is the answer when
    // no file is open, which is 0 for numbers and NULL for texts.
    Call call(function, h);
    return call.on<InfoObj>(h, R{},
                            [&](InfoObj& info) { return info.media ? R(get(info, *info.media)) : R{}; });
}

} // namespace

extern "C" {

ORV_API InfoHandle Info_Create(int reserved)
{
    Call call(__func__, reserved);
    return call.create<OrvInfo_>(std::make_shared<InfoObj>());
}

ORV_API int Info_Open(InfoHandle h, const char* path)
{
    // The gate is passed before the Call is made, so an open held by holdInfoOpens waits there;
    // pass's result is not used, and the cancelled flag decides instead.
    infoGate().pass(h);
    Call call(__func__, h, path);
    return call.on<InfoObj>(h, 0, [&](InfoObj& info) {
        // The previous file and picture are dropped first, so a failing open leaves the handle
        // with no file rather than the old one.
        info.media.reset();
        info.picture.clear();
        const MediaFacts* media = mediaFor(path);
        // An unknown path, or a cancel made on this handle, fails the open.
        if (!media || info.cancelled)
            return 0;
        info.media = *media;
        // A fresh open starts on the merged view of all programs (-1).
        select(info, -1);
        return 1;
    });
}

ORV_API int Info_Close(InfoHandle h)
{
    Call call(__func__, h);
    return call.on<InfoObj>(h, 0, [](InfoObj& info) {
        // Close answers 1 even with no file open; the picture goes with the facts, so a pointer
        // from Info_GetVideoImage is no longer usable.
        info.media.reset();
        info.picture.clear();
        return 1;
    });
}

ORV_API int Info_CancelOpen(InfoHandle h)
{
    Call call(__func__, h);
    return call.on<InfoObj>(h, 0, [&](InfoObj& info) {
        // The flag fails an open that is past the gate; the gate cancel releases one still held
        // there.
        info.cancelled = true;
        infoGate().cancel(h);
        return 1;
    });
}

ORV_API int Info_Release(InfoHandle h)
{
    // As in Info_Open, the gate is dealt with before the Call.
    infoGate().clear(h);
    Call call(__func__, h);
    return call.release<InfoObj>(h, [](InfoObj& info) {
        info.media.reset();
        info.picture.clear();
    });
}

ORV_API uint64_t Info_GetDuration(InfoHandle h)
{
    return fact<uint64_t>(__func__, h, [](InfoObj&, const MediaFacts& m) { return m.durationUs; });
}

ORV_API const char* Info_GetFormatName(InfoHandle h)
{
    // The text points into the stored facts and lasts until the next Info_Open, Info_Close or
    // Info_Release on this handle.
    return fact<const char*>(
        __func__, h, [](InfoObj& info, const MediaFacts&) { return textOrNull(info.media->formatName); });
}

ORV_API uint32_t Info_GetVideoWidth(InfoHandle h)
{
    // Width, height and video bit rate read 0 for a file without video, whatever the facts hold.
    return fact<uint32_t>(__func__, h,
                          [](InfoObj&, const MediaFacts& m) { return hasVideo(m) ? m.width : 0; });
}

ORV_API uint32_t Info_GetVideoHeight(InfoHandle h)
{
    return fact<uint32_t>(__func__, h,
                          [](InfoObj&, const MediaFacts& m) { return hasVideo(m) ? m.height : 0; });
}

ORV_API uint32_t Info_GetVideoBitRate(InfoHandle h)
{
    return fact<uint32_t>(__func__, h,
                          [](InfoObj&, const MediaFacts& m) { return hasVideo(m) ? m.videoBitRate : 0; });
}

ORV_API uint32_t Info_GetVideoFrameRate(InfoHandle h)
{
    return fact<uint32_t>(__func__, h, [](InfoObj&, const MediaFacts& m) -> uint32_t {
        // A file without video, or a rate that is zero, negative or NaN, reads 0; the negated
        // comparison is what sends NaN to 0.
        if (!hasVideo(m) || !(m.frameRate > 0))
            return 0;
        // Fractional rates survive as fps*100000 when that is unambiguous and fits.
        const double scaled = std::round(m.frameRate * 100000.0);
        // 29.97 fps gives 2997000 and 25 fps gives 2500000. 1 fps gives exactly 100000, which is
        // not above the cutoff, so it falls back to round(1.0) = 1, as does 0.5 fps. Rates above
        // about 42949.67 fps exceed 32 bits and also fall back to the rounded plain rate.
        if (scaled > 100000.0 && scaled <= 4294967295.0)
            return static_cast<uint32_t>(scaled);
        return static_cast<uint32_t>(std::round(m.frameRate));
    });
}

ORV_API uint32_t Info_GetAudioSampleRate(InfoHandle h)
{
    // Sample rate, channels and audio bit rate are the file's, not the selected track's; they read
    // 0 only when the current view has no audio track, since Info_SetAudioIndex never sets -1.
    return fact<uint32_t>(
        __func__, h, [](InfoObj& info, const MediaFacts& m) { return info.audio >= 0 ? m.sampleRate : 0; });
}

ORV_API uint32_t Info_GetAudioChannels(InfoHandle h)
{
    return fact<uint32_t>(
        __func__, h, [](InfoObj& info, const MediaFacts& m) { return info.audio >= 0 ? m.channels : 0; });
}

ORV_API uint32_t Info_GetAudioBitRate(InfoHandle h)
{
    return fact<uint32_t>(
        __func__, h, [](InfoObj& info, const MediaFacts& m) { return info.audio >= 0 ? m.audioBitRate : 0; });
}

ORV_API int Info_CanSeek(InfoHandle h)
{
    // A file that reports seeking but has zero duration reads as not seekable.
    return fact<int>(__func__, h,
                     [](InfoObj&, const MediaFacts& m) { return m.canSeek && m.durationUs > 0; });
}

ORV_API unsigned char* Info_GetVideoImage(InfoHandle h, uint64_t timeUs, int accurate, int w, int hgt)
{
    Call call(__func__, h, timeUs, accurate, w, hgt);
    return call.on<InfoObj>(h, static_cast<unsigned char*>(nullptr), [&](InfoObj& info) -> unsigned char* {
        // Each call drops the previous picture first, so only the latest pointer is live, and a
        // failed call leaves none.
        info.picture.clear();
        if (!info.media || !hasVideo(*info.media))
            return nullptr;
        // A width or height of zero or less uses the source size for both: 320 by 0 gives the full
        // source size. timeUs and accurate are only logged.
        const bool sourceSize = w <= 0 || hgt <= 0;
        return info.picture.fill(sourceSize ? static_cast<int>(info.media->width) : w,
                                 sourceSize ? static_cast<int>(info.media->height) : hgt,
                                 info.media->pictureArgb);
    });
}

ORV_API int Info_GetProgrCount(InfoHandle h)
{
    return fact<int>(__func__, h,
                     [](InfoObj&, const MediaFacts& m) { return static_cast<int>(m.programs.size()); });
}

ORV_API int Info_SetProgrIndex(InfoHandle h, int index)
{
    Call call(__func__, h, index);
    return call.on<InfoObj>(h, 0, [&](InfoObj& info) {
        // The valid range is -1 to the program count minus one. Re-selecting the current program
        // still resets the track choice.
        if (!info.media || index < -1 || index >= static_cast<int>(info.media->programs.size()))
            return 0;
        select(info, index);
        return 1;
    });
}

ORV_API const char* Info_GetProgrName(InfoHandle h)
{
    return fact<const char*>(__func__, h, [](InfoObj& info, const MediaFacts&) {
        // The merged view has no program name, so -1 reads NULL.
        return info.program >= 0 ? textOrNull(info.view.name) : nullptr;
    });
}

ORV_API int Info_GetVideoCount(InfoHandle h)
{
    // Counts come from the current view, so they cover one program or, after -1, all of them.
    return fact<int>(__func__, h, [](InfoObj& info, const MediaFacts&) { return info.view.videoCount; });
}

ORV_API int Info_GetAudioCount(InfoHandle h)
{
    return fact<int>(__func__, h, [](InfoObj& info, const MediaFacts&) {
        return static_cast<int>(info.view.audio.size());
    });
}

ORV_API int Info_GetSubtlCount(InfoHandle h)
{
    return fact<int>(__func__, h, [](InfoObj& info, const MediaFacts&) {
        return static_cast<int>(info.view.subtitles.size());
    });
}

ORV_API int Info_SetAudioIndex(InfoHandle h, int index)
{
    Call call(__func__, h, index);
    return call.on<InfoObj>(h, 0, [&](InfoObj& info) {
        // Only an existing track can be chosen; unlike subtitles there is no -1 for no audio.
        if (!info.media || !selected(info.view.audio, index))
            return 0;
        info.audio = index;
        return 1;
    });
}

ORV_API const char* Info_GetAudioTitle(InfoHandle h)
{
    return fact<const char*>(__func__, h, [](InfoObj& info, const MediaFacts&) {
        const Track* track = selected(info.view.audio, info.audio);
        return track ? textOrNull(track->title) : nullptr;
    });
}

ORV_API const char* Info_GetAudioLanguage(InfoHandle h)
{
    return fact<const char*>(__func__, h, [](InfoObj& info, const MediaFacts&) {
        const Track* track = selected(info.view.audio, info.audio);
        return track ? textOrNull(track->language) : nullptr;
    });
}

ORV_API int Info_SetSubtlIndex(InfoHandle h, int index)
{
    Call call(__func__, h, index);
    return call.on<InfoObj>(h, 0, [&](InfoObj& info) {
        // -1 is valid: it is how "no subtitle" is chosen.
        if (!info.media || (index != -1 && !selected(info.view.subtitles, index)))
            return 0;
        info.subtitle = index;
        return 1;
    });
}

ORV_API const char* Info_GetSubtlTitle(InfoHandle h)
{
    return fact<const char*>(__func__, h, [](InfoObj& info, const MediaFacts&) {
        // With no subtitle chosen (-1), both subtitle texts read NULL.
        const Track* track = selected(info.view.subtitles, info.subtitle);
        return track ? textOrNull(track->title) : nullptr;
    });
}

ORV_API const char* Info_GetSubtlLanguage(InfoHandle h)
{
    return fact<const char*>(__func__, h, [](InfoObj& info, const MediaFacts&) {
        const Track* track = selected(info.view.subtitles, info.subtitle);
        return track ? textOrNull(track->language) : nullptr;
    });
}

ORV_API int Info_EnableClosedCaption(InfoHandle h, int on)
{
    Call call(__func__, h, on);
    return call.on<InfoObj>(h, 0, [&](InfoObj& info) {
        if (!info.media)
            return 0;
        // Nothing is stored. With a file open, turning captions off always succeeds; turning them
        // on succeeds only when the facts report closed captions.
        return on ? (info.media->closedCaptions ? 1 : 0) : 1;
    });
}

} // extern "C"

namespace orvfake {

void holdInfoOpens(bool hold) { infoGate().hold(hold); }

int infoOpensWaiting() { return infoGate().waiting(); }

} // namespace orvfake
