/*
 * Table-driven tests of three things: how resolveAsset maps a request onto an entry of the
 * fixture's table, how contentTypeFor picks a media type from a path, and what AssetServer::serve
 * returns. Each test builds an AssetFixture from path-to-content pairs. The server tests compare
 * each served body with kFiles. The broken-table test edits entries through mutableTable before it
 * builds the server.
 */
#include <gtest/gtest.h>

#include "assets/asset_server.h"
#include "assets/asset_table.h"
#include "assets/content_type.h"
#include "fakes/asset_fixture.h"

namespace sevaro::assets {
namespace {

using testing::AssetFixture;

// The favicon content is built with an explicit length of 4 so that its zero bytes stay in the
// string instead of ending it.
const std::map<std::string, std::string> kFiles{
    {"/index.html", "<!doctype html><title>app</title>"},
    {"/about.html", "<p>about</p>"},
    {"/docs/index.html", "<p>docs</p>"},
    {"/assets/index-abc.js", "console.log(1)"},
    {"/assets/index-abc.css", "body{}"},
    {"/assets/logo.svg", "<svg/>"},
    {"/favicon.ico", std::string("\0\0\1\0", 4)},
};

// Every case expects some asset. Absent, escaping, badly escaped, empty, relative or oversized
// paths all land on /index.html. Query and fragment suffixes are dropped, and extensionless paths
// reach the .html file or the folder's index.html.
TEST(AssetLookup, FollowsTheFallbackRules) {
  AssetFixture fixture(kFiles);
  struct Case {
    std::string request;
    const char* served;
  } cases[] = {
      {"/", "/index.html"},
      {"/index.html", "/index.html"},
      {"/assets/index-abc.js", "/assets/index-abc.js"},
      {"/about", "/about.html"},
      {"/docs", "/docs/index.html"},
      {"/docs/", "/docs/index.html"},
      {"/login", "/index.html"},  // a client route reloaded
      {"/home/reservations", "/index.html"},
      {"/assets/missing-123.js", "/index.html"},  // a script not in the table
      {"/assets/index-abc.js?v=2", "/assets/index-abc.js"},
      {"/assets/index-abc.js#top", "/assets/index-abc.js"},
      {"/%61bout", "/about.html"},  // percent escapes decoded
      {"/../index.html", "/index.html"},
      {"/assets/../../etc/passwd", "/index.html"},
      {"/assets/%2e%2e/%2e%2e/etc/passwd", "/index.html"},
      {"/%2e%2e", "/index.html"},
      {"/assets/%zz", "/index.html"},  // broken escape
      {"/assets/index-abc.js%00.png", "/index.html"},
      {"/assets/%", "/index.html"},
      {"", "/index.html"},
      {"relative/path", "/index.html"},
      {"/" + std::string(100000, 'a'), "/index.html"},
      {"/" + std::string(2000, '/') + "index.html", "/index.html"},
  };
  for (const auto& c : cases) {
    const EmbeddedAsset* asset = resolveAsset(fixture.table(), c.request);
    // ASSERT rather than EXPECT, because the next line dereferences asset. The request is cut to
    // 80 characters so that the 100000-character case keeps failure messages short.
    ASSERT_NE(asset, nullptr) << c.request.substr(0, 80);
    EXPECT_EQ(asset->path, c.served) << c.request.substr(0, 80);
  }
}

// Without /index.html in the table an unknown route yields nullptr, while a listed asset is still
// found.
TEST(AssetLookup, WithoutEntryPageFindsNothingForUnknownPaths) {
  AssetFixture fixture({{"/assets/app.js", "x"}});
  EXPECT_EQ(resolveAsset(fixture.table(), "/login"), nullptr);
  EXPECT_NE(resolveAsset(fixture.table(), "/assets/app.js"), nullptr);
}

// The expected types ignore case, count an extension only on the last segment (/dir.js/file),
// accept a bare /.html, and give application/octet-stream to anything unknown.
TEST(ContentType, FollowsTheExtension) {
  struct Case {
    const char* path;
    const char* type;
  } cases[] = {
      {"/index.html", "text/html"},
      {"/assets/a.js", "text/javascript"},
      {"/assets/a.css", "text/css"},
      {"/a.png", "image/png"},
      {"/a.svg", "image/svg+xml"},
      {"/manifest.json", "application/json"},
      {"/favicon.ico", "image/vnd.microsoft.icon"},
      {"/A.PNG", "image/png"},
      {"/font.woff2", "application/octet-stream"},
      {"/noextension", "application/octet-stream"},
      {"/dir.js/file", "application/octet-stream"},
      {"/.html", "text/html"},
  };
  for (const auto& c : cases) EXPECT_EQ(contentTypeFor(c.path), c.type) << c.path;
}

// Only the HTML responses carry Content-Security-Policy, with the constructor's string as its
// value. The expected body comes from resolving the request again, so /login is compared with the
// entry page.
TEST(AssetServer, ServesDecompressedBodiesWithTypeAndPolicyOnHtml) {
  AssetFixture fixture(kFiles);
  AssetServer server(fixture.table(), "default-src 'self'");
  struct Case {
    const char* request;
    const char* type;
    bool hasPolicy;
  } cases[] = {
      {"/", "text/html", true},
      {"/login", "text/html", true},
      {"/assets/index-abc.js", "text/javascript", false},
      {"/assets/index-abc.css", "text/css", false},
      {"/assets/logo.svg", "image/svg+xml", false},
      {"/favicon.ico", "image/vnd.microsoft.icon", false},
  };
  for (const auto& c : cases) {
    auto response = server.serve(c.request);
    ASSERT_TRUE(response) << c.request;
    EXPECT_EQ(response->status, 200);
    EXPECT_EQ(response->contentType, c.type);
    const auto& path = resolveAsset(fixture.table(), c.request)->path;
    EXPECT_EQ(response->body, kFiles.at(std::string(path))) << c.request;
    std::map<std::string, std::string> headers(response->headers.begin(), response->headers.end());
    EXPECT_EQ(headers["Content-Type"], c.type);
    EXPECT_EQ(headers.contains("Content-Security-Policy"), c.hasPolicy) << c.request;
    if (c.hasPolicy) {
      EXPECT_EQ(headers["Content-Security-Policy"], "default-src 'self'");
    }
  }
}

// A recorded size larger than the stream and a truncated compressed stream each make serve return
// nothing for that asset only. A table without an entry page also serves nothing for an unknown
// route.
TEST(AssetServer, ReportsABrokenTable) {
  AssetFixture fixture(kFiles);
  auto& table = fixture.mutableTable();
  for (auto& asset : table) {
    if (asset.path == "/about.html") asset.size += 1;  // stream shorter than recorded
    // Keeps only the first two compressed bytes.
    if (asset.path == "/assets/index-abc.css") asset.compressed = asset.compressed.first(2);
  }
  AssetServer server(table, "");
  EXPECT_FALSE(server.serve("/about.html"));
  EXPECT_FALSE(server.serve("/assets/index-abc.css"));
  EXPECT_TRUE(server.serve("/"));

  AssetFixture noEntry({{"/assets/app.js", "x"}});
  EXPECT_FALSE(AssetServer(noEntry.table(), "").serve("/login"));
}

}  // namespace
}  // namespace sevaro::assets
