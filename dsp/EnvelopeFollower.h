#pragma once

#include "Numerics.h"

namespace Drovak
{
namespace Compressor
{

// One-pole follower with separate rise and fall times, in double precision in both builds: the
// 15 s stage moves by steps far below a float's resolution, and 1 - exp (...) loses a few
// percent of its coefficient in single precision at high rates.
struct EnvelopeFollower
{
    EnvelopeFollower (double attackMsToUse, double releaseMsToUse)
        : attackMs (attackMsToUse), releaseMs (releaseMsToUse)
    {
        // Until the first prepare the coefficients follow the 99 % definition, as the
        // smoothers do; prepare switches to the follower's own time-constant definition.
        attackCoeff = onePoleCoefficient (attackMs, logResidual99<double>, sampleRate);
        releaseCoeff = onePoleCoefficient (releaseMs, logResidual99<double>, sampleRate);
    }

    void prepare (double newSampleRate)
    {
        sampleRate = newSampleRate;
        attackCoeff = onePoleCoefficient (attackMs, logResidual, sampleRate);
        releaseCoeff = onePoleCoefficient (releaseMs, logResidual, sampleRate);
    }

    double process (double target)
    {
        // Selects, not branches: a target hovering around the state would mispredict a branch
        // on nearly every frame. The state's own dependency chain is kept to sub, mul, add.
        const double current = state;
        const double coefficient = target > current ? attackCoeff : releaseCoeff;
        const double moved = current + (target - current) * coefficient;

        // A target equal to the state leaves it as it is anyway. A NaN target holds it; so does
        // an infinite one, which would otherwise leave the state at infinity for good.
        state = isFinite (target) ? moved : current;
        return state;
    }

    double sampleRate = defaultSampleRate;
    double attackMs;
    double releaseMs;
    double attackCoeff;
    double releaseCoeff;
    double state = 0.0;
    double logResidual = logResidualTimeConstant<double>;
};

} // namespace Compressor
} // namespace Drovak
