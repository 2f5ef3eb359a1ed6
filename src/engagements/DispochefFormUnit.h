#pragma once
// Mass changes of engagements: a new rent rate, minimum guarantee and/or start date for the ticked
// engagements of the engagement window's current condition. The run is one transaction that the
// user can cancel while it runs; each engagement is locked, read again and changed under a
// savepoint of its own, so a refused or failing engagement is logged as an "ERROR:" line, stays as
// it was, and the run goes on with the next one. Only a committed run writes its job log.

#include "framework/db/ProtokollClassUnit.h"
#include "framework/util/noxBetrag.h"

#include <QtCore/QDate>
#include <QtCore/QElapsedTimer>
#include <QtCore/QList>
#include <QtCore/QStringList>
#include <QtWidgets/QDialog>

#include <functional>
#include <memory>
#include <optional>

namespace Ui {
class DispochefForm;
}

class QSqlQuery;

class TDispochefForm : public QDialog
{
  Q_OBJECT

public:
  explicit TDispochefForm(QWidget* parent = nullptr);
  ~TDispochefForm() override;

  // The condition (" WHERE ...") of the candidates, set by the opener before showing; after a
  // committed run and "Schließen" the condition of the changed engagements.
  QString SQLWhere;
  // " WHERE EinsatzID in (...)" of the engagements changed by the last committed run.
  QString NewSQLWhere() const { return fNewSQLWhere; }

  // Fills the check list from SQLWhere (empty without a condition) and the rate list.
  void ListeFuellen();
  // The candidates' engagement ids in list order.
  QList<int> EinsatzIDs() const;
  void AlleMarkieren(bool markiert);
  void Invertieren();
  void Markieren(int index, bool markiert);

  // "Ausführen": checks, question, run.
  void Ausfuehren();
  // "Abbrechen": asks the running loop to stop; the run then rolls back whole.
  void Abbrechen() { fAbbruch = true; }
  // "Erg. speich...": the result lines as UTF-8 text into the chosen file; the window closes.
  void ErgebnisSpeichern();
  // Writes the result lines to `fileName` (UTF-8, one line each); false when it cannot.
  bool ErgebnisSchreiben(const QString& fileName) const;
  QStringList Ergebnis() const;
  // The job log of the last committed run (its lines as saved).
  const TProtokoll& Protokoll() const { return fProtokoll; }

  // The file chosen in the save dialog for a proposed name; empty when cancelled (tests replace it).
  std::function<QString(const QString& vorschlag)> SaveFileName;
  bool Laeuft() const { return fLaeuft; }

  Ui::DispochefForm& Controls() const { return *fUi; }

public Q_SLOTS:
  void reject() override;

protected:
  void showEvent(QShowEvent* event) override;

private:
  // The inputs as read before the run; a field without value stays unchanged.
  struct TEingabe
  {
    std::optional<TnoxSatz> LMSatz;
    std::optional<TnoxBetrag> Garantie;
    std::optional<QDate> Termin;
  };
  struct TKandidat
  {
    int EinsatzID = 0;
    QString TBAnzeige;
  };
  class TLauf;

  bool EingabePruefen(TEingabe& eingabe) const;
  void Durchlauf(const TEingabe& eingabe);
  void Zeile(const QString& line);
  void Anzeigen(bool alle);
  void AktionenAktualisieren();
  void Schliessen();

  std::unique_ptr<Ui::DispochefForm> fUi;
  QList<TKandidat> fKandidaten;
  QString fNewSQLWhere;
  TProtokoll fProtokoll;
  QStringList fAusstehend; // logged lines not yet in the result box
  QElapsedTimer fAnzeige;
  QElapsedTimer fTakt; // events are processed at most every 50 ms during a run
  bool fAbbruch = false;
  bool fLaeuft = false;
  bool fGefuellt = false;
};

class TEinsatzForm;

// The program module's "Dispochef...": the window over the engagement window's condition, shown
// modally; afterwards the engagement window shows the engagements of the committed run, or its own
// list read again.
void DispochefAusfuehren(TEinsatzForm& einsatz, QWidget* parent);
