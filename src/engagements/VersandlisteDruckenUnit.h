#pragma once
// "Versandliste" / "Rücklaufliste": for one play week, the list per film depot of the prints it
// sends to the cinemas (Modus 0) or takes back (Modus 1), through the templates of folder 800001
// or 800002 over tmp_Versandliste. A depot that receives by e-mail gets its list mailed, the others
// a PDF. The engagements on a depot's list are stamped as listed (InVersandliste /
// InRuecklaufliste) only after that depot's list was produced, so that a supplementary list
// ("Ergänzungsliste") holds only what was added since.

#include <QtCore/QDate>
#include <QtWidgets/QDialog>

#include <functional>
#include <memory>

namespace Ui {
class VersandlisteFilterDialogV4;
}

// The choices the condition of a list is built from. Keys of 0 or below choose nothing, except
// FilmlagerID (−1 any depot, 0 the rows without depot) and EDelivery (−2 without, −3 only
// e-deliveries, > 0 by that depot).
struct TVersandlisteAuswahl
{
  int Modus = 0;
  QDate Spielwoche;
  int VerleihID = 0;
  int VerleihlandID = 0;
  bool Prolongationen = false;
  int FilmlagerID = -1;
  int FassungTypID = 0;
  int BasisFassungID = 0;
  int EDelivery = 0;
  // Applied to dispatch lists unless OhneTypen.
  bool Analog = true;
  bool Digital = true;
  bool Disk = true;
  bool OhneTypen = false;
  bool Ergaenzungsliste = false;
};

// The WHERE clause over qryVersandliste / qryRuecklaufliste; the play week is compared with the
// stored key, so the key's index serves it.
QString VersandlisteSQLWhere(const TVersandlisteAuswahl& auswahl);

// The depot list of the dialog: the depots with rows in the mode's view for the condition, each
// marked " (PDF)" or " (E-Mail)" by how it receives its list (columns ID and Bezeichnung).
QString FilmlagerListeSQL(int modus, const QString& where);

class TVersandlisteFilterDialogV4 : public QDialog
{
  Q_OBJECT

public:
  explicit TVersandlisteFilterDialogV4(QWidget* parent = nullptr);
  ~TVersandlisteFilterDialogV4() override;

  // 0 dispatch list, 1 return list; set before the dialog is shown.
  int Modus = 0;
  int DefaultFormularID() const { return FDefaultFormularID; }

  // The condition of the current choices for a depot (−1 any); `ohneTypen` leaves the type boxes out.
  QString BuildSQLWhere(int filmlagerID, bool ohneTypen);
  void UpdateFilmlagerList();
  // Builds tmp_Versandliste for the depot (−1 all); its row count.
  int CreateTempTable(int filmlagerID);
  // "Vorschau" (true) and "Drucken / E-Mail" (false).
  void Drucken(bool vorschau);
  // "Speichern": the type boxes as the chosen depot's defaults.
  void MerkenClick();
  // Fills the lists for the mode; the dialog's show does it once.
  void Vorbereiten();

  // Asked before the engagements of a supplementary list over all depots are stamped; true for
  // "Ja". The default asks the remembered-answer question of VersandListeGedruckt.
  std::function<bool()> ErgaenzungslisteMarkieren;

  Ui::VersandlisteFilterDialogV4& Controls() const { return *fUi; }

protected:
  void showEvent(QShowEvent* event) override;

private:
  void FilmlagerGewaehlt();
  void FassungtypVerlassen();
  void VorlageFuerFilmlager(const QString& name);
  int GewaehlteVorlage() const;
  bool AlleFilmlager() const;
  QString Titel() const;
  QString Untertitel() const;
  bool ListeErstellen(int filmlagerID, const QString& name, bool alle);
  void Stempeln();

  std::unique_ptr<Ui::VersandlisteFilterDialogV4> fUi;
  int FDefaultFormularID = 0;
  bool fVorbereitet = false;
};
