#pragma once

#include <QFile>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

// A file handle; none when closed. The primitive under whole-file reading and
// writing and the byte append of a merge.
class CBinaryFile final {
 public:
  enum class Mode {
    ReadExisting,       // read; the file must exist
    WriteCreateAlways,  // write; created or truncated
    WriteOpenAlways,    // write; created when missing, kept otherwise
    ReadWriteExisting,  // read and write; the file must exist
  };
  enum class Origin { Begin, Current, End };

  CBinaryFile() = default;
  ~CBinaryFile();
  CBinaryFile(const CBinaryFile&) = delete;
  CBinaryFile& operator=(const CBinaryFile&) = delete;

  int Open(const QString& path, Mode mode);  // 0 or -1
  int Close();                               // 1 when not open, 0, or -1
  bool IsOpen() const { return m_file.isOpen(); }
  int64_t Size() const;                         // -1 on failure
  int64_t Seek(int64_t offset, Origin origin);  // new position, -1 on failure
  int64_t Tell() const;
  int SetSize(int64_t size);  // 0 or -1
  // -1 on failure, 1 when nothing was read (end of file), else 0.
  int Read(void* buffer, int64_t count, int64_t& bytesRead);
  int Write(const void* buffer, int64_t count, int64_t& bytesWritten);  // 0 or -1
  int Flush();                                                          // 0 or -1
  // Copies up to `count` bytes from the source's position to this file's
  // position through `buffer` (at least `count` bytes) and advances both.
  // -1 on failure, else 0 with the bytes copied (0 at the end of the source).
  int CopyFrom(CBinaryFile& source, int64_t count, char* buffer, int64_t& copied);

 private:
  QFile m_file;
};

// A buffer to copy file data through, aligned to a page: the kernel copies
// into and out of it twice as fast as into the 16-byte alignment of a large
// `new char[]`.
struct PageAlignedDelete {
  static constexpr std::align_val_t kAlignment{4096};
  void operator()(char* data) const { ::operator delete[](data, kAlignment); }
};
using CopyBuffer = std::unique_ptr<char[], PageAlignedDelete>;
inline CopyBuffer MakeCopyBuffer(std::size_t size)
{
  return CopyBuffer(static_cast<char*>(::operator new[](size, PageAlignedDelete::kAlignment)));
}
