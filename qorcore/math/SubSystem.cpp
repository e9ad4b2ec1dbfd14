/*
 * Writes the nested problem's x into the owner's variables around the held one, so solving it
 * moves the owner's model.
 */
#include "qorcore/math/SubSystem.h"

#include "qorcore/math/IsoSystem.h"

int SubSystem::Update(double objective)
{
    if (forwardUpdates && owner)
        return owner->Update(objective);
    return SystemSolver::Update(objective);
}

void SubSystem::Evaluate(double* residuals)
{
    if (!owner)
        return;
    int k = 0;
    // With four owner variables and variable 1 held, x[0], x[1], x[2] go to owner variables 0, 2,
    // 3.
    for (int i = 0; i < owner->n && k < n; ++i)
        if (i != heldVariable)
            owner->x[size_t(i)] = x[k++];
    owner->Evaluate(residuals);
}
