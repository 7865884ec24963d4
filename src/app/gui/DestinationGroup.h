#pragma once

#include "app/gui/RecentComboBoxEx.h"

#include <QString>
#include <QWidget>

#include <functional>

class CAppSettings;
class QCheckBox;
class QLabel;
class QPushButton;

// The destination combo box: the recent output folders with their icons, a
// last "Clear Recent List" item, folder completion, dropped folders taken as
// its text. The list is read again at every drop-down, so it shows what the
// other page or a finished batch added meanwhile.
class CFolderComboBox final : public CRecentComboBoxEx {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(CFolderComboBox)

 public:
  explicit CFolderComboBox(QWidget* parent = nullptr);

  void Attach(CRecentFolderList* list, const QString& clearCaption);
  // The text in the edit part.
  QString Text() const;
  // Refills, then moves the folder to the top (or inserts it there when add
  // is set, else only shows it). An empty text is ignored.
  void SetText(const QString& text, bool add);

  void showPopup() override;

 private:
  // Refills and keeps the text in the edit part.
  void RefillKeepingText();

  QString m_lastText;
};

// The destination controls both pages share: "Save to folder:", the folder
// combo box, "Choose...", "Open" and the same-as-input check box, with the
// checks made when a batch starts.
class CDestinationGroup final : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(CDestinationGroup)

 public:
  // mergePage: the merge page's messages and its
  // "Choose..." that adds the folder to the list.
  CDestinationGroup(CAppSettings& settings, bool mergePage, QWidget* parent = nullptr);

  QString Text() const;
  void SetText(const QString& text, bool add);
  bool SameAsInput() const;
  // Also enables or disables the combo box and "Choose..." (unless running).
  void SetSameAsInput(bool on);
  // While a batch runs the combo box, "Choose..." and the check box are disabled.
  void SetRunning(bool running);
  bool IsRunning() const { return m_running; }

  // At batch start, on the user-interface thread: the destination is given
  // and exists (created when missing); else a message box and -1. Nothing is
  // examined when same-as-input is checked. 0 or -1.
  int CheckDestination(QWidget* parent);
  // Switches to "Save to folder" with a folder in it (the one shown, else the
  // most recent, else the videos folder) and gives the folder box the focus.
  void OfferFolder();
  // The batch ended: the destination goes to the top of the recent folders
  // (not when same-as-input is checked or the text is empty).
  void AddToRecent();
  // Merge page: "Open" shows this file selected in its folder while it is
  // set (after a completed merge); empty: "Open" opens the destination folder.
  void SetOpenTarget(const QString& file);
  const QString& OpenTarget() const { return m_openTarget; }

  CFolderComboBox* Combo() const { return m_combo; }
  QPushButton* ChooseButton() const { return m_choose; }
  QPushButton* OpenButton() const { return m_open; }
  QCheckBox* SameAsInputCheck() const { return m_sameAsInput; }
  // The group's controls in the order Tab visits them.
  QList<QWidget*> TabStops() const;

  // The texts of the checks' messages.
  static QString EmptyDestinationMessage(bool mergePage);
  static QString FolderFailedMessage(const QString& folder);
  // Same-as-input with addresses in the list: they have no folder to write beside.
  static QString AddressesWithoutFolderMessage(int addresses);

 signals:
  void sameAsInputToggled(bool on);

 private:
  void OnChoose();
  void OnOpen();
  void UpdateControls();

  CAppSettings& m_settings;
  const bool m_mergePage;
  bool m_running = false;
  QString m_openTarget;
  QLabel* m_label = nullptr;
  CFolderComboBox* m_combo = nullptr;
  QPushButton* m_choose = nullptr;
  QPushButton* m_open = nullptr;
  QCheckBox* m_sameAsInput = nullptr;
};

// The platform folder browser: the chosen folder, or empty when canceled.
// Tests install a replacement; an empty function restores the dialog.
// Returns the previous one.
using FolderBrowser = std::function<QString(QWidget* parent, const QString& title, const QString& startFolder)>;
FolderBrowser SetFolderBrowser(FolderBrowser browser);
QString BrowseForFolder(QWidget* parent, const QString& title, const QString& startFolder);
