// abbsim: a simulated ABB controller that runs one scripted calibration against Tarvix over the 100-byte message
// protocol and prints every reply: open, clear, tool data, N measured poses, solve, close, then the refined base,
// tool, TCP and flange frames and one refined target, and the timing of the run and of a burst of polls.
#include "brontal/Manipulator.h"
#include "qorcore/math/GenVec.h"
#include "qorcore/math/Transform.h"
#include "qorcore/math/Vector.h"
#include "tools/abbsim/AbbController.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStringList>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

using abbsim::AbbController;
using abbsim::AbbMessage;
using Joints = std::array<double, 6>;
using namespace std::chrono;

namespace {

struct Options
{
    std::string host = "127.0.0.1";
    std::uint16_t port = 6008;
    int calibrationId = 5;
    int tool = 1;
    int poses = 30;
    unsigned seed = 1;
    int modeWord = 0x0211;
    QString modelFile;
    std::array<double, 6> toolFrame{0, 0, 150, 0, 0, 0};
    double toolMass = 2.0;
    std::array<double, 3> toolCm{0, 0, 60};
    std::array<double, 6> baseGuess{0, 0, 0, 0, 0, 0};
    int burst = 200;
    milliseconds replyTimeout{10000};
    milliseconds measureTimeout{60000};
    milliseconds solveTimeout{600000};
    milliseconds connectPatience{30000};
};

bool ParseList(const QString& text, double* out, int count)
{
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != count)
        return false;
    for (int i = 0; i < count; ++i) {
        bool ok = false;
        out[i] = parts[i].trimmed().toDouble(&ok);
        if (!ok)
            return false;
    }
    return true;
}

// The controller's poses: nominal forward kinematics of the model, or zeros without one.
class PoseSource
{
public:
    explicit PoseSource(const QString& modelFile)
    {
        m_model.BuildDefault();
        if (!modelFile.isEmpty()) {
            QString error;
            m_haveModel = m_model.LoadManipulator(modelFile, &error);
            if (!m_haveModel)
                std::fprintf(stderr, "abbsim: model %s not loaded (%s); poses are zeros\n",
                             qPrintable(modelFile), qPrintable(error));
        }
        GenVec minimum, maximum;
        m_model.GetJointLimits(minimum, maximum);
        for (int i = 0; i < 6; ++i) {
            m_min[std::size_t(i)] = i < minimum.GetSize() ? minimum[i] : -170.0;
            m_max[std::size_t(i)] = i < maximum.GetSize() ? maximum[i] : 170.0;
        }
    }

    // Pose n of count: each joint walks its own shuffled set of strata over the middle 80 % of its range, so the
    // poses spread over the whole range rather than cluster.
    std::vector<Joints> SpreadJoints(int count, unsigned seed) const
    {
        std::mt19937 random(seed);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        std::vector<Joints> joints(std::size_t(std::max(count, 0)));
        for (int j = 0; j < 6; ++j) {
            std::vector<int> strata(std::size_t(std::max(count, 0)));
            for (int n = 0; n < count; ++n)
                strata[std::size_t(n)] = n;
            std::shuffle(strata.begin(), strata.end(), random);
            const double lo = m_min[std::size_t(j)], span = m_max[std::size_t(j)] - lo;
            for (int n = 0; n < count; ++n) {
                const double u = (strata[std::size_t(n)] + unit(random)) / count;
                joints[std::size_t(n)][std::size_t(j)] = lo + span * (0.1 + 0.8 * u);
            }
        }
        return joints;
    }

    // X, Y, Z, A (Rz), B (Ry), C (Rx) of the tool in the base frame.
    std::array<double, 6> Pose(const Joints& joints)
    {
        if (!m_haveModel)
            return {0, 0, 0, 0, 0, 0};
        GenVec values(6, 1);
        for (int i = 0; i < 6; ++i)
            values[i] = joints[std::size_t(i)];
        m_model.SetJointValues(values);
        m_model.ForwardKinematics();
        Vector t, r;
        m_model.ToolInBase.GetTranslationRotation(t, r);
        return {t.x, t.y, t.z, r.z, r.y, r.x};
    }

private:
    Manipulator m_model;
    bool m_haveModel = false;
    Joints m_min{}, m_max{};
};

class Run
{
public:
    explicit Run(const Options& options) : m_options(options), m_poses(options.modelFile) {}

    int Execute()
    {
        const auto start = steady_clock::now();
        std::printf("abbsim: connecting to %s:%u\n", m_options.host.c_str(), unsigned(m_options.port));
        if (!m_link.Connect(m_options.host, m_options.port, m_options.connectPatience))
            return Fatal("connect");

        AbbMessage m = Make(22);
        Step("open calibration", m, true);
        Step("clear calibration", Make(23), true);

        m = Make(27);
        const auto& tf = m_options.toolFrame;
        m.SetPose(tf[0], tf[1], tf[2], tf[3], tf[4], tf[5]);
        m.SetFloat(AbbMessage::kValue1, float(m_options.toolMass));
        for (int i = 0; i < 3; ++i)
            m.SetFloat(AbbMessage::kJ1 + 4 * i, float(m_options.toolCm[std::size_t(i)]));
        Step("tool data", m, true);

        const std::vector<Joints> joints = m_poses.SpreadJoints(m_options.poses, m_options.seed);
        for (int n = 0; n < m_options.poses; ++n) {
            m = Make(28);
            const auto pose = m_poses.Pose(joints[std::size_t(n)]);
            m.SetPose(pose[0], pose[1], pose[2], pose[3], pose[4], pose[5]);
            m.SetJoints(joints[std::size_t(n)]);
            m.SetInt(AbbMessage::kData, n + 1);
            char label[64];
            std::snprintf(label, sizeof label, "calibration point %d", n + 1);
            AbbMessage reply;
            if (!Step(label, m, true, &reply))
                continue;
            if (reply.Status() != 0) {
                ++m_failures;
                std::printf("  the measurement request was not sent (status %d)\n", reply.Status());
                continue;
            }
            Poll("measurement", m_options.measureTimeout);
        }

        m = Make(24);
        m.SetInt(AbbMessage::kData, m_options.modeWord);
        const auto& bg = m_options.baseGuess;
        m.SetPose(bg[0], bg[1], bg[2], bg[3], bg[4], bg[5]);
        Step("solve", m, true);
        const auto solveStart = steady_clock::now();
        AbbMessage solved;
        if (Poll("solve", m_options.solveTimeout, &solved))
            std::printf("  solve: %.1f s, RMS %.6g mm, robustness %.6g\n", Seconds(solveStart),
                        double(solved.Float(AbbMessage::kValue1)), double(solved.Float(AbbMessage::kValue2)));

        m = Make(25);
        m.SetInt(AbbMessage::kData, 0);
        Step("close calibration", m, true);

        Step("refined base frame (30)", Make(30), true);
        Step("tool frame (17)", Make(17), true);
        const Joints probe = joints.empty() ? Joints{} : joints.front();
        m = Make(32);
        m.SetJoints(probe);
        Step("refined TCP frame (32)", m, true);
        m = Make(33);
        m.SetJoints(probe);
        Step("refined flange frame (33)", m, true);
        m = Make(29);
        const auto target = m_poses.Pose(probe);
        m.SetPose(target[0], target[1], target[2], target[3], target[4], target[5]);
        Joints startJoints = probe;
        for (double& j : startJoints)
            j += 2.0;
        m.SetJoints(startJoints);
        Step("refined target (29)", m, true);

        Burst();
        std::printf("abbsim: run took %.2f s, %d step(s) failed\n", Seconds(start), m_failures);
        return m_failures == 0 ? 0 : 1;
    }

private:
    AbbMessage Make(std::int32_t type)
    {
        AbbMessage m(type, m_link.NextCounter());
        m.SetInt(AbbMessage::kCalibrationId, m_options.calibrationId);
        m.SetInt(AbbMessage::kTool, m_options.tool);
        return m;
    }

    static double Seconds(steady_clock::time_point since)
    {
        return duration<double>(steady_clock::now() - since).count();
    }

    int Fatal(const char* what)
    {
        std::fprintf(stderr, "abbsim: %s failed: %s\n", what, m_link.LastError().c_str());
        return 2;
    }

    // One round trip; checks the echo and (when asked) an error of 0.
    bool Step(const char* label, const AbbMessage& request, bool expectSuccess, AbbMessage* replyOut = nullptr)
    {
        AbbMessage reply;
        if (!m_link.RoundTrip(request, reply, m_options.replyTimeout)) {
            ++m_failures;
            std::printf("%-28s FAILED: %s\n", label, m_link.LastError().c_str());
            return false;
        }
        std::printf("%-28s %s\n", label, reply.Describe().c_str());
        bool ok = reply.Type() == request.Type() && reply.Counter() == request.Counter()
            && reply.Length() == request.Length();
        if (!ok)
            std::printf("  the reply does not echo type, counter and length\n");
        if (expectSuccess && reply.Error() != 0) {
            std::printf("  error %d\n", reply.Error());
            ok = false;
        }
        if (!ok)
            ++m_failures;
        if (replyOut)
            *replyOut = reply;
        return ok;
    }

    bool Poll(const char* what, milliseconds timeout, AbbMessage* out = nullptr)
    {
        AbbMessage reply;
        int polls = 0;
        if (!m_link.PollStatus(reply, timeout, {}, &polls)) {
            ++m_failures;
            std::printf("  %s: no outcome after %d poll(s): %s\n", what, polls, m_link.LastError().c_str());
            return false;
        }
        std::printf("  %s: status %d after %d poll(s)\n", what, reply.Status(), polls);
        if (out)
            *out = reply;
        if (reply.Status() != 1) {
            ++m_failures;
            return false;
        }
        return true;
    }

    void Burst()
    {
        if (m_options.burst <= 0)
            return;
        const auto start = steady_clock::now();
        int done = 0;
        for (; done < m_options.burst; ++done) {
            AbbMessage reply;
            if (!m_link.RoundTrip(AbbMessage(2, m_link.NextCounter()), reply, m_options.replyTimeout))
                break;
        }
        const double total = Seconds(start);
        std::printf("abbsim: %d type-2 polls in %.3f s (%.3f ms each)\n", done, total,
                    done ? 1000.0 * total / done : 0.0);
        if (done != m_options.burst)
            ++m_failures;
    }

    Options m_options;
    AbbController m_link;
    PoseSource m_poses;
    int m_failures = 0;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Simulated ABB controller: runs one scripted calibration."));
    parser.addHelpOption();
    const QCommandLineOption host(QStringLiteral("host"), QStringLiteral("Tarvix's address."), QStringLiteral("ip"),
                                  QStringLiteral("127.0.0.1"));
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Tarvix's robot port."),
                                  QStringLiteral("port"), QStringLiteral("6008"));
    const QCommandLineOption cal(QStringLiteral("cal"), QStringLiteral("Calibration id."), QStringLiteral("id"),
                                 QStringLiteral("5"));
    const QCommandLineOption tool(QStringLiteral("tool"), QStringLiteral("Tool number."), QStringLiteral("n"),
                                  QStringLiteral("1"));
    const QCommandLineOption poses(QStringLiteral("poses"), QStringLiteral("Number of calibration poses."),
                                   QStringLiteral("n"), QStringLiteral("30"));
    const QCommandLineOption seed(QStringLiteral("seed"), QStringLiteral("Seed of the joint values."),
                                  QStringLiteral("n"), QStringLiteral("1"));
    const QCommandLineOption mode(QStringLiteral("mode"), QStringLiteral("Calibration mode word (e.g. 0x0211)."),
                                  QStringLiteral("word"), QStringLiteral("0x0211"));
    const QCommandLineOption model(QStringLiteral("model"),
                                   QStringLiteral("Model file (.ManipKin) for the nominal poses; zeros without."),
                                   QStringLiteral("file"));
    const QCommandLineOption toolFrame(QStringLiteral("tool-frame"), QStringLiteral("Tool frame x,y,z,A,B,C."),
                                       QStringLiteral("list"), QStringLiteral("0,0,150,0,0,0"));
    const QCommandLineOption toolMass(QStringLiteral("tool-mass"), QStringLiteral("Tool mass (kg)."),
                                      QStringLiteral("kg"), QStringLiteral("2"));
    const QCommandLineOption toolCm(QStringLiteral("tool-cm"), QStringLiteral("Tool centre of mass x,y,z (mm)."),
                                    QStringLiteral("list"), QStringLiteral("0,0,60"));
    const QCommandLineOption base(QStringLiteral("base"), QStringLiteral("Base frame guess x,y,z,A,B,C."),
                                  QStringLiteral("list"), QStringLiteral("0,0,0,0,0,0"));
    const QCommandLineOption burst(QStringLiteral("burst"), QStringLiteral("Type-2 polls timed at the end."),
                                   QStringLiteral("n"), QStringLiteral("200"));
    const QCommandLineOption solveTimeout(QStringLiteral("solve-timeout"),
                                          QStringLiteral("Seconds to wait for the solve."), QStringLiteral("s"),
                                          QStringLiteral("600"));
    const QCommandLineOption patience(QStringLiteral("connect-timeout"),
                                      QStringLiteral("Seconds to keep retrying the connection."), QStringLiteral("s"),
                                      QStringLiteral("30"));
    parser.addOptions({host, port, cal, tool, poses, seed, mode, model, toolFrame, toolMass, toolCm, base, burst,
                       solveTimeout, patience});
    parser.process(app);

    Options o;
    bool ok = true;
    auto number = [&](const QCommandLineOption& option, int base10or0 = 10) {
        bool good = false;
        const long long v = parser.value(option).toLongLong(&good, base10or0);
        ok = ok && good;
        return v;
    };
    o.host = parser.value(host).toStdString();
    const long long p = number(port);
    ok = ok && p > 0 && p <= 65535;
    o.port = std::uint16_t(p);
    o.calibrationId = int(number(cal));
    o.tool = int(number(tool));
    o.poses = int(number(poses));
    o.seed = unsigned(number(seed));
    o.modeWord = int(number(mode, 0));
    o.modelFile = parser.value(model);
    o.burst = int(number(burst));
    o.solveTimeout = milliseconds(1000 * number(solveTimeout));
    o.connectPatience = milliseconds(1000 * number(patience));
    bool good = false;
    o.toolMass = parser.value(toolMass).toDouble(&good);
    ok = ok && good;
    ok = ok && ParseList(parser.value(toolFrame), o.toolFrame.data(), 6)
        && ParseList(parser.value(toolCm), o.toolCm.data(), 3) && ParseList(parser.value(base), o.baseGuess.data(), 6);
    if (!ok || o.poses < 0) {
        std::fprintf(stderr, "abbsim: bad option value\n");
        return 2;
    }
    return Run(o).Execute();
}
