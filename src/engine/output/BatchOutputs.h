#pragma once

#include <QHash>
#include <QString>

#include <mutex>

// The output names the tasks of one batch have taken. Tasks that run side by
// side decide their names before either file exists; a name another task of
// the batch holds counts as taken, so that no task writes over another's
// result, whatever order they end in.
class CBatchOutputs final {
 public:
  // Whether a task other than `owner` holds the name.
  bool HeldByOther(const QString& path, const void* owner) const;
  // Takes the name for `owner`; false (nothing changes) when another task holds it.
  bool Hold(const QString& path, const void* owner);
  // Gives back every name `owner` holds (its run did not keep an output).
  void Release(const void* owner);
  // Forgets every name (a new run of the batch).
  void Clear();

 private:
  static QString Key(const QString& path);

  mutable std::mutex m_mutex;
  QHash<QString, const void*> m_holders;
};
