#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "desktop/desktop_services.h"

namespace sevaro::testing {

// Records the notices it is given; `available` false is a desktop without a
// notification service. `click` plays the user clicking a shown notice.
class FakeNotifier : public desktop::Notifier {
 public:
  bool available = true;
  std::vector<desktop::Notice> shown;

  void show(const desktop::Notice& notice, std::function<void(bool)> done) override {
    if (available) shown.push_back(notice);
    done(available);
  }
  void setActivationHandler(std::function<void(const std::string&)> onActivated) override {
    activated_ = std::move(onActivated);
  }
  void click(const std::string& key) { activated_(key); }

 private:
  std::function<void(const std::string&)> activated_;
};

// Answers the dialog with `answer` and records the name it suggested.
class FakeSaveDialog : public desktop::SaveDialog {
 public:
  desktop::ChosenPath answer = std::optional<std::filesystem::path>();
  std::vector<std::string> suggested;

  void ask(std::string_view suggestedName, std::function<void(desktop::ChosenPath)> done) override {
    suggested.emplace_back(suggestedName);
    done(answer);
  }
};

class FakePrinter : public desktop::PagePrinter {
 public:
  desktop::PrintResult answer = true;
  int dialogs = 0;

  void print(std::function<void(desktop::PrintResult)> done) override {
    ++dialogs;
    done(answer);
  }
};

}  // namespace sevaro::testing
