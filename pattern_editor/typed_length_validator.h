#pragma once

#include <QValidator>

class QLineEdit;

namespace kov::gui {

// Limits what the user types to `maxLength` characters while leaving a longer
// text set by the program (a name read from the bank file) whole: such a text
// may be shortened but not lengthened.
class TypedLengthValidator final : public QValidator {
  Q_OBJECT

 public:
  TypedLengthValidator(QLineEdit& edit, int maxLength);
  State validate(QString& input, int& pos) const override;

 private:
  int maxLength_;
  qsizetype shownLength_ = 0;  // length of the text before the change validated
};

}  // namespace kov::gui
