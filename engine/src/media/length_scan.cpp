#include "media/length_scan.h"

#include "core/log.h"
#include "core/paths.h"

#include <algorithm>
#include <list>
#include <mutex>
#include <vector>

#include <sys/stat.h>

namespace orv {
namespace {

// Scanned lengths by file, its size and modification time: a changed file
// is read again.
struct Known
{
    std::string path;
    int64_t size = 0;
    int64_t mtimeNs = 0;
    uint64_t lengthUs = 0;
};

constexpr size_t kKnownFiles = 64;
std::mutex g_knownMutex;
std::list<Known> g_known; // most recent first

bool identity(const std::string& path, int64_t& size, int64_t& mtimeNs)
{
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        return false;
    size = int64_t(st.st_size);
    mtimeNs = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return true;
}

bool recall(const std::string& path, int64_t size, int64_t mtimeNs, uint64_t& lengthUs)
{
    std::lock_guard<std::mutex> lock(g_knownMutex);
    for (auto it = g_known.begin(); it != g_known.end(); ++it) {
        if (it->path == path && it->size == size && it->mtimeNs == mtimeNs) {
            lengthUs = it->lengthUs;
            g_known.splice(g_known.begin(), g_known, it);
            return true;
        }
    }
    return false;
}

void remember(const std::string& path, int64_t size, int64_t mtimeNs, uint64_t lengthUs)
{
    std::lock_guard<std::mutex> lock(g_knownMutex);
    g_known.remove_if([&](const Known& k) { return k.path == path; });
    g_known.push_front(Known{path, size, mtimeNs, lengthUs});
    if (g_known.size() > kKnownFiles)
        g_known.pop_back();
}

bool counts(const AVStream* st)
{
    const AVMediaType type = st->codecpar->codec_type;
    return (type == AVMEDIA_TYPE_VIDEO || type == AVMEDIA_TYPE_AUDIO)
        && !(st->disposition & AV_DISPOSITION_ATTACHED_PIC);
}

// One stream's extent in its own time base.
struct Extent
{
    int64_t first = INT64_MAX;
    int64_t end = INT64_MIN;
    int64_t last = AV_NOPTS_VALUE;
    int64_t step = 0; // the latest forward step between packets
};

// A packet that does not tell its duration (Matroska's SimpleBlocks)
// lasts a picture at the stream's rate, or as long as the step before it.
int64_t packetLength(const AVStream* st, const AVPacket* pkt, const Extent& e)
{
    if (pkt->duration > 0)
        return pkt->duration;
    if (st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
        const AVRational rate = st->avg_frame_rate.num > 0 ? st->avg_frame_rate : st->r_frame_rate;
        if (rate.num > 0 && rate.den > 0)
            return std::max<int64_t>(0, av_rescale_q(1, av_inv_q(rate), st->time_base));
    }
    return e.step;
}

uint64_t readToEnd(const std::string& path, const AVInputFormat* format, const AVIOInterruptCB& interrupt)
{
    AVFormatContext* fmt = avformat_alloc_context();
    if (!fmt)
        return 0;
    fmt->interrupt_callback = interrupt;
    const std::string url = fileUrl(path);
    if (avformat_open_input(&fmt, url.c_str(), format, nullptr) < 0)
        return 0;
    // Raw sound (ADTS, MP3) gets its time stamps from the parser, which
    // needs the stream's rate: the stream info gives it.
    if (avformat_find_stream_info(fmt, nullptr) < 0) {
        avformat_close_input(&fmt);
        return 0;
    }
    std::vector<Extent> extents(fmt->nb_streams);
    for (unsigned i = 0; i < fmt->nb_streams; ++i)
        if (!counts(fmt->streams[i]))
            fmt->streams[i]->discard = AVDISCARD_ALL;
    AVPacket* pkt = av_packet_alloc();
    int err = 0;
    while (pkt && (err = av_read_frame(fmt, pkt)) >= 0) {
        const unsigned s = unsigned(pkt->stream_index);
        if (s < extents.size() && counts(fmt->streams[s])) {
            Extent& e = extents[s];
            const int64_t t = pkt->pts != AV_NOPTS_VALUE ? pkt->pts : pkt->dts;
            if (t != AV_NOPTS_VALUE) {
                if (e.last != AV_NOPTS_VALUE && t > e.last)
                    e.step = t - e.last;
                e.last = t;
                e.first = std::min(e.first, t);
                e.end = std::max(e.end, t + packetLength(fmt->streams[s], pkt, e));
            }
        }
        av_packet_unref(pkt);
    }
    if (err < 0 && err != AVERROR_EOF)
        logf(LogDebug, "reading \"%s\" for its length stopped: %s", path.c_str(), avErrorText(err).c_str());
    av_packet_free(&pkt);
    int64_t firstUs = INT64_MAX, endUs = INT64_MIN;
    for (unsigned i = 0; i < fmt->nb_streams; ++i) {
        const Extent& e = extents[i];
        if (e.end == INT64_MIN)
            continue;
        const AVRational tb = fmt->streams[i]->time_base;
        firstUs = std::min(firstUs, av_rescale_q(e.first, tb, AVRational{1, 1000000}));
        endUs = std::max(endUs, av_rescale_q(e.end, tb, AVRational{1, 1000000}));
    }
    avformat_close_input(&fmt);
    if (endUs == INT64_MIN || endUs <= firstUs)
        return 0;
    return uint64_t(std::min<int64_t>(endUs - firstUs, INT64_MAX / 4));
}

} // namespace

uint64_t scanLengthUs(const std::string& path, const AVInputFormat* format, const AVIOInterruptCB& interrupt)
{
    int64_t size = 0, mtimeNs = 0;
    const bool known = identity(path, size, mtimeNs);
    uint64_t lengthUs = 0;
    if (known && recall(path, size, mtimeNs, lengthUs))
        return lengthUs;
    lengthUs = readToEnd(path, format, interrupt);
    // an interrupted read tells nothing about the file
    const bool interrupted = interrupt.callback && interrupt.callback(interrupt.opaque);
    if (known && !interrupted)
        remember(path, size, mtimeNs, lengthUs);
    return lengthUs;
}

} // namespace orv
