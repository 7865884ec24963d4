#pragma once

#include "engine/tools/MediaTools.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace tessaly::test {

// The real encoder (or, for Tool::Probe, the real probe tool) behind a
// stand-in that first writes down the arguments of every run: what any local
// user could have read of its command line. One at a time: it owns the fake
// encoder's environment for its life.
class ToolArgumentLog {
 public:
  enum class Tool { Encoder, Probe };
  explicit ToolArgumentLog(Tool tool = Tool::Encoder);
  ~ToolArgumentLog();
  ToolArgumentLog(const ToolArgumentLog&) = delete;
  ToolArgumentLog& operator=(const ToolArgumentLog&) = delete;

  const QString& RealTool() const { return m_real; }
  // Every run since the last take, its arguments tab-separated, and then none.
  QStringList TakeAll();
  // The encoder's runs that wrote a file (asked for its abilities, it writes none), and then none.
  QStringList TakeRuns();

 private:
  MediaTools m_saved;
  QTemporaryDir m_dir;
  QString m_log = m_dir.filePath(QStringLiteral("arguments.log"));
  QString m_real;
};

}  // namespace tessaly::test
