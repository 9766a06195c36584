#include "gui_support/qt_prompter.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QWidget>

namespace kov::gui {
namespace {

const QString kTitle = QStringLiteral("KOV");

// Gives the keys back to the owner's window once a dialog has closed. A
// window manager usually does this; without one (a bare X server, a kiosk
// session) the X focus stays nowhere and Space or P reach no window until the
// user clicks it.
class ReturnFocus {
 public:
  explicit ReturnFocus(QWidget* owner) : owner_(owner) {}
  ~ReturnFocus() {
    if (owner_ == nullptr) return;
    QWidget* window = owner_->window();
    if (window->isVisible()) window->activateWindow();
  }
  ReturnFocus(const ReturnFocus&) = delete;
  ReturnFocus& operator=(const ReturnFocus&) = delete;

 private:
  QWidget* owner_;
};

}  // namespace

void QtPrompter::message(const std::string& text) {
  const ReturnFocus returnFocus(owner_);
  QMessageBox box(QMessageBox::NoIcon, kTitle, QString::fromStdString(text), QMessageBox::Ok,
                  owner_);
  box.exec();
}

void QtPrompter::messageWithDetail(const std::string& text, const std::string& detail) {
  const ReturnFocus returnFocus(owner_);
  QMessageBox box(QMessageBox::NoIcon, kTitle, QString::fromStdString(text), QMessageBox::Ok,
                  owner_);
  if (!detail.empty()) box.setDetailedText(QString::fromStdString(detail));
  box.exec();
}

bool QtPrompter::askYesNo(const std::string& text) {
  const ReturnFocus returnFocus(owner_);
  QMessageBox box(QMessageBox::NoIcon, kTitle, QString::fromStdString(text),
                  QMessageBox::Yes | QMessageBox::No, owner_);
  box.setDefaultButton(QMessageBox::Yes);
  return box.exec() == QMessageBox::Yes;
}

platform::Prompter::SaveChoice QtPrompter::askSaveChanges(const std::string& text) {
  const ReturnFocus returnFocus(owner_);
  QMessageBox box(QMessageBox::NoIcon, kTitle, QString::fromStdString(text),
                  QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, owner_);
  box.setDefaultButton(QMessageBox::Save);
  box.setEscapeButton(QMessageBox::Cancel);
  switch (box.exec()) {
    case QMessageBox::Save:
      return SaveChoice::Save;
    case QMessageBox::Discard:
      return SaveChoice::Discard;
    default:
      return SaveChoice::Cancel;
  }
}

std::string QtPrompter::askOpenPath(const std::string& title, const std::string& filter) {
  const ReturnFocus returnFocus(owner_);
  // getOpenFileName accepts only an existing file in an existing folder.
  return QFileDialog::getOpenFileName(owner_, QString::fromStdString(title), QString(),
                                      QString::fromStdString(filter))
      .toStdString();
}

std::string QtPrompter::askFolderPath(const std::string& title) {
  const ReturnFocus returnFocus(owner_);
  return QFileDialog::getExistingDirectory(owner_, QString::fromStdString(title)).toStdString();
}

std::string QtPrompter::askSavePath(const std::string& title, const std::string& filter,
                                    const std::string& initialPath) {
  const ReturnFocus returnFocus(owner_);
  // getSaveFileName asks before an existing file is replaced and adds no
  // extension of its own; the caller applies the name rule.
  return QFileDialog::getSaveFileName(owner_, QString::fromStdString(title),
                                      QString::fromStdString(initialPath),
                                      QString::fromStdString(filter))
      .toStdString();
}

}  // namespace kov::gui
