// abbsim: a simulated ABB controller that runs one scripted calibration against Tarvix over the 100-byte message
// protocol and prints every reply: open, clear, tool data, N measured poses, solve, close, then the refined base,
// tool, TCP and flange frames and one refined target, and the timing of the run and of a burst of polls.
#include "tools/abbsim/AbbSession.h"
#include "tools/controllersim/ScriptProgram.h"

int main(int argc, char** argv)
{
    return controllersim::RunClientProgram(
        argc, argv, "abbsim", QStringLiteral("Simulated ABB controller: runs one scripted calibration."),
        [](const std::string& host, std::uint16_t port) { return std::make_unique<abbsim::AbbSession>(host, port); });
}
