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
// that keeps no index lands late), the reader steps back and asks again.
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
