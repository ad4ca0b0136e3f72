#pragma once
// Which parameters the platform offers to the host: an ordered list of glob patterns over full
// parameter names, each hidden or visible, the last match deciding. One object per library,
// built at load; the platform's patterns are entered when the host creates the broker.

#include <string>
#include <vector>

class GlobalSystemAttributes {
public:
    GlobalSystemAttributes();
    virtual ~GlobalSystemAttributes();
    GlobalSystemAttributes(const GlobalSystemAttributes&) = delete;
    GlobalSystemAttributes& operator=(const GlobalSystemAttributes&) = delete;

    virtual void initialize() = 0;
    // An empty pattern is ignored.
    virtual void addHiddenPattern(const std::string& pattern);
    virtual void addVisiblePattern(const std::string& pattern);
    // False for an empty name; true when no pattern matches.
    virtual bool isVisible(const std::string& name);

private:
    struct Pattern {
        std::string pattern;
        bool visible;
    };
    std::vector<Pattern> patterns_;
};

class Tovo4_RD_Halvard_GlobalSystemAttributes : public GlobalSystemAttributes {
public:
    ~Tovo4_RD_Halvard_GlobalSystemAttributes() override;
    // Appends the whole list again on every call; the answers stay the same.
    void initialize() override;
};

// The most recently built object still alive, or null.
GlobalSystemAttributes* getGlobalSystemAttributes();

namespace Tovo4_RD_Halvard_NMS {

constexpr const char kTopComponentName[] = "Tovo4_RD_Halvard";
std::string getTopComponentName();

} // namespace Tovo4_RD_Halvard_NMS
