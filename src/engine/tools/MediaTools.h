#pragma once

#include <QString>

// Where the media tools lie and what they are. Found once at start-up: the
// "Modules" folder beside the program (or beside the stored application
// folder) first, else ffmpeg / ffprobe / ffplay on PATH.
struct MediaTools {
  QString encoderPath;  // empty when not found
  QString probePath;
  QString playerPath;
  // The built-in stream copy (tessaly-remux beside the program; the
  // environment's TESSALY_COPY_HELPER names another, or none when empty).
  QString copyHelperPath;
  // libavcodec major: 60 -> 6, 59 -> 5, 58 -> 4, 57 -> 3, 56 -> 2; 0 unknown;
  // -1 not asked yet (asking runs the encoder, so it is done only when needed).
  int libraryGeneration = -1;
};

// Discovers the tools. appFolder empty: the executable's folder.
MediaTools DiscoverMediaTools(const QString& appFolder = {});

// The process-wide tools; discovered on first use unless set before. The
// reference stays valid until the next SetMediaTools.
const MediaTools& GetMediaTools();
void SetMediaTools(const MediaTools& tools);
// The encoder's library generation, read from the encoder on first use.
int GetLibraryGeneration();
// Whether the tools' playlist reader knows "-extension_picky" (not every build
// does, and an unknown option fails the run). Asked once, on first use.
bool ToolsHaveExtensionPicky();
// The same question answered from the text of "ffmpeg -h demuxer=hls".
bool HlsHelpHasExtensionPicky(const QString& helpText);

// The library generation in the text of "ffmpeg -version"; 0 when unknown.
int LibraryGenerationFromVersionText(const QString& text);

// Starts the first existing of player, encoder, probe once with no arguments,
// without waiting (warms the disk cache at start-up).
void WarmUpMediaTools(const MediaTools& tools);
