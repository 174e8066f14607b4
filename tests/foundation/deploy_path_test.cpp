/*
 * Tests that findPathIgnoringCase rewrites a path with the letter case each component really has
 * on disk, using real folders and a file made in a temporary directory. Components that do not
 * exist keep the spelling they were asked with, after the components that were found. A second
 * test runs the same lookup on a relative path against a changed working directory.
 */
#include "foundation/deploy_path.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace orv::foundation {
namespace {

TEST(FindPathIgnoringCase, MatchesEachComponentOnDisk) {
  QTemporaryDir dir;
  ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("skin/Face")));
  QFile file(dir.filePath(QStringLiteral("skin/Face/-3.BMP")));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  // The root ends in a slash, so every case is built by plain concatenation and a correct answer
  // keeps that prefix unchanged.
  const QString root = dir.path() + QLatin1Char('/');
  struct Case {
    QString asked;
    QString found;
  };
  const Case cases[] = {
      {root + QStringLiteral("skin/Face/-3.BMP"), root + QStringLiteral("skin/Face/-3.BMP")},  // exact
      {root + QStringLiteral("SKIN/face/-3.bmp"), root + QStringLiteral("skin/Face/-3.BMP")},
      {root + QStringLiteral("Skin/FACE/"), root + QStringLiteral("skin/Face/")},
      // Missing parts are kept as asked, after the parts that were found.
      {root + QStringLiteral("Skin/Other/x.bmp"), root + QStringLiteral("skin/Other/x.bmp")},
      {root + QStringLiteral("SKIN/face/new.bmp"), root + QStringLiteral("skin/Face/new.bmp")},
      {QString(), QString()},
  };
  // The asked path is streamed into the failure message, so a failing row names itself.
  for (const Case& c : cases) EXPECT_EQ(findPathIgnoringCase(c.asked), c.found) << c.asked.toStdString();
}

TEST(FindPathIgnoringCase, WorksOnRelativePaths) {
  QTemporaryDir dir;
  ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("Config")));
  const QString previous = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(dir.path()));
  // The result stays relative: only the existing folder is corrected to "Config", and the missing
  // file keeps its asked spelling.
  EXPECT_EQ(findPathIgnoringCase(QStringLiteral("config/Global.ini")), QStringLiteral("Config/Global.ini"));
  QDir::setCurrent(previous);
}

}  // namespace
}  // namespace orv::foundation
