/*
 * Puts the fake encoder in place of one media tool, so that each run is logged before the real
 * tool takes over. The constructor swaps the path and sets the environment that child processes
 * inherit; the destructor undoes both.
 */
#include "ToolArgumentLog.h"

#include "TestEnv.h"

#include <QFile>

#include <cstdlib>

namespace tessaly::test {

ToolArgumentLog::ToolArgumentLog(Tool tool) : m_saved(GetMediaTools())
{
  MediaTools tools = m_saved;
  // A reference, so the assignment below changes the chosen field of the copy.
  QString& path = tool == Tool::Probe ? tools.probePath : tools.encoderPath;
  m_real = path;
  path = TestToolPath(QStringLiteral("fake_encoder"));
  SetMediaTools(tools);
  ::setenv("FAKE_ENCODER_MODE", "through", 1);
  ::setenv("FAKE_ENCODER_REAL", m_real.toLocal8Bit().constData(), 1);
  ::setenv("FAKE_ENCODER_LOG", m_log.toLocal8Bit().constData(), 1);
}

ToolArgumentLog::~ToolArgumentLog()
{
  ::unsetenv("FAKE_ENCODER_MODE");
  ::unsetenv("FAKE_ENCODER_REAL");
  ::unsetenv("FAKE_ENCODER_LOG");
  SetMediaTools(m_saved);
}

QStringList ToolArgumentLog::TakeAll()
{
  QFile file(m_log);
  QStringList runs;
  if (file.open(QIODevice::ReadOnly))
    runs = QString::fromLocal8Bit(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  file.close();
  // Removed so that the next take sees only later runs.
  file.remove();
  return runs;
}

QStringList ToolArgumentLog::TakeRuns()
{
  QStringList runs = TakeAll();
  runs.removeIf([](const QString& run) { return !run.contains(QStringLiteral("-progress")); });
  return runs;
}

}  // namespace tessaly::test
