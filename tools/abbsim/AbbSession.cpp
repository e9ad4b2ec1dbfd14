/*
 * Turns each calibration step into one numbered message and its reply into a controllersim::Reply.
 * A step builds its request with Make, fills in the fields it needs and passes it to Send, which
 * does the round trip and hands a matching answer to Read. Outcomes that take longer are fetched
 * by Poll. Failures leave their text in m_error and return a default Reply, so callers must look
 * at answered, which Read sets. The calls block the calling thread, as no idle function is passed
 * to the link.
 */
#include "tools/abbsim/AbbSession.h"

namespace abbsim {

namespace {

// Limit for one step's round trip; Poll and Ping take their limit from the caller.
constexpr controllersim::Millis kReplyTimeout{ 10000 };

void SetSix(AbbMessage& m, int offset, const controllersim::Six& values)
{
    for (int i = 0; i < 6; ++i)
        m.SetFloat(offset + 4 * i, float(values[std::size_t(i)]));
}

controllersim::Six GetSix(const AbbMessage& m, int offset)
{
    controllersim::Six values{};
    for (int i = 0; i < 6; ++i)
        values[std::size_t(i)] = double(m.Float(offset + 4 * i));
    return values;
}

} // namespace

bool AbbSession::Connect(controllersim::Millis patience)
{
    if (m_link.Connect(m_host, m_port, patience))
        return true;
    // The error text is written only on failure, so after a later success LastError still returns
    // the old one.
    m_error = m_link.LastError();
    return false;
}

AbbMessage AbbSession::Make(std::int32_t type, int calId, int tool)
{
    // Each message takes a new counter from the link, which lets Send match a reply to its
    // request.
    AbbMessage m(type, m_link.NextCounter());
    m.SetInt(AbbMessage::kCalibrationId, calId);
    m.SetInt(AbbMessage::kTool, tool);
    return m;
}

controllersim::Reply AbbSession::Read(const AbbMessage& reply)
{
    m_last = reply;
    Reply r;
    r.answered = true;
    r.errorCode = reply.Error();
    r.calId = reply.CalibrationId();
    r.status = reply.Status();
    r.pose = GetSix(reply, AbbMessage::kX);
    r.joints = GetSix(reply, AbbMessage::kJ1);
    r.value1 = double(reply.Float(AbbMessage::kValue1));
    r.value2 = double(reply.Float(AbbMessage::kValue2));
    // These are the same six floats already read as joints: the first three as the centre of mass,
    // the last three as the inertia axis. Which reading has meaning depends on the request, so the
    // caller must choose.
    for (std::size_t i = 0; i < 3; ++i) {
        r.centreOfMass[i] = double(reply.Joint(int(i)));
        r.inertiaAxis[i] = double(reply.Joint(int(i) + 3));
    }
    r.momentPolarity = reply.Data();
    r.text = reply.Describe();
    return r;
}

controllersim::Reply AbbSession::Send(const AbbMessage& request)
{
    AbbMessage reply;
    if (!m_link.RoundTrip(request, reply, kReplyTimeout)) {
        m_error = m_link.LastError();
        return Reply();
    }
    // The counter exposes a late answer: if request 7 timed out and its reply arrives while 8 is
    // waiting, 7 does not equal 8 and the reply is rejected. A rejected reply does not reach
    // m_last.
    if (reply.Type() != request.Type() || reply.Counter() != request.Counter() || reply.Length() != request.Length()) {
        m_error = "the reply does not echo type, counter and length: " + reply.Describe();
        return Reply();
    }
    return Read(reply);
}

// Serves both WaitMeasurement and WaitSolution. Nothing here tells which of the two a status
// belongs to, so a caller must wait for one outcome before starting the next job.
controllersim::Reply AbbSession::Poll(controllersim::Millis timeout)
{
    AbbMessage reply;
    if (!m_link.PollStatus(reply, timeout)) {
        m_error = m_link.LastError();
        return Reply();
    }
    return Read(reply);
}

controllersim::Reply AbbSession::OpenCalibration(int calId)
{
    return Send(Make(22, calId, 0));
}

controllersim::Reply AbbSession::ClearCalibration(int calId)
{
    return Send(Make(23, calId, 0));
}

controllersim::Reply AbbSession::AddToolData(int calId, int tool, const Six& frame, double mass,
                                             const Three& centreOfMass, const Three& inertiaAxis)
{
    AbbMessage m = Make(27, calId, tool);
    SetSix(m, AbbMessage::kX, frame);
    m.SetFloat(AbbMessage::kValue1, float(mass));
    for (std::size_t i = 0; i < 3; ++i) {
        m.SetFloat(AbbMessage::kJ1 + 4 * int(i), float(centreOfMass[i]));
        // The axis follows the three centre floats: 52 + 12 puts its first value at offset 64,
        // where Read finds it as Joint(3).
        m.SetFloat(AbbMessage::kJ1 + 12 + 4 * int(i), float(inertiaAxis[i]));
    }
    return Send(m);
}

controllersim::Reply AbbSession::AddCalibrationPoint(int calId, int tool, int pointId, const Six& pose,
                                                     const Six& joints)
{
    AbbMessage m = Make(28, calId, tool);
    SetSix(m, AbbMessage::kX, pose);
    m.SetJoints(joints);
    // The data field changes its meaning with the message type: the point id here, the mode in
    // SolveCalibration and the calibration status in CloseCalibration.
    m.SetInt(AbbMessage::kData, pointId);
    return Send(m);
}

controllersim::Reply AbbSession::SolveCalibration(int calId, int mode, const Six& base)
{
    AbbMessage m = Make(24, calId, 0);
    m.SetInt(AbbMessage::kData, mode);
    SetSix(m, AbbMessage::kX, base);
    return Send(m);
}

controllersim::Reply AbbSession::CloseCalibration(int calId, int calStatus)
{
    AbbMessage m = Make(25, calId, 0);
    m.SetInt(AbbMessage::kData, calStatus);
    return Send(m);
}

controllersim::Reply AbbSession::GetBaseFrame(int calId)
{
    return Send(Make(30, calId, 0));
}

controllersim::Reply AbbSession::GetToolFrame(int calId, int tool)
{
    return Send(Make(17, calId, tool));
}

controllersim::Reply AbbSession::GetRefinedTcpFrame(int calId, int tool, const Six& joints)
{
    AbbMessage m = Make(32, calId, tool);
    m.SetJoints(joints);
    return Send(m);
}

controllersim::Reply AbbSession::SetRefinedFlangeFrame(int calId, int tool, const Six& joints)
{
    AbbMessage m = Make(33, calId, tool);
    m.SetJoints(joints);
    return Send(m);
}

controllersim::Reply AbbSession::RefineTargetPoint(int calId, int tool, const Six& pose, const Six& startJoints)
{
    AbbMessage m = Make(29, calId, tool);
    SetSix(m, AbbMessage::kX, pose);
    // The joints are where the search starts, while the pose is the target to reach.
    m.SetJoints(startJoints);
    return Send(m);
}

bool AbbSession::Ping(controllersim::Millis timeout)
{
    AbbMessage reply;
    // Any reply of full length passes, whatever its status, and m_last keeps the reply of the last
    // step.
    if (m_link.RoundTrip(AbbMessage(2, m_link.NextCounter()), reply, timeout))
        return true;
    m_error = m_link.LastError();
    return false;
}

} // namespace abbsim
