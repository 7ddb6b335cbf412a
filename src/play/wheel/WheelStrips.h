#pragma once
// The frame strips of the reel pictures and hit effects, each parsed once and then shared
// by every animator built from it. A strip whose description cannot be found is looked up
// again on the next request (its catalogue group may be downloaded later); one that cannot
// be read is logged once and stays missing. Main thread only.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace engine {
struct StripAnimation;
}

class WheelStrips {
public:
    // The description text of strip `name`, or nullopt when there is none.
    using Source = std::function<std::optional<std::string>(std::string_view name)>;

    explicit WheelStrips(Source source = {});
    ~WheelStrips();

    // The parsed strip, or nullptr when it is missing or unreadable.
    const engine::StripAnimation* find(std::string_view name);

private:
    Source source_;
    std::map<std::string, std::unique_ptr<engine::StripAnimation>, std::less<>> parsed_;  // nullptr: unreadable
};
