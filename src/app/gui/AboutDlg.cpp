/*
 * Builds the whole dialog in its constructor: an icon column beside a text column with title,
 * version, description, maker and links, and a single OK button beneath both. The widgets belong
 * to the dialog through Qt's parent chain, so nothing is deleted by hand. The constructor also
 * takes m_ok from the button box, and showEvent relies on it.
 */
#include "AboutDlg.h"

#include "app/AppInfo.h"
#include "ui/DialogButtons.h"
#include "ui/LinkButton.h"
#include "ui/UiResources.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

CAboutDlg::CAboutDlg(QWidget* parent) : CCXDialog(parent)
{
  setObjectName(QStringLiteral("aboutDialog"));
  setWindowTitle(QStringLiteral("About ") + AppTitle());
  const CUiResources& resources = CUiResources::Instance();

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(20, 20, 20, 14);
  layout->setSpacing(0);

  auto* top = new QHBoxLayout;
  top->setSpacing(18);
  auto* icon = new QLabel(this);
  icon->setObjectName(QStringLiteral("aboutIcon"));
  // With the device pixel ratio the icon is asked for enough pixels to fill 64 logical units: at
  // ratio 2, up to 128 by 128.
  icon->setPixmap(resources.AppIcon().pixmap(QSize(64, 64), devicePixelRatio()));
  icon->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
  icon->setFixedWidth(72);
  top->addWidget(icon);

  auto* text = new QVBoxLayout;
  text->setSpacing(4);
  auto* title = new QLabel(QStringLiteral("%1 %2").arg(AppTitle()).arg(kAppMajorVersion), this);
  title->setObjectName(QStringLiteral("aboutTitle"));
  title->setFont(resources.BigBoldFont());
  text->addWidget(title);
  auto* version = new QLabel(QStringLiteral("Version %1").arg(AppVersion()), this);
  version->setObjectName(QStringLiteral("aboutVersion"));
  text->addWidget(version);
  text->addSpacing(12);
  // Description separates its lines with CR LF; the label gets plain line feeds.
  auto* description = new QLabel(Description().replace(QStringLiteral("\r\n"), QStringLiteral("\n")), this);
  description->setObjectName(QStringLiteral("aboutDescription"));
  text->addWidget(description);
  text->addSpacing(16);

  auto* line = new QFrame(this);
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);
  text->addWidget(line);
  text->addSpacing(10);

  auto* maker = new QLabel(MakerName(), this);
  maker->setObjectName(QStringLiteral("aboutMaker"));
  maker->setFont(resources.BoldFont());
  text->addWidget(maker);
  auto* site = new CLinkButton(this);
  site->setObjectName(QStringLiteral("aboutWebSite"));
  site->SetLink(MakerWebSite(), QStringLiteral("Visit our web site"));
  site->SetHoverFont(resources.UnderlineFont());
  text->addWidget(site, 0, Qt::AlignLeft);
  auto* mail = new CLinkButton(this);
  mail->setObjectName(QStringLiteral("aboutMail"));
  mail->SetLink(QStringLiteral("mailto:") + SupportMail(), QStringLiteral("Write to us"), SupportMail());
  mail->SetHoverFont(resources.UnderlineFont());
  text->addWidget(mail, 0, Qt::AlignLeft);
  top->addLayout(text, 1);
  layout->addLayout(top);
  layout->addSpacing(18);

  QDialogButtonBox* buttons = MakeDialogButtons(this, QDialogButtonBox::Ok);
  layout->addWidget(buttons);
  m_ok = buttons->button(QDialogButtonBox::Ok);
  m_ok->setDefault(true);
  // Done last, because the size hint counts only what is already in the layout. expandedTo takes
  // the larger value of each dimension: a hint of 380 by 300 becomes 420 by 300, and the 0 leaves
  // the height alone.
  setFixedSize(sizeHint().expandedTo(QSize(420, 0)));
}

QString CAboutDlg::Description()
{
  return QStringLiteral(
      "+ Convert M3U8 (.m3u8) files to MP4 or any other format.\r\n+ Merge M3U8 segment files (.ts) into a single "
      "file.");
}

void CAboutDlg::showEvent(QShowEvent* event)
{
  CCXDialog::showEvent(event);
  // Set on each show, so a dialog object that is shown again does not come back with the focus on
  // a link.
  m_ok->setFocus();
}
