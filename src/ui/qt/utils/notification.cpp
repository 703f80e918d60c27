/*
 * Shows a short message inside a window: the toast's widgets are looked up by object name, filled
 * and faded in, held by a timer, then faded out and hidden. The overload with an action adds a
 * button to the plain toast, and show_error() turns an exception into an error toast. Each new
 * toast puts a fresh opacity effect on the container. A window that is also a NotificationHost has
 * the effect and its animations recorded there, and start_fade_out() takes the effect from that
 * record.
 */
#include "ui/qt/utils/notification.h"

#include "core/errors.h"
#include "ui/qt/utils/resources.h"

#include <QDebug>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QTimer>

namespace notification {

namespace {

struct ToastWidgets {
    QWidget* container = nullptr;
    QLabel* text = nullptr;
    QLabel* icon = nullptr;

    // A toast is shown only when all three were found; in other windows the request is dropped.
    bool complete() const { return container && text && icon; }
};

ToastWidgets find_widgets(QWidget* window) {
    if (!window)
        return {};
    // The search goes through all levels of children. The order of the three must follow the
    // fields of ToastWidgets.
    return {window->findChild<QWidget*>(QStringLiteral("notification_widget")),
            window->findChild<QLabel*>(QStringLiteral("label_notification")),
            window->findChild<QLabel*>(QStringLiteral("label_notification_icon"))};
}

// The effect is both the target and the parent, so the animation is freed with it. The caller has
// to start it.
QPropertyAnimation* fade(QGraphicsOpacityEffect* effect, double from, double to, int duration) {
    auto* animation = new QPropertyAnimation(effect, "opacity", effect);
    animation->setDuration(duration);
    animation->setStartValue(from);
    animation->setEndValue(to);
    return animation;
}

} // namespace

ToastStyle toast_style(ToastKind kind) {
    switch (kind) {
    case ToastKind::success:
        return {"success.svg", "rgba(16,185,129,0.12)", "rgba(16,185,129,0.35)", "#6ee7b7"};
    case ToastKind::warning:
        return {"warning.svg", "rgba(245,158,11,0.12)", "rgba(245,158,11,0.35)", "#fcd34d"};
    case ToastKind::error:
        return {"error.svg", "rgba(239,68,68,0.12)", "rgba(239,68,68,0.35)", "#fca5a5"};
    case ToastKind::info:
        break;
    }
    // Serves info and also any value the switch does not name.
    return {"info.svg", "rgba(59,130,246,0.12)", "rgba(59,130,246,0.35)", "#93c5fd"};
}

QString toast_style_sheet(const ToastStyle& style) {
    return QStringLiteral("#notification_widget {\n"
                          "    background: %1;\n"
                          "    border: 1px solid %2;\n"
                          "    color: %3;\n"
                          "    border-radius: 14px;\n"
                          "}\n"
                          "QLabel {\n"
                          "    background: transparent;\n"
                          "    border: none;\n"
                          "    font-size: 13px;\n"
                          "    font-weight: 600;\n"
                          "}\n")
        .arg(QLatin1String(style.background), QLatin1String(style.border),
             QLatin1String(style.foreground));
}

void show_notification(QWidget* window, const QString& text, ToastKind kind) {
    const ToastWidgets toast = find_widgets(window);
    if (!toast.complete())
        return;
    // Null for a window that keeps no record; the toast then works from the container's own
    // effect.
    auto* host = dynamic_cast<NotificationHost*>(window);
    const ToastStyle style = toast_style(kind);

    toast.text->setText(text);
    toast.container->adjustSize();

    // Replacing the graphics effect frees the previous one together with its
    // animations, so an older fade-out can never hide this toast.
    auto* effect = new QGraphicsOpacityEffect(toast.container);
    toast.container->setGraphicsEffect(effect);
    QPropertyAnimation* fade_in = fade(effect, 0.0, 1.0, FADE_IN_MS);
    // Started before show(), so the container first appears at opacity 0.0 and not at the effect's
    // default.
    fade_in->start();
    if (host) {
        host->effect = effect;
        host->fade_in = fade_in;
    }

    toast.icon->setPixmap(resources::get_icon(QLatin1String(style.icon)).pixmap(20, 20));
    toast.container->setStyleSheet(toast_style_sheet(style));
    toast.container->show();

    // The container outlives the toast, so the timer deletes itself after firing; otherwise each
    // toast would leave one behind.
    auto* hold = new QTimer(toast.container);
    hold->setObjectName(QLatin1String(HOLD_TIMER_NAME));
    hold->setSingleShot(true);
    hold->setInterval(HOLD_MS);
    // The guarded pointer turns null if the window is gone, and start_fade_out() then finds no
    // widgets and returns.
    QObject::connect(hold, &QTimer::timeout, toast.container, [window = QPointer(window), hold] {
        start_fade_out(window);
        hold->deleteLater();
    });
    hold->start();
    // A plain toast has no action, so a button left by an earlier one is hidden. The overload with
    // an action shows it again afterwards.
    if (auto* button = toast.container->findChild<QPushButton*>(QLatin1String(ACTION_BUTTON_NAME),
                                                                Qt::FindDirectChildrenOnly))
        button->hide();
}

void show_notification(QWidget* window, const QString& text, ToastKind kind, const QString& action,
                       const std::function<void()>& on_action) {
    show_notification(window, text, kind);
    const ToastWidgets toast = find_widgets(window);
    // The button needs a layout to sit in; without one the plain toast already on screen stays as
    // it is.
    if (!toast.complete() || !toast.container->layout())
        return;
    auto* button = toast.container->findChild<QPushButton*>(QLatin1String(ACTION_BUTTON_NAME),
                                                            Qt::FindDirectChildrenOnly);
    if (!button) {
        button = new QPushButton(toast.container);
        button->setObjectName(QLatin1String(ACTION_BUTTON_NAME));
        button->setCursor(Qt::PointingHandCursor);
        toast.container->layout()->addWidget(button);
    }
    // The button is reused from toast to toast. Without dropping the old connection, one click
    // would also run the earlier action.
    button->disconnect();
    button->setText(action);
    button->setStyleSheet(
        QStringLiteral("QPushButton { background: transparent; border: 1px solid %1; "
                       "border-radius: 8px; padding: 2px 10px; color: %2; font-weight: 600; }")
            .arg(QLatin1String(toast_style(kind).border),
                 QLatin1String(toast_style(kind).foreground)));
    // The action runs last because it may show a toast of its own: that toast replaces the effect
    // and with it the fade-out begun here. In the reverse order the fade-out would take the new
    // toast away.
    QObject::connect(button, &QPushButton::clicked, toast.container,
                     [window = QPointer(window), button, on_action] {
                         button->hide();
                         start_fade_out(window);
                         on_action();
                     });
    button->show();
    // The plain toast was sized before the button was shown, so the size is worked out again.
    toast.container->adjustSize();
}

void start_fade_out(QWidget* window) {
    const ToastWidgets toast = find_widgets(window);
    if (!toast.container)
        return;
    auto* host = dynamic_cast<NotificationHost*>(window);
    // Both ways give null when no toast has set an effect yet, and there is nothing to fade.
    QGraphicsOpacityEffect* effect =
        host ? host->effect.data()
             : qobject_cast<QGraphicsOpacityEffect*>(toast.container->graphicsEffect());
    if (!effect)
        return;
    QPropertyAnimation* fade_out = fade(effect, 1.0, 0.0, FADE_OUT_MS);
    // Opacity 0.0 alone would leave an unseen widget in place that still takes clicks, so the
    // container is hidden at the end.
    QObject::connect(fade_out, &QPropertyAnimation::finished, toast.container,
                     [container = QPointer(toast.container)] {
                         if (container)
                             container->hide();
                     });
    fade_out->start();
    if (host)
        host->fade_out = fade_out;
}

void show_error(QWidget* window, const std::exception& error) {
    // The domain's errors carry their message for the user as their text;
    // a library's text is no message for the user.
    if (const auto* message = dynamic_cast<const MessageError*>(&error)) {
        show_notification(window, message->message(), ToastKind::error);
        return;
    }
    // The library's text goes only to the log; the toast carries a fixed sentence.
    qWarning().noquote() << QStringLiteral("Непредвиденная ошибка:")
                         << QString::fromUtf8(error.what());
    show_notification(window,
                      QStringLiteral("Непредвиденная ошибка, действие не выполнено. "
                                     "Подробности записаны в журнал."),
                      ToastKind::error);
}

} // namespace notification
