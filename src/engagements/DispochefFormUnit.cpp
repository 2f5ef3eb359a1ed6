#include "engagements/DispochefFormUnit.h"

#include "engagements/EinsatzDatenRegeln.h"
#include "engagements/EinsatzFilterungUnit.h"
#include "engagements/EinsatzFormUnit.h"

#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/db/noxTransactionScope.h"
#include "framework/forms/noxFormServices.h"
#include "framework/forms/noxRunStep.h"
#include "framework/util/noxTypes.h"
#include "framework/util/noxUtilFunctions.h"
#include "shell/ShellImplicitSession.h"
#include "shell/core/SpielwocheUnit.h"
#include "shell/core/TBDruckUnit.h"

#include "ui_DispochefForm.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtSql/QSqlError>
#include <QtSql/QSqlQuery>
#include <QtSql/QSqlRecord>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>

#include <algorithm>

namespace {

const QString kFrage = QStringLiteral("Wollen Sie wirklich alle markierten Einsätze ändern?\r\n"
                                      "Rückgängigmachen ist nach erfolgtem Durchlauf NICHT möglich!!!");
const QString kAbbruch = QStringLiteral("Abbrechen durch Benutzer. Alle Änderungen wurden aufgehoben.");
// The start dates the program accepts: day numbers 36000 to 49000 of the Windows date count.
const QDate kErsterTermin(1998, 7, 24);
const QDate kLetzterTermin(2034, 2, 25);

QString Zeitstempel()
{
  return QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
}

// "0.0" / "0.00" with a decimal comma and no group separators, as the messages show numbers.
QString Komma(const TnoxDezimal& wert, int stellen)
{
  return wert.AtStellen(stellen).ToText().replace(QLatin1Char('.'), QLatin1Char(','));
}

QString Prozent(const TnoxSatz& satz)
{
  return Komma(satz.ToDezimal().Shifted(2), 1);
}

QString Datum(const QDate& datum)
{
  return datum.toString(QStringLiteral("dd.MM.yyyy"));
}

// A due date keeps its distance from TerminBis; none stays none.
QVariant Verschoben(const QVariant& termin, qint64 tage)
{
  if (termin.isNull())
    return QVariant(QMetaType(QMetaType::QDate));
  return termin.toDate().addDays(tage);
}

} // namespace

// ---- the run --------------------------------------------------------------------------------------

// The statements of one run, prepared once on the session's connection, and the change of one
// engagement under its own savepoint. The lines of an engagement are kept until its savepoint is
// released, so that a refused or failing engagement is logged by its "ERROR:" line alone.
class TDispochefForm::TLauf
{
public:
  explicit TLauf(const TEingabe& eingabe) : fLesen(Query()), fAendern(Query()), fDruckeLoeschen(Query())
  {
    // The row is locked before it is read: a change another workstation holds open is waited for
    // and then seen, never overwritten with values read before it.
    Prepare(fLesen, QStringLiteral(
                        "SELECT e.TBEmpfaenger, e.TerminVon, e.TerminBis, e.Abrechnungstermin, e.Zahlungstermin, "
                        "e.LMSatz, e.LMGarantie, (e.Stornodatum IS NOT NULL)::integer AS Storniert, "
                        "EXISTS (SELECT 1 FROM Buchung b WHERE b.EinsatzID = e.EinsatzID)::integer AS Abgerechnet, "
                        "(SELECT string_agg(p.TBWoche::text, ',' ORDER BY p.TBWoche) FROM Einsatz p "
                        " WHERE p.TBNr = e.TBNr AND p.TBJahr = e.TBJahr AND p.TBWoche > e.TBWoche) AS Prolongationen, "
                        "EXISTS (SELECT 1 FROM TBDruck d WHERE d.EinsatzID = e.EinsatzID AND d.Art <> 10 "
                        "        AND d.Datum IS NOT NULL)::integer AS Gedruckt, "
                        "fnSpielwocheOffset(extract(year FROM ?::date)::integer, COALESCE(bz.VerleihlandID, 0)) "
                        "  AS Versatz "
                        "FROM Einsatz e "
                        "JOIN Theater t ON t.TheaterID = e.TheaterID "
                        "LEFT JOIN Adresse a ON a.AdresseID = t.AdresseID "
                        "LEFT JOIN Ort o ON o.OrtID = a.OrtID "
                        "LEFT JOIN Bezirk bz ON bz.BezirkID = o.BezirkID "
                        "WHERE e.EinsatzID = ? FOR UPDATE OF e"));
    // the values given, in one statement per engagement
    QStringList spalten;
    if (eingabe.LMSatz)
      spalten << QStringLiteral("LMSatz = ?");
    if (eingabe.Termin)
      spalten << QStringLiteral("TerminVon = ?, TerminBis = ?, Zahlungstermin = ?, Abrechnungstermin = ?");
    if (eingabe.Garantie)
      spalten << QStringLiteral("LMGarantie = ?");
    Prepare(fAendern, QStringLiteral("UPDATE Einsatz SET ") + spalten.join(QStringLiteral(", "))
                          + QStringLiteral(" WHERE EinsatzID = ?"));
    Prepare(fDruckeLoeschen, QStringLiteral("DELETE FROM TBDruck WHERE Datum IS NULL AND Art <> 10 AND EinsatzID = ?"));
  }

  struct TErgebnis
  {
    QStringList Zeilen;
    QString Prolongationen;
    bool Warnung = false;
  };

  TErgebnis Aendern(int einsatzID, const QString& tbAnzeige, const TEingabe& eingabe)
  {
    TErgebnis ergebnis;
    TTransactionScope zeile(*noxGlobals);
    QString fehler;
    try {
      fehler = Pruefen(einsatzID, tbAnzeige, eingabe, ergebnis);
      if (fehler.isEmpty())
        fehler = Schreiben(einsatzID, tbAnzeige, eingabe, ergebnis);
    } catch (const std::exception& error) {
      fehler = QStringLiteral("ERROR: Einsatz konnte nicht gelesen werden bei TB: ") + tbAnzeige
               + QStringLiteral(" Grund: ") + ExceptionText(error);
    }
    if (fehler.isEmpty()) {
      zeile.Commit();
      return ergebnis;
    }
    zeile.Rollback();
    ergebnis.Zeilen = QStringList{fehler};
    return ergebnis;
  }

private:
  static QSqlQuery Query() { return QSqlQuery(noxGlobals->Connection()); }

  static void Prepare(QSqlQuery& query, const QString& sql)
  {
    query.setForwardOnly(true);
    if (!query.prepare(sql))
      throw ENoxDatabaseError(query.lastError().databaseText().trimmed(), query.lastError().nativeErrorCode(),
                              query.lastError().databaseText(), sql);
  }

  static void Exec(QSqlQuery& query, const QVariantList& params)
  {
    for (int i = 0; i < params.size(); ++i)
      query.bindValue(i, params.at(i));
    if (!query.exec()) {
      const QSqlError error = query.lastError();
      QString text = error.databaseText().trimmed();
      if (text.isEmpty())
        text = error.text().trimmed();
      throw ENoxDatabaseError(text, error.nativeErrorCode(), error.databaseText(), query.lastQuery());
    }
  }

  // Locks and reads the engagement and refuses what the run must not change; the refusal's line.
  QString Pruefen(int einsatzID, const QString& tbAnzeige, const TEingabe& eingabe, TErgebnis& ergebnis)
  {
    Exec(fLesen, {eingabe.Termin ? QVariant(*eingabe.Termin) : QVariant(QMetaType(QMetaType::QDate)), einsatzID});
    if (!fLesen.next())
      return QStringLiteral("ERROR: Einsatz nicht mehr vorhanden bei TB: ") + tbAnzeige;
    const QSqlRecord r = fLesen.record();
    fAlt.TBEmpfaenger = r.value(QStringLiteral("TBEmpfaenger")).toInt();
    fAlt.Von = r.value(QStringLiteral("TerminVon")).toDate();
    fAlt.Bis = r.value(QStringLiteral("TerminBis")).toDate();
    fAlt.Abrechnungstermin = r.value(QStringLiteral("Abrechnungstermin"));
    fAlt.Zahlungstermin = r.value(QStringLiteral("Zahlungstermin"));
    fAlt.LMSatz = TnoxSatz::FromVariant(r.value(QStringLiteral("LMSatz")));
    fAlt.Garantie = TnoxBetrag::FromVariant(r.value(QStringLiteral("LMGarantie")));
    fAlt.Gedruckt = r.value(QStringLiteral("Gedruckt")).toInt() != 0;
    const int versatz = r.value(QStringLiteral("Versatz")).toInt();
    const bool storniert = r.value(QStringLiteral("Storniert")).toInt() != 0;
    const bool abgerechnet = r.value(QStringLiteral("Abgerechnet")).toInt() != 0;
    const QString prolongationen = r.value(QStringLiteral("Prolongationen")).toString();
    fLesen.finish();

    if (abgerechnet)
      return QStringLiteral("ERROR: Diese TB ist bereits abgerechnet: ") + tbAnzeige;
    if (!prolongationen.isEmpty())
      ergebnis.Prolongationen = tbAnzeige + QStringLiteral(": ") + prolongationen;
    if (storniert)
      return QStringLiteral("ERROR: Diese TB ist storniert: ") + tbAnzeige;
    // A flat price has its own booking, job and dispo rows, which only the edit dialog's save
    // clears; a rate set here would leave them behind.
    if (eingabe.LMSatz && fAlt.LMSatz == TnoxSatz())
      return QStringLiteral("ERROR: Festpreise können nicht massengeändert werden: ") + tbAnzeige;
    if (eingabe.Termin) {
      const QDate bis = eingabe.Termin->addDays(fAlt.Von.daysTo(fAlt.Bis));
      const QDate beginn = SpielwochenbeginnMitOffset(eingabe.Termin->startOfDay(), versatz).date();
      if (bis > beginn.addDays(6))
        return QStringLiteral("ERROR: Spielzeit überschreitet eine Spielwoche bei TB: ") + tbAnzeige;
    }
    return {};
  }

  // Writes the changes of one engagement in one statement; the line of the failure. The refusals
  // have been checked, so a failure is the database's: it is named by the first value given, and
  // a guarantee alone raises the job log's level as a failed guarantee does.
  QString Schreiben(int einsatzID, const QString& tbAnzeige, const TEingabe& eingabe, TErgebnis& ergebnis)
  {
    const QString beiTB = QStringLiteral(" bei TB: ") + tbAnzeige;
    QVariantList werte;
    if (eingabe.LMSatz)
      werte << eingabe.LMSatz->ToVariant();
    QDate bis;
    if (eingabe.Termin) {
      bis = eingabe.Termin->addDays(fAlt.Von.daysTo(fAlt.Bis));
      const qint64 verschiebung = fAlt.Bis.daysTo(bis);
      werte << *eingabe.Termin << bis << Verschoben(fAlt.Zahlungstermin, verschiebung)
            << Verschoben(fAlt.Abrechnungstermin, verschiebung);
    }
    if (eingabe.Garantie)
      werte << eingabe.Garantie->ToVariant();
    werte << einsatzID;
    try {
      Exec(fAendern, werte);
      if (eingabe.Termin && fAlt.Gedruckt)
        Exec(fDruckeLoeschen, {einsatzID});
    } catch (const std::exception& error) {
      const QString grund = QStringLiteral(" Grund: ") + ExceptionText(error);
      if (eingabe.LMSatz)
        return QStringLiteral("ERROR: LMSatz konnte nicht geändert werden") + beiTB + grund;
      if (eingabe.Termin)
        return QStringLiteral("ERROR: Termin konnte nicht geändert werden") + beiTB + grund;
      ergebnis.Warnung = true;
      return QStringLiteral("ERROR: Garantie konnte nicht geändert werden") + beiTB + grund;
    }
    // A confirmation already printed is followed by one change-of-dates notice with the old
    // period; the jobs still waiting for it were dropped above. The engagement's savepoint is
    // rolled back when the notice fails, so it needs no savepoint of its own.
    if (eingabe.Termin && fAlt.Gedruckt) {
      const TTBDruckResult druck = InsertTBDruckInScope(einsatzID, 0, fAlt.TBEmpfaenger, noxDruckart::Terminaenderung,
                                                        Datum(fAlt.Von) + QLatin1Char('-') + Datum(fAlt.Bis));
      if (!druck)
        return QStringLiteral("ERROR: Die Daten in der Tabelle TBDruck sind möglicherweise nicht konsistent bei TB ")
               + tbAnzeige;
    }
    if (eingabe.LMSatz)
      ergebnis.Zeilen.append(QStringLiteral("LMSatz geändert von ") + Prozent(fAlt.LMSatz) + QStringLiteral("% auf ")
                             + Prozent(*eingabe.LMSatz) + QLatin1Char('%') + beiTB);
    if (eingabe.Termin)
      ergebnis.Zeilen.append(QStringLiteral("Termin geändert von ") + Datum(fAlt.Von) + QStringLiteral(" auf ")
                             + Datum(*eingabe.Termin) + beiTB);
    if (eingabe.Garantie)
      ergebnis.Zeilen.append(QStringLiteral("Garantie geändert von ") + fAlt.Garantie.EditText()
                             + QStringLiteral("€ auf ") + eingabe.Garantie->EditText() + QStringLiteral("€") + beiTB);
    return {};
  }

  struct TAlt
  {
    int TBEmpfaenger = 0;
    QDate Von;
    QDate Bis;
    QVariant Abrechnungstermin;
    QVariant Zahlungstermin;
    TnoxSatz LMSatz;
    TnoxBetrag Garantie;
    bool Gedruckt = false;
  };

  QSqlQuery fLesen;
  QSqlQuery fAendern;
  QSqlQuery fDruckeLoeschen;
  TAlt fAlt;
};

// ---- the window -----------------------------------------------------------------------------------

TDispochefForm::TDispochefForm(QWidget* parent) : QDialog(parent), fUi(std::make_unique<Ui::DispochefForm>())
{
  fUi->setupUi(this);
  fUi->LMComboBox->SetIDName(QStringLiteral("ID"));
  fUi->LMComboBox->SetDescriptionName(QStringLiteral("Bezeichnung"));
  connect(fUi->AlleButton, &QPushButton::clicked, this, [this] { AlleMarkieren(true); });
  connect(fUi->KeinenButton, &QPushButton::clicked, this, [this] { AlleMarkieren(false); });
  connect(fUi->InvertierenButton, &QPushButton::clicked, this, [this] { Invertieren(); });
  connect(fUi->ExecuteButton, &QPushButton::clicked, this, [this] { Ausfuehren(); });
  connect(fUi->CancelButton, &QPushButton::clicked, this, [this] { Abbrechen(); });
  connect(fUi->SaveButton, &QPushButton::clicked, this, [this] { ErgebnisSpeichern(); });
  connect(fUi->CloseButton, &QPushButton::clicked, this, [this] { Schliessen(); });
  connect(fUi->LMComboBox, &QComboBox::currentTextChanged, this, [this] { AktionenAktualisieren(); });
  connect(fUi->GarantieEdit, &QLineEdit::textChanged, this, [this] { AktionenAktualisieren(); });
  connect(fUi->TerminEdit, &QLineEdit::textChanged, this, [this] { AktionenAktualisieren(); });
  connect(fUi->ProgressBar, &QProgressBar::valueChanged, this, [this] { AktionenAktualisieren(); });
  SaveFileName = [this](const QString& vorschlag) {
    return QFileDialog::getSaveFileName(this, QStringLiteral("Erg. speich..."),
                                        QDir(FileDialogFolder()).filePath(vorschlag),
                                        QStringLiteral("Textdateien (*.txt)"));
  };
  AktionenAktualisieren();
}

TDispochefForm::~TDispochefForm() = default;

void TDispochefForm::showEvent(QShowEvent* event)
{
  QDialog::showEvent(event);
  RunOnFirstShow(fGefuellt, [this] { ListeFuellen(); });
}

void TDispochefForm::ListeFuellen()
{
  // called directly (before showing), the first show does not run it again
  fGefuellt = true;
  fUi->ListBox->clear();
  fKandidaten.clear();
  fUi->LMComboBox->SetListSQL(QStringLiteral("SELECT LMSatzID ID, replace(trim_scale(LMSatz * 100.0)::text, '.', ',') "
                                             "Bezeichnung FROM LMSatz ORDER BY LMSatz DESC"));
  fUi->LMComboBox->FillList();
  fUi->LMComboBox->setCurrentIndex(-1);
  fUi->LMComboBox->setEditText(QString());
  AktionenAktualisieren();
  // A condition from elsewhere is bracketed before the status is added; without one the list
  // stays empty instead of offering every engagement. It may be the user's own text: it is only
  // ever read, and the run writes by the keys listed here.
  if (SQLWhere.trimmed().isEmpty())
    return;
  const QString refused = EinsatzBedingungPruefen(SQLWhere);
  if (!refused.isEmpty()) {
    noxFormServices().ShowMessage(refused);
    return;
  }
  std::vector<QVariantList> zeilen;
  if (!RunStep([&] {
        zeilen = ReadOnlyRows(
            QStringLiteral(
                "SELECT EinsatzID, TBAnzeige, Kurztitel, TerminAnzeige, LMSatz, LMGarantie, Ort, Theater, Haus "
                "FROM qryEinsatz ")
            + CombineWhere(SQLWhere, QStringLiteral(" WHERE TBStatusNeu = 1 OR TBStatusNeu = 2"))
            + QStringLiteral(" ORDER BY FilmID, TerminVon, LMSatz, BezirkID, Ort, Theater"));
      }))
    return;
  for (const QVariantList& r : zeilen) {
    TKandidat kandidat;
    kandidat.EinsatzID = r.at(0).toInt();
    kandidat.TBAnzeige = r.at(1).toString();
    fKandidaten.append(kandidat);
    const QString text = kandidat.TBAnzeige + QStringLiteral(" - ") + r.at(2).toString() + QStringLiteral(" - ")
                         + r.at(3).toString() + QStringLiteral(" - ") + Prozent(TnoxSatz::FromVariant(r.at(4)))
                         + QStringLiteral("% - ") + TnoxBetrag::FromVariant(r.at(5)).EditText() + QStringLiteral("€ - ")
                         + r.at(6).toString() + QStringLiteral(" - ") + r.at(7).toString() + QStringLiteral(" - ")
                         + r.at(8).toString();
    auto* item = new QListWidgetItem(text, fUi->ListBox);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
    item->setData(Qt::UserRole, kandidat.EinsatzID);
  }
  AktionenAktualisieren();
}

QList<int> TDispochefForm::EinsatzIDs() const
{
  QList<int> ids;
  for (const TKandidat& kandidat : fKandidaten)
    ids.append(kandidat.EinsatzID);
  return ids;
}

void TDispochefForm::Markieren(int index, bool markiert)
{
  if (QListWidgetItem* item = fUi->ListBox->item(index))
    item->setCheckState(markiert ? Qt::Checked : Qt::Unchecked);
}

void TDispochefForm::AlleMarkieren(bool markiert)
{
  for (int i = 0; i < fUi->ListBox->count(); ++i)
    Markieren(i, markiert);
}

void TDispochefForm::Invertieren()
{
  for (int i = 0; i < fUi->ListBox->count(); ++i)
    Markieren(i, fUi->ListBox->item(i)->checkState() != Qt::Checked);
}

void TDispochefForm::AktionenAktualisieren()
{
  const bool eingabe = !fUi->LMComboBox->currentText().trimmed().isEmpty()
                       || !fUi->GarantieEdit->text().trimmed().isEmpty()
                       || !fUi->TerminEdit->text().trimmed().isEmpty();
  fUi->ExecuteButton->setEnabled(eingabe && !fLaeuft && !fKandidaten.isEmpty());
  fUi->CancelButton->setEnabled(eingabe && fLaeuft);
  fUi->SaveButton->setEnabled(eingabe && !fLaeuft && !fUi->ErgebnisMemo->document()->isEmpty());
  fUi->CloseButton->setEnabled(!fLaeuft);
}

// ---- "Ausführen" ----------------------------------------------------------------------------------

bool TDispochefForm::EingabePruefen(TEingabe& eingabe) const
{
  const QString satzText = fUi->LMComboBox->currentText().trimmed();
  if (!satzText.isEmpty()) {
    // A text without a number reads as 0, like a typed 0.
    const TnoxDezimal prozent = EinsatzDaten::DeutscheZahl(satzText).value_or(TnoxDezimal());
    const TnoxSatz satz = TnoxSatz::FromDezimal(prozent.Shifted(-2));
    if (satz == TnoxSatz()) {
      noxFormServices().ShowMessage(QStringLiteral("Festpreise können nicht massengeändert werden!"));
      return false;
    }
    if (satz < TnoxSatz() || satz > TnoxSatz::FromMillionths(1000000)) {
      noxFormServices().ShowMessage(QStringLiteral("Ungültiger Leihmietsatz!"));
      return false;
    }
    eingabe.LMSatz = satz;
  }
  const QString terminText = fUi->TerminEdit->text().trimmed();
  if (!terminText.isEmpty()) {
    QDate termin = QDate::fromString(terminText, QStringLiteral("d.M.yyyy"));
    if (!termin.isValid()) {
      noxFormServices().ShowMessage(QStringLiteral("Ungültiger Starttermin! (erforderliches Format: TT.MM.JJJJ)"));
      return false;
    }
    if (termin < kErsterTermin || termin > kLetzterTermin) {
      noxFormServices().ShowMessage(QStringLiteral("Ungültiger Starttermin! (zu weit in Vergangenheit oder Zukunft: ")
                                    + terminText + QLatin1Char(')'));
      return false;
    }
    eingabe.Termin = termin;
  }
  const QString garantieText = fUi->GarantieEdit->text().trimmed();
  if (!garantieText.isEmpty()) {
    // Unlike the rate, a guarantee that is no number (or none an amount holds) is refused: read as 0
    // it would wipe the guarantee of every ticked engagement.
    const std::optional<TnoxBetrag> garantie = TnoxBetrag::FromGermanText(garantieText);
    if (!garantie) {
      noxFormServices().ShowMessage(QStringLiteral("Ungültige Garantie!"));
      return false;
    }
    eingabe.Garantie = *garantie;
  }
  return true;
}

void TDispochefForm::Ausfuehren()
{
  // Without candidates (no condition of the engagement window) nothing runs.
  if (fLaeuft || fKandidaten.isEmpty())
    return;
  TEingabe eingabe;
  if (!EingabePruefen(eingabe))
    return;
  if (!noxFormServices().AskYesNo(kFrage, QStringLiteral("ACHTUNG!!!")))
    return;
  fLaeuft = true;
  AktionenAktualisieren();
  try {
    Durchlauf(eingabe);
  } catch (const std::exception& error) {
    fNewSQLWhere.clear();
    noxFormServices().ShowDatabaseError(QString(), error);
  }
  fLaeuft = false;
  fAusstehend.clear();
  fUi->ProgressBar->setValue(0);
  AktionenAktualisieren();
}

void TDispochefForm::Zeile(const QString& line)
{
  fProtokoll.Add(line);
  fAusstehend.append(line);
}

// The result box receives the lines in portions: laying out one line at a time would cost more
// than changing the engagement.
void TDispochefForm::Anzeigen(bool alle)
{
  if (fAusstehend.isEmpty() || (!alle && fAnzeige.isValid() && fAnzeige.elapsed() < 250))
    return;
  fUi->ErgebnisMemo->appendPlainText(fAusstehend.join(QLatin1Char('\n')));
  fAusstehend.clear();
  fAnzeige.start();
}

void TDispochefForm::Durchlauf(const TEingabe& eingabe)
{
  fNewSQLWhere.clear();
  fProtokoll = TProtokoll(noxProtokollTyp::tptDispochef, QStringLiteral("Massenänderungen von ") + Zeitstempel());
  QStringList prolongationen{QString(), QStringLiteral("Unberücksichtigte Prolongationen:")};
  QStringList ids;
  fAbbruch = false;
  fUi->ProgressBar->setMaximum(std::max<qsizetype>(1, fKandidaten.size()));
  fUi->ErgebnisMemo->clear();
  fAusstehend.clear();
  fAnzeige.invalidate();
  fTakt.invalidate();

  TTransactionScope transaktion(*noxGlobals);
  // The ticked rows are locked first, in ascending key order, so that two runs over overlapping
  // lists wait for each other instead of deadlocking in their list orders.
  QList<int> markiert;
  for (int i = 0; i < fKandidaten.size(); ++i)
    if (fUi->ListBox->item(i)->checkState() == Qt::Checked)
      markiert.append(fKandidaten.at(i).EinsatzID);
  std::sort(markiert.begin(), markiert.end());
  ExecSQLCommand(QStringLiteral("SELECT EinsatzID FROM Einsatz WHERE EinsatzID = ANY(?::integer[]) "
                                "ORDER BY EinsatzID FOR UPDATE"),
                 {KeyArray(markiert)});
  TLauf lauf(eingabe);
  for (int i = 0; i < fKandidaten.size() && !fAbbruch; ++i) {
    Anzeigen(false);
    fUi->ProgressBar->setValue(i);
    // The user can cancel between two engagements: the transaction stays open meanwhile. Events
    // twenty times a second keep the window responsive; once per engagement costs more than its change.
    if (!fTakt.isValid() || fTakt.elapsed() >= 50) {
      QCoreApplication::processEvents();
      fTakt.start();
    }
    if (fAbbruch)
      break;
    if (fUi->ListBox->item(i)->checkState() != Qt::Checked)
      continue;
    const TKandidat& kandidat = fKandidaten.at(i);
    ids.append(QString::number(kandidat.EinsatzID));
    const TLauf::TErgebnis ergebnis = lauf.Aendern(kandidat.EinsatzID, kandidat.TBAnzeige, eingabe);
    if (ergebnis.Warnung)
      fProtokoll.RaiseFehlerlevel(noxFehlerlevelWarnung);
    for (const QString& line : ergebnis.Zeilen)
      Zeile(line);
    if (!ergebnis.Prolongationen.isEmpty())
      prolongationen.append(ergebnis.Prolongationen);
  }
  if (fAbbruch) {
    transaktion.Rollback();
    fAusstehend.clear();
    fUi->ErgebnisMemo->setPlainText(kAbbruch);
    fNewSQLWhere.clear();
    return;
  }
  transaktion.Commit();
  if (!ids.isEmpty())
    fNewSQLWhere = QStringLiteral(" WHERE EinsatzID in (") + ids.join(QLatin1Char(',')) + QLatin1Char(')');
  fProtokoll.Add(prolongationen.join(QStringLiteral("\r\n")));
  fAusstehend.append(prolongationen);
  Anzeigen(true);
  fProtokoll.SaveToDB(*noxGlobals);
}

// ---- closing and the result file ------------------------------------------------------------------

QStringList TDispochefForm::Ergebnis() const
{
  QString text = fUi->ErgebnisMemo->toPlainText();
  return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

bool TDispochefForm::ErgebnisSchreiben(const QString& fileName) const
{
  QFile file(fileName);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
    return false;
  for (const QString& line : Ergebnis())
    file.write(line.toUtf8() + "\r\n");
  return file.error() == QFileDevice::NoError;
}

void TDispochefForm::ErgebnisSpeichern()
{
  const QString fileName = SaveFileName(QStringLiteral("Massenänderungen") + Zeitstempel() + QStringLiteral(".txt"));
  if (!fileName.isEmpty() && !ErgebnisSchreiben(fileName))
    noxFormServices().ShowMessage(QStringLiteral("Die Datei %1 konnte nicht geschrieben werden.").arg(fileName));
  reject();
}

void TDispochefForm::Schliessen()
{
  if (fLaeuft)
    return;
  if (!fNewSQLWhere.isEmpty())
    SQLWhere = fNewSQLWhere;
  accept();
}

void TDispochefForm::reject()
{
  // Escape and the window's close button must not end the dialog while a run holds its
  // transaction.
  if (!fLaeuft)
    QDialog::reject();
}

void DispochefAusfuehren(TEinsatzForm& einsatz, QWidget* parent)
{
  TDispochefForm form(parent);
  form.SQLWhere = einsatz.GetSQLWhere();
  form.exec();
  if (form.SQLWhere != einsatz.GetSQLWhere())
    einsatz.FilterAusSQLWhere(form.SQLWhere, 0, QStringLiteral(" ORDER BY Titel, Theater, Haus"));
  else
    einsatz.RefreshList();
}
