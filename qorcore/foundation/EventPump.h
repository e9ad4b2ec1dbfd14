#pragma once
// Keeping events flowing while the calling thread waits or works for a long time.
class QObject;

// True on the thread the application object lives on; false without an application object.
bool OnApplicationThread();
// Delivers every event waiting for the object (for every object of the calling thread when null); never waits.
void ProcessWaitingMessages(QObject* window = nullptr);
// Waits the given time; with pump set, the thread's events are delivered meanwhile.
void Delay(double seconds, int pump);
