#include "page_host.hpp"

#if defined(__EMSCRIPTEN__)

#include <emscripten.h>

#include <algorithm>
#include <vector>

// Each function looks the page's objects up afresh and swallows every failure in JavaScript:
// a missing, late, replaced or broken page must never throw into the game.

// JavaScript below: kept out of the formatter, which would split its === operators.
// clang-format off
EM_JS(int, romika_js_has_bridge, (), {
    try {
        var ui = window["__veltoGameUi"];
        return ui !== undefined && ui !== null ? 1 : 0;
    } catch (e) {
        return 0;
    }
});

// The JSON text is pure ASCII, so its bytes are its characters.
EM_JS(int, romika_js_set_state, (const char* text), {
    try {
        var ui = window["__veltoGameUi"];
        if (ui === undefined || ui === null) {
            return 0;
        }
        ui["setState"](UTF8ToString(text));
        return 1;
    } catch (e) {
        return 0;
    }
});

EM_JS(int, romika_js_focus_canvas, (), {
    try {
        var ui = window["__veltoGameUi"];
        if (ui === undefined || ui === null) {
            return 0;
        }
        ui["focusCanvas"]();
        return 1;
    } catch (e) {
        return 0;
    }
});

// What consumeAction returned: -1 missing or failed, 0 undefined, 1 null, 2 a boolean and
// 3 a number (both in *number), 4 text (any other value as its String() text), kept for
// romika_js_take_action_text.
EM_JS(int, romika_js_consume_action, (double* number), {
    var value;
    try {
        var ui = window["__veltoGameUi"];
        if (ui === undefined || ui === null) {
            return -1;
        }
        value = ui["consumeAction"]();
    } catch (e) {
        return -1;
    }
    try {
        if (value === undefined) {
            return 0;
        }
        if (value === null) {
            return 1;
        }
        if (typeof value == "boolean") {
            HEAPF64[number >> 3] = value ? 1 : 0;
            return 2;
        }
        if (typeof value == "number") {
            HEAPF64[number >> 3] = value;
            return 3;
        }
        Module["romikaActionText"] = typeof value == "string" ? value : String(value);
        return 4;
    } catch (e) {
        return -1; // an object whose text form throws
    }
});

EM_JS(int, romika_js_action_text_length, (),
      { return lengthBytesUTF8(Module["romikaActionText"] || ""); });

EM_JS(void, romika_js_take_action_text, (char* buffer, int size), {
    stringToUTF8(Module["romikaActionText"] || "", buffer, size);
    Module["romikaActionText"] = "";
});

// Bit i of the result is set when field i is a finite number (written to out[i]); -1 when
// the page has no metrics object or it cannot be reached.
EM_JS(int, romika_js_canvas_metrics, (double* out), {
    var metrics;
    try {
        metrics = window["__veltoCanvasMetrics"];
    } catch (e) {
        return -1;
    }
    if (metrics === undefined || metrics === null) {
        return -1;
    }
    var names = [
        "left", "top", "width", "height", "clientX", "clientY", "viewportWidth", "viewportHeight",
        "touchPress"
    ];
    var mask = 0;
    for (var i = 0; i < names.length; i++) {
        try {
            var value = metrics[names[i]];
            if (typeof value == "number" && isFinite(value)) {
                HEAPF64[(out >> 3) + i] = value;
                mask |= 1 << i;
            }
        } catch (e) {
            // a getter that throws: the field is absent
        }
    }
    return mask;
});
// clang-format on

namespace romika {
namespace {

class BrowserPageHost final : public PageHost {
  public:
    std::optional<CanvasMetrics> canvas_metrics() override {
        double values[9] = {};
        const int mask = romika_js_canvas_metrics(values);
        if (mask < 0) {
            return std::nullopt;
        }
        const auto field = [&](int i) {
            return (mask & (1 << i)) != 0 ? std::optional<double>(values[i]) : std::nullopt;
        };
        CanvasMetrics metrics;
        metrics.left = field(0);
        metrics.top = field(1);
        metrics.width = field(2);
        metrics.height = field(3);
        metrics.clientX = field(4);
        metrics.clientY = field(5);
        metrics.viewportWidth = field(6);
        metrics.viewportHeight = field(7);
        metrics.touchPress = field(8);
        return metrics;
    }

    bool has_bridge() override { return romika_js_has_bridge() != 0; }

    bool set_state(const std::string& json_text) override {
        return romika_js_set_state(json_text.c_str()) != 0;
    }

    std::optional<PageValue> consume_action() override {
        double number = 0;
        switch (romika_js_consume_action(&number)) {
        case 0:
            return PageValue{JsUndefined{}};
        case 1:
            return PageValue{JsNull{}};
        case 2:
            return PageValue{number != 0};
        case 3:
            return PageValue{number};
        case 4: {
            const int length = romika_js_action_text_length();
            std::vector<char> buffer(static_cast<std::size_t>(std::max(0, length)) + 1, '\0');
            romika_js_take_action_text(buffer.data(), static_cast<int>(buffer.size()));
            return PageValue{std::string(buffer.data(), buffer.size() - 1)};
        }
        default:
            return std::nullopt;
        }
    }

    bool focus_canvas() override { return romika_js_focus_canvas() != 0; }
};

} // namespace

PageHost& browser_page_host() {
    static BrowserPageHost host; // holds nothing: every call reads the window afresh
    return host;
}

} // namespace romika

#else

namespace romika {

PageHost& browser_page_host() {
    static NullPageHost host;
    return host;
}

} // namespace romika

#endif // __EMSCRIPTEN__
