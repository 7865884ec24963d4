#pragma once

#include "media/WebAddress.h"
#include "media/WebCookies.h"

#include <QDialog>
#include <QStringList>

#include <cstdint>

class QLabel;
class QLineEdit;
class QPlainTextEdit;

// "Add URL": web addresses, one per line, the request headers a site may want
// (the cookie shown masked), the cookies of a browser's cookies.txt export
// (each request sends those its address matches) and an optional limit for
// recording a live stream. OK takes only http and https addresses; what it
// refuses is named.
class CAddUrlDlg final : public QDialog {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(CAddUrlDlg)

 public:
  explicit CAddUrlDlg(QWidget* parent = nullptr);
  ~CAddUrlDlg() override;

  void SetAddressText(const QString& text);
  // Valid once accepted.
  const QStringList& Addresses() const { return m_addresses; }
  const RequestHeaders& Headers() const { return m_headers; }
  const WebCookies& Cookies() const { return m_cookies; }
  // Takes the cookies of a cookies.txt, as "Cookies from file..." does once
  // a file is chosen; false with the problem shown when it cannot be read.
  bool LoadCookieFile(const QString& path);
  int64_t RecordForMs() const { return m_recordForMs; }

  void accept() override;

 private:
  void ShowProblem(const QString& problem);
  void ChooseCookieFile();

  QPlainTextEdit* m_addressEdit = nullptr;
  QLineEdit* m_userAgentEdit = nullptr;
  QLineEdit* m_refererEdit = nullptr;
  QLineEdit* m_cookieEdit = nullptr;
  QLineEdit* m_recordEdit = nullptr;
  QLabel* m_cookieFileNote = nullptr;
  QLabel* m_problem = nullptr;
  QStringList m_addresses;
  RequestHeaders m_headers;
  WebCookies m_cookies;
  int64_t m_recordForMs = 0;
};
