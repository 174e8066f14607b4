// rotora_art FOLDER: writes the wheel game's deployment data into FOLDER
// ("png/" pictures, "FormSkin/" skin, "sound/" waves).
#include <QDir>
#include <QGuiApplication>
#include <cstdio>

#include "wheel_art.h"
#include "wheel_sounds.h"

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: rotora_art FOLDER\n");
    return 2;
  }
  const QDir root(QString::fromLocal8Bit(argv[1]));
  for (const char* sub : {"png", "FormSkin", "sound"}) root.mkpath(QLatin1String(sub));
  const bool ok =
      rotora_art::WritePictures(root.filePath(QStringLiteral("png")), root.filePath(QStringLiteral("FormSkin"))) &&
      rotora_art::WriteSounds(root.filePath(QStringLiteral("sound")));
  if (!ok) std::fprintf(stderr, "rotora_art: could not write into %s\n", argv[1]);
  return ok ? 0 : 1;
}
