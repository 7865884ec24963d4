/*
 * Copies chosen audio and video streams into another container without decoding them. CopyStreams
 * takes the kept input or opens one, picks the streams, sets up the output and writes its header,
 * then passes each packet through the same steps: shift by the common offset, even out jumps,
 * advance the stream's clock, rescale, force rising dts, write. The offset and the last timestamp
 * are shared by all streams, while the rest of the state lies in a CopiedStream each. Once the
 * header is written, errors in the loop are only noted, so that the trailer is still written
 * before the outcome is decided.
 */
#include "StreamRemux.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/mathematics.h>
}

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

namespace remux {

namespace {

// AV_TIME_BASE_Q without its C compound literal.
constexpr AVRational kMicroseconds{1, AV_TIME_BASE};

// The encoder's defaults for timestamps that jump (seconds).
constexpr int64_t kDeltaThreshold = 10;
// 30 hours, the limit for inputs whose format isn't flagged for jumps; the 10 seconds above serve
// the flagged ones.
constexpr int64_t kErrorThreshold = 3600 * 30;

// Runs on every way out of CopyStreams, also when setup fails before the file is open.
struct OutputCloser {
  void operator()(AVFormatContext* context) const
  {
    if (!context)
      return;
    // Freeing the context doesn't close pb, so that comes first. Muxers with AVFMT_NOFILE handle
    // their own output.
    if (context->pb && !(context->oformat->flags & AVFMT_NOFILE))
      avio_closep(&context->pb);
    avformat_free_context(context);
  }
};
// The libraries take the options they use out of the dictionary; what is left is freed here.
struct DictionaryFree {
  AVDictionary* dictionary = nullptr;
  ~DictionaryFree() { av_dict_free(&dictionary); }
};

// The encoder's choice when nothing is mapped: the video of the largest
// picture, the audio of the most channels; the first of equals.
int BestStream(const AVFormatContext* input, AVMediaType type)
{
  // Only a score above zero wins, so -1 comes back when the kind is missing or, say, its only
  // video has no known size.
  int best = -1;
  int64_t bestScore = 0;
  for (unsigned i = 0; i < input->nb_streams; ++i) {
    const AVStream* stream = input->streams[i];
    const AVCodecParameters* par = stream->codecpar;
    if (par->codec_type != type)
      continue;
    // Streams already seen to deliver packets go first: 1920x1080 with packets scores 102073600
    // and beats 3840x2160 without, at 8294400.
    const int64_t fresh = (stream->event_flags & AVSTREAM_EVENT_FLAG_NEW_PACKETS) ? 100000000 : 0;
    int64_t score = 0;
    if (type == AVMEDIA_TYPE_VIDEO) {
      score = int64_t(par->width) * par->height + fresh;
      // A cover picture is chosen only when no real video has a score above 1.
      if (stream->disposition & AV_DISPOSITION_ATTACHED_PIC)
        score = 1;
    } else {
      score = par->ch_layout.nb_channels + fresh;
    }
    if (score > bestScore) {
      best = int(i);
      bestScore = score;
    }
  }
  return best;
}

// What the copy keeps per input stream, as the encoder keeps it.
struct CopiedStream {
  // Both streams belong to their format contexts and are not freed through these pointers.
  AVStream* in = nullptr;
  AVStream* out = nullptr;
  // Where the next packet should start; the distance from it is what shows a jump.
  int64_t nextDts = AV_NOPTS_VALUE;  // predicted, microseconds
  // This and pts are in microseconds on the shifted time line, and equal once a packet has been
  // taken in.
  int64_t dts = AV_NOPTS_VALUE;
  int64_t pts = AV_NOPTS_VALUE;
  bool sawFirstTs = false;
  int64_t packets = 0;
  // In the output stream's time base, unlike the clocks above.
  int64_t lastMuxDts = AV_NOPTS_VALUE;
  // The memory of av_rescale_delta, which has to last from packet to packet.
  int64_t rescaleDeltaLast = AV_NOPTS_VALUE;
  // The furthest end of any packet handed to the muxer, in microseconds.
  int64_t endUs = 0;
  int frameSize = 0;
  int sampleRate = 0;
  // A numerator of zero means no known rate and is tested before any division.
  AVRational frameRate{0, 1};
};

// Returns 0 or a negative AVERROR. It must run before the header is written; a stream left half
// made by a failure is freed with the output.
int SetUpOutputStream(AVFormatContext* output, CopiedStream& copied)
{
  AVStream* in = copied.in;
  AVStream* out = avformat_new_stream(output, nullptr);
  if (!out)
    return AVERROR(ENOMEM);
  copied.out = out;
  // Through a codec context and back, as the encoder's copy takes them.
  std::unique_ptr<AVCodecContext, void (*)(AVCodecContext*)> context(
      avcodec_alloc_context3(nullptr), [](AVCodecContext* c) { avcodec_free_context(&c); });
  if (!context)
    return AVERROR(ENOMEM);
  if (const int ret = avcodec_parameters_to_context(context.get(), in->codecpar); ret < 0)
    return ret;
  if (const int ret = avcodec_parameters_from_context(out->codecpar, context.get()); ret < 0)
    return ret;
  AVCodecParameters* par = out->codecpar;
  // A tag the container does not know for the codec is left to the muxer.
  uint32_t tag = in->codecpar->codec_tag;
  // The tag is cleared only if the container's table gives it no or another codec and has a tag of
  // its own for this one. H.264 from MPEG-TS with tag 0x1b going to MP4 is such a case: the muxer
  // then writes its own tag.
  if (output->oformat->codec_tag) {
    unsigned int known = 0;
    if (av_codec_get_id(output->oformat->codec_tag, tag) != par->codec_id &&
        av_codec_get_tag2(output->oformat->codec_tag, par->codec_id, &known))
      tag = 0;
  }
  par->codec_tag = tag;
  out->avg_frame_rate = in->avg_frame_rate;
  // The time base the muxer is offered: the input's, or for some containers the codec's, in lowest terms.
  if (const int ret = avformat_transfer_internal_stream_timing_info(output->oformat, out, in, AVFMT_TBCF_AUTO); ret < 0)
    return ret;
  // Adding 0/1 is what reduces the fraction: 2/100 becomes 1/50. The muxer may still change the
  // base when it writes the header.
  out->time_base = av_add_q(av_stream_get_codec_timebase(out), AVRational{0, 1});
  if (in->duration > 0)
    out->duration = av_rescale_q(in->duration, in->time_base, out->time_base);
  out->disposition = in->disposition;
  av_dict_copy(&out->metadata, in->metadata, AV_DICT_DONT_OVERWRITE);
  // Stream side data, such as a display matrix that turns the picture, is copied separately from
  // the codec parameters. The new buffer belongs to the output stream.
  for (int i = 0; i < in->nb_side_data; ++i) {
    const AVPacketSideData& side = in->side_data[i];
    uint8_t* data = av_stream_new_side_data(out, side.type, side.size);
    if (!data)
      return AVERROR(ENOMEM);
    memcpy(data, side.data, side.size);
  }
  switch (par->codec_type) {
    case AVMEDIA_TYPE_AUDIO:
      if ((par->block_align == 1 || par->block_align == 1152 || par->block_align == 576) &&
          par->codec_id == AV_CODEC_ID_MP3)
        par->block_align = 0;
      if (par->codec_id == AV_CODEC_ID_AC3)
        par->block_align = 0;
      // These two drive the predicted clock: 1024 samples at 48000 Hz move it on by 21333
      // microseconds.
      copied.frameSize = in->codecpar->frame_size;
      copied.sampleRate = in->codecpar->sample_rate;
      break;
    case AVMEDIA_TYPE_VIDEO: {
      // The container's ratio goes before the codec's. It is set in both places because
      // libavformat can refuse a header when they disagree.
      const AVRational sar = in->sample_aspect_ratio.num ? in->sample_aspect_ratio : in->codecpar->sample_aspect_ratio;
      out->sample_aspect_ratio = par->sample_aspect_ratio = sar;
      out->r_frame_rate = in->r_frame_rate;
      copied.frameRate = in->avg_frame_rate;
      break;
    }
    default:
      break;
  }
  return 0;
}

// As the encoder marks them: of a kind with several streams and none marked
// default, the first that is no attached picture becomes the default.
void MarkDefaults(AVFormatContext* output)
{
  // Two passes are needed, since a mark on a later stream decides whether an earlier one may get
  // it.
  int count[AVMEDIA_TYPE_NB] = {};
  bool marked[AVMEDIA_TYPE_NB] = {};
  for (unsigned i = 0; i < output->nb_streams; ++i) {
    const AVStream* stream = output->streams[i];
    const int type = stream->codecpar->codec_type;
    // An unknown type is -1 and would index outside the arrays.
    if (type < 0 || type >= AVMEDIA_TYPE_NB)
      continue;
    ++count[type];
    marked[type] = marked[type] || (stream->disposition & AV_DISPOSITION_DEFAULT);
  }
  // A stream alone of its kind stays unmarked. Setting marked after the first choice keeps the
  // next streams of that kind from being marked too.
  for (unsigned i = 0; i < output->nb_streams; ++i) {
    AVStream* stream = output->streams[i];
    const int type = stream->codecpar->codec_type;
    if (type < 0 || type >= AVMEDIA_TYPE_NB || count[type] < 2 || marked[type] ||
        (stream->disposition & AV_DISPOSITION_ATTACHED_PIC))
      continue;
    stream->disposition |= AV_DISPOSITION_DEFAULT;
    marked[type] = true;
  }
}

}  // namespace

CopyResult CopyStreams(const CopyRequest& request, const std::atomic<bool>& stop, const ProgressFn& progress)
{
  // Clears the last logged error, so that Cause can't attach one from an earlier request.
  StartLogging();

  CopyResult result;
  // Returns a copy of result, so the end time and packet count gathered before a late failure go
  // out with the error.
  auto fail = [&result](std::string text) {
    result.kind = CopyResult::Kind::Failed;
    result.error = std::move(text);
    return result;
  };

  // The input: the open of the probe just before serves the copy too.
  InputPtr input = TakeKeptInput(request.input, request.inputOptions);
  std::string openFailure;
  // TakeKeptInput gives null when nothing fits, and only then is the input opened here.
  switch (input ? OpenResult::Opened : OpenInput(request.input, request.inputOptions, stop, input, openFailure)) {
    case OpenResult::Opened:
      break;
    case OpenResult::Stopped:
      return CopyResult{CopyResult::Kind::Stopped, {}, -1, 0};
    case OpenResult::Failed:
      return fail(openFailure);
  }

  // The chosen streams, in the output's order.
  std::vector<CopiedStream> streams;
  // Maps an input stream's index to its place in streams, with -1 for one that isn't copied.
  std::vector<int> outputOf(input->nb_streams, -1);
  for (const StreamPick& pick : request.streams) {
    const AVMediaType type = pick.kind == 'v' ? AVMEDIA_TYPE_VIDEO : AVMEDIA_TYPE_AUDIO;
    // A negative index asks for the automatic choice; a given one must exist and be of the right
    // kind.
    const int index = pick.index >= 0 ? pick.index : BestStream(input.get(), type);
    if (index < 0 && pick.index < 0)
      continue;  // the input has none of the kind: nothing to copy, as the encoder does
    if (index < 0 || unsigned(index) >= input->nb_streams || input->streams[index]->codecpar->codec_type != type)
      return fail("the input has no " + std::string(pick.kind == 'v' ? "video" : "audio") + " stream " +
                  std::to_string(pick.index));
    CopiedStream copied;
    copied.in = input->streams[index];
    outputOf[index] = int(streams.size());
    streams.push_back(copied);
  }
  if (streams.empty())
    return fail("the input has no stream to copy");
  // Streams nobody copies are not read at all (a playlist's other renditions).
  for (unsigned i = 0; i < input->nb_streams; ++i)
    if (outputOf[i] < 0)
      input->streams[i]->discard = AVDISCARD_ALL;

  // The output, written into the claimed file without truncating it. No
  // interrupt here: a stop must still be able to write the trailer.
  AVFormatContext* rawOutput = nullptr;
  // Without a format name the muxer is guessed from the output's file name.
  if (const int ret = avformat_alloc_output_context2(
          &rawOutput, nullptr, request.format.empty() ? nullptr : request.format.c_str(), request.output.c_str());
      ret < 0 || !rawOutput)
    return fail(Cause("cannot make the output \"" + request.format + "\"", ret < 0 ? ret : AVERROR(EINVAL)));
  std::unique_ptr<AVFormatContext, OutputCloser> output(rawOutput);
  // The encoder's default muxing delay (0.7 s), which the MPEG-TS muxer's packets follow.
  output->max_delay = 700000;
  av_dict_copy(&output->metadata, input->metadata, AV_DICT_DONT_OVERWRITE);
  // Setting a null value removes the key, so these entries of the input's metadata don't reach the
  // output.
  for (const char* key : {"creation_time", "company_name", "product_name", "product_version"})
    av_dict_set(&output->metadata, key, nullptr, 0);
  for (CopiedStream& copied : streams)
    if (const int ret = SetUpOutputStream(output.get(), copied); ret < 0)
      return fail(Cause("cannot set up the output's streams", ret));
  // Needs all output streams to exist, and must come before the header, which may carry the marks.
  MarkDefaults(output.get());
  if (!(output->oformat->flags & AVFMT_NOFILE)) {
    DictionaryFree fileOptions;
    av_dict_set(&fileOptions.dictionary, "truncate", "0", 0);
    if (const int ret =
            avio_open2(&output->pb, request.output.c_str(), AVIO_FLAG_WRITE, nullptr, &fileOptions.dictionary);
        ret < 0)
      return fail(Cause("cannot open the output", ret));
  }
  DictionaryFree muxerOptions;
  for (const auto& [key, value] : request.outputOptions)
    av_dict_set(&muxerOptions.dictionary, key.c_str(), value.c_str(), 0);
  if (const int ret = avformat_write_header(output.get(), &muxerOptions.dictionary); ret < 0)
    return fail(Cause("cannot write the output's header", ret));

  // An unknown duration is negative and is reported as 0.
  const int64_t totalUs = input->duration > 0 ? input->duration : 0;
  progress(0, totalUs, avio_tell(output->pb));
  auto lastReport = std::chrono::steady_clock::now();

  // Set for formats such as MPEG-TS. It selects between shifting the time line at a jump and
  // dropping the odd timestamp.
  const bool discontinuous = (input->iformat->flags & AVFMT_TS_DISCONT) != 0;
  // Most containers need each dts above the last one; those flagged nonstrict also take an equal
  // one.
  const bool strictMonotonic = !(output->oformat->flags & AVFMT_TS_NONSTRICT);
  const bool noTimestamps = (output->oformat->flags & AVFMT_NOTIMESTAMPS) != 0;
  // In microseconds, added to every packet: a start at 1.4 s gives -1400000.
  int64_t tsOffset = input->start_time != AV_NOPTS_VALUE ? -input->start_time : 0;
  // An input whose timestamps may jump starts where the streams copied from it start.
  if (discontinuous && input->start_time != AV_NOPTS_VALUE) {
    // The input's own start may come from a stream that isn't copied. If audio starts at 1.4 s and
    // only the video at 1.5 s is copied, the offset becomes -1500000.
    int64_t start = INT64_MAX;
    for (const CopiedStream& copied : streams)
      if (copied.in->start_time != AV_NOPTS_VALUE)
        start = std::min(start, av_rescale_q(copied.in->start_time, copied.in->time_base, kMicroseconds));
    if (start != INT64_MAX)
      tsOffset = -start;
  }
  // The last dts of whichever stream came last, used to judge the first packet of another stream.
  int64_t lastTs = AV_NOPTS_VALUE;
  // A test may make the copy of an output so named die mid-way, as a demuxer that crashes would.
  const char* crashMark = std::getenv("TESSALY_REMUX_CRASH_ON");
  const bool crash = crashMark && *crashMark && request.output.find(crashMark) != std::string::npos;

  AVPacket* packet = av_packet_alloc();
  // One packet serves the whole loop. av_interleaved_write_frame takes over its data and leaves it
  // blank, so only the paths that skip the write unref it.
  std::unique_ptr<AVPacket, void (*)(AVPacket*)> packetOwner(packet, [](AVPacket* p) { av_packet_free(&p); });
  int readError = 0;
  int writeError = 0;
  for (;;) {
    // The loop doesn't test the stop flag: the input's interrupt callback makes the read fail, and
    // the flag is looked at after the loop.
    const int ret = av_read_frame(input.get(), packet);
    if (ret < 0) {
      if (ret != AVERROR_EOF)
        readError = ret;
      break;
    }
    const int slot = outputOf[packet->stream_index];
    if (slot < 0) {
      av_packet_unref(packet);
      continue;
    }
    CopiedStream& s = streams[slot];
    const AVRational tb = s.in->time_base;
    const bool timed =
        s.in->codecpar->codec_type == AVMEDIA_TYPE_VIDEO || s.in->codecpar->codec_type == AVMEDIA_TYPE_AUDIO;
    // The input's timestamps start at zero; a jump in a stream that may jump is evened out.
    if (packet->dts != AV_NOPTS_VALUE)
      packet->dts += av_rescale_q(tsOffset, kMicroseconds, tb);
    if (packet->pts != AV_NOPTS_VALUE)
      packet->pts += av_rescale_q(tsOffset, kMicroseconds, tb);
    // Changes the common offset as well as this packet, so later packets of every stream follow
    // the jump. Its callers have checked that dts is known.
    auto shift = [&](int64_t deltaUs) {
      tsOffset -= deltaUs;
      packet->dts -= av_rescale_q(deltaUs, kMicroseconds, tb);
      if (packet->pts != AV_NOPTS_VALUE)
        packet->pts -= av_rescale_q(deltaUs, kMicroseconds, tb);
    };
    // AV_ROUND_PASS_MINMAX lets AV_NOPTS_VALUE through unchanged, so the comparisons below still
    // recognise it.
    int64_t packetDts =
        av_rescale_q_rnd(packet->dts, tb, kMicroseconds, AVRounding(AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX));
    if (timed && packetDts != AV_NOPTS_VALUE && s.nextDts == AV_NOPTS_VALUE && discontinuous &&
        lastTs != AV_NOPTS_VALUE) {
      // A stream's first packet has no prediction yet. With the last dts at 5 s and this one at 20
      // s, the 15 s exceed the limit and the packet moves to 5 s.
      const int64_t delta = packetDts - lastTs;
      if (delta < -kDeltaThreshold * AV_TIME_BASE || delta > kDeltaThreshold * AV_TIME_BASE)
        shift(delta);
    }
    // Worked out again because the shift above may have moved the packet.
    packetDts = av_rescale_q_rnd(packet->dts, tb, kMicroseconds, AVRounding(AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX));
    if (timed && packetDts != AV_NOPTS_VALUE && s.nextDts != AV_NOPTS_VALUE) {
      const int64_t delta = packetDts - s.nextDts;
      if (discontinuous) {
        // A smaller step back counts too, once it exceeds 0.1 s: after 8.0 s a packet at 7.8 s is
        // moved to the predicted time. For a large jump, 3 s where 60 s was due raises the offset
        // by 57 s.
        if (delta < -kDeltaThreshold * AV_TIME_BASE || delta > kDeltaThreshold * AV_TIME_BASE ||
            packetDts + AV_TIME_BASE / 10 < std::max(s.pts, s.dts))
          shift(delta);
      } else {
        // Here the time line stays as it is. A dts that is too far off is dropped and later filled
        // from the stream's clock.
        if (delta < -kErrorThreshold * AV_TIME_BASE || delta > kErrorThreshold * AV_TIME_BASE)
          packet->dts = AV_NOPTS_VALUE;
        // Judged apart from dts, since either one may be wrong alone.
        if (packet->pts != AV_NOPTS_VALUE) {
          const int64_t ptsDelta = av_rescale_q(packet->pts, tb, kMicroseconds) - s.nextDts;
          if (ptsDelta < -kErrorThreshold * AV_TIME_BASE || ptsDelta > kErrorThreshold * AV_TIME_BASE)
            packet->pts = AV_NOPTS_VALUE;
        }
      }
    }
    if (packet->dts != AV_NOPTS_VALUE)
      lastTs = av_rescale_q(packet->dts, tb, kMicroseconds);

    // The stream's clock, kept as the encoder keeps it for a copy.
    if (!s.sawFirstTs) {
      s.dts = 0;
      // Starts the clock before the first pts by the reorder delay: 2 frames at 25 fps give -80000
      // microseconds. A known dts replaces this below.
      if (s.frameRate.num && s.in->codecpar->video_delay > 0)
        s.dts = -int64_t(s.in->codecpar->video_delay * AV_TIME_BASE / av_q2d(s.frameRate));
      s.pts = 0;
      if (packet->pts != AV_NOPTS_VALUE) {
        s.dts += av_rescale_q(packet->pts, tb, kMicroseconds);
        s.pts = s.dts;
      }
      s.sawFirstTs = true;
    }
    if (s.nextDts == AV_NOPTS_VALUE)
      s.nextDts = s.dts;
    if (packet->dts != AV_NOPTS_VALUE) {
      // A real dts overrides the prediction, so errors in the predicted durations don't add up.
      s.nextDts = s.dts = av_rescale_q(packet->dts, tb, kMicroseconds);
      s.pts = s.dts;
    }
    // For a packet without dts this moves the clock to the predicted place. What follows adds this
    // packet's length to get the next prediction.
    s.dts = s.nextDts;
    if (s.in->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
      if (s.sampleRate > 0)
        s.nextDts += int64_t(AV_TIME_BASE) * s.frameSize / s.sampleRate;
      else
        s.nextDts += av_rescale_q(packet->duration, tb, kMicroseconds);
    } else if (s.in->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
      // The packet's own duration goes first, then the frame rate: 25 fps adds 40000. With
      // neither, the prediction stands still.
      if (packet->duration)
        s.nextDts += av_rescale_q(packet->duration, tb, kMicroseconds);
      else if (s.frameRate.num)
        s.nextDts += int64_t(AV_TIME_BASE) * s.frameRate.den / s.frameRate.num;
    }
    s.pts = s.dts;

    // The copy starts at the first key frame; what lies before the start is kept, as the encoder keeps it.
    if (s.packets == 0 && !(packet->flags & AV_PKT_FLAG_KEY)) {
      av_packet_unref(packet);
      continue;
    }
    if (packet->dts == AV_NOPTS_VALUE) {
      // Back from microseconds to the input's time base, which the packet is still in.
      packet->dts = av_rescale_q(s.dts, kMicroseconds, tb);
    } else if (s.in->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
      int duration = av_get_audio_frame_duration2(s.in->codecpar, packet->size);
      if (!duration)
        duration = s.frameSize;
      // Counts in samples between packets, so that the rounding of a coarse time base doesn't
      // build up over many frames.
      if (s.sampleRate > 0)
        packet->dts = av_rescale_delta(tb, packet->dts, AVRational{1, s.sampleRate}, duration, &s.rescaleDeltaLast, tb);
      packet->pts = packet->dts;
    }
    ++s.packets;
    // From here on the packet's times are in the output's time base, read from the stream because
    // the header may have changed it.
    av_packet_rescale_ts(packet, tb, s.out->time_base);
    if (!noTimestamps) {
      if (packet->dts != AV_NOPTS_VALUE && packet->pts != AV_NOPTS_VALUE && packet->dts > packet->pts) {
        // The middle one of pts, dts and the next free dts.
        const int64_t a = packet->pts;
        const int64_t b = packet->dts;
        // With pts 90 and dts 100, a last dts of 94 gives 95, one of 50 gives 90, and one of 120
        // gives 100, which the next step then raises.
        int64_t middle = std::min(a, b);
        if (s.lastMuxDts != AV_NOPTS_VALUE) {
          const int64_t next = s.lastMuxDts + 1;
          middle = std::max(std::min(a, b), std::min(std::max(a, b), next));
        }
        packet->pts = packet->dts = middle;
      }
      if (packet->dts != AV_NOPTS_VALUE && s.lastMuxDts != AV_NOPTS_VALUE) {
        // With a last dts of 100 under the strict rule, dts 98 and pts 99 both become 101. An
        // unknown pts is lower than any dts and stays unknown.
        const int64_t max = s.lastMuxDts + (strictMonotonic ? 1 : 0);
        if (packet->dts < max) {
          if (packet->pts >= packet->dts)
            packet->pts = std::max(packet->pts, max);
          packet->dts = max;
        }
      }
    }
    // Has to be noted before the write, which empties the packet.
    s.lastMuxDts = packet->dts;
    if (s.in->codecpar->codec_type == AVMEDIA_TYPE_VIDEO)
      ++result.videoPackets;
    const int64_t end = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
    // The maximum is kept because pts can go back from one packet to the next when frames are
    // reordered.
    if (end != AV_NOPTS_VALUE)
      s.endUs = std::max(s.endUs, av_rescale_q(end + packet->duration, s.out->time_base, kMicroseconds));
    // Changed only now, since outputOf is looked up by the input's index.
    packet->stream_index = s.out->index;
    if (const int written = av_interleaved_write_frame(output.get(), packet); written < 0) {
      writeError = written;
      break;
    }
    if (crash)
      std::abort();
    const auto now = std::chrono::steady_clock::now();
    // Reports at most four times a second, and only after a written packet. The stream that is
    // furthest on sets the value.
    if (now - lastReport >= std::chrono::milliseconds(250)) {
      lastReport = now;
      int64_t done = 0;
      for (const CopiedStream& copied : streams)
        done = std::max(done, copied.endUs);
      progress(done, totalUs, avio_tell(output->pb));
    }
  }
  // Read before the trailer, so a stop that arrives while the trailer is written doesn't turn a
  // finished copy into a stopped one.
  const bool stopped = stop.load();
  // Also writes out the packets still held for interleaving, and is called after errors too.
  const int trailer = av_write_trailer(output.get());
  for (const CopiedStream& copied : streams)
    result.endUs = std::max(result.endUs, copied.endUs);
  if (writeError < 0)
    return fail(Cause("cannot write the output", writeError));
  // Comes before the read error because an interrupted read leaves one behind, which would
  // otherwise be reported as a failure.
  if (stopped) {
    result.kind = CopyResult::Kind::Stopped;
    return result;
  }
  if (readError < 0)
    return fail(Cause("cannot read the input", readError));
  if (trailer < 0)
    return fail(Cause("cannot end the output", trailer));
  if (output->pb) {
    // Buffered bytes may fail only when they are flushed, and pb keeps that error, so Done is set
    // after this test.
    avio_flush(output->pb);
    if (output->pb->error < 0)
      return fail(Cause("cannot write the output", output->pb->error));
  }
  progress(result.endUs, totalUs, output->pb ? avio_tell(output->pb) : 0);
  result.kind = CopyResult::Kind::Done;
  return result;
}

}  // namespace remux
