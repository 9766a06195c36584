#include "gui_support/qt_prompter.h"

#include <QFileDialog>
#include <QMessageBox>

namespace kov::gui {
namespace {

const QString kTitle = QStringLiteral("KOV");

}  // namespace

void QtPrompter::message(const std::string& text) {
  QMessageBox box(QMessageBox::NoIcon, kTitle, QString::fromStdString(text), QMessageBox::Ok,
                  owner_);
  box.exec();
}

void QtPrompter::messageWithDetail(const std::string& text, const std::string& detail) {
  QMessageBox box(QMessageBox::NoIcon, kTitle, QString::fromStdString(text), QMessageBox::Ok,
                  owner_);
  if (!detail.empty()) box.setDetailedText(QString::fromStdString(detail));
  box.exec();
}

bool QtPrompter::askYesNo(const std::string& text) {
  QMessageBox box(QMessageBox::NoIcon, kTitle, QString::fromStdString(text),
                  QMessageBox::Yes | QMessageBox::No, owner_);
  box.setDefaultButton(QMessageBox::Yes);
  return box.exec() == QMessageBox::Yes;
}

platform::Prompter::SaveChoice QtPrompter::askSaveChanges(const std::string& text) {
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
  // getOpenFileName accepts only an existing file in an existing folder.
  return QFileDialog::getOpenFileName(owner_, QString::fromStdString(title), QString(),
                                      QString::fromStdString(filter))
      .toStdString();
}

std::string QtPrompter::askFolderPath(const std::string& title) {
  return QFileDialog::getExistingDirectory(owner_, QString::fromStdString(title)).toStdString();
}

std::string QtPrompter::askSavePath(const std::string& title, const std::string& filter,
                                    const std::string& initialPath) {
  // getSaveFileName asks before an existing file is replaced and adds no
  // extension of its own; the caller applies the name rule.
  return QFileDialog::getSaveFileName(owner_, QString::fromStdString(title),
                                      QString::fromStdString(initialPath),
                                      QString::fromStdString(filter))
      .toStdString();
}

}  // namespace kov::gui
