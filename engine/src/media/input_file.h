// An opened source: the demuxer with an abort-aware interrupt callback, the
// program model shared by Info, the converter and the merger, and the facts
// of the source picture (auto-rotation, square pixels).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "media/chain_reader.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace orv {

class CaptureIndex;

struct Program
{
    std::string name; // service_name, else title
    std::vector<int> video; // AVStream indexes, container order; no cover art
    std::vector<int> audio;
    std::vector<int> subtitle;
    int avProgram = -1; // index into AVFormatContext::programs, -1 synthetic/all

    // The AVStream index of the program's subtitle `index`, or -1.
    int subtitleAt(int index) const
    {
        return index >= 0 && index < int(subtitle.size()) ? subtitle[size_t(index)] : -1;
    }
};

class InputFile
{
public:
    InputFile() = default;
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // Probes path (5 MB / 5 s). Returns 0, ORV_E_ACCESS for a file that may
    // not be read, or ORV_E_INPUT. Once `stop` is set (another thread's
    // cancel), the open ends as soon as it can with ORV_E_STATE.
    int open(const std::string& path, const std::atomic<bool>* stop = nullptr);
    void close();
    bool isOpen() const { return m_fmt != nullptr; }

    AVFormatContext* fmt() const { return m_fmt; }
    const std::string& path() const { return m_path; }

    // Once set, every blocking libavformat call on this file returns.
    void abort() { m_abort = true; }
    void clearAbort() { m_abort = false; }

    // Programs as the container has them, or one synthetic program holding
    // every stream when it has none.
    const std::vector<Program>& programs() const { return m_programs; }
    // The program for an index; -1 or out of range gives all streams.
    const Program& program(int index) const;

    // The default stream of a kind within a program, or -1.
    int bestStream(const Program& p, AVMediaType type) const;
    // The program's audio stream `index`; out of range means the default
    // stream, not silence (conversion and playback alike).
    int audioStream(const Program& p, int index) const
    {
        return index >= 0 && index < int(p.audio.size()) ? p.audio[size_t(index)]
                                                         : bestStream(p, AVMEDIA_TYPE_AUDIO);
    }

    // Clockwise rotation the display matrix asks for: 0, 90, 180 or 270.
    int autoRotation(int stream) const;
    // Source picture size: square pixels, after auto-rotation, even.
    void sourceSize(int stream, int& w, int& h) const;
    // The same, unrounded: the size the source's pictures show at.
    void pictureSize(int stream, int& w, int& h) const;
    AVRational frameRate(int stream) const;

    int64_t startTimeUs() const; // first timestamp, 0 if unknown
    // The source's length, found at open: the longest its header states
    // (the container's length, the streams' durations and their frame
    // counts); when it states none, or only a guess from the bit rate, the
    // end of its packets read to the end. 0 when neither tells.
    uint64_t durationUs() const { return m_durationUs; }
    // Where captures joined end to end lie, when the length read found a
    // joint (CaptureIndex, media/time_line.h); else null.
    const std::shared_ptr<const CaptureIndex>& captures() const { return m_captures; }
    // Where each chain of an Ogg of chains joined byte for byte begins, or
    // each recording of FLVs joined end to end, as its length read found
    // them (ChainReader::setIndex, by which every reader seeks in one);
    // empty when the read met no later chain that opens, the file then its
    // first chain alone.
    const std::vector<OggChain>& chainIndex() const { return m_chainIndex; }
    // Whether the sound's stated length counts only the samples its decoder
    // yields: an Ogg's granules do (its encoder's delay and padding are no
    // part of it), and a chain at another rate than the first carries trims
    // its demuxer reckoned in the first chain's samples. What the packets
    // tell the decoder to drop then explains no shortfall.
    bool soundLengthCountsDecodedSamples() const { return m_ogg; }
    // Whether a sound stream's stamps may count anew where a chain begins,
    // in samples of another rate than its time base's: an Ogg's demuxer
    // reads a later chain's headers only as packets (SoundClock).
    bool soundMayRestartAtChain() const { return m_ogg; }

private:
    static int interruptCallback(void* self);
    int openChecked(const std::string& path);
    void buildPrograms();
    uint64_t declaredUs() const;
    bool stopped() const { return m_abort.load() || (m_stop && m_stop->load()); }

    AVFormatContext* m_fmt = nullptr;
    std::string m_path;
    std::atomic<bool> m_abort{false};
    const std::atomic<bool>* m_stop = nullptr; // during open only
    std::vector<Program> m_programs;
    Program m_all;
    uint64_t m_durationUs = 0;
    bool m_ogg = false;
    std::shared_ptr<const CaptureIndex> m_captures;
    std::vector<OggChain> m_chainIndex;
};

} // namespace orv
