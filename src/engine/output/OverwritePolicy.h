#pragma once

#include <QString>

#include <functional>

// Where the policy is kept between conflicts (the settings store).
class IOverwriteStore {
 public:
  virtual ~IOverwriteStore() = default;
  virtual int Overwrite() const = 0;
  virtual void SetOverwrite(int policy) = 0;
};

// What to do when an output file already exists. 0, 11, 12 and 13 are stored
// in the settings; 1, 2 and 3 are answers that hold for one file only.
enum OverwritePolicy : int {
  OVERWRITE_PROMPT = 0,
  OVERWRITE_NEW_NAME = 1,
  OVERWRITE_REPLACE = 2,
  OVERWRITE_CANCEL = 3,
  OVERWRITE_ALWAYS_NEW_NAME = 11,
  OVERWRITE_ALWAYS_REPLACE = 12,
  OVERWRITE_ALWAYS_CANCEL = 13,
};

// The value as it may be stored: 11, 12 and 13 stay, anything else is 0.
int StoredOverwritePolicy(int policy);
// What a resolved policy asks of the task.
inline bool PolicyRenames(int policy)
{
  return policy == OVERWRITE_NEW_NAME || policy == OVERWRITE_ALWAYS_NEW_NAME;
}
inline bool PolicyReplaces(int policy)
{
  return policy == OVERWRITE_REPLACE || policy == OVERWRITE_ALWAYS_REPLACE;
}
inline bool PolicyCancels(int policy)
{
  return policy == OVERWRITE_CANCEL || policy == OVERWRITE_ALWAYS_CANCEL;
}

// What the file-exists prompt shows. The existing file is
// folder + "/" + title + extension; it stays the file that existed first when
// the prompt is shown again for a typed name that exists too.
struct FileExistsQuestion {
  QString folder;
  QString title;
  QString extension;      // from the last dot of the name, dot included; may be empty
  QString proposedTitle;  // MakeUniqueTitle(folder, title, extension): the default answer

  QString ExistingPath() const;
};

// The prompt's answer: OVERWRITE_NEW_NAME or OVERWRITE_ALWAYS_NEW_NAME with the
// new title (no folder, no extension), OVERWRITE_REPLACE, OVERWRITE_ALWAYS_REPLACE,
// OVERWRITE_CANCEL or OVERWRITE_ALWAYS_CANCEL. A new-name answer whose title is
// blank or holds a path separator is not taken: the prompt is asked again.
struct FileExistsAnswer {
  int action = OVERWRITE_CANCEL;
  QString newTitle;
};

// The file-exists prompt that a front end supplies: dialog 501 in the desktop
// program (shown on the user-interface thread; the caller blocks until it
// closes), a question on the terminal in the command-line program. It is called
// on the batch worker thread.
using PromptFileExists = std::function<FileExistsAnswer(const FileExistsQuestion&)>;

// Whether an output "exists" at a path: by default a file or link of that
// name; an output made of several files (a playlist and its segments) counts
// as existing when any of them does.
using OutputExists = std::function<bool(const QString&)>;

// Decides what to do when a file exists at path. 0 when none exists (nothing
// changes); 1 otherwise, with the decision in policy and, for a new name, the
// new path. The policy passed in is the stored one (or any value, taken as a
// prompt). A new name is always taken in the folder of the original path.
// Without a prompt function a prompt takes the proposed new name, as the dialog
// does when nobody answers.
int ResolveOutputConflict(QString& path, int& policy, const PromptFileExists& prompt, const OutputExists& exists = {});

// The worker's form: resolves with a copy of the store's policy and records an
// "always" decision (11, 12, 13) back into the store so that it holds for the
// rest of the session. decision receives the resolved policy.
int ResolveOutputConflictWithStore(QString& path, IOverwriteStore& settings, const PromptFileExists& prompt,
                                   int& decision, const OutputExists& exists = {});

// A title such that folder/title+extension does not exist: the title itself when
// free, else "title (1)", "title (2)", ... the first that is free.
QString MakeUniqueTitle(const QString& folder, const QString& title, const QString& extension,
                        const OutputExists& exists = {});
// The same rule; the full path.
QString MakeUniquePath(const QString& folder, const QString& title, const QString& extension,
                       const OutputExists& exists = {});
