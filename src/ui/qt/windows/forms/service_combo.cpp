/*
 * Keeps a service name box usable while a name is typed into it, supplies its list of entries and
 * paints the cross on the forgettable ones. A FocusKeeper put on the box and its field notes on
 * the field why the focus was last lost and, after a window change, may take the focus back;
 * left_by_window_change reads that note. The delegate asks has_cross about the entry it paints,
 * and has_cross builds on is_custom_entry.
 */
#include "ui/qt/windows/forms/service_combo.h"

#include "core/constants/services.h"
#include "ui/qt/windows/forms/form_rows.h"

#include <QFocusEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>

namespace service_combo {

namespace {

const char* const LEFT_BY_WINDOW_CHANGE = "_left_by_window_change";
const char* const KEEPS_FOCUS = "_keeps_focus";

// Watches a box being typed into and its field: a box forwards its own
// focus events to the field without passing the field's event filters.
class FocusKeeper : public QObject {
public:
    explicit FocusKeeper(QComboBox* box) : QObject(box) {}

    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        // No box while it is being taken down (its field still loses the
        // focus then): the cast sees only what is left of it.
        auto* box = qobject_cast<QComboBox*>(parent());
        if (!box)
            return false;
        QLineEdit* field = box->lineEdit();
        if (!field || event->type() != QEvent::FocusOut)
            return false;
        // The cast holds because the check above let only FocusOut events through.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        const bool window_change =
            reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason;
        // Written on each loss of focus, so a later move to another widget turns an earlier true
        // back to false.
        field->setProperty(LEFT_BY_WINDOW_CHANGE, window_change);
        // The window is still active when, for example, a popup of its own took the focus. The
        // zero timer waits until the running focus change is over, since a focus set inside it
        // could be overridden.
        if (window_change && box->window()->isActiveWindow()) {
            QPointer<QLineEdit> guarded(field);
            QTimer::singleShot(0, field, [guarded] {
                if (guarded && guarded->isVisible())
                    guarded->setFocus(Qt::OtherFocusReason);
            });
        }
        return false;
    }
};

} // namespace

void keep_focus_through_window_changes(QComboBox* box) {
    QLineEdit* field = box->lineEdit();
    // The mark sits on the field, not on the box: a second call for the same field adds no second
    // filter, while a new field gets a keeper of its own.
    if (!field || field->property(KEEPS_FOCUS).toBool())
        return;
    field->setProperty(KEEPS_FOCUS, true);
    auto* keeper = new FocusKeeper(box);
    box->installEventFilter(keeper);
    field->installEventFilter(keeper);
    // The field goes when the box stops being editable; so does its keeper.
    QObject::connect(field, &QObject::destroyed, keeper, &QObject::deleteLater);
}

bool left_by_window_change(const QLineEdit* field) {
    // A field that has not lost the focus yet has no such property, which reads as false.
    return field->property(LEFT_BY_WINDOW_CHANGE).toBool();
}

QStringList default_services() {
    QStringList names;
    for (const char* name : services::DEFAULT_SERVICES)
        names << QString::fromUtf8(name);
    return names;
}

QStringList entries(const QStringList& custom_services) {
    const QStringList builtins = default_services();
    QStringList list = builtins;
    // With built-ins A and B, custom names B and C give A, B, C and then CUSTOM_ENTRY. The
    // comparison is exact, letter case included.
    for (const QString& name : custom_services)
        if (!builtins.contains(name))
            list << name;
    list << QString::fromUtf8(CUSTOM_ENTRY);
    return list;
}

bool is_custom_entry(const QString& text, const QStringList& builtins) {
    return !text.isEmpty() && !builtins.contains(text) && text != QString::fromUtf8(CUSTOM_ENTRY);
}

bool has_cross(const QModelIndex& index, const QStringList& builtins) {
    if (!index.isValid() || !is_custom_entry(index.data(Qt::DisplayRole).toString(), builtins))
        return false;
    // A box's default model has the box as its parent. With a model owned by something else the
    // cast gives null and the text alone decides.
    const auto* box = qobject_cast<const QComboBox*>(index.model()->parent());
    return !(box && form_rows::is_unlisted(box, index.row()));
}

} // namespace service_combo

ServiceComboDelegate::ServiceComboDelegate(QObject* parent, QStringList builtins)
    : QStyledItemDelegate(parent), builtin_names(std::move(builtins)) {}

void ServiceComboDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
    painter->save();
    QStyledItemDelegate::paint(painter, option, index);
    // With the default empty built-in list, built-in names count as custom here too.
    if (service_combo::has_cross(index, builtin_names)) {
        painter->setPen(QPen(QColor(255, 0, 0)));
        const QRect area = option.rect.adjusted(0, 0, -service_combo::CROSS_MARGIN, 0);
        painter->drawText(area, Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("✖"));
    }
    painter->restore();
}
