/*
 * Locates the encoder, probe, player and copy helper, holds them for the whole process, and finds
 * out two facts about the encoder by running it: its library generation and whether its HLS reader
 * knows an option. Discovery happens on first use unless SetMediaTools came before. Both questions
 * copy the encoder's path under the mutex, run the tool without it, then lock again and store the
 * answer only if that path is still current. The option's answer is also kept on disk for later
 * processes.
 */
#include "engine/tools/MediaTools.h"

#include "services/Process.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>

#include <mutex>
#include <optional>

namespace {

#ifdef Q_OS_WIN
// Needed for the bundled files, which are looked up by exact name; the search on PATH is given the
// bare name.
const QString kExeSuffix = QStringLiteral(".exe");
#else
const QString kExeSuffix;
#endif

// A bundled file that is not executable is passed over in favour of PATH. The result is empty when
// neither place has the tool.
QString FindTool(const QDir& modules, const QString& bundledName, const QString& systemName)
{
  const QString bundled = modules.filePath(bundledName + kExeSuffix);
  const QFileInfo info(bundled);
  if (info.isFile() && info.isExecutable())
    return bundled;
  return QStandardPaths::findExecutable(systemName);
}

// libavcodec's major version as printed by "ffmpeg -version", mapped to the
// library generation the probe rules use.
int ReadLibraryGeneration(const QString& encoderPath)
{
  if (encoderPath.isEmpty())
    return 0;
  QByteArray output;
  RunProcessOptions options;
  options.standardOutput = &output;
  options.maxOutputBytes = 64 * 1024;
  if (RunProcess(encoderPath, {QStringLiteral("-hide_banner"), QStringLiteral("-version")}, nullptr, options) != 0)
    return 0;
  return LibraryGenerationFromVersionText(QString::fromLocal8Bit(output));
}

// Guards both values below. An empty optional means "not determined yet", which for
// g_extensionPicky differs from a stored false.
std::mutex g_toolsMutex;
std::optional<MediaTools> g_tools;
std::optional<bool> g_extensionPicky;

}  // namespace

int LibraryGenerationFromVersionText(const QString& text)
{
  // "libavcodec     58. 54.100" captures "58", which maps to generation 4. A major version outside
  // the table, such as 61, gives 0 just as a missing line does.
  static const QRegularExpression pattern(QStringLiteral("libavcodec\\s+(\\d+)\\."));
  const QRegularExpressionMatch match = pattern.match(text);
  if (!match.hasMatch())
    return 0;
  switch (match.captured(1).toInt()) {
    case 60:
      return 6;
    case 59:
      return 5;
    case 58:
      return 4;
    case 57:
      return 3;
    case 56:
      return 2;
    default:
      return 0;
  }
}

MediaTools DiscoverMediaTools(const QString& appFolder)
{
  QString folder = appFolder;
  // applicationDirPath needs an application object. Without one the folder stays empty, and the
  // paths below are relative to the current directory.
  if (folder.isEmpty() && QCoreApplication::instance())
    folder = QCoreApplication::applicationDirPath();
  const QDir modules(QDir(folder).filePath(QStringLiteral("Modules")));
  MediaTools tools;
  tools.encoderPath = FindTool(modules, QStringLiteral("MediaEncode"), QStringLiteral("ffmpeg"));
  tools.probePath = FindTool(modules, QStringLiteral("MediaProbe"), QStringLiteral("ffprobe"));
  tools.playerPath = FindTool(modules, QStringLiteral("MediaPlay"), QStringLiteral("ffplay"));
  // A variable that is set is taken as it stands, without a look at the disk; even an empty value
  // prevents the search beside the program.
  if (qEnvironmentVariableIsSet("TESSALY_COPY_HELPER")) {
    tools.copyHelperPath = qEnvironmentVariable("TESSALY_COPY_HELPER");
  } else {
    const QFileInfo helper(QDir(folder).filePath(QStringLiteral("tessaly-remux") + kExeSuffix));
    if (helper.isFile() && helper.isExecutable())
      tools.copyHelperPath = helper.absoluteFilePath();
  }
  return tools;
}

const MediaTools& GetMediaTools()
{
  std::lock_guard lock(g_toolsMutex);
  // Tested and filled under one lock, so two first callers do not both search.
  if (!g_tools)
    g_tools = DiscoverMediaTools();
  return *g_tools;
}

int GetLibraryGeneration()
{
  QString encoder;
  {
    std::lock_guard lock(g_toolsMutex);
    if (!g_tools)
      g_tools = DiscoverMediaTools();
    // 0 is an answer too: a version that could not be read is stored and not asked for again,
    // while -1 still leads to a run.
    if (g_tools->libraryGeneration >= 0)
      return g_tools->libraryGeneration;
    encoder = g_tools->encoderPath;
  }
  // Runs without the mutex, so other threads can still get the tool paths while the encoder
  // starts.
  const int generation = ReadLibraryGeneration(encoder);
  std::lock_guard lock(g_toolsMutex);
  // SetMediaTools may have put in another encoder meanwhile; this answer would be wrong for it,
  // though it is still returned to this caller.
  if (g_tools->encoderPath == encoder)
    g_tools->libraryGeneration = generation;
  return generation;
}

void SetMediaTools(const MediaTools& tools)
{
  std::lock_guard lock(g_toolsMutex);
  g_tools = tools;
  // The stored answer belonged to the previous encoder. The generation needs no such reset, as it
  // is replaced along with the rest of the struct.
  g_extensionPicky.reset();
}

bool HlsHelpHasExtensionPicky(const QString& helpText)
{
  return helpText.contains(QLatin1String("-extension_picky"));
}

bool ToolsHaveExtensionPicky()
{
  QString encoder;
  {
    std::lock_guard lock(g_toolsMutex);
    if (!g_tools)
      g_tools = DiscoverMediaTools();
    if (g_extensionPicky)
      return *g_extensionPicky;
    encoder = g_tools->encoderPath;
  }
  // The answer is kept per encoder build on disk, as asking costs a tool run.
  const QFileInfo encoderFile(encoder);
  // Size and modification time are part of the key, so an encoder updated in place is asked again.
  const QString build = QStringLiteral("%1|%2|%3")
                            .arg(encoderFile.canonicalFilePath())
                            .arg(encoderFile.size())
                            .arg(encoderFile.lastModified().toMSecsSinceEpoch());
  QSettings cache(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
                      QStringLiteral("/Brindlow/Tessaly/tools.ini"),
                  QSettings::IniFormat);
  // The stored answer counts only if it was written for this very build; the file holds one build
  // at a time.
  if (!encoder.isEmpty() && cache.value(QStringLiteral("HlsReader/Build")).toString() == build) {
    const bool known = cache.value(QStringLiteral("HlsReader/ExtensionPicky")).toBool();
    std::lock_guard lock(g_toolsMutex);
    if (g_tools->encoderPath == encoder)
      g_extensionPicky = known;
    return known;
  }
  bool known = false;
  // Tells "the option is absent" from "the tool could not be asked", as `known` is false in both
  // cases.
  bool asked = false;
  if (!encoder.isEmpty()) {
    QByteArray output;
    RunProcessOptions options;
    options.standardOutput = &output;
    options.maxOutputBytes = 256 * 1024;
    const QStringList arguments{QStringLiteral("-hide_banner"), QStringLiteral("-h"), QStringLiteral("demuxer=hls")};
    if (RunProcess(encoder, arguments, nullptr, options) == 0) {
      known = HlsHelpHasExtensionPicky(QString::fromLocal8Bit(output));
      asked = true;
    }
  }
  // A failed run is not written to disk, so a later process gets another try.
  if (asked) {
    cache.setValue(QStringLiteral("HlsReader/Build"), build);
    cache.setValue(QStringLiteral("HlsReader/ExtensionPicky"), known);
  }
  std::lock_guard lock(g_toolsMutex);
  if (g_tools->encoderPath == encoder)
    g_extensionPicky = known;
  return known;
}

void WarmUpMediaTools(const MediaTools& tools)
{
  for (const QString& path : {tools.playerPath, tools.encoderPath, tools.probePath}) {
    if (path.isEmpty() || !QFileInfo::exists(path))
      continue;
    // With all three streams on the null device the detached process neither waits for input nor
    // writes to this program's terminal. It is not tied to the QProcess object, which goes away on
    // return.
    QProcess process;
    process.setProgram(path);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.startDetached();
    // One start is enough, so the remaining tools are left alone.
    return;
  }
}
