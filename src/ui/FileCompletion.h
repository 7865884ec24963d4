#pragma once

class QLineEdit;

// What a file-system completion offers.
enum FileCompletionFlags {
  kCompleteFileSystem = 0,   // files and folders
  kCompleteFilesOnly = 1,    // files and the folders on the way to them
  kCompleteFoldersOnly = 2,  // folders only
};

// Attaches a completer over the file system to the edit. True when attached.
bool EnableAutoComplete(QLineEdit* edit, int flags);
