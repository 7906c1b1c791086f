// The hosting web page as the game sees it: the page bridge's three functions and the canvas
// metrics, behind one small interface with a real implementation (the browser's window
// objects) and, in the tests, a double.
#pragma once

#include <optional>
#include <string>
#include <variant>

namespace romika {

// What the page's canvas metrics object holds. A field that is missing, or is not a finite
// number, is absent.
struct CanvasMetrics {
    std::optional<double> left, top, width, height;
    std::optional<double> clientX, clientY;
    std::optional<double> viewportWidth, viewportHeight;
    std::optional<double> touchPress; // 1 when the page's last press was a finger's, else 0
};

// A value returned by a page function, as far as the game cares to tell them apart.
struct JsUndefined {};
struct JsNull {};
using PageValue = std::variant<JsUndefined, JsNull, bool, double, std::string>;

// Every call looks the page objects up afresh, so the page may publish them late or replace
// them at any time; no call may throw.
class PageHost {
  public:
    virtual ~PageHost() = default;
    virtual std::optional<CanvasMetrics> canvas_metrics() = 0;
    virtual bool has_bridge() = 0;
    // Each returns false when the bridge or the function is missing or the call failed.
    virtual bool set_state(const std::string& json_text) = 0;
    virtual std::optional<PageValue> consume_action() = 0; // absent: missing or failed
    virtual bool focus_canvas() = 0;
};

// No page at all: no metrics, no bridge; every call reports failure.
class NullPageHost final : public PageHost {
  public:
    std::optional<CanvasMetrics> canvas_metrics() override { return std::nullopt; }
    bool has_bridge() override { return false; }
    bool set_state(const std::string&) override { return false; }
    std::optional<PageValue> consume_action() override { return std::nullopt; }
    bool focus_canvas() override { return false; }
};

// The page the program runs in: the browser window's objects in the web build, none on the
// desktop.
PageHost& browser_page_host();

} // namespace romika
