#pragma once
// Looking at the calibration lock from inside the code under test: whether this thread holds it, and a calibration
// that reports the moment it is deleted.
#include "qorcore/foundation/CriticalSectionWrapper.h"
#include "tarvix/ZKCalibration.h"

#include <functional>
#include <thread>

// True when another thread cannot take the lock now, that is, this thread holds it.
inline bool HeldHere(CriticalSectionWrapper& lock)
{
    bool entered = false;
    std::thread other([&] {
        entered = lock.TryEnterSection();
        if (entered)
            lock.LeaveSection();
    });
    other.join();
    return !entered;
}

// A calibration that reports its deletion, so a test can look at the lock at that moment.
class ProbedCalibration : public ZKCalibration
{
public:
    explicit ProbedCalibration(const ZKCalibration& from) : ZKCalibration(from) {}
    ~ProbedCalibration() override
    {
        if (onDelete)
            onDelete();
    }
    std::function<void()> onDelete;
};
