/*
 * Builds the list of names a service combo box offers and draws a red cross at the right of the
 * rows that hold a user's own name. entries(), is_custom_entry() and has_cross() tell such names
 * from the built-in ones by exact text comparison, and the delegate asks has_cross() for each row
 * it paints.
 */
#include "ui/qt/windows/components/service_combo.h"

#include "core/constants/services.h"
#include "ui/qt/windows/components/form_rows.h"

#include <QPainter>

namespace service_combo {

QStringList default_services() {
    QStringList names;
    for (const char* name : services::DEFAULT_SERVICES)
        names << QString::fromUtf8(name);
    return names;
}

// With built-ins A and B and custom names B and C the list is A, B, C, then CUSTOM_ENTRY; a name
// repeated within `custom_services` stays repeated.
QStringList entries(const QStringList& custom_services) {
    const QStringList builtins = default_services();
    QStringList list = builtins;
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
    // A model whose parent is no combo box leaves `box` null, and the row then keeps its cross.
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
    if (service_combo::has_cross(index, builtin_names)) {
        painter->setPen(QPen(QColor(255, 0, 0)));
        const QRect area = option.rect.adjusted(0, 0, -service_combo::CROSS_MARGIN, 0);
        painter->drawText(area, Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("✖"));
    }
    painter->restore();
}
