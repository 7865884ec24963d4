#pragma once

#include <QString>
#include <QStringList>

#include "media/WebAddress.h"
#include "media/WebCookies.h"

#include <cstdint>

class CConvertOptions;

// The options of "tessaly-cli convert", parsed from its arguments.
struct ConvertCommandOptions {
  QString formatKey = QStringLiteral("VF_mp4");
  QString presetName;    // empty: the format's default preset
  QString outputFolder;  // absolute; empty with sameFolder
  bool sameFolder = false;
  bool dryRun = false;
  // Per-task edits, as the conversion settings dialog stores them.
  int cutStart = 0;  // milliseconds
  int cutEnd = -1;   // milliseconds, -1 to the end
  int rotate = 0;
  bool flipHorizontal = false;
  bool flipVertical = false;
  bool grayscale = false;
  bool negate = false;
  int volumePercent = 100;
  int overwrite = -1;          // stored overwrite policy for this run; -1: the settings' own
  bool noCopy = false;         // --no-copy: encode every stream for this run
  bool streamCopy = true;      // the settings' "StreamCopy" unless --no-copy
  bool noBuiltInCopy = false;  // --no-builtin-copy: the encoder copies streams for this run
  int jobs = 0;                // --jobs: tasks at once; 0 automatic
  bool allowGaps = false;      // --allow-gaps: leave out missing or damaged segments, naming each
  QStringList files;           // absolute paths and web addresses, in the order given
  // For web addresses: request headers, the variant and audio rendition of a
  // master playlist (-1: the playlist's best) and how long a live stream is
  // recorded (0: until Ctrl+C).
  RequestHeaders headers;
  WebCookies cookies;  // --cookies: each request sends those its address matches
  int variant = -1;
  int audio = -1;
  int64_t recordForMs = 0;
  // Said on standard error before the run: a file of secrets others can read.
  QStringList warnings;

  // Destination, format, preset and edits into a task's options.
  void ApplyTo(CConvertOptions& options) const;
};

enum class CliParseResult;

// The environment variable read for headers, one "Name: value" a line.
inline constexpr char kHeadersVariable[] = "TESSALY_HEADERS";

// With Failed, `error` says why; with HelpShown the help has been printed.
// Header and cookie files are read here; "--header @-" reads standard input.
CliParseResult ParseConvertCommand(const QStringList& args, ConvertCommandOptions& options, QString& error);
