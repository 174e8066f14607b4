#include "room/background_address.h"

#include <QUrl>

#include "foundation/configuration.h"

namespace orv::room {

namespace {

// "scheme://host:port" with the scheme's default port written out; empty for
// anything but an absolute http(s) address with a host.
QString OriginOf(const QString& address) {
  const QUrl url(address.trimmed(), QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  if (!url.isValid() || url.host().isEmpty()) return {};
  if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) return {};
  const int port = url.port(scheme == QLatin1String("https") ? 443 : 80);
  return QStringLiteral("%1://%2:%3").arg(scheme, url.host().toLower()).arg(port);
}

}  // namespace

QStringList BackgroundOrigins(const foundation::TCFG& cfg) {
  QStringList origins;
  QStringList sources{cfg.HallUrl, cfg.RoomUrl};
  sources += cfg.BackgroundHosts;
  for (const QString& source : sources)
    if (const QString origin = OriginOf(source); !origin.isEmpty() && !origins.contains(origin)) origins << origin;
  return origins;
}

bool IsAllowedBackground(const QString& address, const QStringList& origins) {
  const QString origin = OriginOf(address);
  // An address that fails to parse or is not http(s) is refused even when the list is empty.
  return !origin.isEmpty() && origins.contains(origin);
}

}  // namespace orv::room
