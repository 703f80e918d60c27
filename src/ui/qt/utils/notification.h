#pragma once
// Toasts: a short message in the window's own toast widget that fades in,
// holds and fades out.

#include <QGraphicsOpacityEffect>
#include <QPointer>
#include <QPropertyAnimation>
#include <QString>
#include <QWidget>

#include <exception>
#include <functional>

namespace notification {

constexpr int FADE_IN_MS = 250;
// Measured from the call, not from the end of the fade-in.
constexpr int HOLD_MS = 4000;
constexpr int FADE_OUT_MS = 600;

// Object name of the single-shot timer that each toast starts to end its hold.
inline constexpr const char* HOLD_TIMER_NAME = "notification_hold_timer";

// The kinds of toast, each with its own look.
enum class ToastKind { success, warning, error, info };

// A window that shows toasts keeps the current toast's effect and animations.
class NotificationHost {
public:
    virtual ~NotificationHost() = default;

    QGraphicsOpacityEffect* notification_effect() const { return effect; }
    QPropertyAnimation* notification_fade_in() const { return fade_in; }
    QPropertyAnimation* notification_fade_out() const { return fade_out; }

private:
    friend void show_notification(QWidget* window, const QString& text, ToastKind kind);
    friend void start_fade_out(QWidget* window);

    QPointer<QGraphicsOpacityEffect> effect;
    QPointer<QPropertyAnimation> fade_in;
    QPointer<QPropertyAnimation> fade_out;
};

// The look of one kind of toast.
struct ToastStyle {
    const char* icon;       // icon-set file
    const char* background; // colour text
    const char* border;     // colour text of the 1px border
    const char* foreground; // colour text
};

ToastStyle toast_style(ToastKind kind);
// The toast widget's own sheet for a kind.
QString toast_style_sheet(const ToastStyle& style);

// Shows `text` in the toast of `window`: the descendants named
// "notification_widget" (QWidget), "label_notification" and
// "label_notification_icon" (QLabel). Does nothing when one is missing.
// A window that is a NotificationHost gets the effect and the animations in
// its fields; they are children of the effect in any case.
void show_notification(QWidget* window, const QString& text, ToastKind kind = ToastKind::info);

// Object name of the toast's action button (see the overload below).
inline constexpr const char* ACTION_BUTTON_NAME = "notification_action";

// The same, with a button `action` in the toast while it shows: a click
// runs `on_action` and fades the toast out. A later toast without an action
// hides the button.
void show_notification(QWidget* window, const QString& text, ToastKind kind, const QString& action,
                       const std::function<void()>& on_action);

// An error toast: a MessageError's message for the user as it is; for any
// other error a fixed Russian message, with the error's own text written
// to the log (qWarning: the standard error stream) for whoever looks into it.
void show_error(QWidget* window, const std::exception& error);

// Fades out whatever toast `window` shows now and hides it at the end; the hold
// timer of show_notification calls this when it fires.
void start_fade_out(QWidget* window);

} // namespace notification
