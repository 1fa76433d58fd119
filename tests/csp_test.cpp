/*
 * Checks the Content-Security-Policy builders and the inline-script scanner. packagedPolicy builds
 * the full directive string from a host:port and a list of script hash sources, and
 * developmentPolicy returns a looser fixed policy. cspHashSource turns script text into a quoted
 * sha256 source, and inlineScriptsOf pulls the bodies of inline scripts out of HTML.
 */
#include "assets/csp.h"

#include <gtest/gtest.h>

#include "assets/inline_scripts.h"

namespace sevaro::assets {
namespace {

TEST(Csp, PackagedPolicyListsEveryDirective) {
  const std::string_view hashes[] = {"'sha256-AAA='", "'sha256-BBB='"};
  EXPECT_EQ(packagedPolicy("127.0.0.1:8443", hashes),
            "default-src 'self'; script-src 'self' 'sha256-AAA=' 'sha256-BBB='; "
            "style-src 'self' 'unsafe-inline'; img-src 'self' data: blob: https:; "
            "font-src 'self' data:; connect-src 'self' https://127.0.0.1:8443; "
            "object-src 'none'; base-uri 'self'; frame-ancestors 'none'");
}

TEST(Csp, PackagedPolicyWithoutInlineScriptsHasOnlySelfScripts) {
  // With no hashes, script-src holds only 'self' followed directly by "; ".
  const std::string policy = packagedPolicy("api.example.com:443", {});
  EXPECT_NE(policy.find("script-src 'self'; "), std::string::npos);
  EXPECT_NE(policy.find("connect-src 'self' https://api.example.com:443;"), std::string::npos);
  EXPECT_EQ(policy.find("unsafe-eval"), std::string::npos);
}

TEST(Csp, DevelopmentPolicyIsLooser) {
  const std::string policy = developmentPolicy();
  // Development allows eval and ws:, http: and https: connections, and has no frame-ancestors
  // directive.
  EXPECT_NE(policy.find("script-src 'self' 'unsafe-eval'"), std::string::npos);
  EXPECT_NE(policy.find("connect-src 'self' ws: http: https:"), std::string::npos);
  EXPECT_EQ(policy.find("frame-ancestors"), std::string::npos);
}

TEST(Csp, HashSourceIsBase64OfSha256) {
  struct Case {
    std::string text;
    const char* source;
  } cases[] = {
      {"alert('Hello, world.');", "'sha256-qznLcsROx4GACP2dm0UCKCzCG+HiZ1guq6ZZDob/Tng='"},
      {"", "'sha256-47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU='"},
      {"\n  doSomething();\n", "'sha256-HkL5lcSqjKquqgEw2BPMn4wK3EoQk+F9sLdFmYpIy1c='"},
  };
  // Each source is the quoted sha256- form. Empty text still yields a hash source, not an empty
  // string.
  for (const auto& c : cases) EXPECT_EQ(cspHashSource(c.text), c.source);
}

// Bodies are returned byte for byte, including their newlines. Tag names match without regard to
// case. Any src attribute, even a bare one, excludes the script, but data-src does not. A > inside
// quotes does not end the tag. Scripts inside comments, elements that are not exactly "script",
// and an unterminated script are skipped.
TEST(InlineScripts, FindsScriptsWithoutSrcExactlyAsWritten) {
  struct Case {
    const char* name;
    const char* html;
    std::vector<std::string_view> scripts;
  } cases[] = {
      {"module entry only",
       R"(<script type="module" crossorigin src="/assets/index.js"></script>)",
       {}},
      {"one inline",
       "<head><script>\n  doSomething();\n</script></head>",
       {"\n  doSomething();\n"}},
      {"upper case tags", "<SCRIPT>a()</SCRIPT>", {"a()"}},
      {"attribute with > in quotes", R"(<script data-x="a>b">b()</script>)", {"b()"}},
      {"data-src is not src", R"(<script data-src="x.js">c()</script>)", {"c()"}},
      {"bare src attribute", "<script src>d()</script>", {}},
      {"inside a comment", "<!-- <script>e()</script> --><script>f()</script>", {"f()"}},
      {"not a script element", "<scripts>g()</scripts>", {}},
      {"styles are not scripts", "<style>body{}</style>", {}},
      {"two scripts",
       "<script>h()</script><p></p><script type=module>i()</script>",
       {"h()", "i()"}},
      {"unterminated", "<script>j()", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(inlineScriptsOf(c.html), c.scripts) << c.name;
}

}  // namespace
}  // namespace sevaro::assets
