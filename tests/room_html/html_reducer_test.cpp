// The reducer of received chat HTML: what chat needs stays, everything that
// could run, load or navigate goes, and the output is stable under a second pass.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "room/html/html_reducer.h"

using orv::room::html::ReduceReceivedHtml;

namespace {

// Each table row: `name` is streamed into the failure message so a failing row names itself, `in`
// goes to ReduceReceivedHtml, and `out` must match exactly. Both are std::string so that embedded
// NUL bytes survive, as in the control-character row built with an explicit length of 5.
struct Case {
  const char* name;
  std::string in;
  std::string out;
};

// Kept markup is also rewritten into one form. Style property names are lower-cased while their
// values stay (`FONT-SIZE` becomes `font-size`, `#FF0000` stays), and picture tags come out as
// upper-case `IMG` with a double-quoted src and an upper-case `[[[APPPATH]]]`. Unquoted attribute
// values get double quotes, legacy references such as `&lt` get their semicolon, and a bare `&` or
// angle bracket is escaped. Open elements are closed in reverse order, and end tags with no open
// element are dropped.
TEST(HtmlReducer, KeepsWhatChatNeeds) {
  const Case cases[] = {
      {"plain text", "hello 你好", "hello 你好"},
      {"font wrapper of the input box",
       R"~(<tt style="FONT-SIZE: 9pt; COLOR: #FF0000; FONT-FAMILY: 宋体"><b>hi</b></tt>)~",
       R"~(<tt style="font-size: 9pt; color: #FF0000; font-family: 宋体"><b>hi</b></tt>)~"},
      {"emotion of the program folder", R"~(a<IMG src="[[[APPPATH]]]Emotion/12.gif">b)~",
       R"~(a<IMG src="[[[APPPATH]]]Emotion/12.gif">b)~"},
      {"lower-case picture tag is written as the view expects", R"~(<img src='[[[apppath]]]Emotion/3.gif'>)~",
       R"~(<IMG src="[[[APPPATH]]]Emotion/3.gif">)~"},
      {"user link", R"~(<a href="userid:10001">小明</a>)~", R"~(<a href="userid:10001">小明</a>)~"},
      {"lines and blocks", "a<br>b<div>c</div><p align=center>d</p>", R"~(a<br>b<div>c</div><p align="center">d</p>)~"},
      {"legacy references of the input box get their semicolon", "1 &lt 2 &gt 0&nbsp;x", "1 &lt; 2 &gt; 0&nbsp;x"},
      {"a bare ampersand", "fish & chips", "fish &amp; chips"},
      {"a lone angle bracket is text", "1 < 2 > 0", "1 &lt; 2 &gt; 0"},
      {"unclosed elements are closed", "<b><i>x", "<b><i>x</i></b>"},
      {"stray end tags go", "x</b></div>", "x"},
      {"overlapping end closes the inner element", "<b><i>x</b>y</i>", "<b><i>x</i></b>y"},
      {"font attributes", R"~(<font color="#00FF00" size=+1 face='Arial'>f</font>)~",
       R"~(<font color="#00FF00" size="+1" face="Arial">f</font>)~"},
  };
  for (const auto& c : cases) EXPECT_EQ(ReduceReceivedHtml(c.in), c.out) << c.name;
}

// Absolute sizes are clamped, not dropped: points to 6..36 (9999pt gives 36pt, 0.01pt gives 6pt),
// and pixels to 8..48 (1e9PX gives 48px, -5px gives 8px). Relative (`%`, `em`) and viewport (`vw`)
// sizes are removed outright, since nesting would multiply them; any other declarations in the
// same attribute stay. The `<font size>` attribute is clamped to 7, with relative values held to
// +4 and -2. A non-numeric size drops only that attribute, and nested `big` collapses to a single
// one.
TEST(HtmlReducer, FontSizesStayWithinWhatAChatLineMayTake) {
  const Case cases[] = {
      {"points within the range", R"~(<span style="font-size: 12pt">a</span>)~", R"~(<span style="font-size: 12pt">a</span>)~"},
      {"huge points", R"~(<span style="font-size: 9999pt">a</span>)~", R"~(<span style="font-size: 36pt">a</span>)~"},
      {"huge pixels", R"~(<span style="FONT-SIZE: 1e9PX; color: red">a</span>)~",
       R"~(<span style="font-size: 48px; color: red">a</span>)~"},
      {"vanishing points", R"~(<span style="font-size: 0.01pt">a</span>)~", R"~(<span style="font-size: 6pt">a</span>)~"},
      {"negative size", R"~(<span style="font-size: -5px">a</span>)~", R"~(<span style="font-size: 8px">a</span>)~"},
      {"relative units compound when nested",
       R"~(<span style="font-size: 500%"><span style="font-size: 9em">a</span></span>)~", "<span><span>a</span></span>"},
      {"viewport units", R"~(<span style="font-size: 100vw; color: red">a</span>)~", R"~(<span style="color: red">a</span>)~"},
      {"a keyword", R"~(<span style="font-size: XX-Large">a</span>)~", R"~(<span style="font-size: xx-large">a</span>)~"},
      {"font size attribute", R"~(<font size=99>a</font><font size="+9">b</font><font size=-7>c</font>)~",
       R"~(<font size="7">a</font><font size="+4">b</font><font size="-2">c</font>)~"},
      {"font size attribute that is no number", R"~(<font size="+x" color=red>a</font>)~", R"~(<font color="red">a</font>)~"},
      {"nested big grows once", "<big><big><big>a</big></big></big>", "<big>a</big>"},
  };
  for (const Case& c : cases) EXPECT_EQ(ReduceReceivedHtml(c.in), c.out) << c.name;
}

// Elements whose content could run or load (script, style, iframe, object, svg) go together with
// their content. An unclosed script swallows the rest, and an end tag split across string literals
// does not end it. Unknown elements such as marquee lose only their tags. A picture survives only
// with a `[[[APPPATH]]]` source that has no `..` and no query; otherwise the whole tag goes. Any
// href other than a plain `userid:` number is removed while the `a` element stays. A style
// attribute left empty is omitted. Control characters and invalid UTF-8 bytes each become the
// three-byte UTF-8 replacement character.
TEST(HtmlReducer, RemovesWhatCouldRunLoadOrNavigate) {
  const Case cases[] = {
      {"script with content", "a<script>alert(1)</script>b", "ab"},
      {"script in upper case with attributes", "a<SCRIPT type=text/javascript>x()</SCRIPT >b", "ab"},
      {"script never closed swallows the rest", "a<script>alert(1)", "a"},
      {"fake end inside script text", "<script>var s='</scr'+'ipt>';alert(1)</script>z", "z"},
      {"style sheet", "<style>body{background:url(http://x/)}</style>t", "t"},
      {"event handler on a picture", R"~(<img src="[[[APPPATH]]]Emotion/1.gif" onerror="alert(1)">)~",
       R"~(<IMG src="[[[APPPATH]]]Emotion/1.gif">)~"},
      {"event handler on text formatting", R"~(<b onmouseover="alert(1)" onclick=x>b</b>)~", "<b>b</b>"},
      {"remote picture", R"~(<img src="http://evil.example/p.gif">x)~", "x"},
      {"protocol-relative picture", R"~(<img src="//evil.example/p.gif">x)~", "x"},
      {"local file outside the program folder", R"~(<IMG src="file:///etc/passwd">x)~", "x"},
      {"climbing out of the program folder", R"~(<img src="[[[APPPATH]]]../../etc/x.gif">x)~", "x"},
      {"query on a local picture", R"~(<img src="[[[APPPATH]]]a.gif?http://x">x)~", "x"},
      {"javascript link", R"~(<a href="javascript:alert(1)">x</a>)~", "<a>x</a>"},
      {"web link", R"~(<a href="http://evil.example/">x</a>)~", "<a>x</a>"},
      {"user link with a payload", R"~(<a href="userid:1&quot;onclick=alert(1)">x</a>)~", "<a>x</a>"},
      {"iframe with content", R"~(<iframe src="http://x/">inner</iframe>y)~", "y"},
      {"object and embed", R"~(<object data="x.swf"><embed src="x.swf"></object>z)~", "z"},
      {"svg with script", R"~(<svg onload=alert(1)><script>alert(2)</script></svg>z)~", "z"},
      {"style attribute with a remote picture",
       R"~(<span style="background:url(http://x/a.png); color: red">s</span>)~",
       R"~(<span style="color: red">s</span>)~"},
      {"style attribute with an expression", R"~(<span style="color: expression(alert(1))">s</span>)~",
       "<span>s</span>"},
      {"comment", "a<!-- <script>alert(1)</script> -->b", "ab"},
      {"conditional comment", "a<!--[if IE]><script>x</script><![endif]-->b", "ab"},
      {"doctype and processing instruction", "<!DOCTYPE html><?xml x?>t", "t"},
      {"meta refresh", R"~(<meta http-equiv="refresh" content="0;url=http://x/">t)~", "t"},
      {"base and link", R"~(<base href="http://x/"><link rel=stylesheet href="http://x/a.css">t)~", "t"},
      {"form and input", R"~(<form action="http://x/"><input name=a></form>t)~", "t"},
      {"unknown element keeps its text", "<marquee>m</marquee>", "m"},
      {"attribute that breaks out of its quotes", R"~(<font color='x" onmouseover="alert(1)'>f</font>)~",
       "<font>f</font>"},
      {"control characters",
       std::string("a\0b\x07"
                   "c",
                   5),
       "a\xEF\xBF\xBD"
       "b\xEF\xBF\xBD"
       "c"},
      {"invalid UTF-8", "a\xC3(b\xFF", "a\xEF\xBF\xBD(b\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) EXPECT_EQ(ReduceReceivedHtml(c.in), c.out) << c.name;
}

// Whatever comes in, the output holds no markup that could run or load, and
// a second pass changes nothing (the output is already in reduced form).
TEST(HtmlReducer, RandomMarkupIsStableAndInert) {
  // The fragments are chosen so that random joins make partial tags, unbalanced quotes, handlers,
  // addresses, comments, bare entities and multi-byte text.
  const std::string pieces[] = {"<",         ">",         "</",       "<script>", "</script>",     "<b>",
                                "</b>",      "<img src=", "\"",       "'",        "[[[APPPATH]]]", "Emotion/1.gif",
                                "http://x/", "onerror=",  "alert(1)", "<a href=", "userid:12",     "javascript:",
                                "&",         "&lt",       ";",        " ",        "<!--",          "-->",
                                "<style>",   "url(",      "<div>",    "style=",   "color:red",     "<svg",
                                "/",         "=",         "中文"};
  // The fixed seed makes any failure reproducible. Each of the 3000 rounds joins 0 to 39
  // fragments, because `rng() % 40` yields 0..39.
  std::mt19937 rng(12345);
  for (int round = 0; round < 3000; ++round) {
    std::string in;
    const int n = static_cast<int>(rng() % 40);
    for (int i = 0; i < n; ++i) in += pieces[rng() % std::size(pieces)];
    const std::string once = ReduceReceivedHtml(in);
    // Idempotence: reducing the output again must give it back unchanged.
    EXPECT_EQ(ReduceReceivedHtml(once), once) << in;
    std::string lower = once;
    // The output is lower-cased before searching so that upper-case forms such as `<SCRIPT` cannot
    // slip past. The cast to unsigned char is needed because passing a negative char, as the bytes
    // of 中文 would be, to std::tolower is undefined.
    for (auto& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    for (const char* bad : {"<script", "<svg", "<style", "<!--"})
      EXPECT_EQ(lower.find(bad), std::string::npos) << bad << " from " << in << " -> " << once;
    // Inside the tags: no handlers, no addresses but the program folder's and users'.
    for (std::size_t lt = lower.find('<'); lt != std::string::npos; lt = lower.find('<', lt + 1)) {
      // If no `>` follows, find returns npos and the length `npos - lt` runs past the end, so
      // substr takes the rest of the string as the tag.
      const std::string tag = lower.substr(lt, lower.find('>', lt) - lt);
      // These substrings are checked only inside tags, because text between tags may legitimately
      // contain `http` or `//`.
      for (const char* bad : {"onerror", "javascript:", "http", "url(", "//"})
        EXPECT_EQ(tag.find(bad), std::string::npos) << bad << " from " << in << " -> " << once;
    }
  }
}

// Of 10000 nested opening `b` tags, exactly 64 remain, so the nesting depth is capped at 64. The
// capped output must also survive a second pass unchanged.
TEST(HtmlReducer, DeepNestingIsBounded) {
  std::string in;
  for (int i = 0; i < 10000; ++i) in += "<b>";
  const std::string out = ReduceReceivedHtml(in);
  std::size_t opens = 0;
  // Searching on from p + 1 counts every occurrence; `<b>` cannot overlap itself, so no match is
  // counted twice.
  for (std::size_t p = out.find("<b>"); p != std::string::npos; p = out.find("<b>", p + 1)) ++opens;
  EXPECT_EQ(opens, 64u);
  EXPECT_EQ(ReduceReceivedHtml(out), out);
}

}  // namespace
