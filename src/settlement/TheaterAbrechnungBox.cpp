/*
 * Shows a stored statement row beside the settlement and hands its figures over on request. Laden
 * fills the one cached record, which the labels, the comparison in Hervorheben and the takeover
 * values all read, so it has to run first. The button depends on that record, the three blocking
 * facts and the takeover flag, combined in ButtonFreigeben. A click computes the values and emits
 * them; nothing here writes to the database.
 */
#include "settlement/TheaterAbrechnungBox.h"

#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/forms/noxRunStep.h"
#include "framework/script/noxScriptObjects.h"
#include "platform/script/TScriptEngine.h"
#include "shell/TheaterAbrechnungAnzeige.h"

#include "ui_TheaterAbrechnungBox.h"

#include <QtGui/QPalette>
#include <QtSql/QSqlQuery>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

namespace {

TnoxBetrag Betrag(const QSqlRecord& zeile, const char* feld)
{
  return TnoxBetrag::FromVariant(zeile.value(QLatin1String(feld)));
}

TnoxSatz Satz(const QSqlRecord& zeile, const char* feld)
{
  return TnoxSatz::FromVariant(zeile.value(QLatin1String(feld)));
}

// 1 + rate, the factor that makes a net amount gross.
TnoxSatz Brutto(const TnoxSatz& satz)
{
  // Works in whole millionths: a rate of 0.19 is 190000, so the factor becomes 1190000, that is
  // 1.19.
  return TnoxSatz::FromMillionths(1000000 + satz.Millionths());
}

} // namespace

TTheaterAbrechnungBox::TTheaterAbrechnungBox(QWidget* parent)
    : QWidget(parent), fUi(std::make_unique<Ui::TheaterAbrechnungBox>())
{
  fUi->setupUi(this);
  connect(fUi->UebernehmenButton, &QPushButton::clicked, this, &TTheaterAbrechnungBox::Uebernehmen);
  fUi->UebernehmenButton->setEnabled(false);
  // An explicit hide keeps the box out of sight when its parent is shown, until Laden finds a
  // statement.
  setVisible(false);
}

TTheaterAbrechnungBox::~TTheaterAbrechnungBox() = default;

QPushButton* TTheaterAbrechnungBox::UebernehmenButton() const
{
  return fUi->UebernehmenButton;
}

QLabel* TTheaterAbrechnungBox::WertLabel(const QString& feld) const
{
  // Relies on the object names of the form: field "SPIO" is shown by "SPIOLabel". The result is
  // null when no such label exists, so callers check it.
  return findChild<QLabel*>(feld + QStringLiteral("Label"));
}

void TTheaterAbrechnungBox::Laden(int einsatzID)
{
  fAbrechnung = QSqlRecord();
  fAbrechnungID = 0;
  fUebernommen = false;
  if (einsatzID > 0) {
    fAbrechnungID = ExecSQLInt(QStringLiteral("SELECT AbrechnungID FROM Abrechnung WHERE EinsatzID = ? "
                                              "ORDER BY AbrechnungID LIMIT 1"),
                               {einsatzID});
    if (fAbrechnungID > 0) {
      QSqlQuery query =
          noxGlobals->Run(QStringLiteral("SELECT * FROM qryTheaterAbrechnung WHERE AbrechnungID = ?"), {fAbrechnungID});
      // Without a row in the view the ID goes back to 0, so that HatAbrechnung is not true over an
      // empty record.
      if (query.next())
        fAbrechnung = query.record();
      else
        fAbrechnungID = 0;
    }
  }
  for (const QString& feld : TheaterAbrechnungFelder()) {
    if (QLabel* label = WertLabel(feld)) {
      label->setText(TheaterAbrechnungText(fAbrechnung, feld));
      Markieren(feld, false);
    }
  }
  setVisible(HatAbrechnung());
  ButtonFreigeben();
}

void TTheaterAbrechnungBox::AbrechnungQueryVeroeffentlichen(TScriptEngine& engine)
{
  // The engine gets the address of the member itself. Laden assigns into that same member, so the
  // address holds for as long as the box lives.
  engine.AddObject(QStringLiteral("AbrechnungQuery"), noxRecordScriptClass(), &fAbrechnung);
}

void TTheaterAbrechnungBox::SetUebernahmeSperren(bool abgerechnet, bool fibuExportiert,
                                                 bool rechnungGedrucktOderStorniert)
{
  fAbgerechnet = abgerechnet;
  fFibuExportiert = fibuExportiert;
  fRechnungGesperrt = rechnungGedrucktOderStorniert;
  ButtonFreigeben();
}

void TTheaterAbrechnungBox::ButtonFreigeben()
{
  fUi->UebernehmenButton->setEnabled(HatAbrechnung() && !fUebernommen && !fAbgerechnet && !fFibuExportiert
                                     && !fRechnungGesperrt);
}

void TTheaterAbrechnungBox::Markieren(const QString& feld, bool markiert)
{
  QLabel* label = WertLabel(feld);
  if (!label)
    return;
  QFont font = label->font();
  font.setBold(markiert);
  label->setFont(font);
  QPalette palette = label->palette();
  // The normal colour comes from the default palette, because the label's own palette may still
  // hold the red of an earlier mark.
  palette.setColor(QPalette::WindowText, markiert ? QColor(Qt::red) : QPalette().color(QPalette::WindowText));
  label->setPalette(palette);
  label->setProperty("hervorgehoben", markiert);
}

bool TTheaterAbrechnungBox::IstHervorgehoben(const QString& feld) const
{
  const QLabel* label = WertLabel(feld);
  return label && label->property("hervorgehoben").toBool();
}

void TTheaterAbrechnungBox::Hervorheben(const TTheaterAbrechnungVergleich& vergleich)
{
  if (!HatAbrechnung())
    return;
  const QSqlRecord& a = fAbrechnung;
  Markieren(QStringLiteral("TheaterAnzeige"), a.value(QStringLiteral("HausID")).toInt() != vergleich.HausID);
  Markieren(QStringLiteral("LMSatz"), Satz(a, "LMSatz") != vergleich.Leihmiete);
  Markieren(QStringLiteral("Garantie"), Betrag(a, "Garantie") != vergleich.Garantie);
  Markieren(QStringLiteral("SPIO"), Betrag(a, "SPIO") != vergleich.SPIO);
  Markieren(QStringLiteral("Reklame"), Betrag(a, "Reklame") != vergleich.Reklame);
  Markieren(QStringLiteral("Fracht"), Betrag(a, "Fracht") != vergleich.Fracht);
  Markieren(QStringLiteral("RZ"), Betrag(a, "RZ") != vergleich.RZBerechnet);
  // Compares nothing with the dialog: it marks a second RZ that has an amount but no rate, such as
  // 50.00 at rate 0.
  Markieren(QStringLiteral("RZ2P"), Betrag(a, "RZ2") > TnoxBetrag() && Satz(a, "RZ2P") == TnoxSatz());
  Markieren(QStringLiteral("MwStSatz"), Satz(a, "MwStSatz") != vergleich.LMMwStSatz);
}

TTheaterAbrechnungUebernahme TTheaterAbrechnungBox::UebernahmeWerte() const
{
  const QSqlRecord& a = fAbrechnung;
  TTheaterAbrechnungUebernahme werte;
  werte.HausID = a.value(QStringLiteral("HausID")).toInt();
  werte.Kasse = Betrag(a, "Kasse");
  werte.Besucher = a.value(QStringLiteral("Besucher")).toInt();
  const TnoxSatz mwstSatz = Satz(a, "MwStSatz");
  werte.MwStSatz = mwstSatz;
  // If several keys share the rate, the lowest MwStID is taken, which keeps the choice stable.
  QSqlQuery schluessel =
      noxGlobals->Run(QStringLiteral("SELECT MwStID FROM MwSt WHERE MwStSatz = ?::numeric ORDER BY MwStID LIMIT 1"),
                      {mwstSatz.ToVariant()});
  if (schluessel.next())
    werte.MwStID = schluessel.value(0).toInt();
  werte.SPIO = Betrag(a, "SPIO");
  werte.FFA = Betrag(a, "FFA");
  werte.Reklame = Betrag(a, "Reklame");
  werte.Freikarten = a.value(QStringLiteral("Freikarten")).toInt();
  werte.MwStEnthalten = Betrag(a, "MwStEnthalten");
  // the items are gross: the statement's net RZ with the film rent's VAT, the second RZ with its
  // own rate, each rounded to cents as every stored amount is
  werte.RZNetto = Betrag(a, "RZ");
  // For example, a net 33.33 at 0.19 gives 39.6627 and is kept as 39.66. IKZ below is passed on
  // without a factor.
  werte.RZ = werte.RZNetto * Brutto(mwstSatz);
  werte.RZ2Prozent = Satz(a, "RZ2P");
  werte.RZ2 = Betrag(a, "RZ2") * Brutto(werte.RZ2Prozent);
  werte.IKZ = Betrag(a, "IKZ");
  return werte;
}

void TTheaterAbrechnungBox::Uebernehmen()
{
  if (!fUi->UebernehmenButton->isEnabled())
    return;
  TTheaterAbrechnungUebernahme werte;
  // A failed VAT lookup ends here, before the flag is set, so the button stays enabled for another
  // try.
  if (!RunStep([&] { werte = UebernahmeWerte(); }))
    return;
  // Set before the signal: a receiver that calls Laden clears the flag again, and setting it
  // afterwards would undo that.
  fUebernommen = true;
  ButtonFreigeben();
  Q_EMIT Uebernommen(werte);
}
