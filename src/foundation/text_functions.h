#pragma once
// Small text, path and file helpers shared by both programs. Searches find the
// first occurrence and are case-sensitive.
#include <QString>
#include <cstdint>

namespace orv::foundation {

// The part of `text` before the first `marker`; empty when it does not occur.
QString TextBefore(const QString& text, const QString& marker);
// The part after the first `marker`; the whole text when it does not occur.
QString TextAfter(const QString& text, const QString& marker);
// TextBefore(TextAfter(text, opening), closing) when `opening` occurs and the
// first `closing` does not start the text; empty otherwise. So "a[[[12]]]b"
// gives "12" and a text that starts with "]]]" gives nothing.
QString TextBetween(const QString& text, const QString& opening, const QString& closing);

// "file://" followed by the (absolute) path with every space written "%20",
// so "/opt/a b/x.htm" gives "file:///opt/a%20b/x.htm".
QString PathToFileUrl(const QString& path);
// The exact reverse: the part after "file://" (the whole text when it does not
// occur) with every "%20" read as a space.
QString FileUrlToPath(const QString& url);
// PathToFileUrl of the program's folder (ending in "/").
QString AppDirUrl();

// The longest start of `text` that takes at most `maxBytes` bytes in GBK,
// never ending inside a character (short texts of records and tables).
QString CutToGbkBytes(const QString& text, int maxBytes);

// "a.b.c.d" of an IPv4 address in network order.
QString AddressToDottedText(std::uint32_t address);

// The whole GBK text file (found ignoring letter case), each line followed by
// "\n" whatever its line break was; empty when the file is missing or cannot
// be read.
QString ReadTextFile(const QString& path);

}  // namespace orv::foundation
