#pragma once
// What a least-squares solve reports while it runs: a title when it starts, a message and a position as it goes,
// and the end. The solvers hold a non-owning pointer to one; without one they run silently, as a solve on a
// worker thread or inside the inverse kinematics should.
#include <QString>

class SolverProgress
{
public:
    virtual ~SolverProgress() = default;
    virtual void Start(const QString& title, bool keepOnTop) = 0;
    virtual void SetMsg(const QString& message) = 0;
    // done of total units.
    virtual void Update(int done, int total) = 0;
    virtual void Kill() = 0;
};
