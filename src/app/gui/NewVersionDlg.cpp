/*
 * Builds the dialog that offers a newer version, using the result of an update check. The
 * constructor lays out, from top to bottom, the new version's number beside the running one, the
 * description, a web site link, and a row with the check box and the buttons. The dialog does not
 * store the check box's setting itself: done() copies it out, and the caller reads it afterwards.
 */
#include "NewVersionDlg.h"

#include "app/AppInfo.h"
#include "app/UpdateSite.h"
#include "ui/DialogButtons.h"
#include "ui/LinkButton.h"
#include "ui/UiResources.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

// The value starts from info, so AutoCheck() gives the incoming setting until the dialog ends.
CNewVersionDlg::CNewVersionDlg(const CUpdateInfo& info, QWidget* parent)
    : CCXDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), m_autoCheckValue(info.autoCheck)
{
  setObjectName(QStringLiteral("newVersionDialog"));
  setWindowTitle(AppTitle());
  const CUiResources& resources = CUiResources::Instance();

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(20, 18, 20, 14);
  layout->setSpacing(6);
  auto* available = new QLabel(QStringLiteral("A newer version of %1 is available:").arg(AppTitle()), this);
  available->setObjectName(QStringLiteral("newVersionLabel"));
  layout->addWidget(available);

  auto* versions = new QHBoxLayout;
  auto* latest = new CLinkButton(this);
  latest->setObjectName(QStringLiteral("latestVersionLink"));
  latest->SetLink(DownloadPageUrl(), DownloadPageUrl(), info.latestVersion);
  latest->setFont(resources.BigBoldFont());
  latest->SetBackgroundColor(palette().color(QPalette::Button));
  latest->setAccessibleName(QStringLiteral("Download version %1").arg(info.latestVersion));
  latest->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  versions->addWidget(latest, 0, Qt::AlignVCenter);
  versions->addStretch(1);
  auto* current = new QLabel(QStringLiteral("Your version is %1.").arg(info.currentVersion), this);
  current->setObjectName(QStringLiteral("currentVersionLabel"));
  current->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  versions->addWidget(current, 0, Qt::AlignVCenter);
  layout->addLayout(versions);

  auto* description = new QPlainTextEdit(this);
  description->setObjectName(QStringLiteral("descriptionEdit"));
  description->setReadOnly(true);
  description->setAccessibleName(QStringLiteral("What is new"));
  // Works on a copy because replace() changes the string in place and info is const.
  description->setPlainText(QString(info.description).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
  description->setMinimumHeight(110);
  // Stretch 1 gives the description the extra height when the dialog is made taller; the other
  // rows have no stretch.
  layout->addWidget(description, 1);

  auto* site = new CLinkButton(this);
  site->setObjectName(QStringLiteral("visitWebSiteLink"));
  site->SetLink(ProductHomeUrl(), ProductHomeUrl(), QStringLiteral("Visit web site"));
  site->SetHoverFont(resources.UnderlineFont());
  site->SetBackgroundColor(palette().color(QPalette::Button));
  site->setAccessibleName(site->text());
  site->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  layout->addWidget(site, 0, Qt::AlignLeft);
  layout->addSpacing(8);

  auto* bottom = new QHBoxLayout;
  m_autoCheck = new QCheckBox(QStringLiteral("Auto check for updates"), this);
  m_autoCheck->setObjectName(QStringLiteral("autoCheckBox"));
  m_autoCheck->setAccessibleName(m_autoCheck->text());
  m_autoCheck->setChecked(info.autoCheck);
  bottom->addWidget(m_autoCheck);
  bottom->addStretch(1);
  QDialogButtonBox* buttons = MakeDialogButtons(this, QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  QPushButton* download = buttons->button(QDialogButtonBox::Ok);
  download->setText(QStringLiteral("Download New Version"));
  download->setObjectName(QStringLiteral("downloadButton"));
  download->setDefault(true);
  // Its text is longer than the buttons' usual width.
  download->setMinimumWidth(std::max(download->minimumWidth(), download->sizeHint().width()));
  // Runs after the Ok button got its new text, so that its accessible name says what the button
  // shows.
  for (QAbstractButton* button : buttons->buttons())
    button->setAccessibleName(button->text());
  bottom->addWidget(buttons);
  layout->addLayout(bottom);
  // The hint is taken once every row is in the layout. 460 x 300 is a floor for each side: a hint
  // of 420 x 340 opens the dialog at 460 x 340.
  resize(sizeHint().expandedTo(QSize(460, 300)));
}

// QDialog's accept() and reject() both end in done(), so the box is read on Cancel as well as on
// Ok. The copy comes before the base call, which closes the dialog and lets exec() return to a
// caller that may read the value at once.
void CNewVersionDlg::done(int result)
{
  m_autoCheckValue = m_autoCheck->isChecked();
  CCXDialog::done(result);
}
