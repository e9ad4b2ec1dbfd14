/*
 * Moves values between a solver's flat array and the model parameters the entries point at,
 * matched by the order in which the entries were added.
 */
#include "brontal/ManipCalVariableManager.h"

#include "qorcore/math/GenVec.h"

void ManipCalVariableManager::AddVariable(double* target, bool angular, bool oneSided)
{
    m_entries.push_back(std::make_unique<CalVarPointer>(target, angular, oneSided));
}

void ManipCalVariableManager::GetVariables(GenVec& values) const
{
    values.SetSize(GetSize(), 0);
    for (int i = 0; i < GetSize(); ++i)
        values[i] = *m_entries[size_t(i)]->Target;
}

void ManipCalVariableManager::SetVariables(const GenVec& values)
{
    SetVariables(values.values, values.GetSize());
}

void ManipCalVariableManager::SetVariables(const double* values, int count)
{
    // Entries sharing one target are written in turn, so the last value stays.
    for (int i = 0; i < count && i < GetSize(); ++i)
        *m_entries[size_t(i)]->Target = values[i];
}
