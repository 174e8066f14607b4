#pragma once
// What a view does to a piece of HTML before it queues it: the program-folder
// placeholder becomes the folder's address, a local picture that does not
// exist gets the loading picture in its place, and the piece is enclosed in
// its own block.
#include <QString>

namespace orv::room {

// The body of a view is emptied as a whole once it has grown past this many characters.
inline constexpr int kViewResetLength = 22528;

// `appDir`: the program folder (absolute, ending in "/").
QString PrepareViewHtml(const QString& html, const QString& appDir);

}  // namespace orv::room
