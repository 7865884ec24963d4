#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

// The running program's face on the session bus, in the freedesktop
// application way (org.freedesktop.Application under the program's id): a
// second start hands its files to the window that runs and ends, so that one
// window and one settings store serve the user.
class CAppInstance final : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")
  Q_DISABLE_COPY_MOVE(CAppInstance)

 public:
  enum Registration { kRegistered, kOtherInstanceRuns, kNoBus };

  explicit CAppInstance(QObject* parent = nullptr);
  ~CAppInstance() override;

  static QString ServiceName();
  static QString ObjectPath();

  // Exports the object and takes the program's name on the bus.
  Registration Register(const QDBusConnection& bus);

  // Hands the files (none: only raise the window) to the instance that holds
  // the name. False when it did not answer, so that the caller opens a window
  // of its own.
  static bool HandOver(const QDBusConnection& bus, const QStringList& files, int timeoutMs = 25000);

 signals:
  // Local files to open (possibly none), then the window to raise.
  void openRequested(const QStringList& files);

 public slots:
  Q_SCRIPTABLE void Activate(const QVariantMap& platformData);
  Q_SCRIPTABLE void Open(const QStringList& uris, const QVariantMap& platformData);
  Q_SCRIPTABLE void ActivateAction(const QString& name, const QVariantList& parameter, const QVariantMap& platformData);

 private:
  void TakeActivationToken(const QVariantMap& platformData);

  QDBusConnection m_bus;
  bool m_registered = false;
};
