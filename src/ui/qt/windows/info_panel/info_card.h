#pragma once
// The twelve values the information panel shows, whoever fills them: the
// client card, the branch card, and the live previews of both forms.

#include "core/storage/client_card.h"

#include <QString>

// The values are client_card's twelve texts, whoever gives them.
struct InfoCard : client_card::Texts {
    // Whose values these are: the captions and the rows shown follow it.
    enum class Kind { client, branch };
    Kind kind = Kind::client;
};

namespace info_card {

// The panel's mark for an empty value.
inline const QString DASH = QStringLiteral("—");

// "—" stands for an empty value (blank text included).
inline QString or_dash(const QString& text) {
    return text.trimmed().isEmpty() ? DASH : text;
}

// Cuts every space-separated word longer than `limit` characters (code
// points) into lines of `limit`.
QString wrap_long_text(const QString& text, int limit = 30);

} // namespace info_card
