#include "masterdata/BetreiberwechselUnit.h"

#include "framework/controls/TnoxSearchList.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/forms/noxFormServices.h"
#include "framework/forms/noxRunStep.h"
#include "masterdata/NetzwechselUnit.h"

#include "ui_BetreiberwechselForm.h"

#include <QtSql/QSqlQuery>
#include <QtWidgets/QDateEdit>

#include <utility>

namespace {

int Count(const QString& sql, const QVariantList& params)
{
  QSqlQuery query = noxGlobals->Run(sql, params);
  return query.next() ? query.value(0).toInt() : 0;
}

} // namespace

TBetreiberwechselForm::TBetreiberwechselForm(QWidget* parent)
    : TNetzwechselForm(parent, true), fUi(std::make_unique<Ui::BetreiberwechselPanel>())
{
  setObjectName(QStringLiteral("BetreiberwechselForm"));
  setWindowTitle(QStringLiteral("Betreiberwechsel"));
  fUi->setupUi(ContentPanel());
  ContentPanel()->setObjectName(QStringLiteral("ContentPanel"));
  // the frame re-reads and locks this row inside the save
  QuerySQL = QStringLiteral("SELECT * FROM Theater WHERE TheaterID = :ID");
  SetTablename(QStringLiteral("Theater"));
  fUi->BetreiberIDSearchList->SetListSQL(QStringLiteral("SELECT * FROM qryBetreiberListe"));
  InitBasisForm();
}

TBetreiberwechselForm::~TBetreiberwechselForm() = default;

TnoxSearchList* TBetreiberwechselForm::BetreiberIDSearchList() const
{
  return fUi->BetreiberIDSearchList;
}

QDateEdit* TBetreiberwechselForm::DateTimePicker() const
{
  return fUi->DateTimePicker;
}

int TBetreiberwechselForm::RechnungenCount(int theaterID, const QDate& datum, bool sperren)
{
  if (!sperren)
    return Count(QStringLiteral("SELECT count(*) FROM Einsatz WHERE ReStatus = 2 AND TheaterID = ? AND TerminVon >= ?"),
                 {theaterID, datum});
  // Each row is locked and read as it stands then: a row another session is printing is waited for
  // and read as that session committed it. (A condition on ReStatus in the statement would be
  // tested before the wait and let such a row pass.)
  QSqlQuery query = noxGlobals->Run(
      QStringLiteral("SELECT e.ReStatus FROM Einsatz e WHERE e.TheaterID = ? AND e.TerminVon >= ? FOR UPDATE"),
      {theaterID, datum});
  int count = 0;
  while (query.next())
    count += query.value(0).toInt() == 2 ? 1 : 0;
  return count;
}

int TBetreiberwechselForm::StornorechnungenCount(int betreiberID)
{
  // kind 11 is a cancellation invoice, whose EinsatzID is always an engagement
  return Count(QStringLiteral("SELECT count(*) FROM TBDruck d JOIN Einsatz e ON e.EinsatzID = d.EinsatzID "
                              "WHERE d.Art = 11 AND d.Datum IS NULL AND e.BetreiberID = ?"),
               {betreiberID});
}

// The picker ends at the server's date when shown; a later date is refused all the same.
bool TBetreiberwechselForm::DatumGueltig(const QDate& datum)
{
  const QDate heute = GetServerDate();
  if (datum.isValid() && datum <= heute)
    return true;
  ShowMessage(QStringLiteral("Fehler beim Überprüfen!\n\nDatum: Der Betreiberwechsel darf nicht nach dem %1 liegen.")
                  .arg(heute.toString(QStringLiteral("dd.MM.yyyy"))));
  return false;
}

void TBetreiberwechselForm::ZeigeVerweigerung(TVerweigerung verweigerung)
{
  if (verweigerung == TVerweigerung::Rechnungen)
    noxFormServices().ShowWarning(
        QStringLiteral("Für das Theater existieren Rechnungen, die auf die Zeit nach dem Wechsel datiert sind. Bitte "
                       "erzeugen Sie für diese Einsätze entsprechende Stornorechnungen und drucken Sie sie aus."),
        QStringLiteral("Betreiberwechsel konnte nicht durchgeführt werden!"));
  else if (verweigerung == TVerweigerung::Stornorechnungen)
    noxFormServices().ShowWarning(
        QStringLiteral("Für den bisherigen Betreiber existieren noch ungedruckte Stornorechnungen. "
                       "Bitte drucken Sie diese noch vor dem Betreiberwechsel aus!"),
        QStringLiteral("Betreiberwechsel nicht möglich!"));
}

void TBetreiberwechselForm::OKButtonWithQuestion()
{
  fVerweigerung = TVerweigerung::Keine;
  if (Modus() != bmBearbeitung) {
    OKButtonClick();
    return;
  }
  fDatum = fUi->DateTimePicker->date();
  bool geprueft = false;
  const bool gelaufen = RunStep([&] {
    if (!ValidateControls()) {
      ShowMessage(QStringLiteral("Fehler beim Überprüfen!\n\n") + ErrorText());
      return;
    }
    if (!DatumGueltig(fDatum))
      return;
    FRechnungenCount = RechnungenCount(ID(), fDatum, false);
    geprueft = true;
  });
  if (!gelaufen || !geprueft)
    return;
  if (FRechnungenCount > 0) {
    ZeigeVerweigerung(TVerweigerung::Rechnungen);
    reject();
    return;
  }
  if (!noxFormServices().AskYesNo(QStringLiteral("Wollen Sie den Betreiber wirklich wechseln?"),
                                  QStringLiteral("Betreiberwechsel"))) {
    reject();
    return;
  }
  OKButtonClick();
  const TVerweigerung verweigerung = std::exchange(fVerweigerung, TVerweigerung::Keine);
  if (verweigerung == TVerweigerung::Keine)
    return;
  // the frame has rolled the transaction back by now
  ZeigeVerweigerung(verweigerung);
  reject();
}

// Inside the frame's transaction, after the cinema row was re-read, locked and found unchanged.
bool TBetreiberwechselForm::Post()
{
  FRechnungenCount = RechnungenCount(ID(), fDatum, true);
  if (FRechnungenCount > 0) {
    fVerweigerung = TVerweigerung::Rechnungen;
    return false;
  }
  if (StornorechnungenCount(Record().value(QStringLiteral("BetreiberID")).toInt()) > 0) {
    fVerweigerung = TVerweigerung::Stornorechnungen;
    return false;
  }
  noxGlobals->Run(QStringLiteral("UPDATE Theater SET BetreiberID = ?, Betreiberwechseldatum = ? WHERE TheaterID = ?"),
                  {fUi->BetreiberIDSearchList->ItemKey(), fDatum, ID()});
  return true;
}

void TBetreiberwechselForm::AfterPost()
{
  SyncNetzKopien(objectName() + QStringLiteral(".Betreiberwechsel"));
}
