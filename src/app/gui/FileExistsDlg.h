#pragma once

#include "engine/output/OverwritePolicy.h"
#include "engine/run/ConvertRunner.h"

#include <QDialog>
#include <QString>

class CAppSettings;
class CMediaFormatCatalog;
class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTimer;

// A dialog that takes its default answer by itself after a countdown shown in
// a check box; unchecking the box pauses the countdown, checking it again
// continues from where it stood.
class CAutoCloseDlg : public QDialog {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(CAutoCloseDlg)

 public:
  static constexpr int kDefaultSeconds = 20;
  static constexpr int kDefaultTickMs = 1000;

  explicit CAutoCloseDlg(QWidget* parent = nullptr);
  ~CAutoCloseDlg() override;

  // Length of one countdown step for dialogs made afterwards; tests shorten
  // it. 0 or less restores one second. Returns the previous value.
  static int SetTickPeriodMs(int ms);
  static int TickPeriodMs();

  int SecondsLeft() const { return m_secondsLeft; }
  bool IsCountingDown() const;
  QCheckBox* AutoCloseCheck() const { return m_autoCloseCheck; }

 protected:
  // The check box the countdown drives; created by the base, placed by the derived dialog.
  // Starts the countdown when autoClose is set.
  void StartCountdown(bool autoClose);
  // The countdown reached zero: the default is accept().
  virtual void OnCountdownEnded() { accept(); }

 private:
  void Tick();

  QCheckBox* m_autoCloseCheck = nullptr;
  QTimer* m_timer = nullptr;
  int m_secondsLeft = kDefaultSeconds;
};

// "File already exists": the existing file, a new name (proposed, editable)
// or overwriting, "Always use this action", and the countdown that takes the
// new name when nobody answers. The result code is the overwrite answer: 1
// new name, 2 overwrite, 11 and 12 the same always, 3 cancel.
class CFileExistsDlg final : public CAutoCloseDlg {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(CFileExistsDlg)

 public:
  CFileExistsDlg(const FileExistsQuestion& question, CAppSettings& settings, QWidget* parent = nullptr);

  // After the dialog closed: its answer (the typed title with a new-name answer).
  FileExistsAnswer Answer() const { return m_answer; }

  QLineEdit* PathEdit() const { return m_pathEdit; }
  QLineEdit* NewTitleEdit() const { return m_newTitleEdit; }
  QRadioButton* NewNameRadio() const { return m_newNameRadio; }
  QRadioButton* OverwriteRadio() const { return m_overwriteRadio; }
  QCheckBox* AlwaysCheck() const { return m_alwaysCheck; }

  void accept() override;
  void reject() override;
  void done(int result) override;

 private:
  void UpdateTitleEdit();

  CAppSettings& m_settings;
  FileExistsQuestion m_question;
  FileExistsAnswer m_answer;
  QLabel* m_icon = nullptr;
  QLineEdit* m_pathEdit = nullptr;
  QRadioButton* m_newNameRadio = nullptr;
  QLineEdit* m_newTitleEdit = nullptr;
  QRadioButton* m_overwriteRadio = nullptr;
  QCheckBox* m_alwaysCheck = nullptr;
};

// The desktop's file-exists prompt for a batch worker: it shows the dialog on
// uiObject's thread (the worker waits for the answer) and returns it. Called
// on that thread itself, it shows the dialog directly. uiObject must outlive
// the batch; the page stops its worker before it goes.
PromptFileExists MakeGuiFileExistsPrompt(QObject* uiObject, CAppSettings& settings);

// What a page's runs take: the catalogue, the settings, that prompt, and no
// output probe on the batch's way (a page reads the output itself if it shows it).
RunEnvironment MakePageRunEnvironment(QObject* uiObject, const CMediaFormatCatalog& catalog, CAppSettings& settings);
