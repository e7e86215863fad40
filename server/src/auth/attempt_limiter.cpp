#include "auth/attempt_limiter.hpp"

namespace kov::auth {

void AttemptLimiter::forget_old(Track& track, Clock::time_point now) {
    while (!track.failures.empty() && now - track.failures.front() >= limits_.window) track.failures.pop_front();
}

bool AttemptLimiter::locked(const std::string& email, const std::string& address, Clock::time_point now) {
    std::lock_guard lock(mutex_);
    auto email_track = by_email_.find(email);
    auto address_track = by_address_.find(address);
    return (email_track != by_email_.end() && now < email_track->second.locked_until) ||
           (address_track != by_address_.end() && now < address_track->second.locked_until);
}

void AttemptLimiter::fail(Track& track, std::size_t limit, Clock::time_point now) {
    forget_old(track, now);
    track.failures.push_back(now);
    if (track.failures.size() >= limit) track.locked_until = now + limits_.lockout;
}

void AttemptLimiter::record_failure(const std::string& email, const std::string& address, Clock::time_point now) {
    std::lock_guard lock(mutex_);
    fail(by_email_[email], limits_.per_email, now);
    fail(by_address_[address], limits_.per_address, now);
    // Forget addresses and emails that have gone quiet, so the maps stay small.
    for (auto* tracks : {&by_email_, &by_address_}) {
        for (auto it = tracks->begin(); it != tracks->end();) {
            forget_old(it->second, now);
            if (it->second.failures.empty() && now >= it->second.locked_until)
                it = tracks->erase(it);
            else
                ++it;
        }
    }
}

void AttemptLimiter::record_success(const std::string& email) {
    std::lock_guard lock(mutex_);
    by_email_.erase(email);
}

}  // namespace kov::auth
