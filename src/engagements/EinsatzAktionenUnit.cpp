#include "engagements/EinsatzAktionenUnit.h"

#include "engagements/EinsatzServices.h"
#include "engagements/EinsatzVokabularUnit.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/forms/noxAction.h"
#include "framework/forms/noxMainWindowServices.h"

#include <QtGui/QKeySequence>
#include <QtWidgets/QWidget>

namespace {

const QString kBearbeiten = QStringLiteral("Bearbeiten");
const QString kNeuEingeben = QStringLiteral("Neu eingeben");

// The receipt rule: a payment that came with a receipt is edited through the receipt.
void ZahlungRegel(const TEinsatzListenZahlen& zahlen, TEinsatzAktionenZustand& z)
{
  z.ZahlungBearbeiten = zahlen.ZahlungseingangID == 0 && zahlen.Zahlungen > 0;
  z.ZEbearbeiten = zahlen.ZahlungseingangID != 0;
}

void ZustandNachStatus(const TEinsatzZeile& zeile, const TEinsatzListenZahlen& zahlen, const QDate& heute,
                       TEinsatzAktionenZustand& z)
{
  const bool prolongation = !zeile.Abgeschlossen;
  const bool verrechnungen = zahlen.Verrechnungen > 0;
  const bool offen = zeile.Restbetrag > TnoxBetrag();
  const bool rechnungOffen = zeile.ReStatus == 0;
  if (zeile.Archiv != 0) {
    z.AbrechnungCaption = kBearbeiten;
  } else if (zeile.Fibuexportiert > 0) {
    const bool liz = zeile.LizBearbeiten;
    z = {.Stornieren = liz, .Prolongation = prolongation, .Bearbeiten = liz, .Abrechnung = true,
         .AbrechnungCaption = kBearbeiten, .VerrechnungNeu = liz, .VerrechnungBearbeiten = liz && verrechnungen,
         .ZahlungNeu = true, .ZahlungBearbeiten = true, .ZEbearbeiten = true, .Ausgleich = true,
         .ZEKomplett = true};
  } else if (zeile.TBStatusNeu == tbsStorniert) {
    z.StornoAufheben = true;
    z.AbrechnungCaption = kNeuEingeben;
  } else if (zeile.TBStatusNeu == tbsTB || zeile.TBStatusNeu == tbsAbrechnungFehlt) {
    z = {.Stornieren = true, .Prolongation = prolongation, .Bearbeiten = true,
         .Abrechnung = !(zeile.TBStatusNeu == tbsTB && zeile.TerminBis > heute), .AbrechnungCaption = kNeuEingeben,
         .VerrechnungNeu = true, .VerrechnungBearbeiten = verrechnungen, .ZahlungNeu = true, .Ausgleich = true,
         .Ausbuchen = true, .ZEKomplett = offen};
    ZahlungRegel(zahlen, z);
  } else if (zeile.TBStatusNeu == tbsLizenzabgerechnet) {
    const bool liz = zeile.LizBearbeiten;
    z = {.Stornieren = liz && rechnungOffen, .StornoAufheben = liz, .Prolongation = prolongation,
         .Bearbeiten = liz, .Abrechnung = liz, .AbrechnungCaption = kBearbeiten, .VerrechnungNeu = liz,
         .VerrechnungBearbeiten = liz, .ZahlungNeu = true, .Ausgleich = true, .Ausbuchen = true};
    ZahlungRegel(zahlen, z);
  } else {
    z = {.Stornieren = rechnungOffen, .Prolongation = prolongation, .Bearbeiten = true, .Abrechnung = true,
         .AbrechnungCaption = kBearbeiten, .VerrechnungNeu = true, .VerrechnungBearbeiten = verrechnungen,
         .ZahlungNeu = true, .Ausgleich = true, .Ausbuchen = true, .ZEKomplett = offen};
    ZahlungRegel(zahlen, z);
  }
}

} // namespace

TEinsatzAktionenZustand EinsatzAktionenZustand(const TEinsatzZeile& zeile, const TEinsatzListenZahlen& zahlen,
                                               const QDate& heute)
{
  TEinsatzAktionenZustand z;
  ZustandNachStatus(zeile, zahlen, heute, z);
  z.MailBetreiber = !zahlen.BetreiberMail.trimmed().isEmpty();
  z.MailTheater = !zahlen.TheaterMail.trimmed().isEmpty();
  z.MailDispo = !zahlen.DispoMail.trimmed().isEmpty();
  return z;
}

// ---- the actions ----------------------------------------------------------------------------------

TEinsatzAktionen::TEinsatzAktionen(QWidget* owner, TnoxGlobals& globals, TEinsatzFensterKontext kontext)
    : QObject(owner), fOwner(owner), fGlobals(globals), fKontext(std::move(kontext))
{
  Erzeugen();
  ErzeugenSpaeter();
  Verbinden();
  VerbindenSpaeter();
}

TEinsatzAktionen::~TEinsatzAktionen() = default;

TnoxAction* TEinsatzAktionen::Neu(const char* name, const QString& caption, const QString& shortcut,
                                  const QString& hint)
{
  auto* action = new TnoxAction(caption, this);
  action->setObjectName(QLatin1String(name));
  if (!shortcut.isEmpty())
    action->setShortcut(QKeySequence(shortcut));
  action->setToolTip(hint.isEmpty() ? caption : hint);
  action->setStatusTip(hint);
  fActions.push_back(action);
  return action;
}

void TEinsatzAktionen::Erzeugen()
{
  NeuaufnahmeAction = Neu("NeuaufnahmeAction", QStringLiteral("Neuaufnahme"), QStringLiteral("F3"),
                          QStringLiteral("Einsatz neu aufnehmen"));
  ProlongationAction = Neu("ProlongationAction", QStringLiteral("Prolongation"), QStringLiteral("Shift+F3"),
                           QStringLiteral("Einsatz prolongerien"));
  BearbeitenAction = Neu("BearbeitenAction", QStringLiteral("Bearbeiten"), QStringLiteral("F4"),
                         QStringLiteral("Einsatz bearbeiten"));
  // F3 belongs to the new engagement: two actions on one key would make Qt run neither, and F3 must
  // never clone.
  KopierenAction = Neu("KopierenAction", QStringLiteral("Kopieren"), QString(), QStringLiteral("Einsatz kopieren"));
  StornierenAction = Neu("StornierenAction", QStringLiteral("Stornieren"), QStringLiteral("F5"),
                         QStringLiteral("Einsatz stornieren"));
  StornoAufhebenAction = Neu("StornoAufhebenAction", QStringLiteral("Storno aufheben"), QStringLiteral("Shift+F5"),
                             QStringLiteral("Storno aufheben"));
  LizBearbeitenAction = Neu("LizBearbeitenAction", QStringLiteral("Liz. Bearbeitung (de-)aktivieren"), QString(), {});
  LizBearbeitenAlleAction =
      Neu("LizBearbeitenAlleAction", QStringLiteral("Liz.Bearbeitung für alle deaktivieren"), QString(), {});
  LizStempelLoeschenAction = Neu("LizStempelLoeschenAction", QStringLiteral("Liz. Stempel löschen"), QString(), {});
  NeuBerechnenAction =
      Neu("NeuBerechnenAction", QStringLiteral("Aktuelle Filterung neu berechnen (Spielwoche etc.)"), QString(), {});
  WatchdogAction = Neu("WatchdogAction", QStringLiteral("Watchdog ausführen"), QString(), {});
}

void TEinsatzAktionen::ErzeugenSpaeter()
{
  AbrechnungAction = Neu("AbrechnungAction", kBearbeiten, QStringLiteral("F6"), QStringLiteral("Abrechnung bearbeiten"));
  VerrechnungNeuAction =
      Neu("VerrechnungNeuAction", QStringLiteral("Neu"), QStringLiteral("F7"), QStringLiteral("Neue Verrechnung anlegen"));
  VerrechnungBearbeitenAction = Neu("VerrechnungBearbeitenAction", kBearbeiten, QStringLiteral("Shift+F7"),
                                    QStringLiteral("Verrechnung bearbeiten"));
  VerzugszinsAction = Neu("VerzugszinsAction", QStringLiteral("Verzugszins"), QString(), {});
  AusbuchenAction =
      Neu("AusbuchenAction", QStringLiteral("Ausbuchen"), QStringLiteral("Shift+Ctrl+F8"), QStringLiteral("Ausbuchen"));
  ZahlungNeuAction =
      Neu("ZahlungNeuAction", QStringLiteral("Neu"), QStringLiteral("F8"), QStringLiteral("Zahlung neu angeben"));
  ZahlungBearbeitenAction =
      Neu("ZahlungBearbeitenAction", kBearbeiten, QStringLiteral("Shift+F8"), QStringLiteral("Zahlung bearbeiten"));
  AusgleichAction =
      Neu("AusgleichAction", QStringLiteral("Ausgleich"), QStringLiteral("Ctrl+F8"), QStringLiteral("Zahlung ausgleichen"));
  ZEbearbeitenAction = Neu("ZEbearbeitenAction", QStringLiteral("Z.E. bearbeiten"), QString(), {});
  ZEKomplettAction = Neu("ZEKomplettAction", QStringLiteral("Ausgleich"), QString(), {});
  DruckenAction = Neu("DruckenAction", QStringLiteral("Drucken"), QStringLiteral("F9"), QStringLiteral("TBs drucken"));
  SonderdruckAction =
      Neu("SonderdruckAction", QStringLiteral("Sonderdruck"), QStringLiteral("Shift+F9"), QStringLiteral("Sonderdruck"));
  MailBetreiberAction = Neu("MailBetreiberAction", QStringLiteral("Mail an Betreiber"), QString(), {});
  MailTheaterAction = Neu("MailTheaterAction", QStringLiteral("Mail an Theater"), QString(), {});
  MailDispoAction = Neu("MailDispoAction", QStringLiteral("Mail an Theater(Dispo)"), QString(), {});
  ImportierenAction = Neu("ImportierenAction", QStringLiteral("Importieren"), QString(), {});
  ProtokollEinblendenAction =
      Neu("ProtokollEinblendenAction", QStringLiteral("&Protokoll einblenden"), QStringLiteral("Ctrl+P"), {});
  ProtokollEinblendenAction->setCheckable(true);
  ProtokollZuruecksetzenAction =
      Neu("ProtokollZuruecksetzenAction", QStringLiteral("Protokoll zu&rücksetzen"), QStringLiteral("Ctrl+R"), {});
  SummeFestlegenAction = Neu("SummeFestlegenAction", QStringLiteral("Summe festlegen"), QString(), {});
  ProtokollZuruecksetzenAction->SetEnabled(false);
  SummeFestlegenAction->SetEnabled(false);
  ETransferMailenAction = Neu("ETransferMailenAction", QStringLiteral("Im eTransfer Format mailen"), QString(), {});
  ETransferExportierenAction =
      Neu("ETransferExportierenAction", QStringLiteral("Im eTransfer Format exportieren"), QString(), {});
  BuHAnzeigenAction = Neu("BuHAnzeigenAction", QStringLiteral("Diesen Einsatz im BuH Modul anzeigen"), QString(), {});
  BuHUebertragenAction =
      Neu("BuHUebertragenAction", QStringLiteral("Diesen Einsatz ins BuH Modul übertragen"), QString(), {});
}

void TEinsatzAktionen::Verbinden() {}
void TEinsatzAktionen::VerbindenSpaeter() {}

void TEinsatzAktionen::Aktualisieren(const TEinsatzZeile& zeile, const TEinsatzListenZahlen& zahlen)
{
  const TEinsatzAktionenZustand z = EinsatzAktionenZustand(zeile, zahlen, QDate::currentDate());
  StornierenAction->SetEnabled(z.Stornieren);
  StornoAufhebenAction->SetEnabled(z.StornoAufheben);
  ProlongationAction->SetEnabled(z.Prolongation);
  BearbeitenAction->SetEnabled(z.Bearbeiten);
  AbrechnungAction->SetEnabled(z.Abrechnung);
  AbrechnungAction->setText(z.AbrechnungCaption);
  VerrechnungNeuAction->SetEnabled(z.VerrechnungNeu);
  VerrechnungBearbeitenAction->SetEnabled(z.VerrechnungBearbeiten);
  ZahlungNeuAction->SetEnabled(z.ZahlungNeu);
  ZahlungBearbeitenAction->SetEnabled(z.ZahlungBearbeiten);
  ZEbearbeitenAction->SetEnabled(z.ZEbearbeiten);
  AusgleichAction->SetEnabled(z.Ausgleich);
  AusbuchenAction->SetEnabled(z.Ausbuchen);
  ZEKomplettAction->SetEnabled(z.ZEKomplett);
  MailBetreiberAction->SetEnabled(z.MailBetreiber);
  MailTheaterAction->SetEnabled(z.MailTheater);
  MailDispoAction->SetEnabled(z.MailDispo);
}

void TEinsatzAktionen::Aktualisieren()
{
  Aktualisieren(Zeile(), fKontext.AktuelleZahlen ? fKontext.AktuelleZahlen() : TEinsatzListenZahlen());
}

TEinsatzZeile TEinsatzAktionen::Zeile() const
{
  return fKontext.AktuelleZeile ? fKontext.AktuelleZeile() : TEinsatzZeile();
}

void TEinsatzAktionen::NeuaufnahmeExecute() {}
void TEinsatzAktionen::ProlongationExecute() {}
void TEinsatzAktionen::BearbeitenExecute() {}
void TEinsatzAktionen::KopierenExecute() {}
void TEinsatzAktionen::StornierenExecute() {}
void TEinsatzAktionen::StornoAufhebenExecute() {}
void TEinsatzAktionen::LizBearbeitenExecute() {}
void TEinsatzAktionen::LizBearbeitenAlleExecute() {}
void TEinsatzAktionen::LizStempelLoeschenExecute() {}
void TEinsatzAktionen::NeuBerechnenExecute() {}
void TEinsatzAktionen::WatchdogExecute() {}
int TEinsatzAktionen::Dialog(int, const TEinsatzZeile&, int, int&) { return 0; }
bool TEinsatzAktionen::StornoAufhebenSchreiben(const TEinsatzZeile&) { return false; }
bool TEinsatzAktionen::Option(const std::function<bool()>& option, bool fallback) const
{
  return option ? option() : fallback;
}
