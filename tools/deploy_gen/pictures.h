#pragma once
// The pictures of the deployment data, drawn with QPainter.
#include <QImage>
#include <QList>
#include <QString>

namespace orv::deploygen {

// Rank badge of user type n (0 … 40), 16 x 16; `phase` animates the glow of
// the highest ranks (0 for the still picture).
QImage UserTypeIcon(int n, int phase = 0);
// State icon v_n (0 … 5): camera, microphone, away and the like, 16 x 16.
QImage StateIcon(int n);
// Face n (0 … 99) at `side` pixels (40 for "-2.bmp", 20 for "-3.bmp"); the
// pixel (1, 1) carries the background that lists treat as transparent.
QImage Face(int n, int side);
// Tab picture of the hall, 80 x 26.
QImage TabPicture(bool active);
// Login window background, 400 x 300.
QImage LoginBackground();
// Skin background (its pixel (50, 50) is the panel colour), 100 x 100.
QImage SkinBackground();
// Picture button of the hall's top bar with its caption, in three states.
QImage TopBarButton(const QString& caption, int state);  // 0 normal, 1 hover, 2 pressed
// The video window's logo, 160 x 120.
QImage VideoLogo();
// The favourite room list's picture, 40 x 20.
QImage FavoriteRoomPicture();
// The IM video volume bar: its background ("img_volume_bg.BMP") and the
// foreground whose left part shows the level ("img_volume.BMP"), 320 × 8.
QImage VolumeBarPicture(bool foreground);
// The tray and window icon, 32 x 32.
QImage TrayIcon();

}  // namespace orv::deploygen
