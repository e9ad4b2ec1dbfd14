#pragma once
// The ABB controller's calibration steps over the 100-byte message protocol: each step one message and its reply,
// the outcomes of a measurement and of a solve learnt by polling with "no action" messages.
#include "tools/abbsim/AbbController.h"
#include "tools/controllersim/ControllerSession.h"

#include <string>

namespace abbsim {

class AbbSession : public controllersim::ControllerSession
{
public:
    // Tarvix's address (IPv4) and robot port.
    AbbSession(std::string host, std::uint16_t port) : m_host(std::move(host)), m_port(port) {}

    bool Connect(controllersim::Millis patience) override;
    void Close() override { m_link.Close(); }
    bool IsConnected() const override { return m_link.IsConnected(); }
    std::string LastError() const override { return m_error; }

    using Reply = controllersim::Reply;
    using Six = controllersim::Six;
    using Three = controllersim::Three;
    Reply OpenCalibration(int calId) override;
    Reply ClearCalibration(int calId) override;
    Reply AddToolData(int calId, int tool, const Six& frame, double mass, const Three& centreOfMass,
                      const Three& inertiaAxis) override;
    Reply AddCalibrationPoint(int calId, int tool, int pointId, const Six& pose, const Six& joints) override;
    Reply WaitMeasurement(controllersim::Millis timeout) override { return Poll(timeout); }
    Reply SolveCalibration(int calId, int mode, const Six& base) override;
    Reply WaitSolution(controllersim::Millis timeout) override { return Poll(timeout); }
    Reply CloseCalibration(int calId, int calStatus) override;
    Reply GetBaseFrame(int calId) override;
    Reply GetToolFrame(int calId, int tool) override;
    Reply GetRefinedTcpFrame(int calId, int tool, const Six& joints) override;
    Reply SetRefinedFlangeFrame(int calId, int tool, const Six& joints) override;
    Reply RefineTargetPoint(int calId, int tool, const Six& pose, const Six& startJoints) override;
    bool Ping(controllersim::Millis timeout) override;

    // The last reply as it came, for checks of the wire form.
    const AbbMessage& LastReply() const { return m_last; }

private:
    AbbMessage Make(std::int32_t type, int calId, int tool);
    // One round trip; the reply must echo the request's type, counter and length.
    Reply Send(const AbbMessage& request);
    Reply Poll(controllersim::Millis timeout);
    Reply Read(const AbbMessage& reply);

    std::string m_host;
    std::uint16_t m_port;
    AbbController m_link;
    AbbMessage m_last;
    std::string m_error;
};

} // namespace abbsim
