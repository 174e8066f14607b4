#pragma once
// Turning what the user typed into chat HTML, and what the room adds before
// sending it: the filtered words, the emotion codes and the font wrapper.
#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace orv::room {

// An embedded picture of the input box: its key and character position.
struct EmbeddedObject {
  int position = 0;
  std::int32_t key = 0;
};

// The box's text with "<" and ">" written "&lt" and "&gt" (no semicolon) and
// each embedded picture marked "<key>" at its position.
QString BuildPlainText(const QString& text, std::vector<EmbeddedObject> objects);

// The chat HTML of the box: spaces as "&nbsp;", markers replaced by picture
// tags (`findPicture` gives the key's file; a file of the program folder is
// written with "[[[APPPATH]]]"), the font wrapper, and every line but the
// first and last enclosed in "<div>". Empty text gives empty HTML.
QString BuildChatHtml(const QString& plainText, const std::function<QString(std::int32_t)>& findPicture,
                      const QString& moduleDir, std::uint16_t localHttpPort, const QFont& font, const QColor& color);

// `<tt style="FONT-SIZE: %dpt; COLOR: #RRGGBB; FONT-FAMILY: %s">html</tt>`, with <b> inside for a bold font;
// a font given in pixels is written in the points of the same size.
QString WrapInTt(const QString& html, const QFont& font, const QColor& color);

// The usable lines of a filter file: non-empty and not occurring in "**".
QStringList ReadFilterWords(const QString& path);
// The first word, in file order, that occurs in `text` (case matters); empty when none.
QString FindFilteredWord(const QString& text, const QStringList& words);
// Replaces filtered words one occurrence at a time by "**" until none is left.
QString ApplyFilter(QString html, const QStringList& words);

// "[n]" for n from 150 down to 0 becomes the emotion tag of n when the
// picture emotionDir + n + ".gif" exists.
QString ExpandEmotionCodes(QString html, const QString& emotionDir);

}  // namespace orv::room
