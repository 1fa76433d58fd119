/*
 * A scripted app::Window for tests. Each command goes through record, which appends its name to
 * `calls`. It then fails with the text from `failures` under that name, leaving the state
 * unchanged, or else applies its effect to the public fields. Queries read those fields back or
 * return fixed values, and messages sent to the page collect in `deliveredEvents`.
 * FakeWindowFinder returns a given window for the label "main".
 */
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/window.h"

namespace sevaro::testing {

// A window that records every operation, keeps the resulting state, and fails
// the operations named in `failures` with the given text.
class FakeWindow : public app::Window {
 public:
  std::vector<std::string> calls;
  std::map<std::string, std::string> failures;
  bool visible = false;
  bool maximized = false;
  bool minimized = false;
  // The starting size; innerSize and outerSize both report it.
  app::LogicalSize size{900, 580};
  std::optional<app::LogicalSize> minSize;
  std::optional<app::LogicalSize> maxSize;
  // Returned by currentMonitor, where an empty value means no monitor; a non-empty `monitorError`
  // takes precedence over it.
  std::optional<app::MonitorInfo> monitor;
  std::string monitorError;
  std::vector<std::string> deliveredEvents;

  std::string_view label() const override { return "main"; }
  app::WindowResult show() override {
    return record("show", [&] { visible = true; });
  }
  app::WindowResult hide() override {
    return record("hide", [&] { visible = false; });
  }
  app::WindowResult requestClose() override {
    return record("requestClose", [] {});
  }
  app::WindowResult minimize() override {
    return record("minimize", [&] { minimized = true; });
  }
  app::WindowResult unminimize() override {
    return record("unminimize", [&] { minimized = false; });
  }
  app::WindowResult maximize() override {
    return record("maximize", [&] { maximized = true; });
  }
  app::WindowResult unmaximize() override {
    return record("unmaximize", [&] { maximized = false; });
  }
  app::WindowResult focus() override {
    return record("focus", [] {});
  }
  app::WindowResult center() override {
    return record("center", [] {});
  }
  app::WindowResult setInnerSize(app::LogicalSize s) override {
    // A new size also clears `maximized`.
    return record("setInnerSize", [&] {
      size = s;
      maximized = false;
    });
  }
  app::WindowResult setMinInnerSize(std::optional<app::LogicalSize> s) override {
    return record("setMinInnerSize", [&] { minSize = s; });
  }
  app::WindowResult setMaxInnerSize(std::optional<app::LogicalSize> s) override {
    return record("setMaxInnerSize", [&] { maxSize = s; });
  }
  app::WindowResult setResizable(bool) override {
    return record("setResizable", [] {});
  }
  app::WindowResult startDragging() override {
    return record("startDragging", [] {});
  }

  bool isVisible() const override { return visible; }
  bool isMaximized() const override { return maximized; }
  bool isMinimized() const override { return minimized; }
  // Fixed answers: never focused and always resizable, so setResizable changes nothing the queries
  // show. Both positions are (10, 20) and the scale factor is 1.25.
  bool isFocused() const override { return false; }
  bool isResizable() const override { return true; }
  app::LogicalSize innerSize() const override { return size; }
  app::LogicalSize outerSize() const override { return size; }
  app::LogicalPosition innerPosition() const override { return {10, 20}; }
  app::LogicalPosition outerPosition() const override { return {10, 20}; }
  double scaleFactor() const override { return 1.25; }
  std::string title() const override { return "title"; }
  app::Theme theme() const override { return app::Theme::Dark; }
  std::expected<std::optional<app::MonitorInfo>, std::string> currentMonitor() const override {
    if (!monitorError.empty()) return std::unexpected(monitorError);
    return monitor;
  }
  void deliverEvent(const std::string& message) override { deliveredEvents.push_back(message); }

 private:
  // The name is recorded before the failure check, so failed calls appear in `calls` too. With
  // failures = {{"show", "gone"}}, show() records "show", returns "gone", and `visible` stays
  // false.
  template <typename Apply>
  app::WindowResult record(const std::string& name, Apply apply) {
    calls.push_back(name);
    if (auto failure = failures.find(name); failure != failures.end()) {
      return std::unexpected(failure->second);
    }
    apply();
    return {};
  }
};

// Finds `window` under the label "main", or nothing when it is null.
class FakeWindowFinder : public app::WindowFinder {
 public:
  // A null window makes findWindow return null for every label.
  explicit FakeWindowFinder(app::Window* window) : window_(window) {}
  app::Window* findWindow(std::string_view label) override {
    return window_ && label == "main" ? window_ : nullptr;
  }

 private:
  app::Window* window_;
};

}  // namespace sevaro::testing
