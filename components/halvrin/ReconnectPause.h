#pragma once
// How long the link waits before it reaches for the controller again. A connect that failed waits the shortest
// pause. A link that came up and then dropped (closed by the controller, failed, or turned malformed) waits a pause
// that doubles with each such drop up to a few seconds, so a controller that accepts and closes at once (one that
// crashes on connect, or a path that points at a service which accepts and closes) costs a connection every few
// seconds instead of a busy loop. A link that lasted shows the controller works: the next drop starts again at the
// shortest pause.
#include <chrono>

namespace Halvrin {

class ReconnectPause
{
public:
    using Millis = std::chrono::milliseconds;

    static constexpr Millis kShortest{ 200 };
    static constexpr Millis kLongest{ 4000 };
    // A link up at least this long counts as one that lasted.
    static constexpr Millis kLasting{ 10000 };

    // The pause after a connect that failed.
    Millis AfterFailedConnect() const { return kShortest; }
    // The pause after a link that was up for `lasted` dropped.
    Millis AfterDrop(Millis lasted);

private:
    Millis m_next = kShortest;
};

} // namespace Halvrin
