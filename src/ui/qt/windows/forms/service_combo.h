#pragma once
// The service name box: its entries (the built-in names, the user's own
// names, then "Свой вариант...") and the item painter that puts a red cross
// on every entry the user may forget.

#include <QComboBox>
#include <QLineEdit>
#include <QStringList>
#include <QStyledItemDelegate>

namespace service_combo {

// The closing entry that switches a box to typing a name of one's own.
inline constexpr char CUSTOM_ENTRY[] = "Свой вариант...";
// Dynamic properties of a service name box and of its popup's viewport.
inline constexpr char CUSTOM_INPUT_MODE[] = "custom_input_mode";
inline constexpr char SERVICE_CONNECTED[] = "service_connected";
inline constexpr char SERVICE_COMBO[] = "service_combo";
// Pointer zones at the right edge of a popup entry: the hand cursor shows in
// the first, a press in the second forgets the entry.
inline constexpr int CROSS_HOVER_ZONE = 26;
inline constexpr int CROSS_PRESS_ZONE = 34;
// The cross stands this far from the entry's right edge.
inline constexpr int CROSS_MARGIN = 12;

// The built-in names, in their order.
QStringList default_services();
// Built-ins, then each custom name that is not a built-in, then CUSTOM_ENTRY.
QStringList entries(const QStringList& custom_services);
// Whether an entry with this text is one the user may forget: not empty,
// not a built-in name and not CUSTOM_ENTRY.
bool is_custom_entry(const QString& text, const QStringList& builtins);
// Whether the popup entry at `index` carries the cross (a custom entry that
// is not a stored value kept from outside the lists).
bool has_cross(const QModelIndex& index, const QStringList& builtins);

// While a name is typed into the box, its field loses the keyboard focus for good only to
// another widget of the window. Focus that windows take while they change
// activation (the popup that closes, the user switching programs) does not
// end the typing; when the field's own window becomes active again the field
// takes the focus back.
void keep_focus_through_window_changes(QComboBox* box);
// Whether the field's last loss of focus came from windows changing activation.
bool left_by_window_change(const QLineEdit* field);

} // namespace service_combo

// Paints the entries of a service name box the default way and adds a red
// "✖" at the right of every custom entry.
class ServiceComboDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit ServiceComboDelegate(QObject* parent, QStringList builtins = {});

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

    const QStringList& builtins() const { return builtin_names; }

private:
    QStringList builtin_names;
};
