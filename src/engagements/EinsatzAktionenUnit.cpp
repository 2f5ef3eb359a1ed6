/*
 * Creates the actions of the engagement window, decides which of them are enabled for the current
 * row and carries them out. The constructor builds the actions first and connects them afterwards;
 * a triggered action fetches the current row through the callbacks in fKontext, opens a dialog or
 * service or writes to the database, and then asks the window through other callbacks to read its
 * list again. EinsatzAktionenZustand computes the enabling from a row, its figures and a date, and
 * Aktualisieren copies the result to the actions. Database steps written here run inside RunStep,
 * whose result tells whether to go on.
 */
#include "engagements/EinsatzAktionenUnit.h"

#include "engagements/EinsatzDatenUnitV2.h"
#include "engagements/EinsatzFilterungUnit.h"
#include "engagements/EinsatzServices.h"
#include "engagements/EinsatzVokabularUnit.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/db/noxTransactionScope.h"
#include "framework/forms/noxAction.h"
#include "framework/forms/noxFormServices.h"
#include "framework/forms/noxMainWindowServices.h"
#include "framework/forms/noxRunStep.h"
#include "shell/ShellFunctionsUnit.h"
#include "shell/ShellImplicitSession.h"
#include "shell/StornoUnit.h"
#include "shell/core/BuchungUnit.h"
#include "shell/core/VerzugszinsUnit.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QGuiApplication>
#include <QtGui/QKeySequence>
#include <QtSql/QSqlQuery>
#include <QtWidgets/QWidget>

#include <memory>

namespace {

// Compared with VerleihlandID in BearbeitenExecute, where it bars the editing of rows that start
// before 2010.
constexpr int kDaenemark = 9;
// Shown by both cancellation checks of a restore: the one before the question and the one under
// the row lock.
const QString kNichtStorniert = QStringLiteral("Der Einsatz ist nicht storniert.");

// The hourglass while the database works.
class TSanduhr
{
public:
  // The cast yields null without an application object or with a plain QCoreApplication. Override
  // cursors need a QGuiApplication, so the object then does nothing.
  TSanduhr() : fAktiv(qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr)
  {
    if (fAktiv)
      QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  }
  // Qt keeps override cursors on a stack, so nested instances work as long as each push has
  // exactly one pop. The pop sits in the destructor so that early returns and exceptions restore
  // the cursor too.
  ~TSanduhr()
  {
    if (fAktiv)
      QGuiApplication::restoreOverrideCursor();
  }
  // A copy would restore the cursor a second time for a single push.
  TSanduhr(const TSanduhr&) = delete;
  TSanduhr& operator=(const TSanduhr&) = delete;

private:
  bool fAktiv;
};

// The callbacks in fKontext are optional, and calling an empty std::function throws
// std::bad_function_call.
void Rufe(const std::function<void()>& callback)
{
  if (callback)
    callback();
}

void Meldung(const QString& text)
{
  noxFormServices().ShowMessage(text);
}

// "Der Einsatz mit der TBNr: <film>/<nr>-<week>/<year> <what> Prolongation nicht möglich!"
QString ProlongationText(const TEinsatzZeile& zeile, int woche, const QString& was)
{
  // Chained arg() calls fill the lowest remaining marker, so their order must follow the
  // numbering. Film 120, number 7, week 3 and year 2024 give "120/7-3/2024".
  return QStringLiteral("Der Einsatz mit der TBNr:\n\n\t%1/%2-%3/%4\n\n%5\nProlongation nicht möglich!")
      .arg(zeile.FilmNr)
      .arg(zeile.TBNr)
      .arg(woche)
      .arg(zeile.TBJahr)
      .arg(was);
}

// These two are the captions AbrechnungAction switches between; the state carries the text along
// with the flags.
const QString kBearbeiten = QStringLiteral("Bearbeiten");
const QString kNeuEingeben = QStringLiteral("Neu eingeben");

// The receipt rule: a payment that came with a receipt is edited through the receipt.
void ZahlungRegel(const TEinsatzListenZahlen& zahlen, TEinsatzAktionenZustand& z)
{
  // With two payments and no receipt, ZahlungBearbeiten is on and ZEbearbeiten off; with receipt
  // 17 it is the other way round. Without payment and receipt both are off.
  z.ZahlungBearbeiten = zahlen.ZahlungseingangID == 0 && zahlen.Zahlungen > 0;
  z.ZEbearbeiten = zahlen.ZahlungseingangID != 0;
}

// The first matching branch wins, so the order is the rule: archive beats export, and export beats
// the booking status. A branch that assigns z as a whole puts the fields it doesn't name back to
// the struct's defaults, so a new field has to be named in each branch that should switch it on.
void ZustandNachStatus(const TEinsatzZeile& zeile, const TEinsatzListenZahlen& zahlen, const QDate& heute,
                       TEinsatzAktionenZustand& z)
{
  // A closed engagement can't be prolonged. An archived or cancelled one can't either, because
  // those branches never use this value.
  const bool prolongation = !zeile.Abgeschlossen;
  const bool verrechnungen = zahlen.Verrechnungen > 0;
  // Strictly greater than zero: a settled or overpaid engagement has no remainder to clear.
  const bool offen = zeile.Restbetrag > TnoxBetrag();
  const bool rechnungOffen = zeile.ReStatus == noxCode(noxReStatus::OhneRechnung);
  if (zeile.Archiv != 0) {
    // Archived rows get nothing but the caption; the flags stay at their defaults.
    z.AbrechnungCaption = kBearbeiten;
  } else if (zeile.Fibuexportiert > 0) { // the export's key: any export counts, as the status label reads it
    // After the export LizBearbeiten is the switch that unlocks cancelling, editing and
    // surcharges. Settlement and the payment actions stay on without it, and ZahlungRegel isn't
    // applied, so both ways of editing a payment are on whatever the counts say.
    const bool liz = zeile.LizBearbeiten;
    z = {.Stornieren = liz,
         .Prolongation = prolongation,
         .Bearbeiten = liz,
         .Abrechnung = true,
         .AbrechnungCaption = kBearbeiten,
         .VerrechnungNeu = liz,
         .VerrechnungBearbeiten = liz && verrechnungen,
         .ZahlungNeu = true,
         .ZahlungBearbeiten = true,
         .ZEbearbeiten = true,
         .Ausgleich = true,
         .ZEKomplett = true};
  } else if (zeile.TBStatusNeu == noxCode(noxTBStatusNeu::Storniert)) {
    // Restoring is the one step open to a cancelled row; even prolonging and settling have to wait
    // for it.
    z.StornoAufheben = true;
    z.AbrechnungCaption = kNeuEingeben;
  } else if (zeile.TBStatusNeu == noxCode(noxTBStatusNeu::TB)
             || zeile.TBStatusNeu == noxCode(noxTBStatusNeu::AbrechnungFehlt)) {
    // Settlement waits for the end of the run while the status is TB: with TerminBis on 15 May it
    // is off on 14 May and on from 15 May, since the comparison is strict. With AbrechnungFehlt
    // the date doesn't matter.
    z = {.Stornieren = true,
         .Prolongation = prolongation,
         .Bearbeiten = true,
         .Abrechnung = !(zeile.TBStatusNeu == noxCode(noxTBStatusNeu::TB) && zeile.TerminBis > heute),
         .AbrechnungCaption = kNeuEingeben,
         .VerrechnungNeu = true,
         .VerrechnungBearbeiten = verrechnungen,
         .ZahlungNeu = true,
         .Ausgleich = true,
         .Ausbuchen = true,
         .ZEKomplett = offen};
    // Has to follow the assignment above, which replaces the whole struct and would wipe both
    // receipt flags.
    ZahlungRegel(zahlen, z);
  } else if (zeile.TBStatusNeu == noxCode(noxTBStatusNeu::Lizenzabgerechnet)) {
    const bool liz = zeile.LizBearbeiten;
    // Cancelling needs both the unlock and a missing invoice. StornoAufheben can be on here as
    // well, but StornoAufheben() reads the cancellation date from the database and refuses a row
    // that isn't cancelled. ZEKomplett isn't named and therefore keeps its default.
    z = {.Stornieren = liz && rechnungOffen,
         .StornoAufheben = liz,
         .Prolongation = prolongation,
         .Bearbeiten = liz,
         .Abrechnung = liz,
         .AbrechnungCaption = kBearbeiten,
         .VerrechnungNeu = liz,
         .VerrechnungBearbeiten = liz,
         .ZahlungNeu = true,
         .Ausgleich = true,
         .Ausbuchen = true};
    ZahlungRegel(zahlen, z);
  } else {
    // The remaining statuses need no unlock, but an existing invoice still bars cancelling.
    // VerrechnungBearbeiten needs a surcharge to edit, and ZEKomplett an open remainder.
    z = {.Stornieren = rechnungOffen,
         .Prolongation = prolongation,
         .Bearbeiten = true,
         .Abrechnung = true,
         .AbrechnungCaption = kBearbeiten,
         .VerrechnungNeu = true,
         .VerrechnungBearbeiten = verrechnungen,
         .ZahlungNeu = true,
         .Ausgleich = true,
         .Ausbuchen = true,
         .ZEKomplett = offen};
    ZahlungRegel(zahlen, z);
  }
}

} // namespace

// The result depends on the arguments alone: today's date comes in as a parameter and no database
// or widget is touched. That lets the rules be checked for a chosen date.
TEinsatzAktionenZustand EinsatzAktionenZustand(const TEinsatzZeile& zeile, const TEinsatzListenZahlen& zahlen,
                                               const QDate& heute)
{
  TEinsatzAktionenZustand z;
  ZustandNachStatus(zeile, zahlen, heute, z);
  // The mail flags depend on the addresses and not on the status. They are set last because the
  // status branches may replace the whole struct. An address of blanks counts as missing, as it
  // does in Mail().
  z.MailBetreiber = !zahlen.BetreiberMail.trimmed().isEmpty();
  z.MailTheater = !zahlen.TheaterMail.trimmed().isEmpty();
  z.MailDispo = !zahlen.DispoMail.trimmed().isEmpty();
  return z;
}

// ---- the actions ----------------------------------------------------------------------------------

TEinsatzAktionen::TEinsatzAktionen(QWidget* owner, TnoxGlobals& globals, TEinsatzFensterKontext kontext)
    : QObject(owner), fOwner(owner), fGlobals(globals), fKontext(std::move(kontext))
{
  // Both creating steps must come before the connecting ones, which dereference the action
  // pointers. The order of creation is also the order of fActions.
  Erzeugen();
  ErzeugenSpaeter();
  Verbinden();
  VerbindenSpaeter();
}

TEinsatzAktionen::~TEinsatzAktionen() = default;

// Creates one action with this object as its QObject parent, which deletes it, and records it in
// fActions. The name becomes the objectName, by which Qt can look the action up. An empty shortcut
// leaves the action without a key.
TnoxAction* TEinsatzAktionen::Neu(const char* name, const QString& caption, const QString& shortcut,
                                  const QString& hint)
{
  auto* action = new TnoxAction(caption, this);
  action->setObjectName(QLatin1String(name));
  if (!shortcut.isEmpty())
    action->setShortcut(QKeySequence(shortcut));
  // the keys belong to the engagement window: F4 in another module window is that window's own
  action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  // Without a hint the tooltip falls back to the caption, while the status tip stays empty.
  action->setToolTip(hint.isEmpty() ? caption : hint);
  action->setStatusTip(hint);
  action->SetScriptable(true);
  fActions.push_back(action);
  return action;
}

// Creates the actions whose handlers are member functions connected in Verbinden. The others come
// from ErzeugenSpaeter and are connected in VerbindenSpaeter, so a new action needs an entry in
// both halves of its pair.
void TEinsatzAktionen::Erzeugen()
{
  NeuaufnahmeAction = Neu("NeuaufnahmeAction", QStringLiteral("Neuaufnahme"), QStringLiteral("F3"),
                          QStringLiteral("Einsatz neu aufnehmen"));
  ProlongationAction = Neu("ProlongationAction", QStringLiteral("Prolongation"), QStringLiteral("Shift+F3"),
                           QStringLiteral("Einsatz prolongerien"));
  BearbeitenAction =
      Neu("BearbeitenAction", QStringLiteral("Bearbeiten"), QStringLiteral("F4"), QStringLiteral("Einsatz bearbeiten"));
  // F3 belongs to the new engagement: two actions on one key would make Qt run neither, and F3 must
  // never clone.
  KopierenAction = Neu("KopierenAction", QStringLiteral("Kopieren"), QString(), QStringLiteral("Einsatz kopieren"));
  StornierenAction =
      Neu("StornierenAction", QStringLiteral("Stornieren"), QStringLiteral("F5"), QStringLiteral("Einsatz stornieren"));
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
  // This caption is a starting value; Aktualisieren replaces it with the one that fits the row.
  AbrechnungAction =
      Neu("AbrechnungAction", kBearbeiten, QStringLiteral("F6"), QStringLiteral("Abrechnung bearbeiten"));
  VerrechnungNeuAction = Neu("VerrechnungNeuAction", QStringLiteral("Neu"), QStringLiteral("F7"),
                             QStringLiteral("Neue Verrechnung anlegen"));
  VerrechnungBearbeitenAction = Neu("VerrechnungBearbeitenAction", kBearbeiten, QStringLiteral("Shift+F7"),
                                    QStringLiteral("Verrechnung bearbeiten"));
  VerzugszinsAction = Neu("VerzugszinsAction", QStringLiteral("Verzugszins"), QString(), {});
  AusbuchenAction =
      Neu("AusbuchenAction", QStringLiteral("Ausbuchen"), QStringLiteral("Shift+Ctrl+F8"), QStringLiteral("Ausbuchen"));
  ZahlungNeuAction =
      Neu("ZahlungNeuAction", QStringLiteral("Neu"), QStringLiteral("F8"), QStringLiteral("Zahlung neu angeben"));
  ZahlungBearbeitenAction =
      Neu("ZahlungBearbeitenAction", kBearbeiten, QStringLiteral("Shift+F8"), QStringLiteral("Zahlung bearbeiten"));
  AusgleichAction = Neu("AusgleichAction", QStringLiteral("Ausgleich"), QStringLiteral("Ctrl+F8"),
                        QStringLiteral("Zahlung ausgleichen"));
  ZEbearbeitenAction = Neu("ZEbearbeitenAction", QStringLiteral("Z.E. bearbeiten"), QString(), {});
  ZEKomplettAction = Neu("ZEKomplettAction", QStringLiteral("Ausgleich"), QString(), {});
  DruckenAction = Neu("DruckenAction", QStringLiteral("Drucken"), QStringLiteral("F9"), QStringLiteral("TBs drucken"));
  SonderdruckAction = Neu("SonderdruckAction", QStringLiteral("Sonderdruck"), QStringLiteral("Shift+F9"),
                          QStringLiteral("Sonderdruck"));
  MailBetreiberAction = Neu("MailBetreiberAction", QStringLiteral("Mail an Betreiber"), QString(), {});
  MailTheaterAction = Neu("MailTheaterAction", QStringLiteral("Mail an Theater"), QString(), {});
  MailDispoAction = Neu("MailDispoAction", QStringLiteral("Mail an Theater(Dispo)"), QString(), {});
  ImportierenAction = Neu("ImportierenAction", QStringLiteral("Importieren"), QString(), {});
  ProtokollEinblendenAction =
      Neu("ProtokollEinblendenAction", QStringLiteral("&Protokoll einblenden"), QStringLiteral("Ctrl+P"), {});
  // Checkable, so that triggered() carries the new state, which the handler in VerbindenSpaeter
  // passes on to the service.
  ProtokollEinblendenAction->setCheckable(true);
  ProtokollZuruecksetzenAction =
      Neu("ProtokollZuruecksetzenAction", QStringLiteral("Protokoll zu&rücksetzen"), QStringLiteral("Ctrl+R"), {});
  SummeFestlegenAction = Neu("SummeFestlegenAction", QStringLiteral("Summe festlegen"), QString(), {});
  // Both work on the protocol and stay off until it is shown; the handler of
  // ProtokollEinblendenAction switches them together with it.
  ProtokollZuruecksetzenAction->SetEnabled(false);
  SummeFestlegenAction->SetEnabled(false);
  ETransferMailenAction = Neu("ETransferMailenAction", QStringLiteral("Im eTransfer Format mailen"), QString(), {});
  ETransferExportierenAction =
      Neu("ETransferExportierenAction", QStringLiteral("Im eTransfer Format exportieren"), QString(), {});
  BuHAnzeigenAction = Neu("BuHAnzeigenAction", QStringLiteral("Diesen Einsatz im BuH Modul anzeigen"), QString(), {});
  BuHUebertragenAction =
      Neu("BuHUebertragenAction", QStringLiteral("Diesen Einsatz ins BuH Modul übertragen"), QString(), {});
  // the window's script reaches every action but the receipt buttons and the interest
  for (TnoxAction* action : {ZEbearbeitenAction, ZEKomplettAction, VerzugszinsAction})
    action->SetScriptable(false);
  ZahlungNeuAction->SetScriptDescription(QStringLiteral("Anlegen einer neuen Zahlung"));
}

// Applies the rights of the logged-in user. The actions named here are not among those
// Aktualisieren enables, so a change of row doesn't undo what is set here.
void TEinsatzAktionen::RechteAnwenden()
{
  const bool admin = fGlobals.UserIsAdmin();
  const bool zrAdmin = fGlobals.UserIsZRAdmin();
  for (TnoxAction* action : {LizBearbeitenAction, LizStempelLoeschenAction, NeuBerechnenAction, WatchdogAction}) {
    action->setVisible(admin);
    action->SetPermitted(admin);
  }
  for (TnoxAction* action : {LizBearbeitenAlleAction, BuHUebertragenAction}) {
    // Hidden just from a user who is ZR admin without being admin: an admin sees them, and so does
    // a user with neither right.
    const bool sichtbar = admin || !zrAdmin;
    action->setVisible(sichtbar);
    action->SetPermitted(sichtbar);
  }
}

// Copies the computed state to the actions. Actions missing here, such as Neuaufnahme, Kopieren or
// Drucken, don't depend on the row and keep their state.
void TEinsatzAktionen::Aktualisieren(const TEinsatzZeile& zeile, const TEinsatzListenZahlen& zahlen)
{
  const TEinsatzAktionenZustand z = EinsatzAktionenZustand(zeile, zahlen, QDate::currentDate());
  // This also ends the temporary lock that StornierenExecute puts on the action after a successful
  // cancellation.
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
  // Without the callbacks a default row and default figures are used, so the actions still get a
  // defined state.
  Aktualisieren(Zeile(), fKontext.AktuelleZahlen ? fKontext.AktuelleZahlen() : TEinsatzListenZahlen());
}

// Asks the window anew on each call, so a call after ReRead can return other values than one
// before it. Code that needs one consistent row keeps the returned copy.
TEinsatzZeile TEinsatzAktionen::Zeile() const
{
  return fKontext.AktuelleZeile ? fKontext.AktuelleZeile() : TEinsatzZeile();
}

// The window's own option decides whenever it is set, even when it answers false; the main window
// is asked just when the window has none. With neither the option is off.
bool TEinsatzAktionen::Option(const std::function<bool()>& option, const std::function<bool()>& hauptfenster) const
{
  if (option)
    return option();
  return hauptfenster && hauptfenster();
}

// Runs the window's search again when the auto search mode is on. The handlers call it last, after
// the list has been updated and focused.
void TEinsatzAktionen::AutoSuche() const
{
  if (Option(fKontext.AutoSuchmodus, noxMainWindowServices().AutoSuchmodusChecked))
    Rufe(fKontext.AutoSearch);
}

// Shows the engagement dialog in the given mode and returns whether it was confirmed. id goes in
// as the starting key and is read back by the callers after OK, which is why it is a reference.
// tbWoche is separate from the row because a prolongation opens with the following week.
bool TEinsatzAktionen::Dialog(int modus, const TEinsatzZeile& zeile, int tbWoche, int& id)
{
  // The form has fOwner as parent but is deleted at the end of this call; a QObject child removes
  // itself from its parent when destroyed, so it isn't deleted twice.
  auto form = std::make_unique<TEinsatzDatenFormV2>(fOwner);
  form->TBNr = zeile.TBNr;
  form->TBWoche = tbWoche;
  form->TBJahr = zeile.TBJahr;
  form->eDeliveryOverride = zeile.eDeliveryOverride;
  const bool ok = form->ShowMe(id, static_cast<noxBearbeitungsModus>(modus), QString(), -1);
  // Lets pending events such as repaints run before the caller starts on the list.
  QCoreApplication::processEvents();
  return ok;
}

void TEinsatzAktionen::MitEinsatz(const std::function<void(const TEinsatzZeile&)>& aktion)
{
  // The copy is taken once, so the action keeps working on the same engagement even when a
  // callback moves or reloads the list meanwhile. Without a stored engagement nothing happens.
  const TEinsatzZeile zeile = Zeile();
  if (zeile.EinsatzID > 0)
    aktion(zeile);
}

// The row is fetched when the action fires and not when it is connected. Unlike MitEinsatz this
// doesn't test the key, because some handlers, such as the import, need no row.
void TEinsatzAktionen::BeiAusloesen(TnoxAction* action, std::function<void(const TEinsatzZeile&)> handler)
{
  connect(action, &QAction::triggered, this, [this, handler = std::move(handler)] { handler(Zeile()); });
}

// Shared by new and copied engagements. id is a local copy that Dialog may change: a new
// engagement starts with -1, a copy with the key of its source, and after OK the booking under the
// resulting key is shown. A cancelled dialog just resynchronises the list.
void TEinsatzAktionen::NeueBuchung(int modus, const TEinsatzZeile& zeile, int id)
{
  if (Dialog(modus, zeile, zeile.TBWoche, id))
    ZeigeBuchung(id);
  else
    Rufe(fKontext.Resync);
  AutoSuche();
}

void TEinsatzAktionen::NeuaufnahmeExecute()
{
  // A default row with week 1 stands in for the current one, so nothing of the selected engagement
  // reaches the dialog.
  TEinsatzZeile neu;
  neu.TBWoche = 1;
  NeueBuchung(bmNeuaufnahme, neu, -1);
}

// Finds the booking by its key through ShowBooking. The callback fKontext.ZeigeBuchung is a
// different one and takes number, week and year.
void TEinsatzAktionen::ZeigeBuchung(int einsatzID)
{
  TSanduhr sanduhr;
  if (fKontext.ShowBooking)
    fKontext.ShowBooking(einsatzID);
}

// Tells the user why a prolongation is refused and returns false, or returns true in silence. It
// has no error handling of its own and relies on the RunStep in ProlongationExecute.
bool TEinsatzAktionen::ProlongationErlaubt(const TEinsatzZeile& zeile) const
{
  // A prolongation keeps number and year and counts the week up: from week 3 the query looks for
  // week 4.
  const QVariantList naechste{zeile.TBNr, zeile.TBWoche + 1, zeile.TBJahr};
  // cancelled weeks count too: the booking number of the next week is taken either way
  if (ExecSQL(QStringLiteral("SELECT count(EinsatzID) AS Result FROM Einsatz WHERE TBNr = ? AND TBWoche = ? "
                             "AND TBJahr = ?"),
              naechste)
      > 0) {
    Meldung(ProlongationText(zeile, zeile.TBWoche + 1, QStringLiteral("ist bereits vorhanden.")));
    return false;
  }
  // Read from the database and not taken from the row, because another user may have closed the
  // week since the list was loaded.
  if (ExecSQL(
          QStringLiteral("SELECT Abgeschlossen AS Result FROM Einsatz WHERE TBNr = ? AND TBWoche = ? AND TBJahr = ?"),
          {zeile.TBNr, zeile.TBWoche, zeile.TBJahr})
      != 0) {
    Meldung(ProlongationText(zeile, zeile.TBWoche, QStringLiteral(" wurde bereits abgeschlossen.")));
    return false;
  }
  return true;
}

void TEinsatzAktionen::ProlongationExecute()
{
  MitEinsatz([this](const TEinsatzZeile& zeile) {
    // The result is ignored on purpose of the flow below: focus and auto search follow after a
    // success, a refusal and a failed query alike.
    RunStep([&] {
      if (ProlongationErlaubt(zeile)) {
        int id = zeile.EinsatzID;
        const bool ok = Dialog(bmProlongation, zeile, zeile.TBWoche + 1, id);
        // After OK the new week may lie outside the current filter. Unless the user wants to keep
        // that filter, it is left and the new booking shown; otherwise, and after a cancelled
        // dialog, the list is just resynchronised.
        if (ok
            && !Option(fKontext.FilterNachProlongationBeibehalten, noxMainWindowServices().FilterProlongationChecked)) {
          Rufe(fKontext.LeaveSavedFilter);
          ZeigeBuchung(id);
        } else {
          Rufe(fKontext.Resync);
        }
      }
    });
    Rufe(fKontext.FocusGrid);
    AutoSuche();
  });
}

void TEinsatzAktionen::BearbeitenExecute()
{
  MitEinsatz([this](const TEinsatzZeile& zeile) {
    // The validity test matters: year() of an invalid date is 0, so without it a Danish row with
    // no start date would count as older than 2010 and be refused.
    if (zeile.VerleihlandID == kDaenemark && zeile.TerminVon.isValid() && zeile.TerminVon.year() < 2010) {
      Meldung(QStringLiteral("Einsätze aus 'Dänemark' vor dem Jahr 2010 können nur noch über die Abrechnung "
                             "bearbeitet werden."));
      return;
    }
    int id = zeile.EinsatzID;
    // A confirmed dialog may have changed the row, so it is read again; after a cancelled one
    // resynchronising is enough.
    if (Dialog(bmBearbeitung, zeile, zeile.TBWoche, id)) {
      TSanduhr sanduhr;
      Rufe(fKontext.ReRead);
      Rufe(fKontext.FocusGrid);
    } else {
      Rufe(fKontext.Resync);
    }
    AutoSuche();
  });
}

void TEinsatzAktionen::KopierenExecute()
{
  MitEinsatz([this](const TEinsatzZeile& zeile) { NeueBuchung(bmKlonung, zeile, zeile.EinsatzID); });
}

void TEinsatzAktionen::StornierenExecute()
{
  MitEinsatz([this](const TEinsatzZeile& zeile) {
    // A false result leaves list and button as they are; just the auto search follows.
    if (StornoEinsatz(zeile.EinsatzID)) {
      TSanduhr sanduhr;
      Rufe(fKontext.ReRead);
      // until the next enabling pass: the list may still show the row as it was
      StornierenAction->SetEnabled(false);
    }
    AutoSuche();
  });
}

void TEinsatzAktionen::StornoAufhebenExecute()
{
  MitEinsatz([this](const TEinsatzZeile& zeile) { StornoAufheben(zeile); });
}

// Restores a cancelled engagement in three steps: check, question, write. The first check takes no
// lock, because a lock would be held for as long as the question stays open;
// StornoAufhebenSchreiben therefore checks again under a lock.
void TEinsatzAktionen::StornoAufheben(const TEinsatzZeile& zeile)
{
  // the shortcut reaches the action whatever the buttons show: only a cancelled row is restored
  bool storniert = false;
  // A failed query must not be mistaken for "not cancelled", so the step's own result is tested
  // before the flag.
  if (!RunStep([&] { storniert = IstStorniert(zeile.EinsatzID, false); }))
    return;
  if (!storniert) {
    Meldung(kNichtStorniert);
    return;
  }
  if (!noxFormServices().AskYesNo(QStringLiteral("Wollen Sie die Stornierung aufheben"),
                                  QStringLiteral("Storno aufheben"))) {
    // After "no" the window is pointed at the same booking again by its number, and nothing is
    // written.
    if (fKontext.ZeigeBuchung)
      fKontext.ZeigeBuchung(zeile.TBNr, zeile.TBWoche, zeile.TBJahr);
    return;
  }
  TSanduhr sanduhr;
  QString dcpOrderID;
  // dcpOrderID is filled inside the transaction and used just after a successful return.
  if (!StornoAufhebenSchreiben(zeile.EinsatzID, dcpOrderID))
    return;
  // the depot is told once the restored row is committed
  if (!dcpOrderID.trimmed().isEmpty())
    SendVersandlisteToFilmlager(zeile.EinsatzID);
  Rufe(fKontext.ReRead);
}

// True when the row exists and has a cancellation date; a missing row gives false. With sperren
// the row stays locked until the surrounding transaction ends, so that variant belongs inside one.
bool TEinsatzAktionen::IstStorniert(int einsatzID, bool sperren)
{
  QSqlQuery query = noxGlobals->Run(QStringLiteral("SELECT Stornodatum IS NOT NULL FROM Einsatz WHERE EinsatzID = ?")
                                        + (sperren ? QStringLiteral(" FOR UPDATE") : QString()),
                                    {einsatzID});
  return query.next() && query.value(0).toBool();
}

// The settlement booking of a flat price and the cleared cancellation date go together or not at all.
bool TEinsatzAktionen::StornoAufhebenSchreiben(int einsatzID, QString& dcpOrderID)
{
  // Set after the commit and nowhere else, so an error and a row that is no longer cancelled both
  // return false.
  bool geschrieben = false;
  RunStep([&] {
    TTransactionScope transaction(*noxGlobals);
    // Someone else may have restored the row while the question was open. Without this locked
    // check a flat price could be booked twice.
    if (!IstStorniert(einsatzID, true)) {
      // Rolled back before the message, so that the row lock isn't held while the user reads it.
      transaction.Rollback();
      Meldung(kNichtStorniert);
      return;
    }
    QSqlQuery row =
        noxGlobals->Run(QStringLiteral("SELECT LMSatz = 0, DCPOrderID FROM Einsatz WHERE EinsatzID = ?"), {einsatzID});
    // The row was found and locked above, so it is still there. A null LMSatz makes the comparison
    // null, which toBool() reads as false: no flat price.
    row.next();
    const bool festpreis = row.value(0).toBool();
    dcpOrderID = row.value(1).toString();
    if (festpreis) {
      TBuchungWerte buchung;
      buchung.EinsatzID = einsatzID;
      buchung.FFAausNetto = true;
      // The date comes from the database server, so a wrong clock on the workstation can't shift
      // the booking.
      buchung.Belegdatum = GetServerDate().startOfDay();
      SaveBuchung(buchung);
    }
    // Runs for flat prices and all others; the booking above is the extra step.
    ExecSQLCommand(QStringLiteral("UPDATE Einsatz SET Stornodatum = NULL WHERE EinsatzID = ?"), {einsatzID});
    transaction.Commit();
    geschrieben = true;
  });
  return geschrieben;
}

// ---- the administrators' entries -----------------------------------------------------------------

bool TEinsatzAktionen::Ausfuehren(const QString& sql, const QVariantList& params)
{
  // Returns whether the statement went through; the callers update the list just then.
  return RunStep([&] {
    // Lives inside the step, so if the statement throws, the hourglass is gone before RunStep
    // deals with the error.
    TSanduhr sanduhr;
    ExecSQLCommand(sql, params);
  });
}

void TEinsatzAktionen::LizBearbeitenExecute()
{
  MitEinsatz([this](const TEinsatzZeile& zeile) {
    // The unlock has a meaning just for rows that are licence-settled or exported; for others the
    // action does nothing.
    if (zeile.Lizenzabgerechnet <= 0 && zeile.Fibuexportiert <= 0)
      return;
    // Toggles by the row's current value. Switching on also sets LizBearbeitenFlag, while
    // switching off leaves it at 1, so the flag still shows that the row was once unlocked.
    // LizStempelLoeschenExecute clears both.
    const QString sql =
        zeile.LizBearbeiten
            ? QStringLiteral("UPDATE Einsatz SET LizBearbeiten = 0 WHERE EinsatzID = ?")
            : QStringLiteral("UPDATE Einsatz SET LizBearbeiten = 1, LizBearbeitenFlag = 1 WHERE EinsatzID = ?");
    if (Ausfuehren(sql, {zeile.EinsatzID}))
      Rufe(fKontext.RefreshList);
  });
}

void TEinsatzAktionen::LizBearbeitenAlleExecute()
{
  // The WHERE limits the write to unlocked rows; without it the update triggers would run for the
  // whole table. LizBearbeitenFlag stays as it is.
  if (Ausfuehren(QStringLiteral("UPDATE Einsatz SET LizBearbeiten = 0 WHERE LizBearbeiten = 1"), {}))
    Rufe(fKontext.RefreshList);
}

void TEinsatzAktionen::LizStempelLoeschenExecute()
{
  MitEinsatz([this](const TEinsatzZeile& zeile) {
    if (!noxFormServices().AskYesNo(QStringLiteral("Wollen Sie den Lizenzstempel wirklich entfernen?"),
                                    QStringLiteral("Lizenzstempel")))
      return;
    // The stamp and both unlock fields are cleared in one statement, so no row is left unlocked
    // without a stamp.
    if (Ausfuehren(QStringLiteral("UPDATE Einsatz SET Lizenzdatum = NULL, LizBearbeiten = 0, LizBearbeitenFlag = 0 "
                                  "WHERE EinsatzID = ?"),
                   {zeile.EinsatzID}))
      Rufe(fKontext.ReRead);
  });
}

// Recalculates the filtered engagements: check the filter, ask, check the condition, collect the
// keys, lock the rows, update them. Each refusal or failure ends it before the list is refreshed.
void TEinsatzAktionen::NeuBerechnenExecute()
{
  const QString condition = fKontext.CurrentCondition ? fKontext.CurrentCondition().trimmed() : QString();
  // a mass update needs a filter: without one it would rewrite every engagement
  if (condition.isEmpty()) {
    Meldung(QStringLiteral("Ohne Filterung werden keine Einsätze neu berechnet. Bitte zuerst die Einsätze filtern."));
    return;
  }
  if (!noxFormServices().AskYesNo(QStringLiteral("Wollen Sie die Neuberechnung der ausgewählten Einsätze starten?"),
                                  QStringLiteral("Neuberechnung")))
    return;
  // The statement changes no value: the update triggers on Einsatz recalculate the rows. The
  // condition is the list's, over qryEinsatz, and may be the user's own text: it only selects the
  // keys, read-only, and the rows are written by them, locked in ascending order.
  const QString refused = EinsatzBedingungPruefen(condition);
  if (!refused.isEmpty()) {
    Meldung(refused);
    return;
  }
  if (!RunStep([&] {
        TSanduhr sanduhr;
        // The condition is appended as it stands, so it has to bring its own WHERE. Collecting the
        // keys first also fixes the set of rows before the triggers change values the filter may
        // depend on.
        const QList<int> ids = ReadOnlyKeys(QStringLiteral("SELECT EinsatzID FROM qryEinsatz ") + condition);
        // A filter without hits opens no transaction; the list is refreshed all the same.
        if (!ids.isEmpty()) {
          TTransactionScope transaction(*noxGlobals);
          // The whole key list is bound as one array parameter, so the statement text stays the
          // same for any number of rows.
          const QVariantList keys{KeyArray(ids)};
          // Run for its locks and not for its result. Two recalculations that overlap take the
          // common rows in the same order, so one waits for the other instead of both ending in a
          // deadlock.
          ExecSQLCommand(QStringLiteral("SELECT EinsatzID FROM Einsatz WHERE EinsatzID = ANY(?::integer[]) "
                                        "ORDER BY EinsatzID FOR UPDATE"),
                         keys);
          // Assigning the column to itself is enough, because an update trigger fires for a
          // written row even when no value differs.
          ExecSQLCommand(QStringLiteral("UPDATE Einsatz SET SW = SW WHERE EinsatzID = ANY(?::integer[])"), keys);
          transaction.Commit();
        }
      }))
    return;
  Rufe(fKontext.RefreshList);
}

void TEinsatzAktionen::WatchdogExecute()
{
  int anzahl = 0;
  if (!RunStep([&] {
        TSanduhr sanduhr;
        // procWatchdog finishes its findings before it returns: no pause is needed before counting
        ExecSQL(QStringLiteral("SELECT dbo.procWatchdog()"));
        // Counts all findings not yet acknowledged, including those of earlier runs, and not just
        // the ones this run added.
        anzahl = ExecSQL(QStringLiteral("SELECT count(*) FROM Watchdog WHERE Acknowledged = 0"));
      }))
    return;
  Meldung(QStringLiteral("Watchdog ausgeführt.\nAnzahl der gefundenen Fehler: ") + QString::number(anzahl));
  if (anzahl > 0)
    Rufe(fKontext.FilterWatchdog);
}

// ---- wiring -----------------------------------------------------------------------------------------

void TEinsatzAktionen::Verbinden()
{
  // triggered() carries a checked flag that these handlers don't take; Qt drops surplus signal
  // arguments. The handlers fetch the row themselves.
  const auto an = [this](TnoxAction* action, void (TEinsatzAktionen::*handler)()) {
    connect(action, &QAction::triggered, this, handler);
  };
  an(NeuaufnahmeAction, &TEinsatzAktionen::NeuaufnahmeExecute);
  an(ProlongationAction, &TEinsatzAktionen::ProlongationExecute);
  an(BearbeitenAction, &TEinsatzAktionen::BearbeitenExecute);
  an(KopierenAction, &TEinsatzAktionen::KopierenExecute);
  an(StornierenAction, &TEinsatzAktionen::StornierenExecute);
  an(StornoAufhebenAction, &TEinsatzAktionen::StornoAufhebenExecute);
  an(LizBearbeitenAction, &TEinsatzAktionen::LizBearbeitenExecute);
  an(LizBearbeitenAlleAction, &TEinsatzAktionen::LizBearbeitenAlleExecute);
  an(LizStempelLoeschenAction, &TEinsatzAktionen::LizStempelLoeschenExecute);
  an(NeuBerechnenAction, &TEinsatzAktionen::NeuBerechnenExecute);
  an(WatchdogAction, &TEinsatzAktionen::WatchdogExecute);
}

// After a confirmed dialog of another area the row is read again.
void TEinsatzAktionen::NachDialog(bool ok, bool autoSuche, bool lizenzWarnung)
{
  if (ok) {
    TSanduhr sanduhr;
    Rufe(fKontext.ReRead);
    // Zeile() is called after ReRead so that the warning goes by the stored state and not by the
    // row as it was before the dialog.
    if (lizenzWarnung && Zeile().Lizenzabgerechnet != 0)
      LizenzabrechnungWarnung();
  }
  Rufe(fKontext.FocusGrid);
  // Focus and auto search also follow a cancelled dialog.
  if (autoSuche)
    AutoSuche();
}

void TEinsatzAktionen::VerbindenAbrechnung()
{
  // The handlers keep a reference and look at the service when they fire, so a service set after
  // this constructor is still found. The services object must outlive this one.
  TEinsatzServices& s = EinsatzServices();
  BeiAusloesen(AbrechnungAction, [this, &s](const TEinsatzZeile& z) {
    NachDialog(EinsatzServiceAufruf(s.Abrechnung, z.EinsatzID, fOwner), true, true);
  });
  // Surcharge calls return a number; above zero counts as confirmed, which turns it into the flag
  // NachDialog expects.
  const auto verrechnung = [this, &s](TVerrechnungAufruf aufruf) {
    return EinsatzServiceAufruf(s.Verrechnung, aufruf, fOwner) > 0;
  };
  BeiAusloesen(VerrechnungNeuAction, [this, verrechnung](const TEinsatzZeile& z) {
    NachDialog(verrechnung({.EinsatzID = z.EinsatzID}), true, true);
  });
  BeiAusloesen(VerrechnungBearbeitenAction, [this, verrechnung](const TEinsatzZeile& z) {
    // The surcharge key comes from the figures of the current row at the moment of the click.
    NachDialog(verrechnung({.EinsatzID = z.EinsatzID, .ID = Zahlen().VerrechnungID}), true, true);
  });
  BeiAusloesen(VerzugszinsAction, [this, verrechnung](const TEinsatzZeile& z) {
    NachDialog(verrechnung({.EinsatzID = z.EinsatzID, .InitModus = 2}), true);
  });
  BeiAusloesen(AusbuchenAction, [this, verrechnung](const TEinsatzZeile& z) {
    // Writing off opens the same surcharge dialog, preset with the whole remainder of the row.
    NachDialog(verrechnung({.EinsatzID = z.EinsatzID, .InitModus = 3, .Betrag = z.Restbetrag}), true);
  });
  BeiAusloesen(ZahlungNeuAction, [this](const TEinsatzZeile& z) { ZahlungNeu(z, false); });
  BeiAusloesen(AusgleichAction, [this](const TEinsatzZeile& z) { ZahlungNeu(z, true); });
  BeiAusloesen(ZahlungBearbeitenAction, [this, &s](const TEinsatzZeile& z) {
    const TZahlungAufruf aufruf{.EinsatzID = z.EinsatzID, .ID = Zahlen().ZahlungID, .ReadOnly = z.TBStatus == 8};
    if (EinsatzServiceAufruf(s.Zahlung, aufruf, fOwner).ZahlungID > 0) {
      TSanduhr sanduhr;
      Rufe(fKontext.ReRead);
    }
    // Runs after a cancelled dialog too, whereas the row is read again just when a payment came
    // back.
    Rufe(fKontext.Resync);
  });
  BeiAusloesen(ZEbearbeitenAction, [this, &s](const TEinsatzZeile& z) {
    // Tested here and not left to EinsatzServiceAufruf, so that without the service the row isn't
    // read again for nothing.
    if (!s.ZEBearbeiten)
      return EinsatzFunktionNichtVerfuegbar();
    s.ZEBearbeiten(z.EinsatzID, fOwner);
    Rufe(fKontext.ReRead);
  });
  BeiAusloesen(ZEKomplettAction, [this, &s](const TEinsatzZeile& z) {
    if (!s.ZEKomplett)
      return EinsatzFunktionNichtVerfuegbar();
    s.ZEKomplett(z.EinsatzID, z.TBJahr, z.TBWoche, z.TBNr, fOwner);
    Rufe(fKontext.ReRead);
  });
}

// A new payment, or one that settles the remainder; a payment later than the engagement's due
// date is offered interest on arrears first.
void TEinsatzAktionen::ZahlungNeu(const TEinsatzZeile& zeile, bool ausgleich)
{
  // The receipt's bank and the settling flag travel in the call; the dialog's answer carries the
  // payment key, date and gross amount that the interest offer needs.
  const TZahlungAufruf aufruf{.EinsatzID = zeile.EinsatzID, .ZEBankID = zeile.ZEBankID, .Ausgleich = ausgleich};
  const TZahlungErgebnis zahlung = EinsatzServiceAufruf(EinsatzServices().Zahlung, aufruf, fOwner);
  QCoreApplication::processEvents();
  if (zahlung.ZahlungID > 0) {
    // With a due date of 10 March a payment dated 10 March passes and one dated 11 March gets the
    // offer. If either date is missing there is nothing to compare and no offer.
    if (zahlung.Belegdatum.isValid() && zeile.ZahlungsTermin.isValid() && zahlung.Belegdatum > zeile.ZahlungsTermin)
      VerzugszinsAnbieten(zeile.EinsatzID, zeile.ZahlungsTermin, zahlung);
    // Starts after the interest dialogs, which need a normal cursor. Reading the row here also
    // picks up a surcharge just entered.
    TSanduhr sanduhr;
    Rufe(fKontext.ReRead);
  }
  Rufe(fKontext.Resync);
  Rufe(fKontext.FocusGrid);
  AutoSuche();
}

// The interest of a late payment is shown only above the session's minimum; confirmed, the
// surcharge dialog enters it as interest on arrears dated as the payment and points the payment at
// the saved surcharge in the same transaction. A cancelled surcharge leaves the payment as it is.
void TEinsatzAktionen::VerzugszinsAnbieten(int einsatzID, const QDate& zahlungsTermin, const TZahlungErgebnis& zahlung)
{
  TEinsatzServices& s = EinsatzServices();
  // Interest runs from the due date to the payment's document date, on the gross amount paid.
  const TnoxDezimal zins = CalcVerzugszins(fGlobals, zahlungsTermin, zahlung.Belegdatum, zahlung.BruttoBetrag);
  const TnoxDezimal ab = fGlobals.VerzugszinsAb().ToDezimal();
  // Both values are brought to 12 decimal places first, because their Wert can be compared just at
  // the same scale. Interest equal to the minimum isn't offered: with a minimum of 5.00, 5.00 ends
  // here and 5.01 goes on.
  if (zins.AtStellen(12).Wert <= ab.AtStellen(12).Wert)
    return;
  if (!EinsatzServiceAufruf(s.Verzugszins, zins, fGlobals.Verzugszinssatz(), fOwner))
    return;
  // The amount is entered with its sign reversed: interest of 7.50 becomes a surcharge of -7.50.
  // ZahlungID tells the dialog which payment to link.
  const TVerrechnungAufruf aufruf{.EinsatzID = einsatzID,
                                  .InitModus = 2,
                                  .Betrag = -TnoxBetrag::FromDezimal(zins),
                                  .Belegdatum = zahlung.Belegdatum,
                                  .ZahlungID = zahlung.ZahlungID};
  EinsatzServiceAufruf(s.Verrechnung, aufruf, fOwner);
  QCoreApplication::processEvents();
}

void TEinsatzAktionen::VerbindenSpaeter()
{
  VerbindenAbrechnung();
  TEinsatzServices& s = EinsatzServices();
  BeiAusloesen(DruckenAction,
               [this, &s](const TEinsatzZeile& z) { EinsatzServiceAufruf(s.Drucken, z.EinsatzID, fOwner); });
  BeiAusloesen(SonderdruckAction, [this, &s](const TEinsatzZeile& z) {
    // The list's condition goes along with the key, so the service gets the current filter as well
    // as the row.
    EinsatzServiceAufruf(s.Sonderdruck, z.EinsatzID, Bedingung(), fOwner);
  });
  // The address is looked up on the click, so it belongs to the row that is current then.
  BeiAusloesen(MailBetreiberAction, [this](const TEinsatzZeile& z) { Mail(Zahlen().BetreiberMail, z); });
  BeiAusloesen(MailTheaterAction, [this](const TEinsatzZeile& z) { Mail(Zahlen().TheaterMail, z); });
  BeiAusloesen(MailDispoAction, [this](const TEinsatzZeile& z) { Mail(Zahlen().DispoMail, z); });
  BeiAusloesen(ImportierenAction,
               [this, &s](const TEinsatzZeile&) { EinsatzServiceAufruf(s.ETransferImport, fOwner); });
  BeiAusloesen(ETransferMailenAction,
               [this, &s](const TEinsatzZeile&) { EinsatzServiceAufruf(s.ETransferMail, fOwner); });
  BeiAusloesen(ETransferExportierenAction, [this, &s](const TEinsatzZeile&) {
    const QString condition = Bedingung();
    // The export works on the filter, not on the current row, so it is refused without one. The
    // trimmed text serves the test; the service gets the condition unchanged.
    if (condition.trimmed().isEmpty())
      return Meldung(QStringLiteral("Keine Filterauswahl vorhanden"));
    EinsatzServiceAufruf(s.ETransferExport, condition, fOwner);
  });
  BeiAusloesen(BuHAnzeigenAction, [&s](const TEinsatzZeile& z) { EinsatzServiceAufruf(s.BuHAnzeigen, z.EinsatzID); });
  BeiAusloesen(BuHUebertragenAction,
               [&s](const TEinsatzZeile& z) { EinsatzServiceAufruf(s.BuHUebertragen, z.EinsatzID); });
  // Connected directly and not through BeiAusloesen, because the handler needs the checked state
  // and no row.
  connect(ProtokollEinblendenAction, &QAction::triggered, this, [this, &s](bool checked) {
    if (!s.ProtokollEinblenden) {
      // Qt has already flipped the check mark when triggered() arrives, so it is put back if there
      // is no service. setChecked() emits toggled() but not triggered(), so this handler isn't
      // entered again.
      ProtokollEinblendenAction->setChecked(!checked);
      return EinsatzFunktionNichtVerfuegbar();
    }
    ProtokollZuruecksetzenAction->SetEnabled(checked);
    SummeFestlegenAction->SetEnabled(checked);
    s.ProtokollEinblenden(checked, fOwner);
  });
  connect(ProtokollZuruecksetzenAction, &QAction::triggered, this,
          [&s] { EinsatzServiceAufruf(s.ProtokollZuruecksetzen); });
  connect(SummeFestlegenAction, &QAction::triggered, this,
          [this, &s] { EinsatzServiceAufruf(s.SummeFestlegen, fOwner); });
}

void TEinsatzAktionen::ProtokollWiederEinblenden()
{
  // The action's check mark is the memory of whether the protocol was shown; the service is called
  // again without changing it.
  if (ProtokollEinblendenAction->isChecked() && EinsatzServices().ProtokollEinblenden)
    EinsatzServices().ProtokollEinblenden(true, fOwner);
}

void TEinsatzAktionen::Mail(const QString& adresse, const TEinsatzZeile& zeile)
{
  // A blank address opens no mail, whichever way the action was reached.
  if (!adresse.trimmed().isEmpty())
    OpenMailTo(adresse.trimmed(), QString(), QString(), QStringLiteral("TB-Nr:") + zeile.TBAnzeige);
}

// Returned untrimmed; the export trims a copy to test for an empty filter. Without the callback
// the condition is empty, which the export treats as no filter.
QString TEinsatzAktionen::Bedingung() const
{
  return fKontext.CurrentCondition ? fKontext.CurrentCondition() : QString();
}

TEinsatzListenZahlen TEinsatzAktionen::Zahlen() const
{
  return fKontext.AktuelleZahlen ? fKontext.AktuelleZahlen() : TEinsatzListenZahlen();
}
