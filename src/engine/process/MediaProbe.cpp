#include "engine/process/MediaProbe.h"

#include "engine/hls/PreparedPlaylist.h"
#include "engine/tools/CopyHelperProcess.h"
#include "engine/tools/MediaTools.h"
#include "engine/web/LiveSegmentFeed.h"
#include "engine/web/WebPlaylist.h"
#include "engine/web/WebRelay.h"
#include "services/Process.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <algorithm>
#include <chrono>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace {

// Recent probe results by file identity, so that the several steps of one run
// (adding, preparing, checking and finishing) probe a file once. A rename keeps
// the identity; any write changes it.
class CProbeCache final {
 public:
  static CProbeCache& Instance()
  {
    static CProbeCache cache;
    return cache;
  }

  static QString KeyOf(const QString& path)
  {
    const QFileInfo info(path);
    if (!info.isFile())
      return {};
    // The tool is part of the key: another probe tool may read the file otherwise.
    QString key = GetMediaTools().probePath +
                  QStringLiteral("|%1|%2").arg(info.size()).arg(info.lastModified().toMSecsSinceEpoch());
#ifdef Q_OS_UNIX
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) == 0)
      return key + QStringLiteral("|%1:%2:%3").arg(st.st_dev).arg(st.st_ino).arg(st.st_mtim.tv_nsec);
#endif
    return key + QLatin1Char('|') + info.absoluteFilePath();
  }

  bool Find(const QString& key, CMediaInfo& info)
  {
    std::lock_guard lock(m_mutex);
    Expire();
    for (const Entry& entry : m_entries) {
      if (entry.key == key) {
        info = entry.info;
        return true;
      }
    }
    return false;
  }

  void Store(const QString& key, const CMediaInfo& info)
  {
    std::lock_guard lock(m_mutex);
    Expire();
    m_entries.push_back({key, info, std::chrono::steady_clock::now()});
    if (m_entries.size() > 64)
      m_entries.erase(m_entries.begin());
  }

 private:
  struct Entry {
    QString key;
    CMediaInfo info;
    std::chrono::steady_clock::time_point when;
  };
  // A playlist's segments can change without the playlist changing: keep
  // results only as long as one task takes.
  void Expire()
  {
    const auto limit = std::chrono::steady_clock::now() - std::chrono::seconds(30);
    std::erase_if(m_entries, [&](const Entry& e) { return e.when < limit; });
  }

  std::mutex m_mutex;
  std::vector<Entry> m_entries;
};

int ProbeCached(CMediaInfo& info, const QString& path, const std::atomic<int>* stopFlag,
                const CPreparedPlaylist* prepared)
{
  // A stopped batch gets no result, cached or not.
  if (stopFlag && stopFlag->load() != 0)
    return -1;
  const QString cacheKey = CProbeCache::KeyOf(path);
  if (!cacheKey.isEmpty() && CProbeCache::Instance().Find(cacheKey, info))
    return 0;
  const int result = ProbeMediaUncached(info, path, stopFlag, prepared);
  if (result == 0 && !cacheKey.isEmpty() && cacheKey == CProbeCache::KeyOf(path))
    CProbeCache::Instance().Store(cacheKey, info);
  return result;
}

// A report parsed into the record; a file's size is its own when the report has none.
int FillFromProbeReport(CMediaInfo& info, const QByteArray& report, const QString& filePath)
{
  if (report.isEmpty() || report.size() > kMaxProbeReportBytes || info.FillFromReport(report) != 0)
    return -1;
  if (info.size == 0 && !filePath.isEmpty())
    info.size = QFileInfo(filePath).size();
  info.Finalize();
  return 0;
}

// How long a stopped probe in the helper may take to answer before the helper is ended.
constexpr int kHelperStopAnswerMs = 2000;
constexpr int kHelperKillAfterMs = 1000;

enum class HelperProbe { Answered, Stopped, Failed, Unavailable };

// The built-in probe: the helper that copies streams reads the input with the
// same libraries and reports it in the probe tool's form, without a tool
// start. Unavailable when there is no helper, when the request asks for more
// than a report of format and streams, or when the helper cannot start or
// dies: the probe tool answers instead.
HelperProbe ProbeInHelper(const QString& input, const QStringList& inputOptions, const CProbeRequest& request,
                          const std::atomic<int>* stopFlag, QByteArray& report, bool& timedOut)
{
  const QString program = GetMediaTools().copyHelperPath;
  if (program.isEmpty() || request.printFormat != QLatin1String("json") || !request.showFormat ||
      !request.showStreams || request.countFrames || inputOptions.size() % 2 != 0)
    return HelperProbe::Unavailable;
  QList<QByteArray> tokens{"probe", "input", input.toUtf8()};
  for (qsizetype i = 0; i + 1 < inputOptions.size(); i += 2) {
    if (!inputOptions[i].startsWith(QLatin1Char('-')))
      return HelperProbe::Unavailable;
    tokens << "input-option" << inputOptions[i].mid(1).toUtf8() << inputOptions[i + 1].toUtf8();
  }
  std::unique_ptr<CCopyHelperProcess> helper = CopyHelperPool::Take(program, nullptr);
  if (!helper || !helper->Send(tokens))
    return HelperProbe::Unavailable;
  QElapsedTimer clock;
  clock.start();
  CStopSequence stop(kHelperStopAnswerMs, kHelperKillAfterMs);
  auto endedEarly = [&timedOut] { return timedOut ? HelperProbe::Failed : HelperProbe::Stopped; };
  for (;;) {
    const bool stopped = stopFlag && stopFlag->load() != 0;
    const bool late = request.timeoutMs > 0 && clock.elapsed() > request.timeoutMs;
    if ((stopped || late) && !stop.Begun()) {
      timedOut = late && !stopped;
      stop.Begin();
      helper->Send({"stop"});
    }
    if (stop.Advance([&helper] { helper->Terminate(); }, [&helper] { helper->Kill(); }))
      return endedEarly();
    QList<QByteArray> message;
    const int read = helper->Read(message, 100);
    if (read == 0)
      continue;
    if (read < 0 || message.isEmpty())
      return stop.Begun() ? endedEarly() : HelperProbe::Unavailable;
    const QByteArray& kind = message[0];
    if (kind == "log")
      continue;
    CopyHelperPool::Give(program, std::move(helper));
    if (stop.Begun())
      return endedEarly();
    if (kind != "report" || message.size() < 2)
      return HelperProbe::Failed;
    report = message[1];
    return HelperProbe::Answered;
  }
}

// A live stream the run reads and feeds to the encoder itself is probed from
// what that feed gives: its first segment fetched, decrypted and after its
// initialisation segment, as the encoder will read it. A key or a segment
// that cannot be had fails at once, naming it, where the probe tool's own
// reader would retry until its time is up.
int ProbeFedLiveMedia(CMediaInfo& info, const CWebPlaylist& web, const RequestHeaders& headers,
                      const std::atomic<int>* stopFlag)
{
  CLiveSegmentFeed feed(web, headers, 0);
  feed.Start();
  QByteArray bytes;
  QElapsedTimer clock;
  clock.start();
  while (!feed.Finished()) {
    bytes += feed.Take(kMaxProbeReportBytes);
    // One segment is enough to read what the stream holds.
    if (feed.FedUs() > 0 || bytes.size() >= kMaxProbeReportBytes)
      feed.End();
    if (stopFlag && stopFlag->load() != 0)
      return -1;
    if (clock.elapsed() > kWebProbeTimeoutMs) {
      info.failureDetail = QStringLiteral("the probe gave no answer within %1 s").arg(kWebProbeTimeoutMs / 1000);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  bytes += feed.Take(kMaxProbeReportBytes);
  if (!feed.Failure().isEmpty()) {
    info.failureDetail = feed.Failure();
    return -1;
  }
  if (!feed.FailedSegment().isEmpty()) {
    const QString which = web.DescribeSegment(feed.FailedSegment());
    info.failureDetail = QStringLiteral("%1 failed: %2: %3")
                             .arg(which.isEmpty() ? QStringLiteral("a segment") : which,
                                  feed.FailedStatus().isEmpty() ? QStringLiteral("no answer") : feed.FailedStatus(),
                                  ShownAddress(feed.FailedSegment()));
    return -1;
  }
  if (bytes.isEmpty()) {
    info.failureDetail = QStringLiteral("the stream gave nothing to read: %1").arg(ShownAddress(web.MediaAddress()));
    return -1;
  }
  // Named like the program's other temporary files, so that a run killed meanwhile has it removed by the next.
  QTemporaryFile sample(QDir(QDir::tempPath())
                            .filePath(QStringLiteral("tessaly-%1-XXXXXX.%2")
                                          .arg(QCoreApplication::applicationPid())
                                          .arg(CLiveSegmentFeed::InputFormat(web).isEmpty() ? QStringLiteral("ts")
                                                                                            : QStringLiteral("mp4"))));
  if (!sample.open() || sample.write(bytes) != bytes.size() || !sample.flush()) {
    info.failureDetail = QStringLiteral("cannot keep a sample of the stream: %1").arg(sample.errorString());
    return -1;
  }
  sample.close();
  const int result = ProbeMediaUncached(info, sample.fileName(), stopFlag);
  if (result == 0)
    info.size = 0;
  return result;
}

}  // namespace

QString MediaIdentityOf(const QString& path)
{
  return CProbeCache::KeyOf(path);
}

int ProbeMedia(CMediaInfo& info, const QString& path, const std::atomic<int>* stopFlag)
{
  return ProbeCached(info, path, stopFlag, nullptr);
}

int ProbeMedia(CMediaInfo& info, const QString& path, const CPreparedPlaylist& prepared,
               const std::atomic<int>* stopFlag)
{
  return ProbeCached(info, path, stopFlag, &prepared);
}

int ProbeMediaUncached(CMediaInfo& record, const QString& path, const std::atomic<int>* stopFlag,
                       const CPreparedPlaylist* given)
{
  record.Reset();
  // A pipe or a device would keep the probe waiting for data forever.
  if (const QFileInfo info(path); (info.exists() && !info.isFile())) {
    record.failureDetail = QStringLiteral("not a regular file");
    return -1;
  }
  CProbeRequest request;
  request.inputPath = path;
  // A playlist is probed through its normalised copy; the record still names
  // the user's file.
  std::unique_ptr<CPreparedPlaylist> own;
  const CPreparedPlaylist* prepared = nullptr;
  QString toolPath = path;
  QStringList inputOptions;
  if (given && !given->ToolInputPath().isEmpty() && given->SourcePath() == QFileInfo(path).absoluteFilePath()) {
    prepared = given;
  } else if (QFileInfo(path).isFile() && CPreparedPlaylist::IsPlaylistPath(path)) {
    own = std::make_unique<CPreparedPlaylist>();
    if (own->Prepare(path) != 0) {
      record.failureDetail = own->Error();
      return -1;
    }
    prepared = own.get();
  }
  if (prepared) {
    toolPath = prepared->ToolInputPath();
    inputOptions = prepared->InputOptions(prepared->IsSelfContained() && ToolsHaveExtensionPicky());
  }
  auto probeOnce = [&] {
    if (RunProbe(record, toolPath, request, stopFlag, inputOptions) != 0)
      return -1;
    if (prepared) {
      // The playlist is a few lines of text: what it holds is its media files,
      // and the rate follows from them, not from the list.
      const int64_t media = prepared->MediaBytes();
      record.size = media > 0 ? media : QFileInfo(path).size();
      if (media > 0 && record.duration > 0)
        record.bitRate = static_cast<int>(
            std::min(double(media) * 8e6 / double(record.duration), double(std::numeric_limits<int>::max())));
      record.playlist.isPlaylist = true;
      record.playlist.selfContained = prepared->IsSelfContained();
      record.playlist.hasDiscontinuity = prepared->HasDiscontinuity();
      record.playlist.isEncrypted = prepared->IsEncrypted();
      record.playlist.fileCount = prepared->ReferencedFileCount();
      record.playlist.variants = prepared->Variants();
    }
    return 0;
  };
  if (probeOnce() != 0)
    return -1;
  // Old encoder libraries report no frame count for animated images unless asked.
  if (record.mediaKind == kMediaVideo && record.mediaSubtype == kSubtypeAnimated && !record.streams.empty() &&
      record.streams.front()->frameCount == 0 && GetLibraryGeneration() <= 3) {
    record.Reset();
    request.countFrames = true;
    if (probeOnce() != 0)
      return -1;
  }
  return 0;
}

namespace {

// Why a finished stream the probe could not read cannot be read, as the
// run's own reading of its first segments finds it (a key of the wrong size
// or the wrong key, a damaged initialisation segment, a refused
// redirection); empty when they read well.
QString DiagnoseWebStream(const CWebPlaylist& web, const RequestHeaders& headers, const std::atomic<int>* stopFlag)
{
  if (web.IsLive() || web.IsPlainMedia() || web.Segments().isEmpty() || !CLiveSegmentFeed::CanRead(web, true))
    return {};
  constexpr size_t kSegments = 4;
  int64_t enoughUs = 0;
  for (size_t n = 0; n < kSegments && n < web.SegmentDurationsUs().size(); ++n)
    enoughUs += std::max<int64_t>(1, web.SegmentDurationsUs()[n]);
  CLiveSegmentFeed feed(web, headers, 0);
  feed.Start();
  while (!feed.Finished()) {
    feed.Take(CLiveSegmentFeed::kMaxSegmentBytes);
    if (feed.FedUs() >= enoughUs || (stopFlag && stopFlag->load() != 0))
      feed.End();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (!feed.Failure().isEmpty())
    return feed.Failure();
  if (feed.FailedSegment().isEmpty())
    return {};
  const QString which = web.DescribeSegment(feed.FailedSegment());
  return QStringLiteral("%1 failed: %2: %3")
      .arg(which.isEmpty() ? QStringLiteral("a segment") : which,
           feed.FailedStatus().isEmpty() ? QStringLiteral("no answer") : feed.FailedStatus(),
           ShownAddress(feed.FailedSegment()));
}

}  // namespace

int ProbeWebMedia(CMediaInfo& info, const CWebPlaylist& web, const RequestHeaders& headers,
                  const std::atomic<int>* stopFlag)
{
  info.Reset();
  CProbeRequest request;
  request.inputPath = web.MediaAddress();
  request.timeoutMs = kWebProbeTimeoutMs;
  // A stream whose requests want different cookies is probed as the run will read it: fed.
  const bool fed =
      CLiveSegmentFeed::CanFeed(web, true) || (web.CookiesDifferByRequest() && CLiveSegmentFeed::CanRead(web, true));
  // A probe that needs headers or cookies reads through a relay of its own: they stay off its command line.
  std::unique_ptr<CWebRelay> relay;
  QString input = web.MediaAddress();
  if (!fed && (!headers.isEmpty() || !web.Cookies().isEmpty())) {
    relay = std::make_unique<CWebRelay>(headers, web.Cookies());
    if (!relay->Start(&info.failureDetail))
      return -1;
    input = relay->Serve(web.MediaAddress(), !web.IsPlainMedia());
  }
  const int result = fed ? ProbeFedLiveMedia(info, web, headers, stopFlag)
                         : RunProbe(info, input, request, stopFlag, WebInputOptions({}));
  relay.reset();
  if (result != 0) {
    if (info.failureDetail.isEmpty() && result < 0)
      info.failureDetail = DiagnoseWebStream(web, headers, stopFlag);
    if (info.failureDetail.isEmpty() && result < 0)
      info.failureDetail = QStringLiteral("the stream cannot be read: %1").arg(ShownAddress(web.MediaAddress()));
    return -1;
  }
  // A live stream has no length yet; a finished one is as long as its list
  // says (a fed probe saw its first segment only).
  if (web.IsLive())
    info.duration = 0;
  else if (fed || info.duration <= 0)
    info.duration = web.DurationUs();
  info.playlist.isPlaylist = !web.IsPlainMedia();
  info.playlist.isWeb = true;
  info.playlist.isLive = web.IsLive();
  info.playlist.hasDiscontinuity = web.HasDiscontinuity();
  info.playlist.isEncrypted = web.IsEncrypted();
  info.playlist.fileCount = static_cast<int>(web.Segments().size());
  info.playlist.variants = web.Variants();
  info.playlist.audioRenditions = web.AudioRenditions();
  info.playlist.title = web.Title();
  return 0;
}

int RunProbe(CMediaInfo& info, const QString& path, const CProbeRequest& request, const std::atomic<int>* stopFlag,
             const QStringList& inputOptions)
{
  const QFileInfo file(path);
  const QString probe = GetMediaTools().probePath;
  const bool web = IsWebAddress(path);
  if (!web && !file.exists())
    return -1;

  const QString input = web ? path : file.absoluteFilePath();
  QByteArray report;
  bool timedOut = false;
  switch (ProbeInHelper(input, inputOptions, request, stopFlag, report, timedOut)) {
    case HelperProbe::Answered:
      return FillFromProbeReport(info, report, web ? QString() : path);
    case HelperProbe::Stopped:
      return 1;
    case HelperProbe::Failed:
      if (timedOut)
        info.failureDetail = QStringLiteral("the probe gave no answer within %1 s").arg(request.timeoutMs / 1000);
      return -1;
    case HelperProbe::Unavailable:
      break;
  }
  if (probe.isEmpty())
    return -1;

  QStringList arguments = inputOptions;
  arguments << input << QStringLiteral("-loglevel") << QStringLiteral("quiet");
  if (request.showFormat)
    arguments << QStringLiteral("-show_format");
  if (request.showStreams)
    arguments << QStringLiteral("-show_streams");
  if (request.countFrames)
    arguments << QStringLiteral("-count_frames");
  arguments << QStringLiteral("-print_format") << request.printFormat;

  bool truncated = false;
  RunProcessOptions options;
  // Relative references inside a playlist resolve from its own folder.
  if (!web)
    options.workingDirectory = file.absolutePath();
  options.timeoutMs = request.timeoutMs;
  options.timedOut = &timedOut;
  // A probe writes nothing worth finishing: a stop ends it at once.
  options.stopGraceMs = 0;
  options.standardOutput = &report;
  options.maxOutputBytes = kMaxProbeReportBytes;
  options.outputTruncated = &truncated;
  const int result = RunProcess(probe, arguments, stopFlag, options);
  if (timedOut)
    info.failureDetail = QStringLiteral("the probe gave no answer within %1 s").arg(request.timeoutMs / 1000);
  if (result != 0)
    return result;
  if (truncated)
    return -1;
  return FillFromProbeReport(info, report, web ? QString() : path);
}
