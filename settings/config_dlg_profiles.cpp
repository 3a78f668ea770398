// The configuration dialog's profiles: "Save profile..." and "Open profile..."
// in its context menu.
#include <QContextMenuEvent>
#include <QDir>
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>

#include "settings/config_dlg.h"
#include "settings/set_refusal.h"

namespace settings {

namespace {

const char* TitleOf(CConfigDlg::ProfileUse use) {
  return use == CConfigDlg::ProfileUse::Open ? "Open profile" : "Save profile";
}

}  // namespace

QString ChooseProfileFile(QWidget* owner, CConfigDlg::ProfileUse use) {
  QFileDialog chooser(owner, QString::fromLatin1(TitleOf(use)), QString(),
                      QStringLiteral("Settings profiles (*.ini);;All Files (*)"));
  if (use == CConfigDlg::ProfileUse::Save) {
    chooser.setAcceptMode(QFileDialog::AcceptSave);
    chooser.setDefaultSuffix(QStringLiteral("ini"));
  } else {
    chooser.setFileMode(QFileDialog::ExistingFile);
  }
  if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty()) return QString();
  return chooser.selectedFiles().first();
}

void ReportProfileProblem(QWidget* owner, CConfigDlg::ProfileUse use, const QString& text) {
  QMessageBox::warning(owner, QString::fromLatin1(TitleOf(use)), text);
}

void ReportProfileSaved(QWidget* owner, const QString& path) {
  QMessageBox::information(owner, QString::fromLatin1(TitleOf(CConfigDlg::ProfileUse::Save)),
                           QStringLiteral("Saved in %1").arg(QDir::toNativeSeparators(path)));
}

// While a Set or a Load runs the fields belong to it: neither item is offered.
void CConfigDlg::contextMenuEvent(QContextMenuEvent* event) {
  QMenu menu(this);
  const bool idle = !m_bSaving;
  menu.addAction(QStringLiteral("Save profile..."), this, &CConfigDlg::OnSaveProfile)->setEnabled(idle);
  menu.addAction(QStringLiteral("Open profile..."), this, &CConfigDlg::OnOpenProfile)->setEnabled(idle);
  menu.exec(event->globalPos());
}

void CConfigDlg::OnOpenProfile() {
  const QString chosen = chooseProfile_(this, ProfileUse::Open);
  if (chosen.isEmpty() || m_bSaving) return;
  std::string error;
  const std::optional<SettingsProfile> profile = ReadProfile(chosen.toStdString(), &error);
  if (!profile) return reportProblem_(this, ProfileUse::Open, QString::fromStdString(error));
  ClearFields(kAllFieldGroups);
  ShowLoadedValues(profile->values);
}

// A profile that could not be opened again is not saved.
void CConfigDlg::OnSaveProfile() {
  const SettingsValues values = ValuesShown(*this);
  const std::string refusal = RefuseSet(values);
  if (!refusal.empty()) {
    return reportProblem_(this, ProfileUse::Save,
                          QStringLiteral("Not saved, as a Set would refuse these settings: ") +
                              QString::fromLatin1(refusal));
  }
  const QString chosen = chooseProfile_(this, ProfileUse::Save);
  if (chosen.isEmpty()) return;
  std::string error;
  if (!WriteProfile(chosen.toStdString(), SettingsProfile{values}, &error)) {
    return reportProblem_(this, ProfileUse::Save, QString::fromStdString(error));
  }
  reportSaved_(this, chosen);
}

}  // namespace settings
