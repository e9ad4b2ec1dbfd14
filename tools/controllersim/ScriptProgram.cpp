/*
 * Turns a command line into the settings of a scripted calibration and runs that calibration over
 * a controller session. The options must be registered by ScriptCommandLine before the parser
 * processes the arguments, and Read may fetch the values only after that. RunScriptProgram
 * computes every pose from the model before it connects, then hands poses and session to
 * CalibrationScript and turns the outcome into an exit code. RunClientProgram chains these steps
 * for a controller that dials out to the application.
 */
#include "tools/controllersim/ScriptProgram.h"

#include "tools/controllersim/PoseSource.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStringList>

#include <chrono>
#include <cstdio>

namespace controllersim {

namespace {

// Each value is the position of its option in m_options, so the order here must match the list in
// the ScriptCommandLine constructor. An entry added to one alone makes the later names read the
// wrong option.
enum OptionIndex {
    Cal,
    Tool,
    Poses,
    Seed,
    Mode,
    Model,
    ToolFrame,
    ToolMass,
    ToolCm,
    Base,
    Burst,
    SolveTimeout,
    ConnectTimeout,
    DropAfter
};

// Succeeds only with exactly N numbers: "0,0,60" fits N = 3, while "0,0" or "0,0,x" fails. Spaces
// around a number are accepted. On a bad number the elements before it have already been written
// to `out`.
template <std::size_t N>
bool ParseList(const QString& text, std::array<double, N>& out)
{
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != qsizetype(N))
        return false;
    for (std::size_t i = 0; i < N; ++i) {
        bool ok = false;
        out[i] = parts[qsizetype(i)].trimmed().toDouble(&ok);
        if (!ok)
            return false;
    }
    return true;
}

QCommandLineOption Option(const char* name, const char* description, const char* valueName, const char* value)
{
    return QCommandLineOption(QString::fromLatin1(name), QString::fromLatin1(description),
                              QString::fromLatin1(valueName), QString::fromLatin1(value));
}

} // namespace

ScriptCommandLine::ScriptCommandLine(QCommandLineParser& parser) : m_parser(parser)
{
    m_options = {
        Option("cal", "Calibration id.", "id", "5"),
        Option("tool", "Tool number.", "n", "1"),
        Option("poses", "Number of calibration poses.", "n", "30"),
        Option("seed", "Seed of the joint values.", "n", "1"),
        Option("mode", "Calibration mode word (e.g. 0x0211).", "word", "0x0211"),
        Option("model", "Model file (.ManipKin) for the nominal poses; the engine's default model without.", "file",
               ""),
        Option("tool-frame", "Tool frame x,y,z,A,B,C.", "list", "0,0,150,0,0,0"),
        Option("tool-mass", "Tool mass (kg).", "kg", "2"),
        Option("tool-cm", "Tool centre of mass x,y,z (mm).", "list", "0,0,60"),
        Option("base", "Base frame guess x,y,z,A,B,C.", "list", "0,0,0,0,0,0"),
        Option("burst", "Status polls timed at the end.", "n", "200"),
        Option("solve-timeout", "Seconds to wait for the solve.", "s", "600"),
        Option("connect-timeout", "Seconds to wait for the link.", "s", "30"),
        Option("drop-after", "Drop the link after this pose and connect again (0: never).", "n", "0"),
    };
    for (const QCommandLineOption& option : m_options)
        m_parser.addOption(option);
}

bool ScriptCommandLine::Read(ProgramOptions& options, QString& error) const
{
    bool ok = true;
    // A bad value clears `ok` for good, so one check at the end of Read covers all the numbers.
    auto number = [&](OptionIndex index, int base = 10) {
        bool good = false;
        const long long value = m_parser.value(m_options[std::size_t(index)]).toLongLong(&good, base);
        ok = ok && good;
        return value;
    };
    auto text = [&](OptionIndex index) { return m_parser.value(m_options[std::size_t(index)]); };
    ScriptOptions& s = options.script;
    s.calibrationId = int(number(Cal));
    s.tool = int(number(Tool));
    options.poses = int(number(Poses));
    options.seed = unsigned(number(Seed));
    // Base 0 lets the prefix choose the number system: 0x0211 is read as hexadecimal and gives
    // 529, and 529 itself gives the same word.
    s.modeWord = int(number(Mode, 0));
    options.modelFile = text(Model);
    s.burst = int(number(Burst));
    s.solveTimeout = Millis(1000 * number(SolveTimeout));
    s.connectPatience = Millis(1000 * number(ConnectTimeout));
    const long long dropAfter = number(DropAfter);
    // The script takes -1 for "never", so 0 and negative values both become -1, while 5 stays 5.
    s.dropAfterPose = dropAfter > 0 ? int(dropAfter) : -1;
    bool good = false;
    s.toolMass = text(ToolMass).toDouble(&good);
    ok = ok && good && ParseList(text(ToolFrame), s.toolFrame) && ParseList(text(ToolCm), s.toolCm)
         && ParseList(text(Base), s.baseGuess);
    // Zero poses and zero polls are accepted; only negative counts are refused. By now `options`
    // has been filled in, so a caller must not use it after a false return.
    if (!ok || options.poses < 0 || s.burst < 0) {
        error = QStringLiteral("bad option value");
        return false;
    }
    return true;
}

int RunScriptProgram(const char* program, ControllerSession& session, const ProgramOptions& options)
{
    Manipulator model;
    model.BuildDefault();
    if (!options.modelFile.isEmpty()) {
        QString error;
        if (!model.LoadManipulator(options.modelFile, &error)) {
            std::fprintf(stderr, "%s: model %s not loaded: %s\n", program, qPrintable(options.modelFile),
                         qPrintable(error));
            return 2;
        }
    }
    PoseSource source(model, options.script.toolFrame);
    ScriptPoses poses;
    // Both lists are filled in step, so the joints and the pose at one index belong together.
    for (const GenVec& joints : SpreadJoints(model, options.poses, options.seed)) {
        poses.joints.push_back(ToSix(joints));
        poses.poses.push_back(source.Pose(poses.joints.back()));
    }
    // The first set doubles as the probe: its joints and its pose describe the same robot
    // position. Without any pose both keep their defaults.
    if (!poses.joints.empty()) {
        poses.probeJoints = poses.joints.front();
        poses.targetPose = poses.poses.front();
    }

    if (!session.Connect(options.script.connectPatience)) {
        std::fprintf(stderr, "%s: connect failed: %s\n", program, session.LastError().c_str());
        return 2;
    }
    // The clock starts once the link is up, so the time spent waiting for the first connection is
    // not counted.
    const auto start = std::chrono::steady_clock::now();
    CalibrationScript script(session, options.script, [](const std::string& line) {
        std::printf("%s\n", line.c_str());
        // Flushed after each line so that a reader on a pipe sees every step as it happens, not
        // when the buffer fills.
        std::fflush(stdout);
    });
    const ScriptOutcome outcome = script.Run(poses);
    session.Close();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%s: run took %.2f s, %d step(s) failed\n", program, seconds, int(outcome.failures.size()));
    return outcome.finished && outcome.failures.empty() ? 0 : 1;
}

int RunClientProgram(int argc, char** argv, const char* program, const QString& description,
                     const ClientSessionFactory& makeSession)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(description);
    parser.addHelpOption();
    const QCommandLineOption host(QStringLiteral("host"), QStringLiteral("Tarvix's address."), QStringLiteral("ip"),
                                  QStringLiteral("127.0.0.1"));
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Tarvix's robot port."),
                                  QStringLiteral("port"), QStringLiteral("6008"));
    parser.addOptions({ host, port });
    const ScriptCommandLine script(parser);
    // Prints the message and exits the process itself on --help or an unknown option, so the code
    // below sees only arguments that parsed.
    parser.process(app);

    ProgramOptions options;
    QString error;
    bool portOk = false;
    const int portNumber = parser.value(port).toInt(&portOk);
    if (!script.Read(options, error) || !portOk || portNumber <= 0 || portNumber > 65535) {
        // Read sets `error` only when it fails, so an empty text means the port alone was wrong.
        std::fprintf(stderr, "%s: %s\n", program, error.isEmpty() ? "bad port" : qPrintable(error));
        return 2;
    }
    const std::string address = parser.value(host).toStdString();
    std::printf("%s: connecting to %s:%d\n", program, address.c_str(), portNumber);
    const std::unique_ptr<ControllerSession> session = makeSession(address, std::uint16_t(portNumber));
    return RunScriptProgram(program, *session, options);
}

} // namespace controllersim
