/*
 * Writes status lines and the file-exists question to one terminal from two threads. m_mutex
 * guards the open-line flag, the asking flag and the last key. Ask raises m_asking and then
 * releases the mutex while it waits for typing, so ShowStatusLine returns at once instead of
 * blocking or drawing over the question. Off a terminal no line is redrawn, and the key decides
 * whether a new one is printed.
 */
#include "CliTerminal.h"

#include "CliCommand.h"

#include <QDir>
#include <QElapsedTimer>

#include <cstdio>

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

CCliTerminal::CCliTerminal()
    : m_outputIsTerminal(::isatty(STDOUT_FILENO) != 0), m_inputIsTerminal(::isatty(STDIN_FILENO) != 0)
{
}

int CCliTerminal::Columns() const
{
  winsize size{};
  if (!m_outputIsTerminal || ::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0)
    return 0;
  return size.ws_col;
}

// Needs m_mutex held by the caller; std::mutex is not recursive, so it must not be locked again
// here.
void CCliTerminal::EndStatusLine()
{
  if (m_statusOpen) {
    CliOut(QStringLiteral("\n"));
    m_statusOpen = false;
  }
}

void CCliTerminal::ShowStatusLine(const QString& line, const QString& key, bool final)
{
  std::lock_guard lock(m_mutex);
  if (m_asking)
    return;
  if (m_outputIsTerminal) {
    // Carriage return and "erase to end of line" redraw the line in place.
    CliOut(QStringLiteral("\r\x1b[K") + line + (final ? QStringLiteral("\n") : QString()));
    m_statusOpen = !final;
    return;
  }
  if (!final && key == m_lastKey)
    return;
  // A final line clears the key, so the next line with a non-empty key is printed even when it
  // repeats the last one.
  m_lastKey = final ? QString() : key;
  CliOut(line + QLatin1Char('\n'));
}

void CCliTerminal::PrintLines(const QString& text)
{
  std::lock_guard lock(m_mutex);
  EndStatusLine();
  // A line left open would be redrawn over by the next status line.
  CliOut(text.endsWith(QLatin1Char('\n')) ? text : text + QLatin1Char('\n'));
}

FileExistsAnswer ParseFileExistsReply(const QString& reply, const QString& proposedTitle)
{
  const QString text = reply.trimmed();
  FileExistsAnswer answer;
  if (text.isEmpty() || text == QLatin1String("n")) {
    answer.action = OVERWRITE_NEW_NAME;
    answer.newTitle = proposedTitle;
  } else if (text == QLatin1String("N")) {
    answer.action = OVERWRITE_ALWAYS_NEW_NAME;
    answer.newTitle = proposedTitle;
  } else if (text == QLatin1String("o")) {
    answer.action = OVERWRITE_REPLACE;
  } else if (text == QLatin1String("O")) {
    answer.action = OVERWRITE_ALWAYS_REPLACE;
  } else if (text == QLatin1String("c")) {
    answer.action = OVERWRITE_CANCEL;
  } else if (text == QLatin1String("C")) {
    answer.action = OVERWRITE_ALWAYS_CANCEL;
  } else {
    answer.action = OVERWRITE_NEW_NAME;
    answer.newTitle = text;
  }
  return answer;
}

FileExistsAnswer CCliTerminal::Ask(const FileExistsQuestion& question, const std::atomic<int>* stop, int timeoutSeconds)
{
  std::unique_lock lock(m_mutex);
  m_asking = true;
  EndStatusLine();
  CliOut(QStringLiteral("File already exists: %1\n"
                        "  n = save as \"%2%3\" (taken in %4 s without an answer), o = overwrite, c = cancel;\n"
                        "  N, O, C = the same for every later file; or type another name: ")
             .arg(CliShown(QDir::toNativeSeparators(question.ExistingPath())), CliShown(question.proposedTitle),
                  CliShown(question.extension))
             .arg(timeoutSeconds));

  // Status lines are skipped while the question waits; the lock is not held meanwhile.
  lock.unlock();
  QByteArray typed;
  bool answered = false;
  QElapsedTimer clock;
  clock.start();
  // The wait ends on a whole line, the timeout or the stop flag; polling in steps of 100 ms lets
  // the last two be noticed without a key press.
  while (!answered && clock.elapsed() < timeoutSeconds * 1000LL && !(stop && stop->load() != 0)) {
    pollfd input{STDIN_FILENO, POLLIN, 0};
    if (::poll(&input, 1, 100) <= 0)
      continue;
    char ch = 0;
    // One byte per read leaves whatever follows the newline unread for a later question.
    if (::read(STDIN_FILENO, &ch, 1) != 1)
      break;  // end of input: the proposed name
    if (ch == '\n')
      answered = true;
    else
      typed += ch;
  }
  lock.lock();
  if (!answered)
    CliOut(QStringLiteral("\n"));
  m_asking = false;
  // Without a newline the typed bytes are dropped, and the empty reply selects the proposed name.
  return ParseFileExistsReply(answered ? QString::fromLocal8Bit(typed) : QString(), question.proposedTitle);
}
