#pragma once

#include "engine/output/OverwritePolicy.h"

#include <QString>

#include <atomic>
#include <mutex>

// The terminal shared by the status lines (drawn by the main thread) and the
// file-exists question (asked on the worker thread).
class CCliTerminal final {
 public:
  CCliTerminal();

  bool OutputIsTerminal() const { return m_outputIsTerminal; }
  bool InputIsTerminal() const { return m_inputIsTerminal; }
  // The width of the terminal in characters; 0 when unknown.
  int Columns() const;

  // Rewrites the current status line in place on a terminal; elsewhere the
  // line is printed only when `final` is set or its key differs from the key
  // of the last line printed.
  void ShowStatusLine(const QString& line, const QString& key, bool final);
  // Prints whole lines, ending any status line first.
  void PrintLines(const QString& text);

  // The file-exists question on the terminal. The proposed name is taken
  // after `timeoutSeconds` without an answer, and when `stop` is set.
  FileExistsAnswer Ask(const FileExistsQuestion& question, const std::atomic<int>* stop, int timeoutSeconds = 20);

 private:
  void EndStatusLine();

  std::mutex m_mutex;
  bool m_outputIsTerminal;
  bool m_inputIsTerminal;
  bool m_statusOpen = false;  // a status line is on the screen without its line end
  bool m_asking = false;
  QString m_lastKey;
};

// Interprets one typed answer: "" or "n" new name (proposed), "o" overwrite,
// "c" cancel, "N"/"O"/"C" the same always, anything else a new title.
FileExistsAnswer ParseFileExistsReply(const QString& reply, const QString& proposedTitle);
