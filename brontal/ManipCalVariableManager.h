#pragma once
// The calibration's variables: each entry points straight at one offset parameter of a link, so a solver reads
// and writes the model's parameters in place. Entries are valid until the model's links are rebuilt.
#include "platform/CObject.h"

#include <memory>
#include <vector>

class GenVec;

class ManipCalVariableManager : public CObject
{
public:
    class CalVarPointer : public CObject
    {
    public:
        CalVarPointer(double* target, bool angular, bool oneSided)
            : Target(target), Angular(angular), OneSided(oneSided) {}
        double* Target;
        bool Angular;   // degrees; false for millimetres
        bool OneSided;  // must not turn negative (joint flexibilities)
    };

    ManipCalVariableManager() = default;
    ManipCalVariableManager(const ManipCalVariableManager&) = delete;
    ManipCalVariableManager& operator=(const ManipCalVariableManager&) = delete;

    void AddVariable(double* target, bool angular, bool oneSided);
    int GetSize() const { return int(m_entries.size()); }
    const CalVarPointer& Get(int index) const { return *m_entries.at(size_t(index)); }
    // Deletes the entries, never the parameters they point at.
    void Clear() { m_entries.clear(); }

    void GetVariables(GenVec& values) const;
    // Writes as many values as there are both values and entries.
    void SetVariables(const GenVec& values);
    void SetVariables(const double* values, int count);

private:
    std::vector<std::unique_ptr<CalVarPointer>> m_entries;
};
