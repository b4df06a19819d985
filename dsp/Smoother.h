#pragma once

#include "Numerics.h"

namespace Drovak
{
namespace Compressor
{

// Glides a control value toward its target and lands on it exactly once rounding stalls.
template <typename T>
class Smoother
{
public:
    Smoother (T timeMsToUse, T logResidualToUse, T initialValue)
        : timeMs (timeMsToUse), current (initialValue), logResidual (logResidualToUse)
    {
        coefficient = onePoleCoefficient (timeMs, logResidual, sampleRate);
        previous = differentFromCurrent();
    }

    void prepare (T newSampleRate)
    {
        sampleRate = newSampleRate;
        coefficient = onePoleCoefficient (timeMs, logResidual, sampleRate);
        previous = differentFromCurrent();
    }

    T process (T target)
    {
        const T next = current + (target - current) * coefficient;

        // next == previous means no progress (or a flutter between two neighbours):
        // land on the target. A NaN compares unequal and keeps gliding.
        if (next != previous)
        {
            previous = current;
            current = next;
        }
        else
        {
            previous = target;
            current = target;
        }

        return current;
    }

    // True when process (target) would return target and change nothing: the smoother has
    // landed on a finite target.
    bool restsAt (T target) const { return isFinite (target) && current == target && previous == target; }

    T sampleRate = static_cast<T> (defaultSampleRate);
    T timeMs;
    T coefficient;
    T current;
    T previous;
    T logResidual;

private:
    // Keeps the first step after (re)preparation from being taken for a stall.
    T differentFromCurrent() const { return current == static_cast<T> (0) ? static_cast<T> (1) : -current; }
};

} // namespace Compressor
} // namespace Drovak
