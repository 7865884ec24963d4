#include "AppInstance.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QFileInfo>
#include <QUrl>

namespace {

const char kInterface[] = "org.freedesktop.Application";

// What the launcher gave this process to let the running window come forward.
QVariantMap OwnPlatformData()
{
  QVariantMap data;
  if (const QByteArray id = qgetenv("DESKTOP_STARTUP_ID"); !id.isEmpty())
    data.insert(QStringLiteral("desktop-startup-id"), QString::fromUtf8(id));
  if (const QByteArray token = qgetenv("XDG_ACTIVATION_TOKEN"); !token.isEmpty())
    data.insert(QStringLiteral("activation-token"), QString::fromUtf8(token));
  return data;
}

}  // namespace

CAppInstance::CAppInstance(QObject* parent) : QObject(parent), m_bus(QString()) {}

CAppInstance::~CAppInstance()
{
  if (m_registered) {
    m_bus.unregisterService(ServiceName());
    m_bus.unregisterObject(ObjectPath());
  }
}

QString CAppInstance::ServiceName()
{
  return QStringLiteral("com.brindlow.Tessaly");
}

QString CAppInstance::ObjectPath()
{
  return QStringLiteral("/com/brindlow/Tessaly");
}

CAppInstance::Registration CAppInstance::Register(const QDBusConnection& bus)
{
  if (!bus.isConnected() || !bus.interface())
    return kNoBus;
  m_bus = bus;
  if (!m_bus.registerObject(ObjectPath(), this, QDBusConnection::ExportScriptableSlots))
    return kNoBus;
  // Not queued: a second start must learn at once that the name is taken.
  if (!m_bus.registerService(ServiceName())) {
    m_bus.unregisterObject(ObjectPath());
    const bool taken = m_bus.interface()->isServiceRegistered(ServiceName());
    return taken ? kOtherInstanceRuns : kNoBus;
  }
  m_registered = true;
  return kRegistered;
}

bool CAppInstance::HandOver(const QDBusConnection& bus, const QStringList& files, int timeoutMs)
{
  if (!bus.isConnected())
    return false;
  QDBusMessage call =
      QDBusMessage::createMethodCall(ServiceName(), ObjectPath(), QString::fromLatin1(kInterface),
                                     files.isEmpty() ? QStringLiteral("Activate") : QStringLiteral("Open"));
  if (files.isEmpty()) {
    call << OwnPlatformData();
  } else {
    QStringList uris;
    for (const QString& file : files)
      uris << QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath()).toString(QUrl::FullyEncoded);
    call << uris << OwnPlatformData();
  }
  const QDBusMessage reply = bus.call(call, QDBus::Block, timeoutMs);
  return reply.type() == QDBusMessage::ReplyMessage;
}

void CAppInstance::Activate(const QVariantMap& platformData)
{
  TakeActivationToken(platformData);
  emit openRequested({});
}

void CAppInstance::Open(const QStringList& uris, const QVariantMap& platformData)
{
  TakeActivationToken(platformData);
  QStringList files;
  for (const QString& uri : uris) {
    const QUrl url(uri);
    // Only local files can be read; a bare path is taken as it is.
    if (url.isLocalFile())
      files << url.toLocalFile();
    else if (url.scheme().isEmpty() && QFileInfo(uri).isAbsolute())
      files << uri;
  }
  emit openRequested(files);
}

void CAppInstance::ActivateAction(const QString& name, const QVariantList& parameter, const QVariantMap& platformData)
{
  // The program offers no desktop actions; asking for one brings the window up.
  (void)name;
  (void)parameter;
  Activate(platformData);
}

void CAppInstance::TakeActivationToken(const QVariantMap& platformData)
{
  // Wayland compositors let a window come forward only with the token the
  // launcher handed out; the platform reads it from the environment.
  const QString token = platformData.value(QStringLiteral("activation-token")).toString();
  if (!token.isEmpty())
    qputenv("XDG_ACTIVATION_TOKEN", token.toUtf8());
}
