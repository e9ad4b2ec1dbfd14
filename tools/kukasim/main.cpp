// kukasim: a simulated KUKA controller that runs one scripted calibration against Tarvix's KUKA component over
// the frame protocol of KukaSession.h and prints every reply: open, clear, tool data, N measured poses, solve,
// close, then the refined base, tool, TCP and flange frames and one refined target, and the timing of the run.
#include "tools/kukasim/KukaSession.h"
#include "tools/controllersim/ScriptProgram.h"

int main(int argc, char** argv)
{
    return controllersim::RunClientProgram(
        argc, argv, "kukasim", QStringLiteral("Simulated KUKA controller: runs one scripted calibration."),
        [](const std::string& host, std::uint16_t port) { return std::make_unique<kukasim::KukaSession>(host, port); });
}
