#pragma once
// What the robot interface, the drivers and the instrument link ask of the application, played by the test: the
// log goes to a file of its own, and the context saves, solve starts, posted messages, status texts and quit
// requests are recorded. Nothing is solved and nothing is saved.
#include "TestFiles.h"

#include "qorcore/foundation/QorLog.h"
#include "tarvix/RobInterfaceServices.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <atomic>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

class RobServicesStandIn : public RobInterfaceServices
{
public:
    RobServicesStandIn()
    {
        m_log.SetLogFile(m_logFolder.path() + QStringLiteral("/test.log"));
        m_log.Enable(1);
        m_log.LogToFile(1);
    }

    Qorcore::Log& Log() override { return m_log; }
    bool SaveContext() override
    {
        ++saves;
        if (onSave)
            onSave();
        return true;
    }
    void StartSolveThread() override { ++solveStarts; }
    bool PostToMainWindow(unsigned message, quint64 wParam, qint64) override
    {
        std::lock_guard<std::mutex> guard(m_postedLock);
        m_posted.emplace_back(message, wParam);
        return true;
    }
    // Drivers set texts from their components' threads.
    void SetRobotStatusText(const QString& text) override
    {
        std::lock_guard<std::mutex> guard(m_postedLock);
        statusTexts << text;
    }
    void RequestQuit() override { quitting = true; }
    bool IsQuitting() const override { return quitting; }

    // The messages posted so far with their wParam (posts may come from a solve or measurement thread).
    std::vector<std::pair<unsigned, quint64>> Posted() const
    {
        std::lock_guard<std::mutex> guard(m_postedLock);
        return m_posted;
    }
    std::vector<unsigned> PostedMessages() const
    {
        std::vector<unsigned> messages;
        for (const auto& post : Posted())
            messages.push_back(post.first);
        return messages;
    }
    QString LastStatusText() const
    {
        std::lock_guard<std::mutex> guard(m_postedLock);
        return statusTexts.isEmpty() ? QString() : statusTexts.last();
    }
    // Forgets the posted messages and the status texts.
    void ClearRecords()
    {
        std::lock_guard<std::mutex> guard(m_postedLock);
        m_posted.clear();
        statusTexts.clear();
    }

    // The lines of the log that contain the text (every line for an empty text).
    int CountLogLines(const QString& text) const { return TestFiles::CountLinesContaining(m_log.GetLogFile(), text); }

    // Runs at each save: what a save would write is what the test sees then.
    std::function<void()> onSave;
    std::atomic<int> saves{ 0 };
    std::atomic<int> solveStarts{ 0 };
    QStringList statusTexts;
    std::atomic<bool> quitting{ false };

private:
    QTemporaryDir m_logFolder;
    Qorcore::Log m_log;
    mutable std::mutex m_postedLock;
    std::vector<std::pair<unsigned, quint64>> m_posted;
};
