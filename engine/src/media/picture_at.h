// Which picture a time means, for every reader alike: the preview's seeks
// and frame steps, a trim's first picture and the thumbnail, so that what
// the editor shows at a handle is what the trim writes.
//   - The first picture at or after the time less 1 ms: a caller's begin
//     worked out from a picture's time (in single precision, or through a
//     slider's fraction of the length) can fall a few µs past it.
//   - Unless that one comes more than a frame interval (the stream's
//     nominal rate) after the time: then the picture still on screen there,
//     the last one before it. A screen recording stores one picture for a
//     still stretch, and an Ogg Theora stores no unchanged picture.
// The pictures are found by decoding from a key picture at or before the
// time; where the first one decoded comes after it (a seek in a container
// that keeps no index lands late), the reader steps back and tries again.
// PictureSearch holds both: a reader only seeks and decodes for it.
#pragma once

#include "media/decoder.h"

#include <cstdint>

namespace orv {

class InputFile;

// How far before the time a picture still counts as at it.
constexpr int64_t kPictureSlackUs = 1000;
// After a seek into a file a picture stream's packets are skipped up to
// its first key packet: the pictures between refer to pictures before the
// seek's (HEVC's after a CRA, as x265 writes them, decode broken). A stream
// whose container flags no key packet (an interlaced camcorder stream whose
// I pictures are no IDR) is decoded on after this many, its decoder left to
// find a start.
constexpr int kMostSkippedToKey = 1000;
// Packets a reader reads after a seek without any picture: the seek landed
// where nothing decodes (past a stream's only key picture), and the search
// steps back.
constexpr int kPacketsToFirstPicture = 3000;

class PictureAt
{
public:
    // targetUs: the time asked; frameUs: the stream's nominal interval
    // (nominalFrameUs).
    // fromStart: the decode starts at the stream's first picture, so no
    // picture is missing before the first one decoded.
    PictureAt(int64_t targetUs, int64_t frameUs, bool fromStart);

    enum class Take {
        Before, // earlier than the one meant: it may stand in, decode on
        Meant, // this picture is the one
        HeldMeant, // the one before it is: still on screen at the time
        Late, // the decode started after the picture meant: step back
    };
    // The decoded pictures' times, in the order they are shown, and how
    // long each lasts as its packet states (0: unknown). A picture stored
    // for a still stretch states the capture's interval, finer than the
    // rate a container guesses from the stretches.
    Take take(int64_t pictureUs, int64_t durationUs = 0);

    int64_t targetUs() const { return m_targetUs; }

private:
    int64_t m_targetUs;
    int64_t m_frameUs;
    bool m_fromStart;
    bool m_any = false;
    int64_t m_heldIntervalUs = 0; // the interval of the picture before
};

// The search for the picture a time means, driven by a reader:
//   for (;;) {
//       seek to tryAtUs() (<= 0: the stream's start);
//       start(whether the reading starts at the stream's first picture);
//       hand over the decoded pictures in order while picture() says More,
//       or call ended() at the end of the file, or when kPacketsToFirstPicture
//       packets gave no picture;
//       on Again, try again: the search stepped back.
//   }
class PictureSearch
{
public:
    // accurate false: the first picture decoded from the key picture at or
    // before the time. firstBackUs: how far before the time the first try
    // seeks, where the reader knows its key pictures come that far apart.
    PictureSearch(int64_t targetUs, int64_t frameUs, bool accurate, int64_t firstBackUs = 0);

    int64_t tryAtUs() const;
    void start(bool fromStart);

    enum class Next {
        More, // hand over the next picture
        Found, // the picture is found (takeFound)
        Again, // the try started after the time: seek to tryAtUs() again
        None, // nothing decodes
    };
    // A decoded picture, its time (unknown: it is taken as it comes) and how
    // long its packet says it lasts (0: unknown).
    Next picture(FramePtr frame, int64_t timeUs, int64_t durationUs);
    Next ended();

    // Once Found:
    FramePtr takeFound() { return std::move(m_found); }
    int64_t foundUs() const { return m_foundUs; }
    // a picture from before the time, still on screen there
    bool still() const { return m_still; }
    // the file ended before a picture at or after the time
    bool atEnd() const { return m_atEnd; }
    // where a still picture was found, the one after it, decoded already
    FramePtr takeFollowing() { return std::move(m_following); }
    // The first picture of the first try that came after the time, and of
    // the try that found (unknown where none): how far apart a reader
    // without an index finds its key pictures.
    int64_t lateUs() const { return m_lateUs; }
    int64_t landedUs() const { return m_landedUs; }

private:
    Next found(FramePtr frame, int64_t timeUs, bool still);

    int64_t m_targetUs;
    int64_t m_frameUs;
    bool m_accurate;
    int64_t m_backUs;
    PictureAt m_rule;
    bool m_fromStart = false;
    bool m_any = false;
    FramePtr m_held;
    int64_t m_heldUs;
    FramePtr m_found, m_following;
    int64_t m_foundUs;
    bool m_still = false;
    bool m_atEnd = false;
    int64_t m_lateUs, m_landedUs;
};

// Where a reader's decode starts for the picture a time means, and which
// picture that is, as findPicture found them on the source's time line.
struct PictureFound
{
    int64_t seekUs = 0; // a time to seek to (µs from the file's start)...
    int64_t seekPos = -1; // ...or, in joined captures, the byte (>= 0)
    bool fromStart = false; // no seek: from the stream's first packet
    int64_t pictureUs = 0; // the picture's time, µs from the file's start
    bool still = false; // a picture from before the time, still on screen
};

// Finds the picture `targetUs` (µs from the file's start) means in the
// video stream, decoding with a reader of its own; `accurate` false takes
// the first picture decoded from the key picture at or before the time.
// The picture goes to `out` when given. False when none decodes.
bool findPicture(InputFile& input, int stream, int64_t targetUs, bool accurate, PictureFound* found,
                 AVFrame* out = nullptr);

// The stream's nominal picture interval, µs.
int64_t nominalFrameUs(const InputFile& input, int stream);

} // namespace orv
