/*
 * Fills a task from the probe's SourceFacts and keeps its derived texts in step. applyFacts takes
 * a first probe; takeChangedFacts takes a re-read after changedOnDisk found the file different.
 * Both go through takeFileFacts and takeSourceRates. The target comes from applyFormat, or from
 * chooseFormat followed by readProfile. The trim marks m_beginUs and m_endUs bound the lengths,
 * the size estimate and the row's length text. Engine values are resolved by ConfigMapping against
 * the source's sizes and rates, picture sides are rounded by outputSide, and mappingValues gathers
 * them with the clip records.
 */
#include "queue/ConvertTask.h"

#include "QIAppUtil.h"
#include "clips/ConfigMapping.h"
#include "clips/SourceProbe.h"
#include "formats/GobelItemChunk.h"
#include "formats/ProfileFile.h"

#include <QFileInfo>

#include <algorithm>

// ---- The source ----------------------------------------------------------------

void ConvertTask::applyFacts(const SourceFacts& facts)
{
    // Set before takeSourceRates, which copies m_name into the source panel's F_Name.
    m_name = facts.name;
    takeFileFacts(facts);
    m_endUs = facts.duration;
    takeSourceRates(facts);
    chooseDefaultStreams(facts);
}

void ConvertTask::takeFileFacts(const SourceFacts& facts)
{
    m_path = facts.path;
    m_suffix = facts.suffix;
    m_sizeText = QIAppUtil::size2String(static_cast<unsigned long long>(facts.bytes));
    m_bytes = facts.bytes;
    m_modified = facts.modified;
    m_probeFailed = facts.failed;
    // Denied and missing only count for a failed probe.
    m_probeDenied = facts.failed && facts.denied;
    m_probeMissing = facts.failed && facts.missing;

    // Only the whole length is taken here; m_endUs is left so takeChangedFacts can first tell
    // whether the task was trimmed.
    m_totalUs = facts.duration;

    m_width = facts.width;
    m_height = facts.height;
    m_sampleRate = facts.sampleRate;
    m_channels = facts.channels;
    m_audioBitRate = facts.audioBitRate;

    const QString durationText = lengthText(facts.duration);
    // The target and source panels share these texts; the format is the suffix in capitals, so
    // "mp4" shows as "MP4".
    const QString formatText = m_suffix.toUpper();
    m_target.F_Size = m_sizeText;
    m_target.F_Duration = durationText;
    m_target.F_Format = formatText;
    m_sourceInfo.F_Size = m_sizeText;
    m_sourceInfo.F_Duration = durationText;
    m_sourceInfo.F_Format = formatText;
    m_sourceInfo.V_Resolution = sourceResolutionText();
}

bool ConvertTask::changedOnDisk() const { return changedOnDisk(m_path, m_bytes, m_modified); }

bool ConvertTask::changedOnDisk(const QString& path, qint64 bytes, const QDateTime& modified)
{
    // Facts without a valid time never count as changed, and no file is read for them.
    if (!modified.isValid())
        return false;
    const QFileInfo file(path);
    return file.size() != bytes || file.lastModified() != modified;
}

void ConvertTask::takeChangedFacts(const SourceFacts& facts)
{
    // Decided before takeFileFacts overwrites m_totalUs. With begin 0, end 60s and total 60s, a
    // 90s file becomes the trim. A 10s–50s trim against a new 40s file ends at 40s, and a trim
    // beginning at 45s is reset to the whole file.
    const bool untrimmed = m_beginUs == 0 && m_endUs == m_totalUs;
    takeFileFacts(facts);
    takeSourceRates(facts);
    // A trim that starts past the new end marks nothing of it.
    if (untrimmed || (facts.duration > 0 && m_beginUs >= facts.duration))
        setTrim(0, facts.duration);
    else if (facts.duration > 0 && m_endUs > facts.duration)
        m_endUs = facts.duration;

    // The new file's streams need not be the old one's.
    const SubtitleValueInfo chosen = m_clips.streams;
    // The old choice is saved first, because chooseDefaultStreams resets the streams.
    chooseDefaultStreams(facts);
    // An index beyond subtitle_count + 1 that carries a file name is kept as an external subtitle.
    // It is placed at the new count + 2, so 3 subtitles in the new file give index 5.
    const bool externalFile =
        chosen.subtitle_index > chosen.subtitle_count + 1 && !chosen.subtitle_file.isEmpty();
    if (externalFile && !facts.failed) {
        m_clips.streams.subtitle_file = chosen.subtitle_file;
        m_clips.streams.subtitle_index = m_clips.streams.subtitle_count + 2;
    }
}

void ConvertTask::takeSourceRates(const SourceFacts& facts)
{
    // Integer division: 128000 shows as "128 kbps".
    m_sourceInfo.A_BitRate = QString::number(facts.audioBitRate / 1000) + " kbps";
    m_sourceInfo.A_SampleRate = QString::number(facts.sampleRate) + " HZ";
    m_sourceInfo.A_Channel = QString::number(facts.channels);
    // The engine reports some rates scaled by 1000 or 100000.
    uint32_t rate = facts.frameRate;
    // 2997000 and 29970 both show as 29, while 25 stays 25.
    if (rate > 100000)
        rate /= 100000;
    else if (rate > 1000)
        rate /= 1000;
    m_sourceInfo.V_FrameRate = QString::number(rate) + " FPS";
    m_sourceVideoBitRate = facts.videoBitRate;
    m_sourceInfo.V_BitRate = QString::number(facts.videoBitRate / 1000) + " kbps";
    m_sourceInfo.F_Name = m_name;
}

// The editor's defaults, from the reader the probe already had open: the
// first program with a picture or a sound, its first audio stream and first
// subtitle.
void ConvertTask::chooseDefaultStreams(const SourceFacts& facts)
{
    SubtitleValueInfo& streams = m_clips.streams;
    streams = SubtitleValueInfo();
    // A failed probe leaves no program, audio or subtitle chosen.
    if (facts.failed) {
        streams.program_index = -1;
        streams.audio_index = -1;
        streams.subtitle_index = -1;
        streams.subtitle_count = 0;
        return;
    }
    streams.program_index = facts.program;
    streams.audio_index = facts.audioCount > 0 ? 0 : -1;
    streams.subtitle_count = facts.subtitleCount;
    // Picks subtitle 1 when the file has any, otherwise 0.
    streams.subtitle_index = facts.subtitleCount > 0 ? 1 : 0;
}

QString ConvertTask::sourceResolutionText() const { return QString("%1*%2").arg(m_width).arg(m_height); }

// ---- The target ----------------------------------------------------------------

bool ConvertTask::applyFormat(const TaskFormat& format)
{
    // The same profile takes nothing, not even the item name.
    if (!chooseFormat(format.itemName, format.profile))
        return false;
    // A format that was not read changes only the names.
    if (!format.read)
        return true;
    m_target.isVideo = format.values.isVideo;
    setQualityValues(format.values);
    // Picture format values are replaced only when the format gives one of them.
    if (!format.values.V_Format.isEmpty() || !format.values.V_Extend.isEmpty()) {
        m_target.V_Format = format.values.V_Format;
        m_target.V_Extend = format.values.V_Extend;
    }
    return true;
}

bool ConvertTask::chooseFormat(const QString& itemName, const QString& profile)
{
    // Compared on the profile alone, so a new item name with the same profile is ignored.
    if (m_profile == profile)
        return false;
    m_itemName = itemName;
    m_profile = profile;
    return true;
}

bool ConvertTask::readProfile()
{
    return ProfileFile::read(GobelItemChunk::profilePath(m_profile), QStringLiteral("TEMP_QUALITY_VALUE"),
                             m_target);
}

bool ConvertTask::saveProfile(const QString& path) { return ProfileFile::writeCurrent(path, m_target); }

void ConvertTask::setQualityValues(const Convertinfo& info)
{
    // Copies each member that kQualityAttributes points to.
    for (const QualityAttribute& a : kQualityAttributes)
        m_target.*(a.value) = info.*(a.value);
}

QString ConvertTask::targetResolutionText() const
{
    // Empty for a failed probe, a target without picture, video switched off in the clips, or a
    // source size of 0.
    if (m_probeFailed || !m_target.isVideo || m_clips.disVideo || m_width == 0 || m_height == 0)
        return QString();
    const int width = videoWidth(m_target.V_Resolution);
    const int height = videoHeight(m_target.V_Resolution);
    return QString("%1*%2").arg(width).arg(height);
}

unsigned long long ConvertTask::estimatedOutputBytes() const
{
    // Rate text that does not parse as an unsigned number falls back to the source's rate in kbps.
    auto kbps = [](const QString& text, unsigned long long sourceKbps) -> unsigned long long {
        bool ok = false;
        const unsigned value = text.toUInt(&ok);
        return ok ? value : sourceKbps;
    };
    unsigned long long total = 0;
    // Video counts only when the output has a picture, by the same tests as targetResolutionText.
    if (!targetResolutionText().isEmpty())
        total += kbps(m_target.V_BitRate, m_sourceVideoBitRate / 1000);
    if (m_channels != 0 && !m_clips.disAudio)
        total += kbps(m_target.A_BitRate, m_audioBitRate / 1000);
    // Whole seconds only. 1000 + 128 kbps over 60s gives 1128 * 60 * 1000 / 8 = 8,460,000 bytes,
    // and a length of 0 gives 0.
    const unsigned long long seconds = lengthUs() / 1000000ull;
    return total * seconds * 1000ull / 8ull;
}

// ---- Trim ------------------------------------------------------------------------

void ConvertTask::setTrim(uint64_t beginUs, uint64_t endUs)
{
    m_beginUs = beginUs;
    m_endUs = endUs;
}

uint64_t ConvertTask::lengthUs() const
{
    // A begin of 10s with an end of 5s gives 0.
    return m_endUs != 0 && m_endUs > m_beginUs ? m_endUs - m_beginUs : 0;
}

QString ConvertTask::lengthText(uint64_t us)
{
    // the row's time field is sized for hh:mm:ss; the time left says the same
    return us ? getTime(us) : QStringLiteral("--:--:--");
}

QString ConvertTask::lengthText() const
{
    // Shows "--:--:--" only when neither the source nor the end mark has a length.
    return m_totalUs == 0 && m_endUs == 0 ? lengthText(0) : getTime(lengthUs());
}

bool ConvertTask::learnLength(uint64_t wholeUs)
{
    const bool untrimmed = m_beginUs == 0 && m_endUs == m_totalUs;
    // Only an untrimmed task that learns a longer length changes. A header that told 0 and a
    // learnt 95s set both the end and the total to 95s.
    if (!untrimmed || wholeUs <= m_totalUs)
        return false;
    m_totalUs = m_endUs = wholeUs;
    const QString text = lengthText(wholeUs);
    m_target.F_Duration = text;
    m_sourceInfo.F_Duration = text;
    return true;
}

bool ConvertTask::pastStatedLength(uint64_t doneUs) const
{
    // A trim that ends before the source's end stops there.
    const uint64_t stated = lengthUs();
    // With end and total at 60s, 61s done is past the stated length. An unknown length (0) is
    // never passed.
    return stated > 0 && m_endUs == m_totalUs && doneUs > stated;
}

// ---- Values for the engine ---------------------------------------------------------

namespace {

// A picture side as the engine writes it: even, 16 to 8192. The source's
// own size is shown as it is; only the output's is rounded.
int outputSide(int side) { return side <= 0 ? side : std::clamp(side, 16, 8192) & ~1; }

} // namespace

int ConvertTask::videoWidth(const QString& resolution) const
{
    // Resolves through ConfigMapping with the source's width, then rounds with outputSide.
    return outputSide(ConfigMapping::videoWidth(resolution, m_width));
}

int ConvertTask::videoHeight(const QString& resolution) const
{
    return outputSide(ConfigMapping::videoHeight(resolution, m_height));
}

int ConvertTask::audioChannels(const QString& channels) const
{
    return ConfigMapping::audioChannels(channels, m_channels);
}

int ConvertTask::audioSampleRate(const QString& sampleRate) const
{
    return ConfigMapping::audioSampleRate(sampleRate, m_sampleRate);
}

MappingValues ConvertTask::mappingValues(const Convertinfo& target) const
{
    MappingValues values;
    // Assigns the clip records into MappingValues' TaskClips base, then the target and the
    // resolved numbers.
    static_cast<TaskClips&>(values) = m_clips;
    values.target = target;
    values.width = videoWidth(target.V_Resolution);
    values.height = videoHeight(target.V_Resolution);
    values.videoBitRate = ConfigMapping::videoBitRate(target.V_BitRate);
    values.channels = audioChannels(target.A_Channel);
    values.sampleRate = audioSampleRate(target.A_SampleRate);
    values.audioBitRate = ConfigMapping::audioBitRate(target.A_BitRate);
    return values;
}
