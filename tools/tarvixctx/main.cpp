// tarvixctx: prepares a first start of Tarvix the way a user would, through the program's own files and settings,
// and reports how well a calibration found the errors of the simulated host's true robot.
//
//   tarvixctx setup --model <file.ManipKin> [--robot-type <n>] [--bind <ip>] [--robot-port <n>]
//                   [--instrument-port <n>] [--robot-path <host:port>] [--robot-name <name>]
//                   [--max-outliers <n>] [--avg-tolerance <mm>] [--max-tolerance <mm>]
//       Writes the calibration model (the six-axis default with its full-calibration flags) to the model file, a
//       Tarvix context file with that model and the robot type (1, ABB, unless given) and the robot interface's
//       settings file of that type into the per-user data folder, and the network settings given.
//   tarvixctx free-port
//       Prints a TCP port of 127.0.0.1 that is free.
//   tarvixctx kuka-model --model <file.ManipKin>
//       Writes the default KUKA model (a KR 5-class arm) that Tarvix loads when it starts without a context file.
//   tarvixctx report --model <file.ManipKin> --errors <file.ini> [--tool x,y,z] [--context <file>] [--poses <n>]
//       Compares the nominal model (the model file with the controller's tool translation) and the active
//       calibration of the context file (the per-user one unless given) with the true robot (the model file with
//       the errors) at joint sets away from the measured ones.
#include "brontal/SegmentDH.h"
#include "qorcore/foundation/QorProfile.h"
#include "tarvix/RobInterface.h"
#include "tarvix/TarvixApp.h"
#include "tarvix/ZKCalDataMap.h"
#include "tools/controllersim/PoseSource.h"
#include "tools/tarvixctx/CalibrationSetup.h"
#include "tools/zkhost/TrueRobot.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QSettings>
#include <QStandardPaths>

#include <clocale>
#include <cstdio>
#include <cstring>

namespace {

QString DataFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
           + QStringLiteral("/Quorvane/Tarvix/Data/");
}

int Fail(const QString& text)
{
    std::fprintf(stderr, "tarvixctx: %s\n", qPrintable(text));
    return 1;
}

int Setup(const QCommandLineParser& args)
{
    const QString modelFile = args.value(QStringLiteral("model"));
    if (modelFile.isEmpty())
        return Fail(QStringLiteral("setup needs --model"));
    bool ok = true;
    const auto number = [&](const char* name, double fallback) {
        const QString text = args.value(QString::fromLatin1(name));
        if (text.isEmpty())
            return fallback;
        bool good = false;
        const double v = text.toDouble(&good);
        ok = ok && good;
        return v;
    };
    const int robotType = int(number("robot-type", 1));
    const int maxOutliers = int(number("max-outliers", 0));
    const double avgTolerance = number("avg-tolerance", 0.0);
    const double maxTolerance = number("max-tolerance", 0.0);
    if (!ok || robotType < 0 || robotType > 3 || maxOutliers < 0)
        return Fail(QStringLiteral("bad option value"));

    Manipulator model;
    TarvixSetup::BuildCalibrationModel(model);
    if (!model.SaveManipulator(modelFile))
        return Fail(QStringLiteral("cannot write the model file ") + modelFile);

    // The application object owns the map and writes the context the way the program does.
    CTarvixApp app;
    TarvixSetup::PrepareContext(*app.CalDataMap(), model, robotType, maxOutliers, avgTolerance, maxTolerance);
    const QString folder = DataFolder();
    if (!QDir().mkpath(folder))
        return Fail(QStringLiteral("cannot make the data folder ") + folder);
    const QString context = folder + QStringLiteral("Tarvix.spd");
    QString error;
    if (!app.SaveContext(context, &error))
        return Fail(error);
    // The robot interface's settings file of that type, as the program writes it when it restores its defaults;
    // without it a first start stops at the message saying so until someone answers it.
    {
        RobInterface robInterface(*app.CalDataMap(), app.CalLock(), folder, app);
        if (robInterface.SetRobotTypeAndEstablish(robotType))
            robInterface.SaveSettings();
    }

    const std::unique_ptr<QSettings> profile =
        QorProfile::Open(QStringLiteral("Network Connections"), QStringLiteral("Tarvix"));
    QSettings& settings = *profile;
    const std::pair<const char*, const char*> keys[] = { { "bind", "IP Address" },
                                                         { "robot-port", "Robot Port" },
                                                         { "instrument-port", "Instrument Port" },
                                                         { "robot-path", "Robot Path" },
                                                         { "robot-name", "Robot Name" } };
    for (const auto& [option, key] : keys) {
        if (args.isSet(QString::fromLatin1(option)))
            settings.setValue(QString::fromLatin1(key), args.value(QString::fromLatin1(option)));
    }
    settings.sync();
    std::printf("model file   %s\ncontext file %s (robot type %d)\nsettings     %s\n", qPrintable(modelFile),
                qPrintable(context), robotType, qPrintable(settings.fileName()));
    return settings.status() == QSettings::NoError ? 0 : Fail(QStringLiteral("cannot write the settings"));
}

void PrintPoints(const char* label, const TarvixSetup::PointErrors& e)
{
    std::printf("  %-28s RMS %9.4f mm   max %9.4f mm\n", label, e.rms, e.max);
}

int Report(const QCommandLineParser& args)
{
    const QString modelFile = args.value(QStringLiteral("model"));
    const QString errorsFile = args.value(QStringLiteral("errors"));
    if (modelFile.isEmpty() || errorsFile.isEmpty())
        return Fail(QStringLiteral("report needs --model and --errors"));
    QString reason;
    TrueRobot truth;
    TrueRobotErrors errors;
    if (!truth.LoadNominal(modelFile, &reason) || !TrueRobotErrors::Load(errorsFile, errors, &reason))
        return Fail(reason);
    truth.SetErrors(errors);

    Manipulator nominal;
    nominal = truth.GetNominal();
    double tool[3] = { 0, 0, 0 };
    const QStringList parts = args.value(QStringLiteral("tool")).split(QLatin1Char(','));
    for (int i = 0; i < 3 && i < parts.size(); ++i)
        tool[i] = parts[i].toDouble();
    nominal.GetTool().nominalValues.Translation = Vector(tool[0], tool[1], tool[2]);

    const QString contextFile = args.isSet(QStringLiteral("context")) ? args.value(QStringLiteral("context"))
                                                                      : DataFolder() + QStringLiteral("Tarvix.spd");
    CTarvixApp app; // the calibrations' stored form reaches the application's log
    ZKCalDataMap map;
    if (!TarvixSetup::ReadContext(contextFile, map, &reason))
        return Fail(QStringLiteral("cannot read ") + contextFile + QStringLiteral(": ") + reason);
    ZKCalibration& cal = map.ActiveCal();
    const Manipulator& solved = cal.Model();

    int active = 0;
    for (quint64 i = 0; i < cal.poses.GetSize(); ++i)
        active += cal.poses.Get(i).Active ? 1 : 0;
    std::printf("Calibration %d (%s): %d of %llu poses used, RMS %.4f mm, %d equations, %d variables\n",
                int(cal.m_calibrationId), cal.m_valid ? "valid" : "not valid", active,
                static_cast<unsigned long long>(cal.poses.GetSize()), cal.posRMS, cal.equationCount, cal.variableCount);

    std::printf("Link parameter errors (true - model), before -> after the calibration:\n");
    const char* names[] = { "alpha", "a", "d", "theta" };
    for (int i = 1; i + 1 < solved.GetSegmentCount(); ++i) {
        const auto* dh = dynamic_cast<const SegmentDH*>(&solved.GetSegment(i));
        if (!dh)
            continue;
        const auto found = errors.links.find(i);
        const TrueRobotErrors::Link e = found == errors.links.end() ? TrueRobotErrors::Link{} : found->second;
        const double truthValues[] = { e.alpha, e.a, e.d, e.theta };
        const double offsets[] = { dh->offsetValues.Alpha, dh->offsetValues.A, dh->offsetValues.D,
                                   dh->offsetValues.Theta };
        const bool flags[] = { dh->fullCalFlags.Alpha, dh->fullCalFlags.A, dh->fullCalFlags.D, dh->fullCalFlags.Theta };
        for (int p = 0; p < 4; ++p) {
            if (!flags[p] && truthValues[p] == 0.0)
                continue;
            const char* unit = p == 1 || p == 2 ? "mm" : "deg";
            std::printf("  %-9s %-6s %+9.4f -> %+9.4f %s", qPrintable(dh->Name), names[p], truthValues[p],
                        truthValues[p] - offsets[p], unit);
            if (!flags[p])
                std::printf("%*s(not solved: the base or tool frame takes it)", int(5 - std::strlen(unit)), "");
            std::printf("\n");
        }
    }

    bool parsed = false;
    int count = args.value(QStringLiteral("poses")).toInt(&parsed);
    if (!parsed || count <= 0)
        count = 200;
    const std::vector<GenVec> away = controllersim::SpreadJoints(truth.GetNominal(), count, 977);
    std::printf("Tool point error against the true robot at %d poses away from the measured ones:\n", count);
    PrintPoints("before (nominal model)", TarvixSetup::ComparePoints(nominal, truth.GetTrue(), away));
    PrintPoints("after (calibrated model)", TarvixSetup::ComparePoints(solved, truth.GetTrue(), away));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication qtApp(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Quorvane"));
    QCoreApplication::setApplicationName(QStringLiteral("Tarvix"));
    std::setlocale(LC_NUMERIC, "C");

    QCommandLineParser args;
    args.setApplicationDescription(QStringLiteral("Prepares Tarvix's first start and reports a calibration."));
    args.addHelpOption();
    args.addPositionalArgument(QStringLiteral("command"), QStringLiteral("setup, free-port, report or kuka-model"));
    for (const char* name :
         { "model", "robot-type", "bind", "robot-port", "instrument-port", "robot-path", "robot-name", "max-outliers",
           "avg-tolerance", "max-tolerance", "errors", "tool", "context", "poses" })
        args.addOption(
            QCommandLineOption(QString::fromLatin1(name), QString::fromLatin1(name), QStringLiteral("value")));
    args.process(qtApp);

    const QString command = args.positionalArguments().value(0);
    if (command == QLatin1String("setup"))
        return Setup(args);
    if (command == QLatin1String("report"))
        return Report(args);
    if (command == QLatin1String("kuka-model")) {
        const QString modelFile = args.value(QStringLiteral("model"));
        if (modelFile.isEmpty())
            return Fail(QStringLiteral("kuka-model needs --model"));
        Manipulator model;
        TarvixSetup::BuildKukaModel(model);
        return model.SaveManipulator(modelFile) ? 0 : Fail(QStringLiteral("cannot write the model file ") + modelFile);
    }
    if (command == QLatin1String("free-port")) {
        const quint16 port = TarvixSetup::FreeLoopbackPort();
        if (port == 0)
            return Fail(QStringLiteral("no free port"));
        std::printf("%u\n", unsigned(port));
        return 0;
    }
    return Fail(QStringLiteral("usage: tarvixctx setup|free-port|report|kuka-model [options] (see --help)"));
}
