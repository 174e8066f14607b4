#pragma once
// The room window in a room of an in-process reference server: five users
// enter (four through their own managers, one with the real window), chat,
// one leaves; a picture of the window is saved, and with idle seconds the
// processor time spent idle in the room afterwards is printed. With
// `liveMics` the server's media relay runs and three of the users take the
// public mics, sending the synthetic camera's pictures and tone.
#include <QSize>
#include <QString>

class QApplication;

namespace orv::room_demo {

int RunServerRoom(QApplication& app, const QString& deploy, const QString& picture, int idleSeconds,
                  QSize size = {1100, 720}, bool liveMics = false);

}  // namespace orv::room_demo
