// A hosting page that records what the game hands it and answers with scripted actions.
#pragma once

#include "engine_support.hpp"
#include "page_host.hpp"
#include "web_dom_overlay.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace romika::testing {

class PageDouble : public PageHost {
  public:
    bool bridge_present = true;
    bool fail_set_state = false;   // setState reports a failure after recording the text
    bool throw_from_calls = false; // every bridge call throws, as a broken page might
    std::deque<std::optional<PageValue>> actions; // consumeAction answers; then undefined
    std::optional<CanvasMetrics> metrics;

    std::vector<std::string> states; // every text offered to setState, in order
    int consume_calls = 0;
    int focus_calls = 0;

    std::optional<CanvasMetrics> canvas_metrics() override { return metrics; }
    bool has_bridge() override { return bridge_present; }

    bool set_state(const std::string& json_text) override {
        if (!bridge_present) {
            return false;
        }
        states.push_back(json_text);
        if (throw_from_calls) {
            throw std::runtime_error("setState failed");
        }
        return !fail_set_state;
    }

    std::optional<PageValue> consume_action() override {
        if (!bridge_present) {
            return std::nullopt;
        }
        ++consume_calls;
        if (throw_from_calls) {
            throw std::runtime_error("consumeAction failed");
        }
        if (actions.empty()) {
            return PageValue{JsUndefined{}};
        }
        std::optional<PageValue> next = actions.front();
        actions.pop_front();
        return next;
    }

    bool focus_canvas() override {
        if (!bridge_present) {
            return false;
        }
        ++focus_calls;
        if (throw_from_calls) {
            throw std::runtime_error("focusCanvas failed");
        }
        return true;
    }

    void send(std::string word) { actions.emplace_back(PageValue{std::move(word)}); }
};

// A web-flavoured game with the overlay installed, talking to a page double.
class WebGameTest : public ::testing::Test {
  protected:
    void SetUp() override {
        drain_events();
        page = std::make_shared<PageDouble>();
        game = std::make_unique<Game>(test_options(dir, /*web=*/true, 7, page.get()));
        overlay = apply_web_dom_overlay(*game);
        ASSERT_NE(overlay, nullptr);
    }
    void TearDown() override {
        game.reset();
        drain_events();
    }

    // Puts the game into `target` the way a player on the page would get there.
    void reach(std::string_view target) {
        if (target == "menu") {
            return;
        }
        if (target == "license") {
            push_key(SDLK_i);
            frame(*game);
            return;
        }
        page->send("start");
        frame(*game);
        if (target == "playing") {
            return;
        }
        if (target == "feedback") {
            dial_number(*game);
            return;
        }
        if (target == "game_complete") {
            game->start_level(TOTAL_LEVELS - 1);
        }
        for (int trial = 0; trial < TRIALS_PER_LEVEL; ++trial) {
            dial_number_and_wait(*game);
        }
    }

    // The payload of the frame drawn last, as it was handed to the page.
    OverlayPayload payload() const { return _build_payload(*game); }
    BrowserOverlayBridge& bridge() const { return overlay->bridge; }
    std::vector<std::string> rows() const { return csv_rows(csv_of(dir)); }

    TempDir dir;
    std::shared_ptr<PageDouble> page;
    std::unique_ptr<Game> game;
    WebDomOverlay* overlay = nullptr; // owned by the game
};

} // namespace romika::testing
