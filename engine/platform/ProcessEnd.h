#pragma once
// The end of a windowed session. Once the game has saved and the window is gone, what is left of
// the teardown (closing the audio device, which waits for its buffers to drain, the GL context, the
// worker threads, every cache) changes nothing the player keeps, yet it held a closed window's
// process, and with it the save folder's lock, for a second and more. So the process ends here:
// the pictures still being written are finished, the save store commits what it still holds and
// closes, the output is flushed, and the system takes back the rest.
namespace qe {

// Does the above and ends the process with status. Sanitizer builds return status instead and go
// through the whole teardown, so their leak and race checks still see all of it.
int endProcessAfterSaving(int status);

}  // namespace qe
