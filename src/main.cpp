/*
 * Starts the desktop host. It makes the platform from the command line and runs it with a factory
 * that builds the app context from embedded assets, build settings and the update key.
 */
#include "app/application.h"
#include "app/context.h"
#include "assets/embedded.h"
#include "build_config.h"
#include "platform/platform_factory.h"
#include "updater/update_key.h"

int main(int argc, char** argv) {
  auto platform = sevaro::platform::makePlatform(argc, argv);
  return sevaro::app::runHost(*platform, [] {
    return sevaro::app::buildContext({
        .assets = sevaro::assets::embeddedAssets(),
        .inlineScriptHashes = sevaro::assets::embeddedInlineScriptHashes(),
        .serviceHost = sevaro::build::kServiceHost,
        .updatePublicKey = sevaro::updater::kUpdatePublicKey,
        .devServer = sevaro::build::kDevServer,
        .icon = sevaro::assets::embeddedAppIcon(),
    });
  });
}
