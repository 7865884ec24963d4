#include "engine/hls/SegmentAppend.h"

#include "engine/container/SegmentHeader.h"
#include "engine/container/SegmentTimes.h"
#include "services/BinaryFile.h"
#include "services/TextFormat.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// Segments of one stream start a few seconds apart; a longer step is a jump
// the encoder's reader smooths and plain bytes would keep.
constexpr int64_t kMaxPtsStep = 60 * 90000;
constexpr qsizetype kHeadBytes = 64 * 1024;
// Reads and writes of this size beat the kernel's own copy (a splice on ext4).
constexpr qsizetype kBufferBytes = kAppendChunkBytes;
constexpr int64_t kProgressStep = 4 * 1024 * 1024;

QString SystemError(int error)
{
  if (error == ENOSPC)
    return QStringLiteral("disk full");
  return QString::fromLocal8Bit(std::strerror(error));
}

#ifdef Q_OS_UNIX

// Opens files of a folder by their names: the folder's path is walked once,
// not once a file.
class CFolderHandles final {
 public:
  ~CFolderHandles()
  {
    if (m_fd >= 0)
      ::close(m_fd);
  }
  // The folder's descriptor and the name in it; -1 when the folder cannot be
  // opened. Nothing is allocated for a file of the folder before.
  int Folder(const QString& path, QByteArray& name)
  {
    // The last slash, found by hand: the general search costs more than the
    // rest of a small segment's work.
    qsizetype slash = path.size() - 1;
    while (slash >= 0 && path.at(slash) != QLatin1Char('/'))
      --slash;
    const QStringView folder = slash < 0    ? QStringView(u".")
                               : slash == 0 ? QStringView(u"/")
                                            : QStringView(path).left(slash);
    // Recorders name segments in ASCII: copied into the reused buffer as it is.
    const QStringView base = QStringView(path).mid(slash + 1);
    name.resize(base.size());
    char* out = name.data();
    for (const QChar c : base) {
      if (c.unicode() >= 0x80) {
        name = base.toUtf8();
        break;
      }
      *out++ = char(c.unicode());
    }
    if (folder != m_path) {
      if (m_fd >= 0)
        ::close(m_fd);
      m_path = folder.toString();
      m_fd = ::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    }
    return m_fd;
  }

 private:
  QString m_path;
  int m_fd = -1;
};

bool WriteAll(int fd, const char* data, size_t size)
{
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR)
        continue;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Copies the rest of `in` to `out` through `buffer`. `step` is told the bytes
// of each step and ends the copy by returning false. The bytes copied, -2 when
// ended, or -1 with errno set (`readFailed` says which side failed).
int64_t CopyRest(int in, int out, char* buffer, size_t bufferSize, bool& readFailed,
                 const std::function<bool(int64_t)>& step)
{
  int64_t copied = 0;
  for (;;) {
    const ssize_t n = ::read(in, buffer, bufferSize);
    if (n == 0)
      return copied;
    if (n < 0) {
      if (errno == EINTR)
        continue;
      readFailed = true;
      return -1;
    }
    if (!WriteAll(out, buffer, static_cast<size_t>(n)))
      return -1;
    copied += n;
    if (!step(n))
      return -2;
  }
}

// Whether `next` starts where a segment after `previous` would.
bool RunsOn(int64_t previous, int64_t next)
{
  const int64_t step = PtsDelta(next, previous);
  return step > 0 && step <= kMaxPtsStep;
}

#endif

}  // namespace

OneStreamAppend AppendOneStreamTs(const QStringList& segments, const QString& outputPath,
                                  const ByteProgressFn& onProgress, const std::atomic<int>* stopFlag, QString* failure)
{
#ifdef Q_OS_UNIX
  const auto stopped = [stopFlag] { return stopFlag && stopFlag->load() != 0; };
  const auto fail = [failure](const QString& text) {
    if (failure)
      *failure = text;
    return OneStreamAppend::Failed;
  };
  if (segments.size() < 2)
    return OneStreamAppend::NotOneStream;

  CFolderHandles folders;
  QByteArray name;
  // Not truncated when it is already empty (the file the run has just
  // claimed): ext4 flushes a file truncated to nothing when it is closed.
  const int output = ::open(QFile::encodeName(outputPath).constData(), O_WRONLY | O_CLOEXEC);
  struct stat outputStat {};
  if (output < 0 || ::fstat(output, &outputStat) != 0 || (outputStat.st_size > 0 && ::ftruncate(output, 0) != 0)) {
    const int error = errno;
    if (output >= 0)
      ::close(output);
    return fail(QStringLiteral("cannot write %1: %2").arg(QFileInfo(outputPath).fileName(), SystemError(error)));
  }
  struct OutputCloser {
    int fd;
    ~OutputCloser()
    {
      if (fd >= 0)
        ::close(fd);
    }
  } closer{output};

  // Small segments gather in the buffer and go out in large writes.
  const CopyBuffer buffer = MakeCopyBuffer(kBufferBytes);
  size_t used = 0;
  const auto flush = [&] {
    const bool written = WriteAll(output, buffer.get(), used);
    used = 0;
    return written;
  };
  // Sizes are not asked for ahead (a system call a segment, as much as the
  // copy of a small one): the total is estimated from the segments read.
  const int64_t count = segments.size();
  int64_t done = 0;
  int64_t reported = 0;
  int64_t estimate = 0;
  const auto estimateFrom = [&](qsizetype n, int64_t bytesThrough) {
    estimate = bytesThrough + bytesThrough / (n + 1) * (count - n - 1);
  };
  const auto report = [&] {
    if (onProgress && done - reported >= kProgressStep) {
      reported = done;
      onProgress(done, std::max(estimate, done));
    }
  };
  if (onProgress)
    onProgress(0, 0);
  SegmentHeader first;
  int64_t previousPts = -1;
  for (qsizetype n = 0; n < segments.size(); ++n) {
    if (stopped())
      return OneStreamAppend::Stopped;
    const QString& segment = segments[n];
    const int folder = folders.Folder(segment, name);
    const auto readFailure = [&segment](int error) {
      return QStringLiteral("cannot read %1: %2")
          .arg(ShortenedForMessage(QFileInfo(segment).fileName()), SystemError(error));
    };
    // Not blocking: a pipe among the segments is not read here.
    const int input = folder < 0 ? -1 : ::openat(folder, name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (input < 0)
      return OneStreamAppend::NotOneStream;  // the careful way names what is wrong
    struct InputCloser {
      int fd;
      ~InputCloser() { ::close(fd); }
    } inputCloser{input};

    if (kBufferBytes - used < size_t(kHeadBytes) && !flush())
      return fail(SystemError(errno));
    char* head = buffer.get() + used;
    ssize_t got = 0;
    while (got < kHeadBytes) {
      const ssize_t r = ::read(input, head + got, size_t(kHeadBytes - got));
      if (r < 0 && errno == EINTR)
        continue;
      if (r < 0 && (errno == EISDIR || errno == EAGAIN))
        return OneStreamAppend::NotOneStream;
      if (r < 0)
        return fail(readFailure(errno));
      if (r == 0)
        break;
      got += r;
    }

    const QByteArray headBytes = QByteArray::fromRawData(head, got);
    const SegmentHeader header = ReadTsSegmentHeader(headBytes);
    const int64_t firstPts =
        header.kind == SegmentKind::MpegTs && !header.mediaPids.isEmpty() ? FirstSegmentTime(headBytes, header) : -1;
    // A segment cut short mid-packet would leave a broken packet at the join.
    if (header.kind != SegmentKind::MpegTs || header.encrypted || firstPts < 0 ||
        (got < kHeadBytes && got % header.packetSize != 0))
      return OneStreamAppend::NotOneStream;
    if (n == 0) {
      first = header;
    } else if (header.packetSize != first.packetSize || header.mediaPids != first.mediaPids ||
               header.codecs != first.codecs || !RunsOn(previousPts, firstPts)) {
      return OneStreamAppend::NotOneStream;
    }
    previousPts = firstPts;
    used += size_t(got);
    const int64_t doneBefore = done;
    done += got;

    // The rest of a larger segment goes straight through, after what is gathered.
    if (got == kHeadBytes) {
      struct stat st {};
      if (::fstat(input, &st) != 0 || !S_ISREG(st.st_mode))
        return OneStreamAppend::NotOneStream;
      estimateFrom(n, doneBefore + st.st_size);
      if (!flush())
        return fail(SystemError(errno));
      bool readFailed = false;
      const int64_t copied = CopyRest(input, output, buffer.get(), kBufferBytes, readFailed, [&](int64_t bytes) {
        done += bytes;
        report();
        return !stopped();
      });
      if (copied == -2)
        return OneStreamAppend::Stopped;
      if (copied < 0) {
        const int error = errno;
        return fail(readFailed ? readFailure(error) : SystemError(error));
      }
      if ((got + copied) % header.packetSize != 0)
        return OneStreamAppend::NotOneStream;
    }
    estimateFrom(n, done);
    report();
  }
  if (!flush())
    return fail(SystemError(errno));
  closer.fd = -1;
  if (::close(output) != 0)
    return fail(SystemError(errno));
  if (onProgress)
    onProgress(done, done);
  return OneStreamAppend::Appended;
#else
  Q_UNUSED(segments);
  Q_UNUSED(outputPath);
  Q_UNUSED(onProgress);
  Q_UNUSED(stopFlag);
  Q_UNUSED(failure);
  return OneStreamAppend::NotOneStream;
#endif
}
