#pragma once

#include "catalog/MediaFormat.h"

#include <QSize>

// Animated GIF: its own preparation and a two-pass palette conversion.
class CGifFormat : public CMediaFormat {
 public:
  explicit CGifFormat(const MediaFormatRow& row) : CMediaFormat(row) {}
  ~CGifFormat() override;

  // The rate of the preset (else 5 frames a second) and the source's size,
  // fitted inside the preset's size when it has one; GIF container and
  // codec, no audio. Other preset values do not apply.
  int PrepareTask(CEncodeJob& job, const CMediaPreset& preset, const CMediaInfo& input,
                  const CMediaInfo* secondInput) override;
  // Two passes: a palette computed from the input into the scratch file, then
  // the picture drawn with it.
  std::vector<CEncodeJob> Passes(const CEncodeJob& job, const QString& scratchPath) const override;
  QString ScratchSuffix() const override { return QStringLiteral(".bmp"); }
};
