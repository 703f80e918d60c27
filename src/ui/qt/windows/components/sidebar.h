#pragma once
// The navigation column: its widths, the expanded and collapsed looks, the
// toggle, and the tooltip that names a button while the column is collapsed.

#include <QLabel>

class MainWindow;

namespace sidebar {

inline constexpr int EXPANDED_WIDTH = 180;
inline constexpr int COLLAPSED_WIDTH = 60;

// Applies the column's button look for the window's `menu_expanded`.
void update_menu_texts(MainWindow& window);
// Fixes the column width for `menu_expanded` and applies the look.
void init_menu_state(MainWindow& window);
// Flips `menu_expanded`, fixes the width, applies the look and stores the state.
void toggle_menu(MainWindow& window);

// The expanded text of a sidebar button (two leading spaces), or empty.
QString expanded_text(const MainWindow& window, const QObject* button);

} // namespace sidebar

// A rounded label shown as its own tool-tip window beside a button.
class CustomTooltip : public QLabel {
    Q_OBJECT

public:
    explicit CustomTooltip(QWidget* parent = nullptr);
};
