/*
 * Expands the form table three times: into rows of text, into lookups and into presence flags.
 * bind() runs find(), gives the result to missing() and throws if any name comes back, so its
 * caller can use each non-optional member without a null test. The expansions share the table's
 * order, which lets missing() pair a flag with its row by index.
 */
#include "ui/qt/windows/form_objects.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTextEdit>
#include <QVBoxLayout>

#include <iterator>

UiLoadError::UiLoadError(const QString& message) : std::runtime_error(message.toStdString()) {}

namespace form_objects {

namespace {

const Entry TABLE[] = {
#define KESTRO_FORM_ENTRY(Class, member, object_name, need)                                        \
    Entry{#member, object_name, #Class, Need::need},
    KESTRO_FORM_OBJECTS(KESTRO_FORM_ENTRY)
#undef KESTRO_FORM_ENTRY
};

} // namespace

std::span<const Entry> table() {
    return TABLE;
}

FormObjects find(const QWidget& root) {
    FormObjects objects;
// The member's own type is the class searched for, so a row's class and its lookup cannot drift
// apart.
#define KESTRO_FORM_FIND(Class, member, object_name, need)                                         \
    objects.member = root.findChild<decltype(objects.member)>(QLatin1String(object_name));
    KESTRO_FORM_OBJECTS(KESTRO_FORM_FIND)
#undef KESTRO_FORM_FIND
    return objects;
}

QStringList missing(const FormObjects& objects) {
    // Whether each row's object was found, in the table's order.
    const bool present[] = {
#define KESTRO_FORM_PRESENT(Class, member, object_name, need) objects.member != nullptr,
        KESTRO_FORM_OBJECTS(KESTRO_FORM_PRESENT)
#undef KESTRO_FORM_PRESENT
    };
    static_assert(std::size(present) == std::size(TABLE));
    QStringList names;
    // One pass per need puts all absent required members before the needed ones, wherever their
    // rows stand.
    for (const Need need : {Need::required, Need::needed})
        for (size_t i = 0; i < std::size(TABLE); ++i)
            if (TABLE[i].need == need && !present[i])
                names << QString::fromLatin1(TABLE[i].member);
    return names;
}

FormObjects bind(const QWidget& root) {
    FormObjects objects = find(root);
    const QStringList absent = missing(objects);
    if (!absent.isEmpty())
        throw UiLoadError(QStringLiteral("Не найдены элементы в UI: ") +
                          absent.join(QStringLiteral(", ")));
    return objects;
}

} // namespace form_objects
