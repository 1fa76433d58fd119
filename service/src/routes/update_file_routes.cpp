#include "routes/routes.hpp"
#include "routes/update_files.hpp"

namespace sevaro::routes {

void addUpdateFiles(Router& router, const std::filesystem::path& folder) {
  router.getRaw("/sevaro-updates/(.+)", [folder](const httplib::Request& request,
                                                 httplib::Response& response) {
    auto file = update_files::read(folder, request.matches[1].str());
    if (!file) {
      writeError(response, ApiError{404, 404, "文件不存在"});
      return;
    }
    response.set_header("Cache-Control", "no-store");
    response.set_content(file->content.data(), file->content.size(), file->contentType);
  });
}

}  // namespace sevaro::routes
