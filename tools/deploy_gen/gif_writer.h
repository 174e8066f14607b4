#pragma once
// A small animated-GIF writer for the generated user-type icons: a fixed
// 16-colour palette per file, transparent colour 0, frames coded with the
// simplest valid LZW stream (a clear code before the table would grow past
// the first code width), looping for ever. Qt reads GIFs but cannot write them.
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>

namespace orv::deploygen {

// `frames` are drawn on a transparent background; every pixel is mapped to
// the nearest palette colour (alpha below 128: transparent). `delayCs` is the
// time per frame in hundredths of a second.
QByteArray EncodeAnimatedGif(const QList<QImage>& frames, const QList<QColor>& palette, int delayCs);

}  // namespace orv::deploygen
