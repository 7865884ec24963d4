#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

// Bits of videoFlags / audioFlags / subtitleFlags. A stream that is off is
// marked with the same bit in a preset's record.
inline constexpr uint32_t kJobSameQuality = 0x1;            // bit 0
inline constexpr uint32_t kJobStreamDisabled = 0x20000000;  // bit 29

// The settings of one audio output stream.
struct EncodeAudioTrack {
  int stream = -1;  // position in the audio input's stream list
  bool copied = false;
  uint32_t flags = 0;  // kJobSameQuality
  QString codec;
  QString tag;
  int channels = 0;
  int sampleRate = 0;
  int bitRate = 0;
  QString bitstreamFilter;
  QString profile;
  QString presetFile;
};

// A subtitle file read beside the inputs, one output stream.
struct EncodeSubtitleInput {
  QString path;
  QString name;      // the stream's title; may be empty
  QString language;  // as the source names it; may be empty
};

// The parameters of one encoder run. Times are milliseconds, 0 = not set.
class CEncodeJob {
 public:
  CEncodeJob() = default;
  ~CEncodeJob() = default;
  CEncodeJob(const CEncodeJob&) = default;
  CEncodeJob& operator=(const CEncodeJob&) = default;

  void Reset();
  // Runs right before the arguments are built. Returns 0.
  int Normalize();

  // Input 1
  QString input1Path;
  QString input1Format;
  int input1Safe = 1;
  int64_t input1Seek = 0;
  int64_t input1Duration = 0;
  // Inputs 2 to 4 (optional). The second is the first's sound on the same
  // clock, so a cut of the first cuts it too.
  QString input2Path;
  int64_t input2Seek = 0;
  int64_t input2Duration = 0;
  QString input3Path;
  QString input4Path;
  // Stream choice: -1 encoder chooses, -2 drop the type, n >= 0 keep stream n.
  int videoStream = -1;
  int audioStream = -1;
  int subtitleStream = -1;
  // Output
  int64_t outputDuration = 0;
  QString outputFormat;
  QString outputCodec;
  int strict = 0;
  QString outputPath;
  // The empty file this run created for its output: written without
  // truncating it, which spares the file system a flush when it is closed.
  QString claimedOutputPath;
  QString filterComplex;
  QString extraArgs;  // raw text, split like a shell would
  // Video
  uint32_t videoFlags = 0;
  QString videoCodec;
  QString videoTag;
  QString videoExtraArgs;  // raw
  QString pixelFormat;
  int width = 0;
  int height = 0;
  int aspectNum = 0;
  int aspectDen = 0;
  int rateNum = 0;
  int rateDen = 0;
  int videoBitRate = 0;
  int videoFrames = 0;
  QString videoProfile;
  QString videoPresetFile;
  QString videoFilter;
  // Audio
  uint32_t audioFlags = 0;
  QString audioCodec;
  QString audioTag;
  QString audioExtraArgs;  // raw
  int channels = 0;
  int sampleRate = 0;
  int audioBitRate = 0;
  int volume = 256;
  QString audioBitstreamFilter;
  QString audioProfile;
  QString audioPresetFile;
  // Subtitles
  uint32_t subtitleFlags = 0;
  // Text subtitles read from files of their own (after inputs 1 to 4), whose
  // times already start where input 1 is cut, and the codec that writes them.
  std::vector<EncodeSubtitleInput> subtitleInputs;
  QString subtitleCodec;
  // Segmented output
  int hlsListSize = -1;
  QString hlsSegmentPattern;
  // Picture options
  int rotate = 0;
  int flipVertical = 0;
  int flipHorizontal = 0;
  int grayscale = 0;
  int negate = 0;

  // Options of input 1's reader, given before its "-i" (a playlist's lifted
  // extension checks).
  QStringList input1Options;
  // The same for input 2 (an address's separate audio).
  QStringList input2Options;
  // Input 1 leaves out parts of its stream (segments left out of a playlist):
  // its timestamps jump there, and the output closes each jump instead of
  // keeping a hole.
  bool closeInputGaps = false;
  // Streams may be copied instead of encoded (the user's setting, and an input
  // that allows it); set before the preset is applied.
  bool streamCopyAllowed = false;
  // What applying the preset decided.
  bool videoCopied = false;
  bool audioCopied = false;
  // The run copies with the built-in copy instead of starting the encoder
  // (set for a dry run, which shows the equivalent command).
  bool runsBuiltIn = false;
  // Audio tracks of the input kept beside `audioStream`, in the input's order,
  // each with the settings of its own output stream.
  std::vector<EncodeAudioTrack> moreAudioTracks;
  // How many audio tracks the audio input has (0 when not known).
  int audioTracksInInput = 0;

  // The audio fields above as one track.
  EncodeAudioTrack MainAudioTrack() const;
  // How many audio tracks the output gets.
  int AudioTracksKept() const;
  bool AnyStreamCopied() const;
};

// The encoder's arguments for a job, built by one walk over the option rows:
// `arguments` for a process start (values unquoted, raw texts split into
// arguments) and `display`, the one-line form shown to the user and in logs
// (one blank between tokens; paths, filter chains, profiles, preset files and
// bitstream filters in double quotes). Neither contains the program name.
struct EncoderArguments {
  QStringList arguments;
  QString display;
};

EncoderArguments BuildEncoderArguments(const CEncodeJob& job);
