// What messages echo of the command line.
#include <gtest/gtest.h>

#include <string>

#include "runtime/messages.h"

namespace {

TEST(Shown, EchoesCommandLineTextOnOneShortLine) {
  struct Case {
    std::string text, shows;
  };
  const Case cases[] = {
      {"out.png", "out.png"},
      {"a\nb\tc\\d", "a\\nb\\tc\\\\d"},
      {"\x1b[2J", "\\x1b[2J"},
      {"\xff\xfe", "\\xff\\xfe"},
      {"\xc2\x9b", "\\u009b"},
      // No character: overlong sequences (a slash, a NUL, a CSI), surrogates
      // and past U+10FFFF; and, shown as they are, the characters at their edges.
      {"a\xc0\xaf" "b", "a\\xc0\\xafb"},
      {"\xc0\x80", "\\xc0\\x80"},
      {"\xe0\x82\x9b", "\\xe0\\x82\\x9b"},
      {"\xf0\x80\x80\xaf", "\\xf0\\x80\\x80\\xaf"},
      {"\xed\xa0\x80", "\\xed\\xa0\\x80"},
      {"\xed\xbf\xbf", "\\xed\\xbf\\xbf"},
      {"\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
      {"\xf7\xbf\xbf\xbf", "\\xf7\\xbf\\xbf\\xbf"},
      {"\xdf\xbf\xe0\xa0\x80\xed\x9f\xbf\xee\x80\x80\xf0\x90\x80\x80\xf4\x8f\xbf\xbf",
       "\xdf\xbf\xe0\xa0\x80\xed\x9f\xbf\xee\x80\x80\xf0\x90\x80\x80\xf4\x8f\xbf\xbf"},
      {"図形.png", "図形.png"},
      {std::string(40, 'a') + std::string(30, 'b') + "図",
       std::string(40, 'a') + "..." + std::string(19, 'b') + "図 [cut from 73 bytes]"},
  };
  for (const Case& c : cases) EXPECT_EQ(rt::shown(c.text), c.shows) << c.text;
  std::string huge(131000, 'k');
  EXPECT_LT(rt::shown(huge).size(), 100u);
}

}  // namespace
