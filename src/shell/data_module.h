#pragma once
// Tdm, the data module: one instance for the life of the program. It applies
// the skin to every window (panel colours, skinned controls, pictures of
// buttons and picture controls named after the component), offers the
// skinned message and input boxes, and holds the small pictures that lists
// draw: user-type icons with their animations, state icons, faces and the
// video logo. Every picture file is optional.
#include <QObject>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <vector>

#include "shell/skin.h"

class QAbstractButton;
class QWidget;

namespace orv::shell {

class Tdm final : public QObject {
  Q_OBJECT
 public:
  // Components with this tag keep their own colours and pictures.
  static constexpr int kNoSkinTag = 99;

  // Loads the pictures and the skin from the program folder `appDir`
  // (ending in "/"). Becomes the instance that dm() returns.
  explicit Tdm(const QString& appDir, QObject* parent = nullptr);
  ~Tdm() override;

  // Skins `window` and its components (in creation order), then loads the
  // pictures named after them.
  void ApplySkin(QWidget* window) const;
  // For each button and picture label of `window`: the picture "skin/" + its
  // objectName + ".bmp" (buttons also "over.bmp" and "Down.bmp" for hover
  // and pressed; labels also ".png"), where it exists.
  void LoadSkinImages(QWidget* window) const;

  // Makes `button` a picture button with up to three pictures (paths; each
  // used only when its file exists). False when the normal picture is missing.
  static bool SetButtonPictures(QAbstractButton* button, const QString& normal, const QString& over,
                                const QString& down);

  // True and the picture of user type `userType` (0 … 40) when its icon exists;
  // a missing picture never shifts another type's icon.
  bool GetUserTypeIcon(int userType, QPixmap& picture) const;
  // The animated picture's path of user type `userType`; empty when it has none.
  QString GetUserTypeAnimation(int userType) const;
  // `number` is 1-based: false for 0; the picture number - 1 when it exists.
  bool GetStateIcon(int number, QPixmap& picture) const;
  // The 20 x 20 picture of face `faceNumber`; null when that face file is missing.
  QPixmap FaceImage(int faceNumber) const;

  // How many user types have an icon.
  int UserTypeIconCount() const;
  int StateIconCount() const { return static_cast<int>(StateIcons.size()); }
  int FaceImageCount() const { return static_cast<int>(FaceImages.size()); }
  const QPixmap& VideoLogo() const { return VideoLogo_; }
  const SkinData& Skin() const { return skin_; }
  const QString& AppDirectory() const { return appDir_; }

  // Maps "宋体" and the other font names of the texts to an installed CJK font.
  static void InstallFontSubstitutions();
  // The font names the texts use ("宋体", …) and the CJK fonts that stand in for them.
  static QStringList TextFontNames();
  static QStringList CjkFonts();

 private:
  void LoadUserTypeIcons();
  void LoadStateIcons();
  void LoadFaces();

  QString appDir_;
  SkinData skin_;
  std::vector<QPixmap> UserTypeIcons;  // by user type; null: no icon
  QStringList UserTypeAnimations;      // by user type; empty: no animation
  std::vector<QPixmap> StateIcons;
  std::vector<QPixmap> FaceImages;  // 20 x 20, faces that exist, ascending
  std::vector<int> FaceNumbers;     // face number of each entry of FaceImages
  QPixmap VideoLogo_;
};

// The data module of the program; null before it is created.
Tdm* dm();

}  // namespace orv::shell
