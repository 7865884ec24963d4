/*
 * Opens URLs and reveals files through two process-wide function slots, falling back to Qt and
 * D-Bus when a slot is empty. The D-Bus path turns to OpenDesktopUrl when there is no session bus
 * or the call fails, so an installed opener sees those fallbacks too.
 */
#include "DesktopLauncher.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFileInfo>

namespace {

// A function-local static is built on first use, so the slot is ready even for callers that run
// during static initialization.
UrlOpener& CurrentOpener()
{
  static UrlOpener opener;
  return opener;
}

ItemRevealer& CurrentRevealer()
{
  static ItemRevealer revealer;
  return revealer;
}

bool ShowItemsOverDBus(const QString& filePath)
{
  QDBusConnection bus = QDBusConnection::sessionBus();
  const QUrl folderUrl = QUrl::fromLocalFile(QFileInfo(filePath).absolutePath());
  if (!bus.isConnected())
    return OpenDesktopUrl(folderUrl);
  QDBusMessage message = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
      QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
  message << QStringList{QUrl::fromLocalFile(QFileInfo(filePath).absoluteFilePath()).toString()} << QString();
  // Asynchronous so that a slow or absent file manager never freezes the window.
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(message, 5000), QCoreApplication::instance());
  // The watcher is a child of the application object and must delete itself after the reply, or
  // one would pile up per call.
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [folderUrl](QDBusPendingCallWatcher* call) {
    if (call->isError())
      OpenDesktopUrl(folderUrl);
    call->deleteLater();
  });
  // True only says that the request was handed over; a later error opens the folder from the
  // callback above.
  return true;
}

}  // namespace

UrlOpener SetUrlOpener(UrlOpener opener)
{
  return std::exchange(CurrentOpener(), std::move(opener));
}

ItemRevealer SetItemRevealer(ItemRevealer revealer)
{
  return std::exchange(CurrentRevealer(), std::move(revealer));
}

bool OpenDesktopUrl(const QUrl& url)
{
  if (url.isEmpty())
    return false;
  if (const UrlOpener& opener = CurrentOpener())
    return opener(url);
  return QDesktopServices::openUrl(url);
}

bool RevealItem(const QString& filePath)
{
  if (filePath.isEmpty())
    return false;
  if (const ItemRevealer& revealer = CurrentRevealer())
    return revealer(filePath);
  return ShowItemsOverDBus(filePath);
}
