#pragma once
// The bridge over the FANUC link component: it copies the component's records and robot list into the interface's
// public data and back, and hands the component a handler that forwards its events to the application's sink. It
// takes no lock and has no thread of its own.
#include "components/halvrin/HalvrinInterface.h"
#include "orlith/IMFanucEvents.h"
#include "orlith/IOrlith.h"

#include <memory>
#include <vector>

class Orlith final : public IOrlith
{
public:
    Orlith();
    ~Orlith();
    Orlith(const Orlith&) = delete;
    Orlith& operator=(const Orlith&) = delete;

    void Connect(QString& pathStr, QString& robotStr) override;
    void Disconnect() override;
    void SetEventHandler(IQorFanucEvents* pHandler) override;
    void GetData() override;
    void PutData() override;
    bool IsConnecting() override;
    bool IsConnected() override;
    void AddRealRobot(QString& robotStr, QString& ipStr) override;
    void RemoveRealRobot(QString& robotStr) override;
    void GetRealRobots() override;

    // The component itself, for tests that play its side.
    Halvrin::HalvrinInterface& Component() { return *m_component; }

private:
    // Every handler ever handed over lives as long as the component: its thread may be inside an event of an
    // earlier handler when a new one is set. Declared first, so the component (and its thread) ends before them.
    std::vector<std::unique_ptr<IMFanucEvents>> m_handlers;
    std::unique_ptr<Halvrin::HalvrinInterface> m_component;
};
