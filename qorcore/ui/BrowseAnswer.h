#pragma once
// The identification answers a browse tree shows. They come from any computer on the network, so an answer is
// taken only when it is exactly one identification answer whose texts are plain text: a name with control
// characters or broken UTF-16 would reach the user's screen and the caller's connection settings as it stands.
#include "qorcore/link/messages/BroadcastPackets.h"

#include <QByteArray>
#include <QString>

namespace BrowseAnswer {

enum class Check {
    Answer,    // an identification answer, fit to show
    Other,     // another packet of the protocol (a request, say): not for the tree, not a fault
    Malformed, // an answer that must not be shown; why says what is wrong
};

// Checks a received packet and copies an acceptable answer into answer.
Check Accept(const CBTPacket& packet, CIDResponse& answer, QString& why);
// The same for a whole datagram, which must hold exactly one packet.
Check Read(const QByteArray& datagram, CIDResponse& answer, QString& why);
// True for a text without control characters and with whole UTF-16 pairs.
bool IsPlainText(const QString& text);

} // namespace BrowseAnswer
