#pragma once
// Texts of controls kept as their source strings (the Chinese texts of the design)
// with their translation context, so that a change of language sets them again in
// the new language: a window re-translates by walking its controls on
// QEvent::LanguageChange. Texts the program sets while it runs (a port button's
// caption, a value) are set through the same calls or painted again by their owner.
#include <QString>

#include <vector>

class QComboBox;
class QWidget;

// Sets the caption (group box title, button or label text, window title) to the
// translation of source and remembers both. A label marked sizedToText is resized
// to its new text, as it was to the design's.
void setTranslatedText(QWidget *widget, const char *context, const char *source, bool sizedToText = false);

// A combo's items and the text it shows while no item is chosen ("NONE", "保留").
// The design text is set only when designText is given.
void setTranslatedItems(QComboBox *combo, const char *context, const std::vector<const char *> &items,
                        const char *designText = nullptr);
// The combo's items no longer come from the design (they were rebuilt from the drive).
void forgetTranslatedItems(QComboBox *combo);
// The design text in the current language; empty for a combo without one.
QString translatedDesignText(const QComboBox *combo);

// Every remembered text of root and the controls inside it, child windows excepted
// (each window re-translates itself), in the current language. Only a control that
// still shows the text set through these calls gets the new one: a label or a combo's
// field whose text was since set otherwise (a value, a computed line) is left alone.
void retranslateControls(QWidget *root);
