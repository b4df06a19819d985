#pragma once

#include "DoubleLanes.h"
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
        updateKeeps();
    }

    void prepare (double newSampleRate)
    {
        sampleRate = newSampleRate;
        attackCoeff = onePoleCoefficient (attackMs, logResidual, sampleRate);
        releaseCoeff = onePoleCoefficient (releaseMs, logResidual, sampleRate);
        updateKeeps();
    }

    // The share of the state each step keeps.
    void updateKeeps()
    {
        attackKeep = 1.0 - attackCoeff;
        releaseKeep = 1.0 - releaseCoeff;
    }

    double process (double target)
    {
        // Both moves are formed and one is chosen, so the state's own dependency chain is one
        // multiply, one add and the choice, with the comparisons beside it. Compilers choose
        // here with branches: cheap while the direction holds, costly while it keeps turning,
        // where EnvelopeLanes below chooses with masks instead.
        const double current = state;
        const double rising = current * attackKeep + target * attackCoeff;
        const double falling = current * releaseKeep + target * releaseCoeff;
        const bool rises = target > current;
        const bool falls = target < current;

        // A target equal to the state, or a NaN, holds it; so does an infinite target, which
        // would otherwise leave the state at infinity for good.
        state = (rises || falls) && isFinite (target) ? (rises ? rising : falling) : current;
        return state;
    }

    double sampleRate = defaultSampleRate;
    double attackMs;
    double releaseMs;
    double attackCoeff;
    double releaseCoeff;
    double attackKeep = 0.0;
    double releaseKeep = 0.0;
    double state = 0.0;
    double logResidual = logResidualTimeConstant<double>;
};

// Two followers charged with the same target, one in each lane of a register (the opto's fast
// and slow stages): per lane exactly EnvelopeFollower::process, with masks where it chooses, so
// that a target hovering around the states costs no mispredicted branches. Load, step frame by
// frame, store the states back.
struct EnvelopeLanes
{
    EnvelopeLanes (const EnvelopeFollower& first, const EnvelopeFollower& second)
        : attackKeep (DoubleLanes::of (first.attackKeep, second.attackKeep)),
          attackCoeff (DoubleLanes::of (first.attackCoeff, second.attackCoeff)),
          releaseKeep (DoubleLanes::of (first.releaseKeep, second.releaseKeep)),
          releaseCoeff (DoubleLanes::of (first.releaseCoeff, second.releaseCoeff)),
          state (DoubleLanes::of (first.state, second.state))
    {
    }

    void store (EnvelopeFollower& first, EnvelopeFollower& second) const
    {
        first.state = state.left();
        second.state = state.right();
    }

    DoubleLanes process (double targetForBoth)
    {
        const auto target = DoubleLanes::both (targetForBoth);
        const auto rising = state * attackKeep + target * attackCoeff;
        const auto falling = state * releaseKeep + target * releaseCoeff;
        const auto rises = DoubleLanes::greaterThan (target, state);
        risen = DoubleLanes::bits (rises);
        const auto falls = DoubleLanes::lessThan (target, state);
        const auto moves = DoubleLanes::bothOf (DoubleLanes::either (rises, falls), DoubleLanes::isFinite (target));
        const auto moved = DoubleLanes::select (rises, rising, falling);

        // Holding is rare (a target equal to a state, or not finite): a branch the processor
        // predicts keeps the second choice off the states' dependency chain.
        state = DoubleLanes::all (moves) ? moved : DoubleLanes::select (moves, moved, state);
        return state;
    }

    DoubleLanes attackKeep, attackCoeff, releaseKeep, releaseCoeff, state;
    int risen = 0; // which stages the last target rose above: bit 0 the first, bit 1 the second
};

} // namespace Compressor
} // namespace Drovak
