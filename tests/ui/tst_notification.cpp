// Toasts: kind, text, icon and colours; the fade-in, the hold timer and the
// fade-out; several toasts in a row; windows without the toast widgets.

#include "core/config/settings.h"
#include "core/errors.h"
#include "core/json.h"
#include "support/test_env.h"
#include "ui/qt/resources_rc.h"
#include "ui/qt/utils/notification.h"
#include "ui/qt/utils/resources.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QtTest>

// Calls show_notification, start_fade_out and show_error on small windows and reads back what they
// leave there: label texts, style sheet, opacity effect, animations and hold timers. A window that
// is a NotificationHost is asked for its current effect and fades; one that is not is searched
// through its child objects. Time is skipped, not waited for: animations jump to their end and a
// hold timer is restarted at zero. Each test builds its own window, after init() has set a fresh
// data folder and the dark theme.
Q_DECLARE_METATYPE(notification::ToastKind)

namespace {

// A window offering the toast widgets, as the main window's form does.
class ToastWindow : public QWidget, public notification::NotificationHost {
public:
    // The name is a parameter so that a test can build a window whose labels are all in place but
    // whose container is not found.
    explicit ToastWindow(const QString& container_name = "notification_widget") {
        resize(600, 400);
        container = new QWidget(this);
        container->setObjectName(container_name);
        auto* layout = new QHBoxLayout(container);
        icon = new QLabel(container);
        icon->setObjectName("label_notification_icon");
        text = new QLabel(container);
        text->setObjectName("label_notification");
        layout->addWidget(icon);
        layout->addWidget(text);
        // Hidden explicitly, so showing the window does not show the container; only a toast can
        // make it visible.
        container->hide();
    }

    // Owned through Qt parents: the container by the window, both labels by the container. The
    // pointers are good as long as the window lives.
    QWidget* container;
    QLabel* icon;
    QLabel* text;
};

// A window with the widgets that is no NotificationHost.
class PlainWindow : public QWidget {
public:
    PlainWindow() {
        auto* container = new QWidget(this);
        container->setObjectName("notification_widget");
        (new QLabel(container))->setObjectName("label_notification");
        (new QLabel(container))->setObjectName("label_notification_icon");
        container->hide();
    }
};

// Finds the timers by object name among the container's descendants, so it counts on each hold
// timer being parented there. A timer still waiting for deferred deletion is counted too.
QList<QTimer*> hold_timers(QWidget* container) {
    return container->findChildren<QTimer*>(notification::HOLD_TIMER_NAME);
}

// Runs an animation to its end without waiting for it.
void finish(QPropertyAnimation* animation) {
    // Reaching the full duration writes the end value and stops a running animation, which emits
    // finished() within this call. Whatever hangs on the end, such as hiding the container, can
    // therefore be checked on the next line.
    animation->setCurrentTime(animation->duration());
}

} // namespace

class TestNotification : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { resources_rc::register_resources(); }
    // Runs before each test and each data row. The theme is fixed because the expected icon is
    // drawn in the theme's colour.
    void init() {
        test_env::fresh_data_dir();
        settings::set_theme("dark");
    }

    void kind_picks_icon_and_colours_data();
    void kind_picks_icon_and_colours();
    void fade_in_and_hold_timer_start_at_once();
    void fade_out_hides_the_toast();
    void hold_timer_fades_the_toast_out();
    void later_toast_replaces_the_earlier_at_once();
    void window_that_is_no_host_still_shows_the_toast();
    void window_without_toast_widgets_is_left_alone();
    void errors_reach_the_user_in_russian();
};

// Within a row the background and the border share one colour and differ in opacity, 0.12 against
// 0.35. The strings are searched for literally in the style sheet, so even a space after a comma
// would count as a difference.
void TestNotification::kind_picks_icon_and_colours_data() {
    using notification::ToastKind;
    QTest::addColumn<ToastKind>("kind");
    QTest::addColumn<QString>("icon");
    QTest::addColumn<QString>("background");
    QTest::addColumn<QString>("border");
    QTest::addColumn<QString>("foreground");
    QTest::newRow("success") << ToastKind::success << "success.svg"
                             << "rgba(16,185,129,0.12)"
                             << "rgba(16,185,129,0.35)"
                             << "#6ee7b7";
    QTest::newRow("warning") << ToastKind::warning << "warning.svg"
                             << "rgba(245,158,11,0.12)"
                             << "rgba(245,158,11,0.35)"
                             << "#fcd34d";
    QTest::newRow("error") << ToastKind::error << "error.svg"
                           << "rgba(239,68,68,0.12)"
                           << "rgba(239,68,68,0.35)"
                           << "#fca5a5";
    QTest::newRow("info") << ToastKind::info << "info.svg"
                          << "rgba(59,130,246,0.12)"
                          << "rgba(59,130,246,0.35)"
                          << "#93c5fd";
}

void TestNotification::kind_picks_icon_and_colours() {
    QFETCH(notification::ToastKind, kind);
    QFETCH(QString, icon);
    QFETCH(QString, background);
    QFETCH(QString, border);
    QFETCH(QString, foreground);
    ToastWindow window;
    const QString text = "Сохранено • Номер 01/000001";
    notification::show_notification(&window, text, kind);

    QCOMPARE(window.text->text(), text);
    // The window itself is never shown here, so isVisible() would be false; isVisibleTo() tells
    // whether the container would show along with it.
    QVERIFY(window.container->isVisibleTo(&window));
    const QString sheet = window.container->styleSheet();
    QVERIFY(sheet.contains("#notification_widget {"));
    QVERIFY(sheet.contains("background: " + background + ";"));
    QVERIFY(sheet.contains("border: 1px solid " + border + ";"));
    QVERIFY(sheet.contains("color: " + foreground + ";"));
    QVERIFY(sheet.contains("border-radius: 14px;"));
    QVERIFY(sheet.contains("QLabel {"));
    QVERIFY(sheet.contains("font-size: 13px;"));
    QVERIFY(sheet.contains("font-weight: 600;"));

    // The kind's icon at 20 pixels in the theme's icon colour.
    const QImage shown = window.icon->pixmap().toImage();
    // Checked apart from the comparison below, which two empty images would also pass.
    QCOMPARE(shown.size(), QSize(20, 20));
    QCOMPARE(shown, resources::get_icon(icon).pixmap(20, 20).toImage());
}

// No events are processed in this test, so it sees exactly what show_notification leaves behind
// when it returns.
void TestNotification::fade_in_and_hold_timer_start_at_once() {
    ToastWindow window;
    notification::show_notification(&window, "Готово", notification::ToastKind::success);

    QVERIFY(window.notification_effect());
    QCOMPARE(window.container->graphicsEffect(), window.notification_effect());
    QPropertyAnimation* fade_in = window.notification_fade_in();
    QVERIFY(fade_in);
    QCOMPARE(fade_in->targetObject(), window.notification_effect());
    QCOMPARE(fade_in->propertyName(), QByteArray("opacity"));
    QCOMPARE(fade_in->duration(), 250);
    QCOMPARE(fade_in->startValue().toDouble(), 0.0);
    QCOMPARE(fade_in->endValue().toDouble(), 1.0);
    QCOMPARE(fade_in->easingCurve().type(), QEasingCurve::Linear);
    QCOMPARE(fade_in->state(), QAbstractAnimation::Running);
    // A fade-out exists only once start_fade_out has run.
    QVERIFY(!window.notification_fade_out());

    const QList<QTimer*> timers = hold_timers(window.container);
    QCOMPARE(timers.size(), 1);
    QVERIFY(timers.first()->isSingleShot());
    // The hold counts from the call, not from the end of the fade-in: of the 4000 ms, the first
    // 250 go to fading in and 3750 are left at full opacity.
    QCOMPARE(timers.first()->interval(), 4000);
    QVERIFY(timers.first()->isActive());

    finish(fade_in);
    QCOMPARE(window.notification_effect()->opacity(), 1.0);
}

void TestNotification::fade_out_hides_the_toast() {
    ToastWindow window;
    // isVisible() below needs the whole chain of parents to be shown.
    window.show();
    notification::show_notification(&window, "Ошибка", notification::ToastKind::error);
    // Brings the opacity to 1.0 first, so that two running animations do not both write it.
    finish(window.notification_fade_in());

    notification::start_fade_out(&window);
    QPropertyAnimation* fade_out = window.notification_fade_out();
    QVERIFY(fade_out);
    QCOMPARE(fade_out->targetObject(), window.notification_effect());
    QCOMPARE(fade_out->propertyName(), QByteArray("opacity"));
    QCOMPARE(fade_out->duration(), 600);
    QCOMPARE(fade_out->startValue().toDouble(), 1.0);
    QCOMPARE(fade_out->endValue().toDouble(), 0.0);
    QVERIFY(window.container->isVisible());
    // Halfway through the 600 ms the container must still show: it is hidden at the end of the
    // fade, not at its start.
    fade_out->setCurrentTime(300);
    QVERIFY(window.container->isVisible());
    finish(fade_out);
    QVERIFY(!window.container->isVisible());
}

void TestNotification::hold_timer_fades_the_toast_out() {
    ToastWindow window;
    window.show();
    notification::show_notification(&window, "Экспорт завершён", notification::ToastKind::success);
    // Let the hold end now instead of in four seconds.
    QTimer* hold = hold_timers(window.container).first();
    // Restarts the same timer with a new interval; it fires once the event loop runs, which
    // QTRY_VERIFY on the next line sees to.
    hold->start(0);
    QTRY_VERIFY(window.notification_fade_out());
    QCOMPARE(window.notification_fade_out()->duration(), 600);
    finish(window.notification_fade_out());
    QVERIFY(!window.container->isVisible());
    // Retried because a deletion may be put off to the event loop. The pointer hold must not be
    // used after this.
    QTRY_VERIFY(hold_timers(window.container).isEmpty());
}

void TestNotification::later_toast_replaces_the_earlier_at_once() {
    ToastWindow window;
    window.show();
    notification::show_notification(&window, "Первое", notification::ToastKind::info);
    // QPointer turns null when its object is deleted, which a plain pointer could not show.
    const QPointer<QGraphicsOpacityEffect> first_effect = window.notification_effect();
    const QPointer<QPropertyAnimation> first_fade_in = window.notification_fade_in();

    notification::show_notification(&window, "Второе", notification::ToastKind::warning);
    QCOMPARE(window.text->text(), QString("Второе"));
    QVERIFY(window.container->styleSheet().contains("#fcd34d"));
    // The earlier effect and its animation are gone with it.
    QVERIFY(!first_effect);
    // The animation is a child of the effect and goes with it. Neither check is retried, so both
    // must be gone by the time the second call returns.
    QVERIFY(!first_fade_in);
    QVERIFY(window.notification_effect());
    QCOMPARE(window.container->graphicsEffect(), window.notification_effect());
    // Each call keeps its own hold timer; the earlier one is not cancelled.
    const QList<QTimer*> timers = hold_timers(window.container);
    QCOMPARE(timers.size(), 2);
    for (QTimer* timer : timers)
        QVERIFY(timer->isActive());

    // The earlier call's hold ends first and fades the toast now shown.
    notification::start_fade_out(&window);
    // The fade takes the effect now in place, not that of the call whose hold ended. A second
    // toast raised 3 s after the first thus begins to fade 1 s later, when the first hold reaches
    // 4 s.
    QCOMPARE(window.notification_fade_out()->targetObject(), window.notification_effect());
    finish(window.notification_fade_out());
    QVERIFY(!window.container->isVisible());
    // The later call's fade-out then acts on the hidden toast, harmlessly.
    notification::start_fade_out(&window);
    finish(window.notification_fade_out());
    QVERIFY(!window.container->isVisible());

    // A toast raised while an older one fades out is not hidden by that fade.
    notification::show_notification(&window, "Третье", notification::ToastKind::success);
    notification::start_fade_out(&window);
    const QPointer<QPropertyAnimation> old_fade_out = window.notification_fade_out();
    notification::show_notification(&window, "Четвёртое", notification::ToastKind::success);
    // The new toast deletes the old effect and the unfinished fade-out with it, so that fade never
    // reaches the end that would hide the container.
    QVERIFY(!old_fade_out);
    QVERIFY(window.container->isVisible());
}

void TestNotification::window_that_is_no_host_still_shows_the_toast() {
    PlainWindow window;
    window.show();
    notification::show_notification(&window, "Импорт", notification::ToastKind::success);
    auto* container = window.findChild<QWidget*>("notification_widget");
    QVERIFY(container->isVisible());
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(container->graphicsEffect());
    QVERIFY(effect);
    // With no host to hold them, the animations are reachable only as children of the effect; the
    // one found here is the fade-in.
    QCOMPARE(effect->findChildren<QPropertyAnimation*>().size(), 1);
    notification::start_fade_out(&window);
    QList<QPropertyAnimation*> animations = effect->findChildren<QPropertyAnimation*>();
    // The fade-in, not yet finished, and the new fade-out. Finishing both in the loop below
    // includes the one that hides the container.
    QCOMPARE(animations.size(), 2);
    for (QPropertyAnimation* animation : animations)
        finish(animation);
    QVERIFY(!container->isVisible());
}

void TestNotification::window_without_toast_widgets_is_left_alone() {
    ToastWindow window("some_other_widget");
    notification::show_notification(&window, "Ничего", notification::ToastKind::error);
    QVERIFY(!window.notification_effect());
    QVERIFY(!window.notification_fade_in());
    // The label itself exists under its usual name, yet stays empty: without the container nothing
    // is written.
    QVERIFY(window.text->text().isEmpty());
    QVERIFY(!window.container->isVisibleTo(&window));
    notification::start_fade_out(&window);
    QVERIFY(!window.notification_fade_out());

    // Nothing can be compared for a null window; the test passes if both calls simply return.
    notification::show_notification(nullptr, "Ничего");
    notification::start_fade_out(nullptr);
}

void TestNotification::errors_reach_the_user_in_russian() {
    ToastWindow window;
    // The domain's errors carry their message for the user.
    notification::show_error(&window, UserError(QStringLiteral("Такой номер уже существует")));
    QCOMPARE(window.text->text(), QStringLiteral("Такой номер уже существует"));

    // Any other error is told in Russian; its own text goes to the log only.
    try {
        const Json parsed = Json::parse("{broken");
        QVERIFY(parsed.is_null());
        // Reached only if the parser accepts the broken text; otherwise its exception goes
        // straight to the catch.
        QFAIL("the text was read");
    } catch (const std::exception& error) {
        notification::show_error(&window, error);
    }
    QCOMPARE(window.text->text(), QStringLiteral("Непредвиденная ошибка, действие не выполнено. "
                                                 "Подробности записаны в журнал."));
    // Shows that show_error raises the error kind: its background, rgba(239,68,68,0.12) in the
    // table above, belongs to no other kind.
    QVERIFY(window.container->styleSheet().contains(
        QString::fromUtf8(notification::toast_style(notification::ToastKind::error).background)));
}

// Creates the QApplication that widgets need, then runs the private slots in the order declared.
// The moc include is required because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestNotification)
#include "tst_notification.moc"
