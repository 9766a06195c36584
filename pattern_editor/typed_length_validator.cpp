#include "pattern_editor/typed_length_validator.h"

#include <QLineEdit>

namespace kov::gui {

TypedLengthValidator::TypedLengthValidator(QLineEdit& edit, int maxLength)
    : QValidator(&edit), maxLength_(maxLength), shownLength_(edit.text().size()) {
  // textChanged comes after the validation of a change, so the length kept
  // here is the one before it.
  connect(&edit, &QLineEdit::textChanged, this,
          [this](const QString& text) { shownLength_ = text.size(); });
}

QValidator::State TypedLengthValidator::validate(QString& input, int&) const {
  if (input.size() <= maxLength_ || input.size() <= shownLength_) return Acceptable;
  return Invalid;
}

}  // namespace kov::gui
