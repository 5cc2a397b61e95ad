#pragma once

// A request to end the program from outside (SIGTERM: a session that ends, a
// kill) becomes a normal quit: every event loop of the main thread returns,
// so that the program closes as when its window is closed. Installed once,
// in the main thread, after the application object exists.
namespace QuitSignal {

void QuitOnTerminate();
// True once QuitOnTerminate ran.
bool Installed();

}  // namespace QuitSignal
