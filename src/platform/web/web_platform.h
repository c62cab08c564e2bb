// The browser backend: the program compiled to WebAssembly, on a page that gives it a
// terminal widget, the keyboard, Web Serial, WebAudio and a file store.
//
// The 80 x 25 console is drawn into the widget through the terminal build's own screen
// writer (the widget understands xterm's control strings), and the widget's key bytes go
// through the terminal build's key decoder, so both show and read the same. The one
// blocking wait returns to the browser's event loop (Asyncify) until a key, a serial byte
// or the deadline, so an idle page uses no CPU. The page's script (`Module.kt4host`, see
// web/kt4-page.js) does what only a browser can: the widget, the ports the user picks,
// the store's persistence, the print view, the beep.
//
// Files: the host file system view over the page's store, mounted at /store, as drive C:
// (persisted in the browser's IndexedDB after every change; a save that cannot be
// persisted fails as a write fault, and the store keeps the old file); the help file in a
// read-only drive D:. "PRN" is a print job that the page shows in its print view.
#pragma once

#include <memory>

#include "platform/platform.h"

namespace kt4 {

// Where the page puts the store's drive and home, and the program's own files.
inline constexpr const char* store_drive_c = "/store/c";
inline constexpr const char* store_home = "/store/home";
inline constexpr const char* program_files = "/kt4";

std::unique_ptr<Platform> make_web_platform();

}  // namespace kt4
