/*
 * Turns the page's notice.show, file.saveText and webview.print calls into work for the desktop
 * services. Arguments are checked first with noticeFrom, checkSuggestedName and checkLength. The
 * request then goes to the Notifier, SaveDialog or PagePrinter, and the Reply captured in each
 * callback answers when that service calls back. Saved text is written with writeFileAtomically to
 * the path the user picked. The constructor wires the notifier's click handler to
 * onNoticeActivated_, so the services must stay alive as long as the commands.
 */
#include "desktop/desktop_commands.h"

#include <algorithm>
#include <tuple>
#include <utility>

#include "bridge/wire.h"
#include "desktop/atomic_file.h"

namespace sevaro::desktop {

namespace {

using bridge::ArgType;
using bridge::Json;
using bridge::Reply;
namespace op = bridge::op;

// Compares bytes, not characters: a 100-character title whose characters take 3 bytes each is 300
// bytes and fails the 256-byte title limit. The error reads "<operation>: argument <name> is
// longer than <limit> bytes".
std::expected<void, std::string> checkLength(std::string_view operation, std::string_view argument,
                                             std::string_view value, std::size_t maxBytes) {
  if (value.size() > maxBytes) {
    return std::unexpected(std::string(operation) + ": argument " + std::string(argument) +
                           " is longer than " + std::to_string(maxBytes) + " bytes");
  }
  return {};
}

// ASCII control bytes 0x00 to 0x1f and DEL. Bytes of multi-byte UTF-8 characters are 0x80 or
// above, so non-ASCII names pass.
bool isControl(unsigned char c) { return c < 0x20 || c == 0x7f; }

}  // namespace

// Refuses an empty key before any length check. It then checks key, title and body in that order
// against their own limits, and only the first failure is reported.
std::expected<Notice, std::string> noticeFrom(const Json& args) {
  Notice notice{args["key"].get<std::string>(), args["title"].get<std::string>(),
                args["body"].get<std::string>()};
  if (notice.key.empty()) {
    return std::unexpected(std::string(op::kNoticeShow) + ": argument key is empty");
  }
  // The tuples hold pointers, so the loop checks the notice's own strings in place.
  for (const auto& [name, value, limit] :
       {std::tuple{"key", &notice.key, kMaxNoticeKeyBytes},
        std::tuple{"title", &notice.title, kMaxNoticeTitleBytes},
        std::tuple{"body", &notice.body, kMaxNoticeBodyBytes}}) {
    if (auto fits = checkLength(op::kNoticeShow, name, *value, limit); !fits) {
      return std::unexpected(fits.error());
    }
  }
  return notice;
}

// Runs three tests in order. "", "." and ".." pass the character test but name no file, so they
// are refused first. Then any slash, backslash, colon or control byte is refused. Last comes the
// 255-byte limit. "report.txt" passes, while "a/b.txt" and "C:x" fail the second test.
std::expected<void, std::string> checkSuggestedName(std::string_view name) {
  const std::string operation(op::kFileSaveText);
  if (name.empty() || name == "." || name == "..") {
    return std::unexpected(operation + ": argument suggestedName is no file name");
  }
  if (std::ranges::any_of(name, [](char c) {
        return c == '/' || c == '\\' || c == ':' || isControl(static_cast<unsigned char>(c));
      })) {
    return std::unexpected(operation +
                           ": argument suggestedName must be a bare file name, without a folder");
  }
  return checkLength(op::kFileSaveText, "suggestedName", name, kMaxFileNameBytes);
}

DesktopCommands::DesktopCommands(Notifier& notifier, SaveDialog& saveDialog, PagePrinter& printer,
                                 std::function<void(const std::string&)> onNoticeActivated)
    : notifier_(notifier),
      saveDialog_(saveDialog),
      printer_(printer),
      onNoticeActivated_(std::move(onNoticeActivated)) {
  notifier_.setActivationHandler(
      [this](const std::string& key) { onNoticeActivated_(key); });
}

std::expected<void, std::string> DesktopCommands::addOperations(bridge::Dispatcher& dispatcher) {
  // Bad arguments are answered at once. Otherwise the reply is copied into the notifier's callback
  // and sends true or false when the service answers.
  auto showNotice = [this](const Json& args, const Reply& reply) {
    auto notice = noticeFrom(args);
    if (!notice) return reply.send(std::unexpected(notice.error()));
    notifier_.show(*notice, [reply](bool shown) { reply.send(shown); });
  };
  // Both arguments are checked before the dialog opens, so the user is never asked for a place to
  // save text that would be refused.
  auto saveText = [this](const Json& args, const Reply& reply) {
    auto text = args["text"].get<std::string>();
    const auto name = args["suggestedName"].get<std::string>();
    if (auto fits = checkSuggestedName(name); !fits) return reply.send(std::unexpected(fits.error()));
    if (auto fits = checkLength(op::kFileSaveText, "text", text, kMaxSavedTextBytes); !fits) {
      return reply.send(std::unexpected(fits.error()));
    }
    // The path is the user's choice in the dialog, never the page's.
    saveDialog_.ask(name, [reply, text = std::move(text)](ChosenPath chosen) {
      // The dialog has three outcomes. An error is passed on, prefixed with the operation name. A
      // cancel answers {saved: false}. A chosen path is written, then answered with {saved: true,
      // path}.
      if (!chosen) return reply.send(std::unexpected(std::string(op::kFileSaveText) + ": " + chosen.error()));
      if (!*chosen) return reply.send(Json{{"saved", false}});
      // A write failure is reported with the path and reason from writeFileAtomically, and the
      // answer says nothing was saved.
      if (auto written = writeFileAtomically(**chosen, text); !written) {
        return reply.send(std::unexpected(std::string(op::kFileSaveText) + ": " + written.error()));
      }
      reply.send(Json{{"saved", true}, {"path", (*chosen)->string()}});
    });
  };
  // Takes no arguments. The PrintResult bool is sent as it is: true when sent to a printer, false
  // when cancelled.
  auto print = [this](const Json&, const Reply& reply) {
    printer_.print([reply](PrintResult printed) {
      if (!printed) return reply.send(std::unexpected(std::string(op::kWebviewPrint) + ": " + printed.error()));
      reply.send(*printed);
    });
  };
  // Registers all three handlers with their argument names and types. The dispatcher's own result
  // is returned, so a failure to register reaches the caller.
  return dispatcher.addAsync({
      {op::kNoticeShow,
       {{"key", ArgType::String}, {"title", ArgType::String}, {"body", ArgType::String}},
       showNotice},
      {op::kFileSaveText, {{"text", ArgType::String}, {"suggestedName", ArgType::String}},
       saveText},
      {op::kWebviewPrint, {}, print},
  });
}

}  // namespace sevaro::desktop
