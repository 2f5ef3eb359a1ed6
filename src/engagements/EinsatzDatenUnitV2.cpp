/*
 * Runs the dialog in which an engagement is entered, prolonged, cloned or edited. On showing, it
 * loads the row, fills the lists, lets one method per mode set the fields and then takes a
 * snapshot of the input. After that each choice or finished text runs a rule that refills
 * dependent lists, dates and charges, while ControlsIgnoreChange keeps most of these rules quiet
 * during filling by code. OK runs the script's onOK, collects the fields in a TEinsatzEingabe and
 * hands them to TEinsatzSpeichern; the dialog closes only when that succeeds.
 */
#include "engagements/EinsatzDatenUnitV2.h"

#include "engagements/EinsatzEingabePruefung.h"
#include "engagements/EinsatzTheaterWechselUnit.h"
#include "engagements/KriterienFilterUnit.h"

#include "framework/controls/TnoxComboBox.h"
#include "framework/controls/TnoxEdit.h"
#include "framework/controls/TnoxRadioGroup.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/forms/noxFormServices.h"
#include "framework/script/noxDefinitionList.h"
#include "framework/util/noxKunden.h"
#include "shell/PostItListUnit.h"
#include "shell/ProlongationUnit.h"
#include "shell/ShellImplicitSession.h"
#include "shell/core/SpielwocheUnit.h"

#include "ui_EinsatzDatenFormV2.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QShowEvent>
#include <QtSql/QSqlQuery>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

namespace {

// Dates are written into the edits and read back from them with this one format, so TerminVon and
// TerminBis depend on every writer using it.
const QString kDatum = QStringLiteral("dd.MM.yyyy");

// The amount in the first column of the first row; 0 without a row.
TnoxBetrag Betrag(const QString& sql, const QVariantList& params)
{
  // Reads only the first row and column; a query that finds nothing counts as an amount of 0, so
  // callers need no check of their own.
  QSqlQuery query = noxGlobals->Run(sql, params);
  return query.next() ? TnoxBetrag::FromVariant(query.value(0)) : TnoxBetrag();
}

QString Wochentag(const QDate& datum)
{
  // The locale is fixed to German so that the weekday does not follow the workstation's language.
  // An invalid date clears the label.
  return datum.isValid() ? QLocale(QLocale::German, QLocale::Germany).toString(datum, QStringLiteral("ddd"))
                         : QString();
}

// Keys of the customers whose rules the dialog follows.
int Kunde()
{
  return noxGlobals->noxKundennummer();
}

void FillCombo(TnoxComboBox* box, const QString& sql)
{
  // The statement has to be set before the fill, which runs it. Callers select the entry
  // afterwards, because a key can only be found in a list that already holds it.
  box->SetListSQL(sql);
  box->FillList();
}

} // namespace

TEinsatzDatenFormV2::TEinsatzDatenFormV2(QWidget* parent)
    : TZRDatenBasisForm(parent), fUi(std::make_unique<Ui::EinsatzDatenPanel>())
{
  setObjectName(QStringLiteral("EinsatzDatenFormV2"));
  setWindowTitle(QStringLiteral("Einsatz"));
  fUi->setupUi(ContentPanel());
  // opens at this size at least; the layout's own minimum keeps every field at its height
  resize(980, 680);
  // The LEFT JOIN keeps an engagement that has no series row; with an inner join such a row could
  // not be opened at all. The series columns come from TEinsatzSpeichern, the class that also
  // saves the row.
  QuerySQL =
      QStringLiteral("SELECT e.*, q.TBAnzeige, q.TBStatusNeu, q.Abgerechnet, q.OrtID, q.VerleihlandID, %1 "
                     "FROM Einsatz e JOIN qryEinsatz q ON q.EinsatzID = e.EinsatzID "
                     "LEFT JOIN EinsatzSerie s ON s.TBNr = e.TBNr AND s.TBJahr = e.TBJahr WHERE e.EinsatzID = :ID")
          .arg(TEinsatzSpeichern::SerienSpalten());
  ListenVorbereiten();
  SkriptVokabular();
  Verbinden();
  InitBasisForm();
  if (ScriptButton())
    ScriptButton()->setVisible(true);
}

TEinsatzDatenFormV2::~TEinsatzDatenFormV2()
{
  // Closing the dialog moves the focus away, and an edit losing it reports its text as finished:
  // that report must not reach the handlers of a dialog already being taken apart.
  for (QObject* kind : findChildren<QObject*>())
    disconnect(kind, nullptr, this, nullptr);
}

// The controls a script reaches, and the script editor's list of the dialog's names: its own first,
// then those every data dialog has.
void TEinsatzDatenFormV2::SkriptVokabular()
{
  // The script names lack the X that the controls carry, so a control can be renamed in the form
  // without breaking scripts as long as its name here stays.
  const struct
  {
    const char* Name;
    QObject* Control;
    const char* Art;
  } objekte[] = {{"FilmComboBox", fUi->XFilmComboBox, "ComboBox"},
                 {"OrtComboBox", fUi->XOrtComboBox, "ComboBox"},
                 {"TheaterComboBox", fUi->XTheaterComboBox, "ComboBox"},
                 {"HausComboBox", fUi->XHausComboBox, "ComboBox"},
                 {"TerminVonComboBox", fUi->XTerminVonComboBox, "ComboBox"},
                 {"TerminBisEdit", fUi->XTerminBisEdit, "Edit"},
                 {"LMSatzEdit", fUi->XLMSatzEdit, "Edit"},
                 {"LMGarantieEdit", fUi->XLMGarantieEdit, "Edit"},
                 {"SpieltageEdit", fUi->XSpieltageEdit, "Edit"},
                 {"VorstellungenEdit", fUi->XVorstellungenEdit, "Edit"},
                 {"SPIOEdit", fUi->XSPIOEdit, "Edit"},
                 {"FrachtEdit", fUi->XFrachtEdit, "Edit"},
                 {"ReklameEdit", fUi->XReklameEdit, "Edit"},
                 {"FassungComboBox", fUi->XFassungComboBox, "ComboBox"},
                 {"FoerderkopieComboBox", fUi->XFoerderkopieComboBox, "ComboBox"},
                 {"NotizEdit", fUi->XNotizEdit, "Edit"},
                 {"VersandnotizEdit", fUi->XVersandnotizEdit, "Edit"},
                 {"PrintRadioGroup", fUi->XPrintRadioGroup, "RadioGroup"},
                 {"LMMwStComboBox", fUi->XLMMwStComboBox, "ComboBox"}};
  TnoxDefinitionList& liste = MutableScriptDefinitionList();
  // This has to be a copy, not a reference: the next line empties the list it is taken from, and
  // the base entries are appended again at the end, behind the dialog's own.
  const TnoxDefinitionList basis = liste;
  liste.Clear();
  liste.AddDefinition(QStringLiteral("TForm"), QStringLiteral("EinsatzDatenForm"), QString());
  for (const auto& objekt : objekte) {
    AddScriptObject(QString::fromLatin1(objekt.Name), objekt.Control);
    liste.AddDefinition(QString::fromLatin1(objekt.Art), QString::fromLatin1(objekt.Name), QString());
  }
  liste.AddDefinition(QStringLiteral("integer"), QStringLiteral("EinsatzID"),
                      QStringLiteral("Aktueller Einsatz. Achtung bei Neuaufnahme und Prolongation nicht gesetzt!"));
  const std::pair<const char*, const char*> vorgaben[] = {
      {"GarantieDefault", "Defaultwert für Garantie bei Prolongationen"},
      {"SPIODefault", "Defaultwert für SPIO"},
      {"FrachtDefault", "Defaultwert für Fracht"},
      {"ReklameDefault", "Defaultwert für Reklame"}};
  // The descriptions hold umlauts and are read as UTF-8, while the plain ASCII names can go
  // through Latin-1.
  for (const auto& [name, beschreibung] : vorgaben)
    liste.AddDefinition(QStringLiteral("real"), QString::fromLatin1(name), QString::fromUtf8(beschreibung));
  for (const TnoxDefinition& eintrag : basis.Items())
    liste.AddDefinition(eintrag._type, eintrag.name, eintrag.description);
}

void TEinsatzDatenFormV2::ListenVorbereiten()
{
  // The dialog fills these lists itself, because their statements depend on the mode, the country,
  // the town or the film.
  for (TnoxComboBox* box : {fUi->XFilmComboBox, fUi->XVerleihlandComboBox, fUi->XOrtComboBox, fUi->XTheaterComboBox,
                            fUi->XHausComboBox, fUi->XLMMwStComboBox, fUi->XFassungComboBox, fUi->XFoerderkopieComboBox,
                            fUi->XVorstellungsartComboBox, fUi->XVPFBookingSchemeComboBox, fUi->XTerminVonComboBox})
    box->SetSkipListAutoFill(true);
  fUi->XVPFBookingSchemeComboBox->SetShowNoSelection(true);
  // The entry without a choice has the key -1, the same value Eingabe reports for a box in which
  // nothing is selected.
  fUi->XVPFBookingSchemeComboBox->SetNoSelectionDisplayString(QStringLiteral("<keine Auswahl>"));
  fUi->XVPFBookingSchemeComboBox->SetNoSelectionID(-1);
  fUi->XFoerderkopieComboBox->SetShowNoSelection(true);
  fUi->XFoerderkopieComboBox->SetNoSelectionID(-1);
  fUi->FassungFehltLabel->setVisible(false);
  fUi->GedrucktLabel->setVisible(false);
  fUi->XPrintRadioGroup->setVisible(false);
  fUi->AutoProlongationPanel->setVisible(false);
}

void TEinsatzDatenFormV2::Verbinden()
{
  // These five boxes go through Gewaehlt because a name can be typed into them as well as picked.
  // The screen box below only refreshes the info panels, as no other field depends on it.
  Gewaehlt(fUi->XVerleihlandComboBox, &TEinsatzDatenFormV2::LandGewaehlt);
  Gewaehlt(fUi->XOrtComboBox, &TEinsatzDatenFormV2::OrtGewaehlt);
  Gewaehlt(fUi->XFilmComboBox, &TEinsatzDatenFormV2::FilmGewaehlt);
  Gewaehlt(fUi->XTheaterComboBox, &TEinsatzDatenFormV2::TheaterGewaehlt);
  Gewaehlt(fUi->XFassungComboBox, &TEinsatzDatenFormV2::FassungGewaehlt);
  connect(fUi->XHausComboBox, QOverload<int>::of(&QComboBox::activated), this, [this] { InfoPanels(); });
  // The activated signal comes from a user's choice and not from setCurrentIndex, so filling the
  // list by code does not run the rule.
  connect(fUi->XTerminVonComboBox, QOverload<int>::of(&QComboBox::activated), this,
          [this](int index) { TerminVonGewaehlt(index); });
  connect(fUi->XTerminVonComboBox->lineEdit(), &QLineEdit::editingFinished, this, [this] { TerminVonGetippt(); });
  connect(fUi->XTerminBisEdit, &QLineEdit::editingFinished, this, [this] { TerminBisGetippt(); });
  // The playing days drive both the charges of one customer and the prolongation notice, so both
  // are worked out again when the number is finished.
  connect(fUi->XSpieltageEdit, &QLineEdit::editingFinished, this, [this] {
    Kunde7Regel();
    UpdateAutoProlongation();
  });
  // a comma typed into a date becomes a period
  for (QLineEdit* datum : {fUi->XTerminVonComboBox->lineEdit(), static_cast<QLineEdit*>(fUi->XTerminBisEdit)})
    connect(datum, &QLineEdit::textEdited, this, [datum](const QString& text) {
      // Calling setText does not emit textEdited, so the replacement does not call this handler
      // again. It does move the cursor to the end, which is why the position is kept; swapping one
      // character for one leaves that position right.
      if (text.contains(QLatin1Char(','))) {
        const int pos = datum->cursorPosition();
        datum->setText(QString(text).replace(QLatin1Char(','), QLatin1Char('.')));
        datum->setCursorPosition(pos);
      }
    });
  // The switch sits in the globals, not in the dialog, so turning it off here also holds for later
  // dialogs that read it. The update afterwards finds it off and hides the panel.
  connect(fUi->AutoProlongationAusButton, &QPushButton::clicked, this, [this] {
    noxGlobals->SetAutoProlongation(false);
    UpdateAutoProlongation();
  });
  // the dialog's own save replaces the base's
  disconnect(OKButton(), &QPushButton::clicked, this, nullptr);
  // Must follow the disconnect above, which removes every link from this click to the dialog and
  // would take this one with it.
  connect(OKButton(), &QPushButton::clicked, this, [this] { OKClick(); });
  connect(fUi->TheaterWechselnButton, &QPushButton::clicked, this, [this] { TheaterWechselnClick(); });
}

// Ties one rule to a box for both ways of choosing. The pick is remembered as the box's key in
// fAngewendet, which the change, pick and exit handlers share.
void TEinsatzDatenFormV2::Gewaehlt(TnoxComboBox* box, void (TEinsatzDatenFormV2::*regel)())
{
  // Picking from the list applies the choice at once; a typed name is completed when the box is
  // left and applied then. Leaving right after a pick applies nothing more: the rule ran for that
  // entry. Any other change of the entry (a typed name found, a list refilled) forgets the pick.
  connect(box, &QComboBox::currentIndexChanged, this, [this, box] { fAngewendet.remove(box); });
  connect(box, QOverload<int>::of(&QComboBox::activated), this, [this, box, regel] {
    (this->*regel)();
    // Stored only after the rule has run. The change signal for a pick arrives before activated
    // and removes the old mark, so an earlier insert could be lost to a rule that touches its own
    // box.
    fAngewendet.insert(box, box->ItemKey());
  });
  box->OnExitChange = [this, box, regel](QObject*) {
    // Example: picking key 12 and leaving finds 12 stored and does nothing more. Typing a name
    // that resolves to 15 has removed the mark, so the rule runs once here. The mark is used up
    // either way, so leaving the box a second time runs the rule again.
    const bool gepflueckt = fAngewendet.contains(box) && fAngewendet.value(box) == box->ItemKey();
    fAngewendet.remove(box);
    if (!gepflueckt)
      (this->*regel)();
  };
}

// Compares with the snapshot taken at the end of showEvent. The numbers and dates are compared as
// text, so rewriting 7,50 as 7,5 counts as input, while values the dialog filled in while opening
// do not.
bool TEinsatzDatenFormV2::HasUserInput()
{
  return Eingabe() != fAngezeigt;
}

void TEinsatzDatenFormV2::keyPressEvent(QKeyEvent* event)
{
  // Enter on the focused OK button saves at once, and the event stops here so that the base does
  // not handle the same key as well.
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && focusWidget() == OKButton()) {
    OKClick();
    event->accept();
    return;
  }
  TZRDatenBasisForm::keyPressEvent(event);
}

QVariant TEinsatzDatenFormV2::Wert(const char* feld) const
{
  return Record().value(QString::fromLatin1(feld));
}

void TEinsatzDatenFormV2::showEvent(QShowEvent* event)
{
  TZRDatenBasisForm::showEvent(event);
  // The window system also sends show events, for instance when a minimised window is restored.
  // Loading again then would overwrite what the user has typed.
  if (event->spontaneous())
    return;
  // Picks remembered from an earlier showing must not suppress a rule for the newly loaded row.
  fAngewendet.clear();
  try {
    FormShowEinsatz();
  } catch (const std::exception& error) {
    // FormShowEinsatz may have failed halfway with the flag still set. Left that way, the handlers
    // that test it would ignore all further input.
    ControlsIgnoreChange = false;
    noxFormServices().ShowDatabaseError(QString(), error);
  }
  // Taken after everything has been filled, the scripts included, and also after a failed load, so
  // that only later changes count as the user's.
  fAngezeigt = Eingabe();
}

// The order matters: the row comes first, then the lists, the printed state, the film and country
// lists, and last the fields of the mode. Each step reads what an earlier one has set up.
void TEinsatzDatenFormV2::FormShowEinsatz()
{
  // Rules such as LandGewaehlt or TheaterGewaehlt would otherwise be able to replace stored terms
  // with defaults while the fields are being filled.
  ControlsIgnoreChange = true;
  if (ID() > 0)
    OpenEinsatz(ID());
  // what the save compares the row with before it writes
  fGeladen = Modus() == bmBearbeitung ? TEinsatzSpeichern::Stand(Record()) : TEinsatzStand();
  FillCombo(fUi->XVPFBookingSchemeComboBox,
            QStringLiteral("SELECT VPFBookingSchemeID ID, VPFBookingScheme Bezeichnung FROM qryVPFBookingScheme"));
  // Only this customer's new and cloned engagements lose the listed old versions. Prolongations
  // and edits keep them, as their row may still carry one.
  const bool ohneAlte = Kunde() == kKundeRheinfilm && (Modus() == bmNeuaufnahme || Modus() == bmKlonung);
  FillCombo(
      fUi->XFassungComboBox,
      QStringLiteral("SELECT FassungID ID, Fassung AS Bezeichnung FROM Fassung %1 ORDER BY FassungSortierung, "
                     "Fassung COLLATE noxCOLLATION")
          .arg(ohneAlte ? QStringLiteral("WHERE COALESCE(Alt_FassungID, 0) NOT IN (9,11,12,18,19,20)") : QString()));
  FillCombo(fUi->XVorstellungsartComboBox, QStringLiteral("SELECT VorstellungsartID ID, VorstellungsArt AS Bezeichnung "
                                                          "FROM qryVorstellungsart ORDER BY Bezeichnung"));
  FillCombo(fUi->XFoerderkopieComboBox, QStringLiteral("SELECT FoerderkopieID ID, Foerderkopie AS Bezeichnung FROM "
                                                       "Foerderkopie ORDER BY Bezeichnung"));
  fUi->XPrintRadioGroup->SetItemIndex(0);
  // Runs before the mode methods, which read the default amounts, whereas onShow runs after them
  // and sees the filled fields. Moving either call changes what a script can influence.
  ExecuteScriptRoutine(QStringLiteral("onInit"));
  fUi->TheaterWechselnButton->setVisible(false);
  FillMwStComboBox(fUi->XLMMwStComboBox);
  fUi->XVorfuehrungGesperrtCheckBox->setVisible(Kunde() == kKundeNordlicht);
  // Has to come before the mode methods, because Freigaben and Sperren decide from fDruck which
  // fields are open.
  LadeDruckZustand();
  // Sets fLand and the start-date list, both needed by the mode methods: ModusNeu reads its start
  // from the list and ZeigeGespeicherteTermine tests the country.
  FilmUndLandListen();
  switch (Modus()) {
  case bmNeuaufnahme: ModusNeu(); break;
  case bmProlongation: ModusProlongation(); break;
  case bmKlonung: ModusKlonen(); break;
  case bmBearbeitung: ModusBearbeitung(); break;
  default: break;
  }
  ExecuteScriptRoutine(QStringLiteral("onShow"));
  fUi->XHatReklameCheckBox->setVisible(true);
  fUi->XAnzahlTrailerEdit->setVisible(true);
  fUi->AnzahlTrailerLabel->setVisible(true);
  // From here on the user's changes run the rules again. The notice is worked out last because it
  // reads the days and both dates from the fields.
  ControlsIgnoreChange = false;
  UpdateAutoProlongation();
  if (Modus() == bmBearbeitung)
    InitFocusControl();
}

void TEinsatzDatenFormV2::LadeDruckZustand()
{
  // Starts empty and stays so for new, prolonged and cloned engagements: the printed state belongs
  // to the source row and must not lock the row being made from it.
  fDruck = EinsatzDaten::TDruckZustand();
  if (Modus() != bmBearbeitung && Modus() != bmReadOnly)
    return;
  QList<EinsatzDaten::TDruckJob> jobs;
  // Descending keys put the newest job first, the order DruckZustand relies on. A job counts as
  // printed once it has a date, and kind 10 is left out before the rule sees the list.
  QSqlQuery query =
      noxGlobals->Run(QStringLiteral("SELECT TBDruckID, Art, CASE WHEN Datum IS NULL THEN 0 ELSE 1 END AS "
                                     "Gedruckt FROM TBDruck WHERE EinsatzID = ? AND Art <> 10 ORDER BY TBDruckID "
                                     "DESC"),
                      {ID()});
  while (query.next())
    jobs.append({query.value(1).toInt(), query.value(2).toInt() == 1});
  fDruck = EinsatzDaten::DruckZustand(Wert("ReStatus").toInt(), TnoxSatz::FromVariant(Wert("LMSatz")), jobs);
}

void TEinsatzDatenFormV2::FilmUndLandListen()
{
  const bool neu = Modus() == bmNeuaufnahme;
  const int filmID = Wert("FilmID").toInt();
  // a user restricted to some distributors books only their films; the row's own film stays
  const QString verleihe = VerleihEinschraenkung();
  // Outside a new engagement the row's own film is added by key, so it is found even when it is no
  // longer active or belongs to a distributor the user may not book. The brackets keep that
  // exception outside the restriction.
  FillCombo(
      fUi->XFilmComboBox,
      neu ? QStringLiteral("SELECT FilmID ID, Kurztitel Bezeichnung FROM qryFilm WHERE Aktiv = 1%1 "
                           "ORDER BY Kurztitel COLLATE noxCOLLATION")
                .arg(verleihe)
          : QStringLiteral("SELECT FilmID ID, Kurztitel Bezeichnung FROM qryFilm WHERE (Aktiv = 1%1) OR FilmID = %2 "
                           "ORDER BY Kurztitel COLLATE noxCOLLATION")
                .arg(verleihe)
                .arg(filmID));
  // A new engagement is offered only countries that have towns; the other modes list them all, so
  // that the row's country is found.
  FillCombo(fUi->XVerleihlandComboBox,
            QStringLiteral("SELECT VerleihlandID AS ID, Verleihland AS Bezeichnung FROM qryVerleihland %1 ORDER BY "
                           "Verleihland COLLATE noxCOLLATION")
                .arg(neu ? QStringLiteral("WHERE AnzahlOrte > 0") : QString()));
  if (neu) {
    fUi->XFilmComboBox->setCurrentIndex(-1);
    // Setting the key by code does not start LandGewaehlt, so fLand and the lists that depend on
    // it are set by hand here.
    fLand = Kunde() == kKundeHansekino ? 2 : 1;
    fUi->XVerleihlandComboBox->SetItemKey(fLand);
    FillOrtList(fLand);
    fUi->XOrtComboBox->setCurrentIndex(-1);
    fUi->XVPFBookingSchemeComboBox->setCurrentIndex(0);
    fUi->XTheaterComboBox->clear();
    fUi->XHausComboBox->clear();
    fUi->XFoerderkopieComboBox->setCurrentIndex(0);
    fUi->XFassungComboBox->SetItemKey(3);
    fUi->XVorstellungsartComboBox->SetItemKey(1);
    FillTerminVonList(fLand);
    fUi->XEDeliveryCheckBox->setEnabled(true);
    fUi->XEDeliveryCheckBox->setChecked(false);
    // Ends the new case here: there is no stored row whose town, cinema and screen could be
    // selected below.
    Freigaben();
    return;
  }
  fUi->XFilmComboBox->SetItemKey(filmID);
  fLand = Wert("VerleihlandID").toInt();
  fUi->XVerleihlandComboBox->SetItemKey(fLand);
  // Town, cinema and screen go from the outside in: each list is filled for the parent's key and
  // only then is the row's entry selected. Selecting first would look for the key in the previous
  // list.
  FillOrtList(fLand);
  fUi->XOrtComboBox->SetItemKey(Wert("OrtID").toInt());
  // This also puts the next play week into both date fields; the mode methods replace it with the
  // row's own or shifted dates.
  FillTerminVonList(fLand);
  FillTheaterList(Wert("OrtID").toInt());
  fUi->XTheaterComboBox->SetItemKey(Wert("TheaterID").toInt());
  FillHausList(Wert("TheaterID").toInt());
  fUi->XHausComboBox->SetItemKey(Wert("HausID").toInt());
  // Called once all three boxes are set, because the panels take their keys from the boxes and not
  // from the row.
  InfoPanels();
}

void TEinsatzDatenFormV2::SetzeBetrag(TnoxEdit* edit, const TnoxBetrag& wert)
{
  // Always two decimals, so 750 cents appear as 7,50. Eingabe later passes the text on as it
  // stands.
  edit->setText(ZahlText(wert.ToDezimal(), QStringLiteral("0.00")));
}

void TEinsatzDatenFormV2::SetzeSatz(TnoxEdit* edit, const TnoxSatz& satz)
{
  // The rate is stored as a fraction and shown as a percentage with one or two decimals: 0.385
  // becomes 38,5 and 0.5 becomes 50,0. The shift by two places is therefore part of the display,
  // and a percentage passed in would come out a hundred times too large.
  edit->setText(ZahlText(satz.ToDezimal().Shifted(2), QStringLiteral("0.0#")));
}

void TEinsatzDatenFormV2::TerminAnzeigen(const QDate& von, const QDate& bis)
{
  // Setting the texts by code emits neither editingFinished nor textEdited, so the date rules do
  // not run from here. Playing days and SPIO are left to the caller. An invalid date empties its
  // field and its weekday.
  fUi->XTerminVonComboBox->setEditText(von.toString(kDatum));
  fUi->XTerminBisEdit->setText(bis.toString(kDatum));
  fUi->TerminVonTagLabel->setText(Wochentag(von));
  fUi->TerminBisTagLabel->setText(Wochentag(bis));
}

QDate TEinsatzDatenFormV2::TerminVon() const
{
  // Reads the text strictly, so a shortened entry is invalid until TerminVonGetippt has completed
  // it. Callers have to expect an invalid date.
  return QDate::fromString(fUi->XTerminVonComboBox->currentText().trimmed(), kDatum);
}

QDate TEinsatzDatenFormV2::TerminBis() const
{
  return QDate::fromString(fUi->XTerminBisEdit->text().trimmed(), kDatum);
}

void TEinsatzDatenFormV2::ModusNeu()
{
  setWindowTitle(QStringLiteral("TB"));
  TitelLabel()->setText(QStringLiteral("Neuaufnahme"));
  // Both ends count, so a play week of 7 days ends 6 days after its start.
  TerminAnzeigen(TerminVon(), TerminVon().addDays(6));
  fUi->XLMMwStComboBox->SetItemKey(noxGlobals->MwStDefaultID);
  SetzeBetrag(fUi->XLMGarantieEdit, FGarantieDefault);
  SetzeBetrag(fUi->XSPIOEdit, FSPIODefault);
  SetzeBetrag(fUi->XFrachtEdit, FFrachtDefault);
  for (TnoxEdit* notiz : {fUi->XNotizEdit, fUi->XVersandnotizEdit, fUi->XRuecknotizEdit, fUi->XSeriennotizEdit})
    notiz->clear();
  fUi->XSpieltageEdit->setText(QStringLiteral("7"));
  SetzeBetrag(fUi->XReklameEdit, FReklameDefault);
  // Comes after the 7 days and the default amounts, since it reads the former and replaces the
  // latter: 7 days give 5,00 for advertising and 0,75 for SPIO.
  if (Kunde() == kKundeRheinfilm)
    Kunde7Regel();
  fUi->XVorstellungenEdit->setText(QStringLiteral("3"));
  fUi->XLMSatzEdit->clear();
  fUi->XAnzahlTrailerEdit->setText(QStringLiteral("0"));
  fUi->XInVersandlisteCheckBox->setText(QStringLiteral("Einsatz In Versandliste anzeigen"));
  fUi->XInVersandlisteCheckBox->setChecked(true);
  fUi->XPrintRadioGroup->setVisible(true);
  fUi->XPrintRadioGroup->SetItemIndex(0);
  fUi->XFassungComboBox->SetItemKey(3);
}

void TEinsatzDatenFormV2::ModusProlongation()
{
  TitelLabel()->setText(QStringLiteral("Prolongation: ") + Wert("TBAnzeige").toString());
  // A further week starts without guarantee, advertising and freight; of the charges only SPIO is
  // taken over from the row.
  SetzeBetrag(fUi->XLMGarantieEdit, TnoxBetrag());
  SetzeBetrag(fUi->XReklameEdit, TnoxBetrag());
  SetzeBetrag(fUi->XFrachtEdit, TnoxBetrag());
  SetzeBetrag(fUi->XSPIOEdit, TnoxBetrag::FromVariant(Wert("Spio")));
  fUi->XNotizEdit->clear();
  fUi->XVersandnotizEdit->clear();
  fUi->XRuecknotizEdit->clear();
  fUi->XSeriennotizEdit->setText(Wert("Seriennotiz").toString());
  fUi->XAnzahlTrailerEdit->setText(QStringLiteral("0"));
  fUi->XVerleihlandComboBox->setEnabled(false);
  QDate von = Wert("TerminVon").toDate(), bis = Wert("TerminBis").toDate();
  // Both dates are passed by reference and moved on together, so the stored ones must be read into
  // variables first.
  ShiftTerminOneWeek(von, bis);
  TerminAnzeigen(von, bis);
  fUi->XLMMwStComboBox->SetItemKey(Wert("LMMwStID").toInt());
  fUi->XFilmComboBox->setEnabled(false);
  fUi->XAnzahlTrailerEdit->setEnabled(false);
  fUi->XVPFBookingSchemeComboBox->SetItemKey(Wert("VPFBookingSchemeID").toInt());
  // The film box must already show the row's film, because the check of the version at the end of
  // this call takes the film from the box.
  FillFassungList(Wert("FilmID").toInt(), Wert("FassungID").toInt());
  fUi->XVorstellungsartComboBox->SetItemKey(Wert("VorstellungsartID").toInt());
  fUi->XFoerderkopieComboBox->SetItemKey(Wert("FoerderkopieID").toInt());
  // These stay as the row being prolonged has them, so they are shown but cannot be changed.
  for (QWidget* gesperrt :
       std::initializer_list<QWidget*>{fUi->XFrachtEdit, fUi->XFassungComboBox, fUi->XFoerderkopieComboBox})
    gesperrt->setEnabled(false);
  fUi->XVorfuehrungGesperrtCheckBox->setChecked(Wert("VorfuehrungGesperrt").toInt() == 1);
  fUi->XHatReklameCheckBox->setChecked(false);
  // Decides film, town and cinema again and brings up the button for changing the cinema. The
  // printed state is empty in this mode, so printing the previous week does not close them.
  Freigaben();
  // The rate is looked up for the week being entered: prolonging week 2 asks for week 3. The row's
  // own rate goes along as the third argument.
  SetzeSatz(fUi->XLMSatzEdit, GetFilmLeihmietsatz(Wert("FilmID").toInt(), Wert("TBWoche").toInt() + 1,
                                                  TnoxSatz::FromVariant(Wert("LMSatz"))));
  fUi->XEDeliveryCheckBox->setEnabled(false);
  fUi->XEDeliveryCheckBox->setChecked(eDeliveryOverride);
  fUi->XInVersandlisteCheckBox->setText(QStringLiteral("Prolongation In Versandliste anzeigen"));
  fUi->XInVersandlisteCheckBox->setChecked(false);
  fUi->XSpieltageEdit->setText(Wert("Mindestspielzeit").toString());
  fUi->XVorstellungenEdit->setText(Wert("VorstellungenTag").toString());
  // The rate is the first value to check in a prolongation, and the film box before it is closed.
  fUi->XLMSatzEdit->setFocus();
}

// The stored terms of the engagement in their controls (clone and edit start from them).
void TEinsatzDatenFormV2::ZeigeKonditionen()
{
  SetzeSatz(fUi->XLMSatzEdit, TnoxSatz::FromVariant(Wert("LMSatz")));
  SetzeBetrag(fUi->XLMGarantieEdit, TnoxBetrag::FromVariant(Wert("LMGarantie")));
  SetzeBetrag(fUi->XReklameEdit, TnoxBetrag::FromVariant(Wert("Reklame")));
  SetzeBetrag(fUi->XFrachtEdit, TnoxBetrag::FromVariant(Wert("Fracht")));
  SetzeBetrag(fUi->XSPIOEdit, TnoxBetrag::FromVariant(Wert("Spio")));
  fUi->XSpieltageEdit->setText(Wert("Mindestspielzeit").toString());
  fUi->XVorstellungenEdit->setText(Wert("VorstellungenTag").toString());
  fUi->XAnzahlTrailerEdit->setText(Wert("AnzahlTrailer").toString());
}

void TEinsatzDatenFormV2::ZeigeGespeicherteTermine()
{
  const QDate von = Wert("TerminVon").toDate();
  TerminAnzeigen(von, Wert("TerminBis").toDate());
  // Bookings of country 9 that start before 2010 keep their dates: both fields are closed,
  // otherwise both are opened.
  const bool alt = fLand == 9 && von.year() < 2010;
  fUi->XTerminVonComboBox->setEnabled(!alt);
  fUi->XTerminBisEdit->setEnabled(!alt);
}

// Starts from the terms of the copied row, then replaces those that belong to a later week.
// ZeigeKonditionen therefore has to run before the block that brings in week 1.
void TEinsatzDatenFormV2::ModusKlonen()
{
  TitelLabel()->setText(QStringLiteral("Neuer Einsatz in Woche 1 durch Kopieren"));
  fUi->XVerleihlandComboBox->setEnabled(false);
  FillFassungList(Wert("FilmID").toInt(), Wert("FassungID").toInt());
  fUi->XLMMwStComboBox->SetItemKey(Wert("LMMwStID").toInt());
  ZeigeGespeicherteTermine();
  fUi->XVorfuehrungGesperrtCheckBox->setChecked(Wert("VorfuehrungGesperrt").toInt() == 1);
  fUi->XAbgeschlossenRadioGroup->SetItemIndex(0);
  fUi->XVPFBookingSchemeComboBox->SetItemKey(Wert("VPFBookingSchemeID").toInt());
  ZeigeKonditionen();
  // A prolongation carries reduced terms, such as a guarantee of 0, which would be wrong for a
  // first week. One customer is exempt and keeps the values of the copied row.
  if (Kunde() != kKundeRheinfilm && Wert("TBWoche").toInt() > 1) {
    // Week 1 is found by the booking's number and year. A result of 0 is taken to mean that there
    // is none.
    const int erste =
        ExecSQL(QStringLiteral("SELECT COALESCE(EinsatzID,0) FROM Einsatz WHERE TBWoche = 1 AND TBJahr = ? "
                               "AND TBNr = ?"),
                {Wert("TBJahr"), Wert("TBNr")});
    // Without a week 1 the defaults of a new engagement are used. The rate and the daily showings
    // have no default here and stay as copied.
    if (erste == 0) {
      SetzeBetrag(fUi->XLMGarantieEdit, FGarantieDefault);
      SetzeBetrag(fUi->XSPIOEdit, FSPIODefault);
      SetzeBetrag(fUi->XFrachtEdit, FFrachtDefault);
      fUi->XSpieltageEdit->setText(QStringLiteral("7"));
      SetzeBetrag(fUi->XReklameEdit, FReklameDefault);
    } else {
      noxFormServices().ShowMessage(QStringLiteral("Sie kopieren eine Prolongation.\n\r\n\rWerte für Leihmiete, "
                                                   "Garantie, Nebenkosten u.Ä. werden auf Woche 1 initialisiert"));
      QSqlQuery woche1 =
          noxGlobals->Run(QStringLiteral("SELECT LMSatz, LMGarantie, Mindestspielzeit, Fracht, Reklame, SPIO, "
                                         "VorstellungenTag FROM qryEinsatz WHERE EinsatzID = ?"),
                          {erste});
      // If the row can no longer be read, the terms already shown by ZeigeKonditionen remain.
      if (woche1.next()) {
        SetzeSatz(fUi->XLMSatzEdit, TnoxSatz::FromVariant(woche1.value(0)));
        SetzeBetrag(fUi->XLMGarantieEdit, TnoxBetrag::FromVariant(woche1.value(1)));
        fUi->XSpieltageEdit->setText(woche1.value(2).toString());
        SetzeBetrag(fUi->XFrachtEdit, TnoxBetrag::FromVariant(woche1.value(3)));
        SetzeBetrag(fUi->XReklameEdit, TnoxBetrag::FromVariant(woche1.value(4)));
        SetzeBetrag(fUi->XSPIOEdit, TnoxBetrag::FromVariant(woche1.value(5)));
        fUi->XVorstellungenEdit->setText(woche1.value(6).toString());
      }
    }
  }
  // Notes were written for the copied engagement and its series, so the clone starts with empty
  // ones.
  for (TnoxEdit* notiz : {fUi->XNotizEdit, fUi->XVersandnotizEdit, fUi->XRuecknotizEdit})
    notiz->clear();
  fUi->XSeriennotizEdit->clear();
  fUi->XVorstellungsartComboBox->SetItemKey(Wert("VorstellungsartID").toInt());
  fUi->XFoerderkopieComboBox->SetItemKey(Wert("FoerderkopieID").toInt());
  fUi->XEDeliveryCheckBox->setEnabled(true);
  fUi->XEDeliveryCheckBox->setChecked(Wert("SerieEDelivery").toInt() == 1);
  fUi->XInVersandlisteCheckBox->setChecked(true);
  Freigaben();
  fUi->XPrintRadioGroup->setVisible(true);
  fUi->XPrintRadioGroup->SetItemIndex(0);
  fUi->XLMSatzEdit->setFocus();
}

void TEinsatzDatenFormV2::ModusBearbeitung()
{
  TitelLabel()->setText(QStringLiteral("Bearbeitung: ") + Wert("TBAnzeige").toString());
  fUi->XVerleihlandComboBox->setEnabled(false);
  // Weeks after the first count as prolongations, and they share some choices with their first
  // week.
  const bool prolongation = Wert("TBWoche").toInt() > 1;
  fUi->XLMMwStComboBox->SetItemKey(Wert("LMMwStID").toInt());
  ZeigeGespeicherteTermine();
  fUi->XVorfuehrungGesperrtCheckBox->setChecked(Wert("VorfuehrungGesperrt").toInt() == 1);
  fUi->XAbgeschlossenRadioGroup->SetItemIndex(Wert("Abgeschlossen").toInt() == 1 ? 1 : 0);
  fUi->XVPFBookingSchemeComboBox->SetItemKey(Wert("VPFBookingSchemeID").toInt());
  FillFassungList(Wert("FilmID").toInt(), Wert("FassungID").toInt());
  // Version and Foerderkopie can be changed in week 1 only; a later week shows them closed.
  fUi->XFassungComboBox->setEnabled(!prolongation);
  fUi->XFoerderkopieComboBox->setEnabled(!prolongation);
  fUi->XVorstellungsartComboBox->SetItemKey(Wert("VorstellungsartID").toInt());
  fUi->XFoerderkopieComboBox->SetItemKey(Wert("FoerderkopieID").toInt());
  ZeigeKonditionen();
  fUi->XNotizEdit->setText(Wert("Notiz").toString());
  fUi->XVersandnotizEdit->setText(Wert("Versandnotiz").toString());
  fUi->XRuecknotizEdit->setText(Wert("Ruecknotiz").toString());
  fUi->XSeriennotizEdit->setText(Wert("Seriennotiz").toString());
  fUi->XHatReklameCheckBox->setChecked(Wert("HatReklame").toInt() == 1);
  fUi->XInVersandlisteCheckBox->setChecked(Wert("InVersandlisteAnzeigen").toInt() == 1);
  fUi->XEDeliveryCheckBox->setEnabled(TBWoche == 1);
  Freigaben();
  fUi->XEDeliveryCheckBox->setChecked(Wert("SerieEDelivery").toInt() == 1);
  fUi->GedrucktLabel->setVisible(false);
  // Stays last, because it closes fields that the steps above have opened.
  Sperren();
}

// Applies the result of SperreBearbeitung to the controls. It is used for edits only, as the other
// modes make a new row that has nothing printed yet.
void TEinsatzDatenFormV2::Sperren()
{
  const EinsatzDaten::TSperre sperre = EinsatzDaten::SperreBearbeitung(fDruck, Wert("TBStatusNeu").toInt());
  const bool gedruckt = sperre.Gesperrt != 0;
  // With nothing locked, the focus goes to Cancel, so that an Enter pressed too early does not
  // save.
  if (!gedruckt) {
    CancelButton()->setFocus();
    return;
  }
  fUi->XFilmComboBox->setEnabled(false);
  // Town, film and the change button follow from the printed state and the week there, which is
  // why the table below has no entries for film and town.
  Freigaben();
  const struct
  {
    unsigned Bit;
    QWidget* Control;
  } controls[] = {
      {EinsatzDaten::spTheater, fUi->XTheaterComboBox}, {EinsatzDaten::spTerminVon, fUi->XTerminVonComboBox},
      {EinsatzDaten::spTerminBis, fUi->XTerminBisEdit}, {EinsatzDaten::spGarantie, fUi->XLMGarantieEdit},
      {EinsatzDaten::spLMSatz, fUi->XLMSatzEdit},       {EinsatzDaten::spMwSt, fUi->XLMMwStComboBox},
      {EinsatzDaten::spSPIO, fUi->XSPIOEdit},           {EinsatzDaten::spReklame, fUi->XReklameEdit},
      {EinsatzDaten::spFracht, fUi->XFrachtEdit}};
  // Works in both directions: a set bit closes the control and a cleared bit opens it. For a
  // printed fixed-price document the guarantee bit is missing, so that edit stays open while the
  // other amounts close.
  for (const auto& control : controls)
    control.Control->setEnabled((sperre.Gesperrt & control.Bit) == 0);
  // Only Haus and Theater can arrive as the focus here: SperreBearbeitung leaves Abbrechen only
  // when it locks nothing, and that case has returned above.
  fUi->GedrucktLabel->setVisible(sperre.GedrucktLabel);
  (sperre.Fokus == EinsatzDaten::TSperrFokus::Haus ? static_cast<QWidget*>(fUi->XHausComboBox) : fUi->XTheaterComboBox)
      ->setFocus();
}

// Decides film, town, cinema and the change button from the mode, the printed state and the week.
// The order of the branches is the rule: a printed row is tested before the later weeks, so a
// printed week 2 gets no change button and a closed town, while an unprinted one gets both open.
void TEinsatzDatenFormV2::Freigaben()
{
  const int modus = Modus();
  const bool gedruckt = fDruck.Gedruckt || fDruck.RechnungGedruckt || fDruck.FestpreisGedruckt;
  // Hiding the button also drops the minimum width of the cinema box, so that the layout can use
  // the space.
  const auto ohneKnopf = [&] {
    fUi->XTheaterComboBox->setMinimumWidth(0);
    fUi->TheaterWechselnButton->setVisible(false);
  };
  if (modus == bmNeuaufnahme || modus == bmKlonung) {
    for (QWidget* w : std::initializer_list<QWidget*>{fUi->XFilmComboBox, fUi->XOrtComboBox, fUi->XTheaterComboBox})
      w->setEnabled(true);
    ohneKnopf();
  } else if (gedruckt) {
    fUi->XFilmComboBox->setEnabled(false);
    fUi->XOrtComboBox->setEnabled(false);
    fUi->XTheaterComboBox->setEnabled(true);
    ohneKnopf();
  } else if (modus == bmProlongation || (modus == bmBearbeitung && Wert("TBWoche").toInt() > 1)) {
    fUi->XFilmComboBox->setEnabled(false);
    fUi->XOrtComboBox->setEnabled(true);
    fUi->XTheaterComboBox->setEnabled(true);
    // Moving a running booking is meant to go through the button, which offers related cinemas,
    // though town and cinema stay open for direct choice.
    fUi->TheaterWechselnButton->setVisible(true);
  } else if (modus == bmBearbeitung) {
    for (QWidget* w : std::initializer_list<QWidget*>{fUi->XFilmComboBox, fUi->XOrtComboBox, fUi->XTheaterComboBox})
      w->setEnabled(true);
    ohneKnopf();
  }
}

void TEinsatzDatenFormV2::FillTerminVonList(int verleihlandID)
{
  // The start of the play week depends on the country, and the day comes from the server, so a
  // wrong workstation clock does not shift the list.
  const QDate beginn = Spielwochenbeginn(verleihlandID, GetServerDate().startOfDay()).date();
  // Called both while the form is being filled, with the flag set, and from LandGewaehlt, with the
  // flag clear. Restoring the old value instead of writing false keeps the rules quiet for the
  // rest of the filling.
  const bool ignoriert = ControlsIgnoreChange;
  ControlsIgnoreChange = true;
  fUi->XTerminVonComboBox->clear();
  for (const QDate& datum : EinsatzDaten::TerminVonListe(beginn))
    fUi->XTerminVonComboBox->addItem(datum.toString(kDatum));
  // The list begins 28 days before the current play week, so entry 5 lies 35 days further on, 7
  // days after its start. Dates entered before are replaced, also when the user only changes the
  // country.
  fUi->XTerminVonComboBox->setCurrentIndex(EinsatzDaten::ThisThursdayIndex);
  ControlsIgnoreChange = ignoriert;
  const QDate von = TerminVon();
  TerminAnzeigen(von, von.addDays(6));
}

void TEinsatzDatenFormV2::FillOrtList(int land)
{
  // A new engagement is offered only towns with screens; other modes must also find a town that
  // has none left. The key in the sort order keeps towns of the same name in a fixed order.
  FillCombo(fUi->XOrtComboBox,
            QStringLiteral("SELECT OrtID ID, Ort Bezeichnung FROM qryOrt WHERE VerleihlandID = %1%2 "
                           "ORDER BY Ort COLLATE noxCOLLATION, OrtID")
                .arg(land)
                .arg(Modus() == bmNeuaufnahme ? QStringLiteral(" AND AnzahlHaeuser > 0 ") : QString()));
}

void TEinsatzDatenFormV2::FillTheaterList(int ortID)
{
  FillCombo(fUi->XTheaterComboBox, QStringLiteral("SELECT TheaterID AS ID, Theater AS Bezeichnung FROM qryTheater "
                                                  "WHERE OrtID = %1 ORDER BY Theater COLLATE noxCOLLATION, TheaterID")
                                       .arg(ortID));
}

void TEinsatzDatenFormV2::FillHausList(int theaterID)
{
  // The seats are part of the entry, as in "Saal 1 (120 Pl.)"; a screen without a number of seats
  // shows 0, since joining a NULL would make the whole text NULL.
  FillCombo(fUi->XHausComboBox,
            QStringLiteral("SELECT HausID AS ID, Haus || ' (' || CAST(COALESCE(Sitze,0) AS VARCHAR(4)) || ' Pl.)' AS "
                           "Bezeichnung FROM qryHaus WHERE TheaterID = %1 ORDER BY Haus COLLATE noxCOLLATION, HausID")
                .arg(theaterID));
}

void TEinsatzDatenFormV2::FillFassungList(int filmID, int fassungID)
{
  // A film may limit its versions to those assigned to it. That limit takes the place of the
  // customer's exclusion of old versions; the two are never combined.
  const bool einschraenken =
      ExecSQL(QStringLiteral("SELECT FassungenEinschraenken FROM Film WHERE FilmID = ?"), {filmID}) != 0;
  const bool ohneAlte = Kunde() == kKundeRheinfilm && (Modus() == bmNeuaufnahme || Modus() == bmKlonung);
  QString bedingung;
  bool mitDrei = true;
  if (einschraenken) {
    QString liste = ExecSQLString(
        QStringLiteral("SELECT string_agg(FassungID::text, ',' ORDER BY FassungID) FROM FilmFassung WHERE FilmID = ?"),
        {filmID});
    // An empty list would give "IN ()", which is no valid SQL, so a limited film without
    // assignments offers version 3.
    if (liste.isEmpty())
      liste = QStringLiteral("3");
    // Tested before the row's own version is added, so that it tells what the film itself allows.
    mitDrei = liste.split(QLatin1Char(',')).contains(QStringLiteral("3"));
    // Keeps the stored version selectable although the film no longer lists it: "2,3" with the
    // row's version 5 becomes "2,3,5". A duplicate does no harm inside IN.
    if (Modus() != bmNeuaufnahme && fassungID > 0)
      liste += QLatin1Char(',') + QString::number(fassungID);
    bedingung = QStringLiteral("WHERE FassungID IN (%1)").arg(liste);
  } else if (ohneAlte) {
    bedingung = QStringLiteral("WHERE COALESCE(Alt_FassungID, 0) NOT IN (9,11,12,18,19,20)");
  }
  FillCombo(fUi->XFassungComboBox, QStringLiteral("SELECT FassungID ID, Fassung Bezeichnung FROM Fassung %1 "
                                                  "ORDER BY FassungSortierung, Fassung COLLATE noxCOLLATION")
                                       .arg(bedingung));
  // An existing row keeps its version. A new one takes version 3 when it is allowed and in the
  // list, and otherwise the first entry.
  if (Modus() != bmNeuaufnahme)
    fUi->XFassungComboBox->SetItemKey(fassungID);
  else if (mitDrei && fUi->XFassungComboBox->findData(3) >= 0)
    fUi->XFassungComboBox->SetItemKey(3);
  else
    fUi->XFassungComboBox->setCurrentIndex(0);
  // Called by hand, because selecting by code does not run the rule and the label would still
  // describe the previous film.
  FassungGewaehlt();
}

void TEinsatzDatenFormV2::LandGewaehlt()
{
  if (ControlsIgnoreChange)
    return;
  fLand = fUi->XVerleihlandComboBox->ItemKey();
  // Only the towns are refilled here; cinemas and screens follow when a town is chosen.
  FillOrtList(fLand);
  FillTerminVonList(fLand);
  // For countries other than 1, SPIO becomes 0 and the VAT choice is emptied, so the user has to
  // pick one that fits.
  if (fLand > 1) {
    fUi->XSPIOEdit->setText(QStringLiteral("0"));
    fUi->XLMMwStComboBox->setCurrentIndex(-1);
  }
  const int filmID = fUi->XFilmComboBox->ItemKey();
  if (Kunde() == kKundeLichtspiel && (Modus() == bmNeuaufnahme || Modus() == bmKlonung) && filmID > 0) {
    // For this customer the country sets the advertising charge: 50,00 for country 4 and 30,00 for
    // 9 and 13. The other countries take the film's flat amount, which is why a film must have
    // been chosen.
    const TnoxBetrag pauschale = fLand == 4 ? TnoxBetrag::FromCents(5000)
                                 : fLand == 9 || fLand == 13
                                     ? TnoxBetrag::FromCents(3000)
                                     : Betrag(QStringLiteral("SELECT COALESCE(ReklamePauschale, "
                                                             "0) FROM Film WHERE FilmID = ?"),
                                              {filmID});
    SetzeBetrag(fUi->XReklameEdit, pauschale);
  }
}

void TEinsatzDatenFormV2::OrtGewaehlt()
{
  if (ControlsIgnoreChange)
    return;
  FillTheaterList(fUi->XOrtComboBox->ItemKey());
  // The screens listed belong to the previous town's cinema. If the new town has no cinema, both
  // boxes stay empty instead of showing a mismatched screen.
  fUi->XHausComboBox->clear();
  if (fUi->XTheaterComboBox->count() > 0) {
    fUi->XTheaterComboBox->setCurrentIndex(0);
    // A new or cloned engagement takes the charges of the first cinema through the full rule.
    // Prolongations and edits only get its screens, so that their terms are not overwritten.
    if (Modus() == bmNeuaufnahme || Modus() == bmKlonung)
      TheaterGewaehlt();
    else
      FillHausList(fUi->XTheaterComboBox->ItemKey());
  }
  InfoPanels();
  ExecuteScriptRoutine(QStringLiteral("onOrtComboBoxExitChange"));
}

void TEinsatzDatenFormV2::FilmGewaehlt()
{
  if (ControlsIgnoreChange)
    return;
  // Leaving the box in any other mode also ends here, before the film's terms could replace those
  // of the row.
  if (Modus() != bmNeuaufnahme) {
    noxFormServices().ShowMessage(QStringLiteral("Der Film darf nur in einer Neuaufnahme geändert werden"));
    return;
  }
  const int filmID = fUi->XFilmComboBox->ItemKey();
  // The LEFT JOIN lets a film without a distributor through; it then counts as not liable to VAT
  // and gets the key 0.
  QSqlQuery film =
      noxGlobals->Run(QStringLiteral("SELECT f.LMGarantie, f.DefaultLMSatz, f.ReklamePauschale, f.ProlongationWochen, "
                                     "COALESCE(v.UmsatzSteuerPflichtig, 0) FROM Film f LEFT JOIN Verleih v ON "
                                     "v.VerleihID = f.VerleihID WHERE f.FilmID = ?"),
                      {filmID});
  int wochen = -1;
  if (film.next()) {
    fUi->XLMMwStComboBox->SetItemKey(film.value(4).toInt() == 1 ? noxGlobals->MwStDefaultID : 0);
    SetzeSatz(fUi->XLMSatzEdit, TnoxSatz::FromVariant(film.value(1)));
    SetzeBetrag(fUi->XLMGarantieEdit, TnoxBetrag::FromVariant(film.value(0)));
    const TnoxBetrag reklame = TnoxBetrag::FromVariant(film.value(2));
    // A film's positive flat amount becomes the dialog's default, so that TheaterGewaehlt uses it
    // too when a cinema is chosen later. A film with 0 leaves the previous default in place.
    if (reklame > TnoxBetrag()) {
      FReklameDefault = reklame;
      SetzeBetrag(fUi->XReklameEdit, FReklameDefault);
    }
    wochen = film.value(3).toInt();
  }
  FillFassungList(filmID, 3);
  // The first week is added to the film's prolongation weeks: 0 gives 7 days and 2 give 21. The -1
  // marks a film that was not found and also leads to 7.
  fUi->XSpieltageEdit->setText(QString::number(wochen < 0 ? 7 : (wochen + 1) * 7));
  InfoPanels();
  ExecuteScriptRoutine(QStringLiteral("onFilmComboBoxExitChange"));
  // Comes after the days have been written, as the notice reads them from the edit.
  UpdateAutoProlongation();
}

void TEinsatzDatenFormV2::TheaterGewaehlt()
{
  if (ControlsIgnoreChange)
    return;
  const int theaterID = fUi->XTheaterComboBox->ItemKey();
  // Guarantee, advertising and SPIO depend on the cinema only while a booking is being made. An
  // edit or a prolongation keeps its amounts and merely gets the new screens.
  if (Modus() == bmNeuaufnahme || Modus() == bmKlonung) {
    const auto kategorie = [theaterID](int id) {
      return ExecSQL(
                 QStringLiteral("SELECT COUNT(*) FROM KategorieZuordnung WHERE KategorieID = ? AND ZuordnungID = ?"),
                 {id, theaterID})
             > 0;
    };
    TnoxBetrag garantie;
    // Category 1002 means no guarantee. Otherwise the cinema's own amount applies, and the film's
    // only when the cinema has none above 0: a cinema with 0 and a film with 100,00 give 100,00.
    if (!kategorie(1002)) {
      garantie = Betrag(QStringLiteral("SELECT Garantie FROM Theater WHERE TheaterID = ?"), {theaterID});
      if (garantie <= TnoxBetrag())
        garantie = Betrag(QStringLiteral("SELECT COALESCE(LMGarantie, 0) FROM Film WHERE FilmID = ?"),
                          {fUi->XFilmComboBox->ItemKey()});
    }
    SetzeBetrag(fUi->XLMGarantieEdit, garantie);
    // Categories 1001 and 1003 waive advertising and SPIO. Without them only a new engagement gets
    // the defaults, while a clone keeps the amounts it copied.
    if (kategorie(1001))
      SetzeBetrag(fUi->XReklameEdit, TnoxBetrag());
    else if (Modus() == bmNeuaufnahme)
      SetzeBetrag(fUi->XReklameEdit, FReklameDefault);
    if (kategorie(1003))
      SetzeBetrag(fUi->XSPIOEdit, TnoxBetrag());
    else if (Modus() == bmNeuaufnahme)
      SetzeBetrag(fUi->XSPIOEdit, FSPIODefault);
  }
  FillHausList(theaterID);
  // The first screen is only a proposal, and a cinema without screens leaves the box empty.
  if (fUi->XHausComboBox->count() > 0)
    fUi->XHausComboBox->setCurrentIndex(0);
  InfoPanels();
}

// "Theater wechseln" lists the cinemas of the row's operator (or chain) and playing circuit; the
// choice brings its town, cinema and first screen.
void TEinsatzDatenFormV2::TheaterWechselnClick()
{
  try {
    QSqlQuery theater = noxGlobals->Run(
        QStringLiteral("SELECT KonzernID, AbspielringNr FROM Theater WHERE TheaterID = ?"), {Wert("TheaterID")});
    // A cinema that is not found passes 0 for the chain and the circuit, and the operator then
    // comes from the row alone.
    const bool gefunden = theater.next();
    const std::optional<TTheaterWechselWahl> wahl =
        TheaterWechseln(this, gefunden ? theater.value(0).toInt() : 0, Wert("BetreiberID").toInt(),
                        gefunden ? theater.value(1).toInt() : 0);
    if (!wahl)
      return;
    // The choice already names town and cinema. With the flag set, the rules cannot pick the
    // town's first cinema instead or change the charges while the lists are refilled.
    ControlsIgnoreChange = true;
    fUi->XOrtComboBox->SetItemKey(wahl->OrtID);
    FillTheaterList(wahl->OrtID);
    fUi->XTheaterComboBox->SetItemKey(wahl->TheaterID);
    FillHausList(wahl->TheaterID);
    if (fUi->XHausComboBox->count() > 0)
      fUi->XHausComboBox->setCurrentIndex(0);
    ControlsIgnoreChange = false;
    InfoPanels();
  } catch (const std::exception& error) {
    // An error can come from any of the fills above, so the flag is cleared here as well;
    // otherwise the fields would stop reacting.
    ControlsIgnoreChange = false;
    noxFormServices().ShowDatabaseError(QString(), error);
  }
}

void TEinsatzDatenFormV2::SpioRegel(int tage, bool landBeachten)
{
  // Two customers have rules of their own that ignore `tage` and the country. For the others a
  // single day is free of SPIO, as is a country above 1 when `landBeachten` is set; two days or
  // more cost the default.
  if (Kunde() == kKundeNordlicht) {
    SetzeBetrag(fUi->XSPIOEdit, FSPIODefault);
  } else if (Kunde() == kKundeRheinfilm) {
    // This rule reads the days from the edit and not from `tage`, so callers have to write the
    // edit before they call SpioRegel.
    Kunde7Regel();
  } else if (tage < 2 || (landBeachten && fLand > 1)) {
    fUi->XSPIOEdit->setText(QStringLiteral("0,00"));
  } else {
    SetzeBetrag(fUi->XSPIOEdit, FSPIODefault);
  }
}

void TEinsatzDatenFormV2::TerminVonGewaehlt(int index)
{
  if (ControlsIgnoreChange || index < 0)
    return;
  // Takes the date from the chosen entry, not from the edit line, and proposes a full week, also
  // replacing an end that was entered before.
  const QDate von = QDate::fromString(fUi->XTerminVonComboBox->itemText(index), kDatum);
  TerminAnzeigen(von, von.addDays(6));
  fUi->XSpieltageEdit->setText(QStringLiteral("7"));
  SpioRegel(7, true);
  UpdateAutoProlongation();
}

void TEinsatzDatenFormV2::TerminVonGetippt()
{
  if (ControlsIgnoreChange)
    return;
  const QString text = fUi->XTerminVonComboBox->currentText();
  // A picked date has been applied by TerminVonGewaehlt already. Going on here would work out the
  // end again each time the field is left and undo a shortened one.
  if (fUi->XTerminVonComboBox->findText(text) >= 0)
    return;
  const QDate von = EinsatzDaten::GetippterTermin(text, GetServerDate());
  // An empty field is passed over without a message. Testing the date here also protects
  // EndeZumStart, which needs a valid start.
  if (text.trimmed().isEmpty() || TerminUngueltig(fUi->XTerminVonComboBox, QStringLiteral("Termin"), text, von))
    return;
  // The end follows the play week of the country and not a fixed length: with offset 0 a start on
  // Saturday ends on Wednesday, which gives 5 days.
  const QDate bis = EinsatzDaten::EndeZumStart(von, SpielwochenOffset(fLand, von.startOfDay()));
  TerminAnzeigen(von, bis);
  const int tage = int(von.daysTo(bis)) + 1;
  fUi->XSpieltageEdit->setText(QString::number(tage));
  SpioRegel(tage, true);
  UpdateAutoProlongation();
}

void TEinsatzDatenFormV2::TerminBisGetippt()
{
  if (ControlsIgnoreChange)
    return;
  const QDate von = TerminVon();
  const QString text = fUi->XTerminBisEdit->text();
  // An end without a month or year is completed from the start, so that it fits the engagement
  // even when that lies far from today. Only without a readable start does the server's date
  // serve.
  const QDate bis = EinsatzDaten::GetippterTermin(text, von.isValid() ? von : GetServerDate());
  if (text.trimmed().isEmpty() || TerminUngueltig(fUi->XTerminBisEdit, QStringLiteral("Termin bis"), text, bis))
    return;
  fUi->XTerminBisEdit->setText(bis.toString(kDatum));
  // the end is measured against a start that can be read; an impossible start was said already
  if (!EinsatzEingabe::DatumFehler(QString(), fUi->XTerminVonComboBox->currentText(), von).isEmpty())
    return;
  // Both days count, so the same start and end make 1 day. Anything outside 1 to 7 is refused, and
  // the days, the charge and the notice keep their previous values.
  const int tage = int(von.daysTo(bis)) + 1;
  if (tage < 1 || tage > 7) {
    noxFormServices().ShowMessage(tage < 1 ? QStringLiteral("Der Endtermin liegt vor dem Starttermin. Bitte ändern.")
                                           : QStringLiteral("Die Spielzeit überschreitet eine Woche. Bitte ändern."));
    fUi->XTerminBisEdit->setFocus();
    return;
  }
  fUi->XSpieltageEdit->setText(QString::number(tage));
  fUi->TerminBisTagLabel->setText(Wochentag(bis));
  // The two customers with their own rules go through SpioRegel. For the others the length alone
  // decides here, whatever the country.
  if (Kunde() == kKundeNordlicht || Kunde() == kKundeRheinfilm)
    SpioRegel(tage, false);
  else if (tage > 1)
    SetzeBetrag(fUi->XSPIOEdit, FSPIODefault);
  else
    fUi->XSPIOEdit->setText(QStringLiteral("0,00"));
  UpdateAutoProlongation();
}

// Returns true for an unreadable date whether or not the message was shown, so that callers stop
// in both cases.
bool TEinsatzDatenFormV2::TerminUngueltig(QWidget* feld, const QString& name, const QString& text, const QDate& datum)
{
  const QString fehler = EinsatzEingabe::DatumFehler(name, text, datum);
  if (fehler.isEmpty())
    return false;
  // the message box takes the focus: that leaving of the field is no new entry to check
  if (!fMeldet) {
    fMeldet = true;
    // The focus returns to the field only after the message is closed, and fMeldet is cleared
    // last, so that both moves of the focus fall under the guard.
    noxFormServices().ShowMessage(fehler);
    feld->setFocus(Qt::OtherFocusReason);
    fMeldet = false;
  }
  return true;
}

void TEinsatzDatenFormV2::Kunde7Regel()
{
  // The test sits here so that the handlers can call the rule without asking for the customer.
  if (Kunde() != kKundeRheinfilm)
    return;
  const EinsatzDaten::TAbgaben abgaben = EinsatzDaten::Kunde7Abgaben(fUi->XSpieltageEdit->text(), Modus());
  // An unset amount leaves its edit as it is: in a prolongation only SPIO is written, and text
  // that is no integer changes neither.
  if (abgaben.Reklame)
    SetzeBetrag(fUi->XReklameEdit, *abgaben.Reklame);
  if (abgaben.Spio)
    SetzeBetrag(fUi->XSPIOEdit, *abgaben.Spio);
}

void TEinsatzDatenFormV2::FassungGewaehlt()
{
  // Asks whether the chosen film has the chosen version and only shows or hides a label; the
  // choice itself stays. It does not test ControlsIgnoreChange, because FillFassungList needs it
  // while the form is being filled.
  const int anzahl =
      ExecSQL(QStringLiteral("SELECT COUNT(*) Result FROM FilmFassung WHERE FilmID = ? AND FassungID = ?"),
              {fUi->XFilmComboBox->ItemKey(), fUi->XFassungComboBox->ItemKey()});
  fUi->FassungFehltLabel->setVisible(anzahl == 0);
}

void TEinsatzDatenFormV2::UpdateAutoProlongation()
{
  QString text;
  // With the switch off, or with days that are no integer, the text stays empty, and an empty text
  // hides the panel below.
  if (noxGlobals->AutoProlongation()) {
    bool ok = false;
    const int tage = fUi->XSpieltageEdit->text().trimmed().toInt(&ok);
    if (ok)
      text = EinsatzDaten::AutoProlongationHinweis(
          EinsatzDaten::AutoProlongationAnzahl(Modus(), TBWoche, tage, TerminVon(), TerminBis()), Modus());
  }
  fUi->AutoProlongationLabel->setText(text);
  fUi->AutoProlongationPanel->setVisible(!text.isEmpty());
}

void TEinsatzDatenFormV2::InfoPanels()
{
  TPostItList* panels = TPostItList::Current();
  // The panels may not exist, and the dialog works without them.
  if (!panels)
    return;
  panels->SetOrtID(fUi->XOrtComboBox->ItemKey());
  panels->SetKonzernKontaktID(0);
  // An empty cinema box counts as no cinema. All keys that hang on the cinema are then set to 0,
  // so that the panels do not go on showing the previous one.
  const int theaterID = fUi->XTheaterComboBox->count() > 0 ? fUi->XTheaterComboBox->ItemKey() : 0;
  if (theaterID <= 0) {
    for (auto setter : {&TPostItList::SetTheaterID, &TPostItList::SetBetreiberID, &TPostItList::SetHausID,
                        &TPostItList::SetBetreiberKontaktID, &TPostItList::SetTheaterKontaktID,
                        &TPostItList::SetTheaterDispoKontaktID})
      (panels->*setter)(0);
  } else {
    // The LEFT JOIN still finds a cinema that has no operator, and missing contacts are passed on
    // as 0.
    QSqlQuery theater =
        noxGlobals->Run(QStringLiteral("SELECT t.BetreiberID, COALESCE(b.KontaktID, 0), COALESCE(t.KontaktID, 0), "
                                       "COALESCE(t.DispoKontaktID, 0) FROM Theater t LEFT JOIN Betreiber b ON "
                                       "b.BetreiberID = t.BetreiberID WHERE t.TheaterID = ?"),
                        {theaterID});
    if (theater.next()) {
      panels->SetTheaterID(theaterID);
      panels->SetBetreiberID(theater.value(0).toInt());
      panels->SetHausID(fUi->XHausComboBox->ItemKey());
      panels->SetBetreiberKontaktID(theater.value(1).toInt());
      panels->SetTheaterKontaktID(theater.value(2).toInt());
      panels->SetTheaterDispoKontaktID(theater.value(3).toInt());
    }
  }
  panels->SetFilmID(fUi->XFilmComboBox->ItemKey());
}

// Collects the fields as they stand, with numbers and dates as unchecked text. It serves both
// HasUserInput and the save, so a field left out here would be neither noticed as changed nor
// saved.
TEinsatzEingabe TEinsatzDatenFormV2::Eingabe()
{
  TEinsatzEingabe e;
  e.Modus = Modus();
  e.ID = ID();
  // An empty box gives -1, which keeps "nothing chosen" apart from a real key of 0 such as the one
  // FilmGewaehlt sets for VAT.
  const auto schluessel = [](TnoxComboBox* box) { return box->currentIndex() < 0 ? -1 : box->ItemKey(); };
  e.FilmID = schluessel(fUi->XFilmComboBox);
  e.VerleihlandID = schluessel(fUi->XVerleihlandComboBox);
  e.OrtID = schluessel(fUi->XOrtComboBox);
  e.TheaterID = schluessel(fUi->XTheaterComboBox);
  e.HausID = schluessel(fUi->XHausComboBox);
  e.FassungID = schluessel(fUi->XFassungComboBox);
  e.FoerderkopieID = schluessel(fUi->XFoerderkopieComboBox);
  e.VorstellungsartID = schluessel(fUi->XVorstellungsartComboBox);
  e.MwStID = schluessel(fUi->XLMMwStComboBox);
  e.VPFBookingSchemeID = schluessel(fUi->XVPFBookingSchemeComboBox);
  e.TerminVon = fUi->XTerminVonComboBox->currentText();
  e.TerminBis = fUi->XTerminBisEdit->text();
  e.LMSatz = fUi->XLMSatzEdit->text();
  e.LMGarantie = fUi->XLMGarantieEdit->text();
  e.Reklame = fUi->XReklameEdit->text();
  e.Spio = fUi->XSPIOEdit->text();
  e.Fracht = fUi->XFrachtEdit->text();
  e.Mindestspielzeit = fUi->XSpieltageEdit->text();
  e.VorstellungenTag = fUi->XVorstellungenEdit->text();
  e.AnzahlTrailer = fUi->XAnzahlTrailerEdit->text();
  e.Notiz = fUi->XNotizEdit->text();
  e.Seriennotiz = fUi->XSeriennotizEdit->text();
  e.Versandnotiz = fUi->XVersandnotizEdit->text();
  e.Ruecknotiz = fUi->XRuecknotizEdit->text();
  e.EDelivery = fUi->XEDeliveryCheckBox->isChecked();
  e.InVersandlisteAnzeigen = fUi->XInVersandlisteCheckBox->isChecked();
  e.HatReklame = fUi->XHatReklameCheckBox->isChecked();
  e.VorfuehrungGesperrt = fUi->XVorfuehrungGesperrtCheckBox->isChecked();
  e.Abgeschlossen = fUi->XAbgeschlossenRadioGroup->ItemIndex() == 1;
  e.Drucken = fUi->XPrintRadioGroup->ItemIndex() == 0;
  // The state of the row as loaded travels along, so that the save can tell whether the row has
  // changed in the meantime. Outside an edit it is empty.
  e.Geladen = fGeladen;
  return e;
}

QWidget* TEinsatzDatenFormV2::FeldControl(TEinsatzFeld feld) const
{
  // There is no default label, so a compiler can warn when a new field lacks its control. Keines
  // leads to the null pointer, which the caller has to test.
  switch (feld) {
  case TEinsatzFeld::Film: return fUi->XFilmComboBox;
  case TEinsatzFeld::Ort: return fUi->XOrtComboBox;
  case TEinsatzFeld::Theater: return fUi->XTheaterComboBox;
  case TEinsatzFeld::Haus: return fUi->XHausComboBox;
  case TEinsatzFeld::Fassung: return fUi->XFassungComboBox;
  case TEinsatzFeld::Vorstellungsart: return fUi->XVorstellungsartComboBox;
  case TEinsatzFeld::Garantie: return fUi->XLMGarantieEdit;
  case TEinsatzFeld::Reklame: return fUi->XReklameEdit;
  case TEinsatzFeld::Spio: return fUi->XSPIOEdit;
  case TEinsatzFeld::Fracht: return fUi->XFrachtEdit;
  case TEinsatzFeld::TerminVon: return fUi->XTerminVonComboBox;
  case TEinsatzFeld::TerminBis: return fUi->XTerminBisEdit;
  case TEinsatzFeld::LMSatz: return fUi->XLMSatzEdit;
  case TEinsatzFeld::Mindestspielzeit: return fUi->XSpieltageEdit;
  case TEinsatzFeld::VorstellungenTag: return fUi->XVorstellungenEdit;
  case TEinsatzFeld::AnzahlTrailer: return fUi->XAnzahlTrailerEdit;
  case TEinsatzFeld::Keines: break;
  }
  return nullptr;
}

bool TEinsatzDatenFormV2::SaveEinsatz()
{
  TEinsatzSpeichern speichern(Eingabe());
  // On failure the focus goes to the field the save names, if it names one, and the dialog keeps
  // the input.
  if (!speichern.Speichern()) {
    if (QWidget* control = FeldControl(speichern.FehlerFeld()))
      control->setFocus();
    return false;
  }
  // New, prolonged and cloned engagements have a row of their own only now. Its key replaces that
  // of the source, so that the caller can show the new booking.
  if (Modus() != bmBearbeitung)
    SetID(speichern.EinsatzID());
  if (TPostItList* panels = TPostItList::Current())
    panels->RefreshAll();
  return true;
}

void TEinsatzDatenFormV2::OKClick()
{
  scriptOK = true;
  // The script is asked before anything is written; a false result leaves the dialog open and the
  // row untouched.
  if (!ExecuteScriptRoutine(QStringLiteral("onOK")))
    return;
  // Closes only after a successful save, so a refused input can be corrected and confirmed again.
  if (SaveEinsatz())
    accept();
}
