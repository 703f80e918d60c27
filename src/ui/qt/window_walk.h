#pragma once
// A walk over the real window, for checking a build on a system as a user
// would meet it: with the environment variable KESTRO_WINDOW_WALK naming a
// file, the program, once its window is up, opens every page (home,
// branches, clients, settings), the card of a client priced in two
// currencies, the edit form of a client whose phone code is not in the list
// and the add form with its phone-code list open. It draws each as the
// screen would, notes each step in that file as it passes it, then closes
// the window the normal way (its state is stored). The walk saves nothing:
// the edit form is left with its cancel button, the add form untouched.
// KESTRO_WINDOW_WALK_PAUSE sets the pause between steps in milliseconds
// (400); KESTRO_WINDOW_WALK_PICTURES names a folder that gets each step's
// window as drawn ("<step>.png", an open popup as "<step>-1.png").

class MainWindow;

namespace window_walk {

inline constexpr char ENVIRONMENT_VARIABLE[] = "KESTRO_WINDOW_WALK";

// Starts the walk over `window` when the environment asks for one; whether
// it did. The walk ends the event loop with status 3 when a step cannot be
// taken (the reason is noted), and the window closing ends it otherwise.
bool start_if_asked(MainWindow& window);

} // namespace window_walk
