#pragma once
// The popup menu behind every menu of the window: frameless, closes itself
// shortly after the pointer leaves it, and places itself centred under a
// button or right-aligned under a row.

#include <QMenu>
#include <QPoint>
#include <QTimer>

class ModernMenu : public QMenu {
    Q_OBJECT

public:
    static constexpr int HIDE_DELAY_MS = 180;
    // Room for the item paddings, the icon and the corners beside the widest text.
    static constexpr int WIDTH_EXTRA = 95;

    explicit ModernMenu(QWidget* parent = nullptr);

    // Single-shot; hides the menu when it fires.
    QTimer* hide_timer;

    // Pops up (non-modally) centred 10px below `widget`.
    void show_centered(QWidget* widget);
    // Pops up 8px below `widget`, right edges aligned.
    void show_right(QWidget* widget);

    // The widest action text in the menu's font plus WIDTH_EXTRA.
    int menu_width() const;
    static QPoint centered_position(QPoint bottom_left, int widget_width, int menu_width);
    static QPoint right_position(QPoint bottom_right, int menu_width);

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    // Sets the minimum width and returns it.
    int fix_width();
};
