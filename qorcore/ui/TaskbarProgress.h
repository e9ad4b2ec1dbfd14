#pragma once
// The program's entry in the desktop's task bar or dock showing progress, through the launcher-entry signal that
// docks and task managers of Linux desktops listen to. Absent (Create gives null) without a session bus; a
// desktop that does not listen simply shows nothing.
#include <QString>

#include <memory>

class TaskbarProgress
{
public:
    virtual ~TaskbarProgress() = default;

    // Normal progress at done of total.
    virtual void SetProgress(int done, int total) = 0;
    // No progress shown.
    virtual void Clear() = 0;

    static std::unique_ptr<TaskbarProgress> Create();
};
