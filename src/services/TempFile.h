#pragma once

#include <QString>

// A new GUID as 32 lower-case hexadecimal digits. 0 or -1.
int FormatGuidHex(QString& text);
// The temporary folder plus a new GUID, without extension.
QString MakeUniqueTempPath();

// A temporary file name that carries this process's id: "tessaly-PID-GUID"
// plus the suffix. The first call in a process removes such files whose owner
// is no longer running (left behind when a run was killed).
QString MakeOwnedTempPath(const QString& suffix = {});
// Removes the owned temporary files of processes that have ended. The number removed.
int RemoveStaleOwnedTempFiles();

// How a guard deletes its file. WaitForHolder retries a file that cannot be
// deleted yet (still held by a child that is ending) every 100 ms for up to 30 s.
enum class TempFileRemoval { Immediate, WaitForHolder };

// Deletes a temporary file when it goes out of scope.
class CTempFileGuard final {
 public:
  explicit CTempFileGuard(QString path = {}, TempFileRemoval removal = TempFileRemoval::Immediate);
  ~CTempFileGuard();
  CTempFileGuard(const CTempFileGuard&) = delete;
  CTempFileGuard& operator=(const CTempFileGuard&) = delete;

  const QString& Path() const { return m_path; }
  void Reset(QString path, TempFileRemoval removal = TempFileRemoval::Immediate);
  // Keeps the file: nothing is deleted at the end.
  void Release() { m_delete = false; }

 private:
  void Cleanup();

  QString m_path;
  bool m_delete = true;
  bool m_wait = false;
  int m_retryLimitMs = 30000;
};
