#pragma once
// The key list export: for the play week the key window shows, every key of its bookings that is
// to be exported, completed with booking, cinema and composition (CPL) data in tmp_kdmexport, and
// one key list per key depot through the stored definitions of folder 800009, as preview or as
// the list to print or mail. Afterwards the user may mark the keys of the lists that were produced
// as exported.

#include <QtCore/QDate>
#include <QtCore/QDateTime>
#include <QtWidgets/QDialog>

#include <memory>

namespace Ui {
class KDMDruckenFormV2;
}

class TKDMDruckenFormV2 : public QDialog
{
  Q_OBJECT

public:
  explicit TKDMDruckenFormV2(QWidget* parent = nullptr);
  ~TKDMDruckenFormV2() override;

  // Set by the key window before showing.
  QDate fSpielwoche;
  // Builds the export table and fills the lists; done once, on the first show.
  void Vorbereiten();
  // The condition over tmp_kdmexport for a depot (−1: all), " WHERE 1=1 ...".
  QString GetKDMExportWhere(int filmlagerID) const;
  void FilmlagerListeFuellen();
  // "Vorschau" and "Drucken / E-Mail".
  void Ausfuehren(bool vorschau);
  bool DruckenEnabled() const { return fDruckenEnabled; }
  int DefaultFormularID() const { return FDefaultFormularID; }
  Ui::KDMDruckenFormV2& Controls() const { return *fUi; }

protected:
  void showEvent(QShowEvent* event) override;

private:
  void ExportTabelleErzeugen();
  void OptionGeaendert();
  int GewaehltesFilmlager() const;
  bool ListeErstellen(int filmlagerID, const QString& filmlager, int vorlage);

  std::unique_ptr<Ui::KDMDruckenFormV2> fUi;
  QDateTime fTimeStamp;
  int FDefaultFormularID = -1;
  bool fDruckenEnabled = false;
  bool fVorbereitet = false;
};
