/*
 * Runs a helper program as a child process, exchanges lines of tokens with it over a socket pair,
 * and keeps started helpers in a pool for reuse. Start spawns the helper and waits for its
 * "ready"; Send and Read then carry messages until the connection ends, after which Read keeps
 * returning -1. In the pool, Take hands a helper to the caller, Give puts it back, WarmUp adds one
 * from a background thread and Clear ends the idle ones. One mutex guards the pool's maps, and
 * helpers are started outside it. On systems other than Unix every start fails.
 */
#include "engine/tools/CopyHelperProcess.h"

#include "services/Process.h"

#include <QElapsedTimer>
#include <QFile>

#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#endif

namespace {

// Enough for a copy that was asked to stop to end its file.
constexpr int kEndWaitMs = 2000;

}  // namespace

// Each token is preceded by its length in bytes, so it may itself hold spaces, colons or line
// ends: "copy" and "a b" become "4:copy 3:a b" and a line end.
QByteArray CCopyHelperProcess::Encode(const QList<QByteArray>& tokens)
{
  QByteArray line;
  for (qsizetype i = 0; i < tokens.size(); ++i) {
    if (i > 0)
      line += ' ';
    line += QByteArray::number(tokens[i].size());
    line += ':';
    line += tokens[i];
  }
  line += '\n';
  return line;
}

// Returns 1 for a complete message, which is removed from the buffer, 0 when more bytes are needed
// and -1 when the bytes break the format. On 0 the buffer stays untouched and the next call parses
// from the start again, so tokens may hold a partial list that must not be used.
int CCopyHelperProcess::Decode(QByteArray& buffer, QList<QByteArray>& tokens)
{
  tokens.clear();
  qsizetype pos = 0;
  for (;;) {
    qsizetype length = 0;
    qsizetype digits = 0;
    for (;;) {
      if (pos >= buffer.size())
        return 0;
      const char c = buffer[pos];
      if (c == ':' && digits > 0) {
        ++pos;
        break;
      }
      // At most 13 digits are accepted, which keeps the length well within 64 bits.
      if (c < '0' || c > '9' || digits > 12)
        return -1;
      length = length * 10 + (c - '0');
      ++digits;
      ++pos;
    }
    // The extra byte is the separator after the token; without it the end of the message can't be
    // told yet.
    if (buffer.size() - pos < length + 1)
      return 0;
    tokens.append(buffer.mid(pos, length));
    pos += length;
    const char separator = buffer[pos++];
    if (separator == '\n') {
      buffer.remove(0, pos);
      return 1;
    }
    if (separator != ' ')
      return -1;
  }
}

#ifdef Q_OS_UNIX

// Closing the socket first gives the helper end of input, so it can exit by itself. It is polled
// every 10 ms for up to two seconds and killed only if it is still there.
CCopyHelperProcess::~CCopyHelperProcess()
{
  if (m_socket >= 0) {
    ::close(m_socket);
    m_socket = -1;
  }
  if (m_pid <= 0 || m_reaped)
    return;
  QElapsedTimer waited;
  waited.start();
  while (waited.elapsed() < kEndWaitMs) {
    Reap(false);
    if (m_reaped)
      return;
    ::usleep(10000);
  }
  Kill();
}

bool CCopyHelperProcess::Start(const QString& program, QString* error)
{
  int sockets[2];
  // Close-on-exec keeps both ends out of other child processes; a stray copy of the helper's end
  // would hide its exit from Read. The dup2 actions below give the helper copies that do survive
  // the exec.
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0) {
    if (error)
      *error = QString::fromLocal8Bit(strerror(errno));
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, sockets[1], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, sockets[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // A group of its own: Ctrl+C in a terminal reaches only the front end, which stops the copy in order.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);
  const QByteArray path = QFile::encodeName(program);
  char* argv[] = {const_cast<char*>(path.constData()), nullptr};
  pid_t pid = -1;
  const int spawned = ::posix_spawn(&pid, path.constData(), &actions, &attributes, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  ::close(sockets[1]);
  // posix_spawn returns the error number itself instead of setting errno.
  if (spawned != 0) {
    ::close(sockets[0]);
    if (error)
      *error = QString::fromLocal8Bit(strerror(spawned));
    return false;
  }
  m_pid = pid;
  m_socket = sockets[0];
  QList<QByteArray> tokens;
  const int read = Read(tokens, 10000);
  if (read == 1 && !tokens.isEmpty() && tokens[0] == "ready")
    return true;
  // The description has to be made before Kill, which would otherwise leave its own SIGKILL as the
  // recorded reason.
  if (error)
    *error = read < 0 ? EndDescription() : QStringLiteral("it does not answer");
  Kill();
  return false;
}

bool CCopyHelperProcess::Send(const QList<QByteArray>& tokens)
{
  if (m_socket < 0)
    return false;
  const QByteArray line = Encode(tokens);
  qsizetype done = 0;
  while (done < line.size()) {
    // The socket may take only part of the line, hence the loop. MSG_NOSIGNAL turns a vanished
    // helper into a failed send instead of a SIGPIPE that would end this process.
    const ssize_t sent = ::send(m_socket, line.constData() + done, size_t(line.size() - done), MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR)
      continue;
    if (sent <= 0)
      return false;
    done += sent;
  }
  return true;
}

// Returns 1 with a message, 0 on timeout and -1 once the connection has ended or sent something
// malformed. A timeout of 0 only looks at what is already buffered.
int CCopyHelperProcess::Read(QList<QByteArray>& tokens, int timeoutMs)
{
  QElapsedTimer waited;
  waited.start();
  for (;;) {
    // Decoding comes before the check for the end, so messages that arrived ahead of the close are
    // still delivered.
    const int decoded = Decode(m_buffer, tokens);
    if (decoded == 1)
      return 1;
    if (decoded < 0 || m_ended || m_socket < 0) {
      m_ended = true;
      return -1;
    }
    const int left = timeoutMs - int(waited.elapsed());
    if (left <= 0)
      return 0;
    pollfd fd{m_socket, POLLIN, 0};
    const int ready = ::poll(&fd, 1, left);
    if (ready < 0 && errno == EINTR)
      continue;
    if (ready == 0)
      return 0;
    char chunk[16384];
    const ssize_t got = ::recv(m_socket, chunk, sizeof chunk, 0);
    if (got < 0 && errno == EINTR)
      continue;
    if (got <= 0) {
      // The next turn decodes what is left in the buffer and returns -1 only when no complete
      // message remains.
      m_ended = true;
      continue;
    }
    m_buffer.append(chunk, got);
  }
}

// Collects the exit status at most once. After that the system may give the process id to another
// process, which is why the signalling methods check m_reaped first.
void CCopyHelperProcess::Reap(bool wait)
{
  if (m_pid <= 0 || m_reaped)
    return;
  int status = 0;
  const pid_t done = ::waitpid(pid_t(m_pid), &status, wait ? 0 : WNOHANG);
  // ECHILD means the status was already collected elsewhere; the helper then counts as ended with
  // status 0.
  if (done == pid_t(m_pid) || (done < 0 && errno == ECHILD)) {
    m_reaped = true;
    m_status = done == pid_t(m_pid) ? status : 0;
  }
}

QString CCopyHelperProcess::EndDescription()
{
  // Its output has closed: it has ended or is about to.
  QElapsedTimer waited;
  waited.start();
  while (!m_reaped && waited.elapsed() < kEndWaitMs) {
    Reap(false);
    if (!m_reaped)
      ::usleep(5000);
  }
  if (!m_reaped)
    return QStringLiteral("it stopped answering");
  if (WIFSIGNALED(m_status))
    return QStringLiteral("signal %1").arg(WTERMSIG(m_status));
  return QStringLiteral("exit code %1").arg(WEXITSTATUS(m_status));
}

void CCopyHelperProcess::Terminate()
{
  if (m_pid > 0 && !m_reaped)
    ::kill(pid_t(m_pid), SIGTERM);
}

void CCopyHelperProcess::Suspend(bool on)
{
  if (!m_reaped)
    SuspendChild(m_pid, on);
}

void CCopyHelperProcess::Kill()
{
  if (m_socket >= 0) {
    ::close(m_socket);
    m_socket = -1;
  }
  m_ended = true;
  if (m_pid > 0 && !m_reaped) {
    ::kill(pid_t(m_pid), SIGKILL);
    // Waiting without a limit is acceptable here because SIGKILL can't be caught or ignored, and
    // it leaves no zombie behind.
    Reap(true);
  }
}

#else

// Elsewhere the copy runs in the encoder: no helper starts.
CCopyHelperProcess::~CCopyHelperProcess() = default;
bool CCopyHelperProcess::Start(const QString&, QString* error)
{
  if (error)
    *error = QStringLiteral("not available on this system");
  return false;
}
bool CCopyHelperProcess::Send(const QList<QByteArray>&)
{
  return false;
}
int CCopyHelperProcess::Read(QList<QByteArray>&, int)
{
  return -1;
}
QString CCopyHelperProcess::EndDescription()
{
  return {};
}
void CCopyHelperProcess::Terminate() {}
void CCopyHelperProcess::Kill() {}
void CCopyHelperProcess::Suspend(bool) {}
void CCopyHelperProcess::Reap(bool) {}

#endif

namespace CopyHelperPool {

namespace {

constexpr size_t kMostIdleHelpers = 4;

std::mutex g_mutex;
// Kept past the end of the program: a warm-up may still be starting a helper then.
std::multimap<QString, std::unique_ptr<CCopyHelperProcess>>& Idle()
{
  static auto* idle = new std::multimap<QString, std::unique_ptr<CCopyHelperProcess>>;
  return *idle;
}
std::map<QString, int>& Starting()
{
  static auto* starting = new std::map<QString, int>;
  return *starting;
}
std::condition_variable& Started()
{
  static auto* started = new std::condition_variable;
  return *started;
}

}  // namespace

std::unique_ptr<CCopyHelperProcess> Take(const QString& program, QString* error)
{
  {
    std::unique_lock lock(g_mutex);
    auto& idle = Idle();
    // While a warm-up for this program is under way, waiting for it replaces starting a second
    // helper. If that warm-up fails, its count drops to 0 and the wait ends too, with a start of
    // our own below.
    Started().wait(lock, [&] { return idle.count(program) > 0 || Starting()[program] == 0; });
    if (const auto found = idle.find(program); found != idle.end()) {
      std::unique_ptr<CCopyHelperProcess> helper = std::move(found->second);
      idle.erase(found);
      return helper;
    }
  }
  // The lock is released by now, since Start can wait up to ten seconds for the helper's answer.
  auto helper = std::make_unique<CCopyHelperProcess>();
  if (!helper->Start(program, error))
    return nullptr;
  return helper;
}

void Give(const QString& program, std::unique_ptr<CCopyHelperProcess> helper)
{
  if (!helper)
    return;
  {
    std::lock_guard lock(g_mutex);
    // Enough for the tasks that run at once and a probe beside them; more would only hold memory.
    if (Idle().count(program) < kMostIdleHelpers) {
      Idle().emplace(program, std::move(helper));
      Started().notify_all();
      return;
    }
  }
  // Ended outside the lock: an end may wait for the helper to go.
  helper.reset();
}

void WarmUp(const QString& program)
{
  if (program.isEmpty())
    return;
  {
    std::lock_guard lock(g_mutex);
    // Counted before the thread exists, so that a Take right after this call already sees the
    // start and waits for it.
    ++Starting()[program];
  }
  std::thread([program] {
    auto helper = std::make_unique<CCopyHelperProcess>();
    const bool started = helper->Start(program, nullptr);
    std::lock_guard lock(g_mutex);
    if (started)
      Idle().emplace(program, std::move(helper));
    // Lowered after a failed start as well; otherwise a Take for this program could wait forever.
    --Starting()[program];
    Started().notify_all();
  }).detach();
}

void Clear()
{
  // Declared outside the locked block so that the helpers are destroyed after the mutex is
  // released, as each may take two seconds to end.
  std::multimap<QString, std::unique_ptr<CCopyHelperProcess>> ended;
  {
    std::lock_guard lock(g_mutex);
    ended.swap(Idle());
  }
}

}  // namespace CopyHelperPool
