/*
 * Checks the helpers that put text into page scripts. jsStringLiteral makes a double-quoted
 * literal that is also valid JSON, policyScript embeds a policy text through it, and withAppOrigin
 * replaces each @APP_ORIGIN@ marker with the origin as such a literal.
 */
#include "bridge/page_scripts.h"

#include <gtest/gtest.h>

#include <string>

#include "bridge/json.h"

namespace sevaro::bridge {
namespace {

TEST(JsStringLiteral, EscapesWhatCouldEndOrBreakTheLiteral) {
  struct Case {
    const char* name;
    std::string text;
    std::string literal;
  } cases[] = {
      {"empty", "", R"("")"},
      {"plain", "sevaro://app", R"("sevaro://app")"},
      {"double quote", R"(a"b)", R"("a\"b")"},
      {"single quote stays", "default-src 'self'", R"("default-src 'self'")"},
      {"backslash", R"(a\b\)", R"("a\\b\\")"},
      {"escaped quote stays escaped", R"(\")", R"("\\\"")"},
      {"newline, return, tab", "a\nb\rc\td", R"("a\nb\rc\td")"},
      {"other control characters", std::string("a\x01z\x1f", 4) + std::string(1, '\0'),
       R"("a\u0001z\u001f\u0000")"},
      {"line and paragraph separators", "a\u2028b\u2029c", R"("a\u2028b\u2029c")"},
      {"end of a script element", "</script><script>alert(1)</script>",
       R"("\u003c/script>\u003cscript>alert(1)\u003c/script>")"},
      {"HTML comment opener", "<!--", R"("\u003c!--")"},
      {"non-ASCII stays as UTF-8", "预订 café 🍽", "\"预订 café 🍽\""},
      {"next to the separators", "\u2027\u202a", "\"\u2027\u202a\""},
  };
  for (const auto& c : cases) {
    const std::string literal = jsStringLiteral(c.text);
    EXPECT_EQ(literal, c.literal) << c.name;
    // Every literal is JSON too, and reads back as the text it was made from.
    EXPECT_EQ(Json::parse(literal).get<std::string>(), c.text) << c.name;
  }
}

TEST(PolicyScript, CarriesThePolicyAsOneLiteral) {
  // The quotes and newline in the policy are escaped inside the single literal.
  const std::string script = policyScript("default-src 'self'; connect-src \"x\"\n");
  EXPECT_NE(script.find(R"(const policy = "default-src 'self'; connect-src \"x\"\n";)"),
            std::string::npos)
      << script;
  // The policy is applied through a meta element's httpEquiv.
  EXPECT_NE(script.find("meta.httpEquiv = 'Content-Security-Policy'"), std::string::npos);
}

TEST(WithAppOrigin, FillsEveryMarkerWithTheOriginAsALiteral) {
  struct Case {
    std::string script;
    std::string origin;
    std::string expected;
  } cases[] = {
      {"const appOrigin = @APP_ORIGIN@;", "sevaro://app", R"(const appOrigin = "sevaro://app";)"},
      {"a(@APP_ORIGIN@) b(@APP_ORIGIN@)", "http://127.0.0.1:1420",
       R"(a("http://127.0.0.1:1420") b("http://127.0.0.1:1420"))"},
      {"@APP_ORIGIN@", R"(x"; alert(1); ")", R"("x\"; alert(1); \"")"},
      // The filled-in origin is not searched again.
      {"@APP_ORIGIN@", "@APP_ORIGIN@", R"("@APP_ORIGIN@")"},
      {"no marker", "sevaro://app", "no marker"},
      {"", "sevaro://app", ""},
  };
  // An origin with quotes cannot break out of its literal, a marker inside the origin is left as
  // it is, and text without a marker comes back unchanged.
  for (const auto& c : cases) EXPECT_EQ(withAppOrigin(c.script, c.origin), c.expected) << c.script;
}

}  // namespace
}  // namespace sevaro::bridge
