#pragma once

// One Kov window per user: the first start claims the instance; a later one
// asks the running window to come forward and ends.

#include <functional>
#include <memory>
#include <string>

namespace kov::shell::platform {

// Held by the running window for as long as it runs.
class InstanceClaim {
public:
    virtual ~InstanceClaim() = default;
};

// What a start found.
struct InstanceOutcome {
    enum class Kind {
        first,         // this start runs the window: `claim` is set
        shown_other,   // a window already runs and came forward: this start ends
        other_silent,  // a window already runs but did not answer: this start ends with `error`
        unclaimed,     // no claim could be made (`error` says why): this start goes on without one
    } kind;
    std::unique_ptr<InstanceClaim> claim;
    std::string error;
};

// Claims the instance named by the identifier. While the claim lives, each
// later start's request calls on_show, on a thread of the claim's own.
InstanceOutcome claim_instance(const std::string& identifier, std::function<void()> on_show);

}  // namespace kov::shell::platform
