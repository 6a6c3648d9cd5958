// The length of a source whose header tells none, or only a guess from its
// bit rate: its packets read to the end, without decoding. A stream
// written as it arrived (a browser's camera or screen recording) carries
// no duration and no index; a VBR MP3 without a Xing header or an ADTS AAC
// file has its length guessed from its first frames, seconds off either
// way.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <sys/types.h>

extern "C" {
#include <libavformat/avformat.h>
}

namespace orv {

struct OggChain;

// Which file was probed: what `touch` can set back (size, modification
// time) and what it cannot (device, inode, change time).
struct FileIdentity
{
    dev_t device = 0;
    ino_t inode = 0;
    int64_t size = 0;
    int64_t mtimeNs = 0;
    int64_t ctimeNs = 0;
};

// Reads `url` (the probed file itself, see InputFile::open; `path` names it) with its own
// demuxer context, so the caller's stays where it is, and answers its
// length in µs: each sound and picture stream's time line, mended as a
// conversion mends it (media/time_line.h), to its last packet's end; 0
// when no packet tells its time. `interrupt` ends the read (the caller's
// abort). Answers are kept per file identity, so the probe, the job and
// the player each pay for one read at most. Where the container's clock
// may break and captures were joined, `captures` gets where each lies
// (CaptureIndex, time_line.h), kept with the length; else null. `chains`,
// when given, takes where each chain of a chained Ogg, or each recording
// of FLVs joined end to end, begins (in the file and on its time line),
// found by the same read; empty for any other file.
class CaptureIndex;
uint64_t scanLengthUs(const std::string& path, const std::string& url, const FileIdentity& file,
                      const AVInputFormat* format, const AVIOInterruptCB& interrupt,
                      std::shared_ptr<const CaptureIndex>* captures = nullptr,
                      std::vector<OggChain>* chains = nullptr);

} // namespace orv
