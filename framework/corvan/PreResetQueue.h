#pragma once
// Port writes that arrive before a component's first reset would be overwritten by its reset
// values; they are held and replayed once, in arrival order, after the first reset.

#include <functional>
#include <vector>

namespace zt {

class PreResetQueue {
public:
    bool ready() const { return ready_; }
    // Runs call now after the first reset, else holds it for then.
    void run(std::function<void()> call) {
        if (ready_)
            call();
        else
            held_.push_back(std::move(call));
    }
    // Call at the end of reset: the first time replays everything held; later calls do nothing.
    void reset() {
        if (ready_)
            return;
        ready_ = true;  // a replayed call that writes again runs at once
        std::vector<std::function<void()>> calls;
        calls.swap(held_);
        for (auto& call : calls)
            call();
    }

private:
    bool ready_ = false;
    std::vector<std::function<void()>> held_;
};

} // namespace zt
