// Limits password guessing: after 5 failed attempts for one email, or 20 from
// one address, within 15 minutes, further attempts are refused for a minute.
// Other limits serve other costly attempts (registrations count each one).
#pragma once

#include <chrono>
#include <deque>
#include <map>
#include <mutex>
#include <string>

namespace kov::auth {

class AttemptLimiter {
public:
    using Clock = std::chrono::steady_clock;
    struct Limits {
        std::size_t per_email = 5;
        std::size_t per_address = 20;
        Clock::duration window = std::chrono::minutes(15);
        Clock::duration lockout = std::chrono::minutes(1);
    };

    AttemptLimiter() = default;
    explicit AttemptLimiter(Limits limits) : limits_(limits) {}

    // Whether an attempt for this email from this address is refused now.
    bool locked(const std::string& email, const std::string& address, Clock::time_point now = Clock::now());
    // Counts an attempt against both limits.
    void record_failure(const std::string& email, const std::string& address, Clock::time_point now = Clock::now());
    // A successful sign-in clears the email's failures.
    void record_success(const std::string& email);

private:
    struct Track {
        std::deque<Clock::time_point> failures;
        Clock::time_point locked_until{};
    };
    void fail(Track& track, std::size_t limit, Clock::time_point now);
    void forget_old(Track& track, Clock::time_point now);

    Limits limits_;
    std::mutex mutex_;
    std::map<std::string, Track> by_email_;
    std::map<std::string, Track> by_address_;
};

}  // namespace kov::auth
