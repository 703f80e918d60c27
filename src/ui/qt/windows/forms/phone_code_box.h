#pragma once
// How the phone-code boxes show their entries ("🇬🇪 +995"). A flag is two
// regional-indicator letters that no font the program carries holds: the
// system draws it as a flag, as two letters, or, with a font that lacks
// flags and a fallback font that measures them wrongly (seen under Wine),
// as something many times wider than text, which pushed the code out of
// the box and stretched the list across the screen. Such a flag is shown
// as its two letters ("GE +995"), so the code is always seen whole. The
// box's entries keep their texts: what is stored is never the shown text.

#include <QString>

class QComboBox;
class QFontMetrics;

namespace phone_code_box {

// `text` as it is shown in a font of `metrics`: each flag that font draws
// wider than twice its height (or measures as less than nothing) becomes
// its two letters; everything else stays as it is. The client card's phones
// are shown the same way.
QString shown_text(const QString& text, const QFontMetrics& metrics);

// Makes `box` and its list show their entries as shown_text says, and keeps
// the list's width to what those texts need (once per box).
void show_codes_whole(QComboBox* box);

} // namespace phone_code_box
