#pragma once
// Which background picture addresses of the room record a view may load: the
// room record comes from the network, so only pictures from the server's own
// web address (the hall's and the room's pages) or from a site the
// configuration names are taken.
#include <QString>
#include <QStringList>

namespace orv::foundation {
class TCFG;
}

namespace orv::room {

// The origins ("scheme://host:port") a background may come from: those of
// the hall and room addresses of the selected server and of its
// "background_hosts" list.
QStringList BackgroundOrigins(const foundation::TCFG& cfg);

// True for an http(s) address whose origin is one of `origins`.
bool IsAllowedBackground(const QString& address, const QStringList& origins);

}  // namespace orv::room
