#pragma once
// The application event filter that recolours icons under the pointer: the
// sidebar's buttons and toggle, the settings panel's entries and items, the
// top bar's filter and sort, the information panel's buttons, with the
// tooltips of the collapsed sidebar and of the actions and back buttons.
// It never consumes an event.

#include "ui/qt/windows/form_objects.h"

#include <QHash>
#include <QIcon>
#include <QObject>
#include <QPair>

class ClientsPage;
class InfoPanel;
class Sidebar;

class HoverIcons : public QObject {
    Q_OBJECT

public:
    HoverIcons(const FormObjects& form, Sidebar& sidebar, const ClientsPage& clients_page,
               const InfoPanel& info_panel);

    bool eventFilter(QObject* obj, QEvent* event) override;

private:
    // The icon file a button shows recoloured under the pointer, if any.
    QString hover_icon_of(const QPushButton* button) const;
    // The colour a button's icon rests in when the pointer leaves it.
    QString rest_color(const QPushButton* button) const;

    const FormObjects& form;
    Sidebar& sidebar;
    const ClientsPage& clients_page;
    const InfoPanel& info_panel;
    QHash<const QPushButton*, QString> button_icons;
    QHash<const QWidget*, QPair<QLabel*, QString>> item_icons;
    QIcon more_gray;
    QIcon more_white;
    QIcon back_white;
};
