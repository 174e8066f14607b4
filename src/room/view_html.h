#pragma once
// What a view does to a piece of HTML before it queues it: the program-folder
// placeholder becomes the folder's address, a local picture that does not
// exist gets the loading picture in its place, and the piece is enclosed in
// its own block.
#include <QString>

namespace orv::room {

// A view's body is kept within this many characters: its oldest lines are
// dropped first, and a single longer line is cut and ends in kViewCutMark.
inline constexpr int kViewResetLength = 22528;
inline constexpr char kViewCutMark[] = "……（消息过长，其余部分已省略）";

// `appDir`: the program folder (absolute, ending in "/").
QString PrepareViewHtml(const QString& html, const QString& appDir);

}  // namespace orv::room
