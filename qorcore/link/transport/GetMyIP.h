#pragma once
// This machine's IPv4 address as "%d.%d.%d.%d", the address a peer is told to answer to. The host name's first
// address is a loopback alias on many Linux systems (127.0.1.1), useless to a peer on another machine, so the
// first IPv4 address of an interface that is up and not a loopback is taken; 127.0.0.1 when there is none.
#include <QHostAddress>
#include <QString>

// Fills text and returns 1; returns 0 and leaves text unchanged when no address is known.
int GetMyIP(QString& text);
// The address, or an empty text when none is known.
QString GetMyIP();
// This machine's end of the route towards the peer (nothing is sent): the address the peer reaches it at, and the
// one its connections come from. Null when there is no route.
QHostAddress GetMyIPTowards(const QHostAddress& peer);
