/*
 * Collects web addresses, request headers, cookies and a recording limit, and hands them out only
 * once they have passed the checks. The constructor builds the form; the edits hold raw text until
 * accept() parses it, and a problem keeps the dialog open with a message in m_problem. Cookies
 * from a file take another path: LoadCookieFile checks and stores them as soon as the file is
 * chosen, before OK. Both paths work on local variables first and report through ShowProblem.
 */
#include "AddUrlDlg.h"

#include "app/AddressList.h"
#include "ui/DialogButtons.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The new edit belongs to `parent`. The placeholder is only a hint shown while the field is empty:
// text() stays empty, so "default" for the User-Agent is never read as a value.
QLineEdit* MakeField(QWidget* parent, const char* name, const QString& accessibleName, const QString& placeholder)
{
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(QString::fromLatin1(name));
  edit->setAccessibleName(accessibleName);
  edit->setPlaceholderText(placeholder);
  return edit;
}

}  // namespace

CAddUrlDlg::CAddUrlDlg(QWidget* parent) : QDialog(parent)
{
  setObjectName(QStringLiteral("addUrlDialog"));
  setWindowTitle(QStringLiteral("Add URL"));
  auto* layout = new QVBoxLayout(this);

  auto* prompt = new QLabel(QStringLiteral("&Addresses of HLS playlists (http or https). One address per line:"), this);
  m_addressEdit = new QPlainTextEdit(this);
  m_addressEdit->setObjectName(QStringLiteral("addressEdit"));
  m_addressEdit->setAccessibleName(QStringLiteral("Addresses"));
  m_addressEdit->setPlaceholderText(QStringLiteral("https://example.com/show/master.m3u8"));
  // Tab moves on to the next field rather than typing a tab character, so the keyboard can leave
  // this box.
  m_addressEdit->setTabChangesFocus(true);
  // Each line is one address, so a long one scrolls sideways rather than wrapping into what looks
  // like two.
  m_addressEdit->setLineWrapMode(QPlainTextEdit::NoWrap);
  m_addressEdit->setMinimumSize(420, 90);
  // The ampersand in the label needs a buddy to act on: Alt+A then puts the focus in the address
  // box.
  prompt->setBuddy(m_addressEdit);
  layout->addWidget(prompt);
  layout->addWidget(m_addressEdit, 1);

  auto* headersNote = new QLabel(QStringLiteral("Request headers, for sites that want them (optional):"), this);
  layout->addWidget(headersNote);
  auto* form = new QFormLayout;
  m_userAgentEdit = MakeField(this, "userAgentEdit", QStringLiteral("User-Agent"), QStringLiteral("default"));
  m_refererEdit = MakeField(this, "refererEdit", QStringLiteral("Referer"), QString());
  m_cookieEdit = MakeField(this, "cookieEdit", QStringLiteral("Cookie"), QString());
  // A cookie is a key to an account: shown only while it is typed.
  m_cookieEdit->setEchoMode(QLineEdit::PasswordEchoOnEdit);
  m_recordEdit = MakeField(this, "recordForEdit", QStringLiteral("Record live streams for"),
                           QStringLiteral("until stopped (or H:MM:SS)"));
  form->addRow(QStringLiteral("&User-Agent:"), m_userAgentEdit);
  form->addRow(QStringLiteral("&Referer:"), m_refererEdit);
  auto* cookieRow = new QHBoxLayout;
  cookieRow->addWidget(m_cookieEdit, 1);
  auto* cookieFile = new QPushButton(QStringLiteral("Cookies from f&ile..."), this);
  cookieFile->setObjectName(QStringLiteral("cookieFileButton"));
  cookieFile->setAccessibleName(QStringLiteral("Cookies from file"));
  cookieFile->setToolTip(
      QStringLiteral("Read the cookies.txt a browser exported: each request sends only the "
                     "cookies whose domain, path, secure flag and expiry match its address"));
  connect(cookieFile, &QPushButton::clicked, this, &CAddUrlDlg::ChooseCookieFile);
  cookieRow->addWidget(cookieFile);
  m_cookieFileNote = new QLabel(this);
  m_cookieFileNote->setObjectName(QStringLiteral("cookieFileNote"));
  m_cookieFileNote->setWordWrap(true);
  m_cookieFileNote->hide();
  // A row of a layout gets no buddy of its own: Alt+C reaches the field through its label.
  auto* cookieLabel = new QLabel(QStringLiteral("&Cookie:"), this);
  cookieLabel->setBuddy(m_cookieEdit);
  form->addRow(cookieLabel, cookieRow);
  // The empty label keeps the note in the field column, right under the cookie field.
  form->addRow(QString(), m_cookieFileNote);
  form->addRow(QStringLiteral("Record live streams &for:"), m_recordEdit);
  layout->addLayout(form);

  m_problem = new QLabel(this);
  m_problem->setObjectName(QStringLiteral("addUrlProblem"));
  m_problem->setAccessibleName(QStringLiteral("Problem"));
  m_problem->setWordWrap(true);
  m_problem->setStyleSheet(QStringLiteral("color: #b00020;"));
  m_problem->hide();
  layout->addWidget(m_problem);

  QDialogButtonBox* buttons = MakeDialogButtons(this, QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  // The ampersand that marks a shortcut key is taken out of the name given to screen readers.
  for (QAbstractButton* button : buttons->buttons())
    button->setAccessibleName(button->text().remove(QLatin1Char('&')));
  layout->addWidget(buttons);
}

CAddUrlDlg::~CAddUrlDlg() = default;

void CAddUrlDlg::SetAddressText(const QString& text)
{
  m_addressEdit->setPlainText(text);
}

// An empty text hides the label, so ShowProblem({}) is how a success clears an earlier message.
void CAddUrlDlg::ShowProblem(const QString& problem)
{
  m_problem->setText(problem);
  m_problem->setVisible(!problem.isEmpty());
}

void CAddUrlDlg::ChooseCookieFile()
{
  const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Cookies from File"), QString(),
                                                    QStringLiteral("Cookie files (*.txt);;All files (*)"));
  // The path is empty when the file dialog is cancelled; cookies loaded before then stay as they
  // are.
  if (!path.isEmpty())
    LoadCookieFile(path);
}

// m_cookies changes only after every check has passed, so a file that fails leaves the cookies and
// the note of an earlier one in place. A second good file replaces the first; the two are not
// merged.
bool CAddUrlDlg::LoadCookieFile(const QString& path)
{
  const QString name = QFileInfo(path).fileName();
  QFile file(path);
  WebCookies cookies;
  QString error;
  // The first step that fails ends the chain. ParseCookieFile is handed `error` to fill, hence its
  // empty branch; the test below looks at `error` alone, not at the return value.
  if (!file.open(QIODevice::ReadOnly))
    error = file.errorString();
  else if (!ParseCookieFile(file.readAll(), cookies, error))
    ;
  else if (cookies.isEmpty())
    error = QStringLiteral("the file holds no cookie");
  if (!error.isEmpty()) {
    // Both texts go in through one arg call: with two chained calls, a file name containing "%2"
    // would be taken for a place marker.
    ShowProblem(QStringLiteral("%1: %2").arg(name, error));
    return false;
  }
  ShowProblem({});
  // Only the count and the file are shown: the values are secrets.
  m_cookies = cookies;
  m_cookieFileNote->setText(
      QStringLiteral("%1 from %2, each sent only where it matches the address.")
          .arg(cookies.size() == 1 ? QStringLiteral("1 cookie") : QStringLiteral("%1 cookies").arg(cookies.size()),
               name));
  m_cookieFileNote->show();
  return true;
}

// The results are gathered in locals and copied to the members only when no check has found a
// problem. Otherwise QDialog::accept is not reached, so the dialog stays open with what was typed.
void CAddUrlDlg::accept()
{
  const AddressLines lines = ReadAddressLines(m_addressEdit->toPlainText());
  QString problem;
  RequestHeaders headers;
  const int64_t recordFor = ParseRecordDuration(m_recordEdit->text());
  // The checks run in this order and only the first problem is shown. One refused line holds back
  // the whole list: with three good addresses and one refused, none is taken, and the message
  // lists the refused lines. A negative recordFor marks a time that could not be read.
  if (!lines.refused.isEmpty())
    problem = lines.refused.join(QLatin1Char('\n'));
  else if (lines.addresses.isEmpty())
    problem = QStringLiteral("Type or paste at least one address.");
  else if (!HeadersFromFields(m_userAgentEdit->text(), m_refererEdit->text(), m_cookieEdit->text(), headers, problem))
    ;
  else if (recordFor < 0)
    problem = QStringLiteral("The recording time is written H:MM:SS, for example 30:00.");
  if (!problem.isEmpty()) {
    ShowProblem(problem);
    return;
  }
  m_addresses = lines.addresses;
  m_headers = headers;
  m_recordForMs = recordFor;
  QDialog::accept();
}
