// The length a container's header declares where the file holds less than
// it: libavformat states only what a cut WAV, W64, ASF or PCM CAF still holds, so
// that neither the probe nor the job could tell the file was cut.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace orv {

// Reads n bytes of the file at offset; false when they are not all there.
using ReadAt = std::function<bool(int64_t offset, uint8_t* buffer, size_t n)>;

// What the header of a file of `fileSize` bytes in the demuxer `format`
// declares, µs, where that is more than the file holds: a WAV's (RF64's)
// or W64's data size, an ASF's play duration, a CAF's data size in packets
// of a constant size. 0 when the header declares
// no more than the file holds (the demuxer's own length stands), declares
// nothing (a size of 0 or all ones, which a recorder never wrote, or a
// CAF's -1: the data goes to the end of the file), or is another format.
uint64_t declaredLengthUs(const char* format, int64_t fileSize, const ReadAt& read);

// Whether a Matroska (WebM) holds no Cues, its index: its muxer wrote it
// where it could not seek back (a pipe), so its header states only what it
// was told beforehand (the source's length, a first loop's), never what it
// wrote. Reads the top-level elements up to the first Cluster, and the
// SeekHead's entries. False for a file that is no Matroska.
bool matroskaUnindexed(const ReadAt& read);

// Whether an FLV of `fileSize` bytes whose header states `statedUs` ends
// elsewhere: its last tag's time is more than a second away from it (a
// second recording joined on, `cat a.flv b.flv`, whose clock restarts or
// goes on). False when the last tag does not read.
bool flvEndsElsewhere(int64_t fileSize, int64_t statedUs, const ReadAt& read);

} // namespace orv
