#pragma once
// Asks the desktop whether it is in dark or light mode. An answer is reused
// for at most a second, so a change of the desktop's mode shows within a
// second while frequent callers (painting) do not ask the desktop each time.

#include <optional>

namespace system_theme {

enum class Answer { Dark, Light, None };

// Qt's own colour scheme where Qt knows it (6.5 and newer); otherwise, on
// Windows, the AppsUseLightTheme registry value; elsewhere the desktop
// portal's org.freedesktop.appearance color-scheme over the session bus (500 ms
// at most; a portal that let a call time out is skipped for the next 30 s),
// then the GNOME color-scheme setting. None when nobody answers.
Answer query();

// Makes query() return `answer` until called again with std::nullopt (tests).
void force_answer(std::optional<Answer> answer);

// Makes the next query ask the desktop again instead of reusing its last answer.
void forget_recent_answer();

// Asks the portal again at the next query even if it recently timed out (tests).
void forget_unresponsive_portal();

} // namespace system_theme
