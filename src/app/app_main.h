#pragma once
// The application entry: runs the program without the single-instance guard.

namespace app_main {

int run_app(int& argc, char** argv);

} // namespace app_main
