#pragma once
// What the simulated controller programs share: the command-line options of the scripted calibration, and the run
// that connects, builds the poses from the model, runs the script and prints every step.
#include "tools/controllersim/CalibrationScript.h"

#include <QCommandLineOption>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QCommandLineParser;

namespace controllersim {

struct ProgramOptions
{
    ScriptOptions script;
    int poses = 30;
    unsigned seed = 1;
    QString modelFile; // the model the poses come from; the engine's default model without one
};

class ScriptCommandLine
{
public:
    // Adds the shared options to the parser (which must outlive this object).
    explicit ScriptCommandLine(QCommandLineParser& parser);

    // After the parser processed the command line; false and why when a value is not valid.
    bool Read(ProgramOptions& options, QString& error) const;

private:
    QCommandLineParser& m_parser;
    std::vector<QCommandLineOption> m_options;
};

// Connects the session, runs the calibration and prints each step after "<program>: ". Returns 0 when every step
// succeeded, 1 when one failed, 2 when the link could not be made at all.
int RunScriptProgram(const char* program, ControllerSession& session, const ProgramOptions& options);

// The whole program of a controller that connects to Tarvix (--host, --port and the shared options): reads the
// command line, makes the session with the factory and runs the calibration.
using ClientSessionFactory =
    std::function<std::unique_ptr<ControllerSession>(const std::string& host, std::uint16_t port)>;
int RunClientProgram(int argc, char** argv, const char* program, const QString& description,
                     const ClientSessionFactory& makeSession);

} // namespace controllersim
