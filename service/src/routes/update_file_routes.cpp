/*
 * Serves files of the updates folder raw. Any file that read refuses, whether missing or outside
 * the folder, becomes the same 404, and Cache-Control no-store keeps responses from being cached.
 */
#include "routes/routes.hpp"
#include "routes/update_files.hpp"

namespace sevaro::routes {

void addUpdateFiles(Router& router, const std::filesystem::path& folder) {
  router.getRaw("/sevaro-updates/(.+)", [folder](const Request& request, Response& response) {
    auto file = update_files::read(folder, request.matches[1]);
    if (!file) {
      writeError(response, ApiError{404, 404, "文件不存在"});
      return;
    }
    response.setHeader("Cache-Control", "no-store");
    response.setContent(std::string(file->content.begin(), file->content.end()), file->contentType);
  });
}

}  // namespace sevaro::routes
