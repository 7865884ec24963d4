#pragma once

#include "media/WebAddress.h"

#include <QDialog>
#include <QStringList>

#include <cstdint>

class QLabel;
class QLineEdit;
class QPlainTextEdit;

// "Add URL": web addresses, one per line, the request headers a site may want
// (the cookie shown masked) and an optional limit for recording a live
// stream. OK takes only http and https addresses; what it refuses is named.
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
  int64_t RecordForMs() const { return m_recordForMs; }

  void accept() override;

 private:
  QPlainTextEdit* m_addressEdit = nullptr;
  QLineEdit* m_userAgentEdit = nullptr;
  QLineEdit* m_refererEdit = nullptr;
  QLineEdit* m_cookieEdit = nullptr;
  QLineEdit* m_recordEdit = nullptr;
  QLabel* m_problem = nullptr;
  QStringList m_addresses;
  RequestHeaders m_headers;
  int64_t m_recordForMs = 0;
};
