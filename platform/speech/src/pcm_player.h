#pragma once
// Plays synthesised speech (16-bit mono samples) on the user-interface thread, one text after another.
#include <QByteArray>

namespace qv::speech {

// On the user-interface thread: true when there is an application and an audio output to play on
// (and the player is ready to take samples).
bool prepareAudio();
// From any thread: queues samples for playing; dropped when the player is gone.
void deliver(QByteArray pcm, int sampleRate);
// From any thread: stops what plays and drops what waits.
void stopPlayback();

}  // namespace qv::speech
