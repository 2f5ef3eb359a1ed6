#include "masterdata/TheaterDatenUnit.h"

#include "framework/controls/TnoxCheckBox.h"
#include "framework/controls/TnoxComboBox.h"
#include "framework/controls/TnoxEdit.h"
#include "framework/controls/TnoxMemo.h"
#include "framework/controls/TnoxRadioGroup.h"
#include "framework/controls/TnoxSearchList.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/db/noxTransactionScope.h"
#include "framework/forms/noxFormServices.h"
#include "framework/forms/noxRunStep.h"
#include "framework/util/noxCodes.h"
#include "framework/util/noxTypes.h"
#include "framework/util/noxUtilFunctions.h"
#include "masterdata/DatenFormFactory.h"
#include "masterdata/HausDatenUnit.h"
#include "masterdata/HausNeuMultiUnit.h"
#include "masterdata/KontaktBearbeitenFrameUnit.h"
#include "masterdata/NetzwerkUnit.h"
#include "shell/KontaktFunktionTempTableUnit.h"
#include "shell/ShellImplicitSession.h"
#include "shell/core/TBDruckUnit.h"

#include "ui_TheaterDatenForm.h"

#include <QtGui/QShowEvent>
#include <QtSql/QSqlQuery>

#include <algorithm>
#include <map>
#include <tuple>
#include <vector>

namespace {

const QString kAlleOrte = QStringLiteral("SELECT OrtID ID, Ort Bezeichnung FROM Ort ORDER BY Ort");
const QString kKontaktCaption = QStringLiteral("Ansprechpartner Theater:");
const QString kBetreiberFrage = QStringLiteral("Sie haben keinen Betreiber angegeben. Soll ein Betreiber mit den Daten "
                                               "des Theaters erzeugt werden?");
const QString kTBFrage = QStringLiteral("Sie haben den TBEmpfänger geändert. Sollen alle nicht ausgedruckten TBs für "
                                        "dieses Theater angepasst werden?");
constexpr int kBetreiberNameLaenge = 50;

// The columns the dialog writes, in the order of both statements. A new cinema's booking contact is
// its office contact, so the insert writes DispoKontaktID from KontaktID; an edit leaves it alone.
const QStringList kTheaterSpalten = {QStringLiteral("Theater"),
                                     QStringLiteral("KontaktID"),
                                     QStringLiteral("AdresseID"),
                                     QStringLiteral("BetreiberID"),
                                     QStringLiteral("KlassifizierungID"),
                                     QStringLiteral("Liefersperre"),
                                     QStringLiteral("Mahnsperre"),
                                     QStringLiteral("Notiz"),
                                     QStringLiteral("TBEmpfaenger"),
                                     QStringLiteral("TBFormularKlein"),
                                     QStringLiteral("Nachtversand"),
                                     QStringLiteral("EDINr"),
                                     QStringLiteral("Geschlossen"),
                                     QStringLiteral("Abrechnungsziel"),
                                     QStringLiteral("Zahlungsziel"),
                                     QStringLiteral("TBVersandart"),
                                     QStringLiteral("OhneMwSt"),
                                     QStringLiteral("Kopienlieferungsart"),
                                     QStringLiteral("Zone"),
                                     QStringLiteral("BearbeiterID"),
                                     QStringLiteral("Anschriftzusatz"),
                                     QStringLiteral("Vorkasse"),
                                     QStringLiteral("TicketHotline"),
                                     QStringLiteral("WebSite"),
                                     QStringLiteral("FFANr"),
                                     QStringLiteral("StatusID"),
                                     QStringLiteral("ProgrammID"),
                                     QStringLiteral("Garantie"),
                                     QStringLiteral("AbspielringNr"),
                                     QStringLiteral("TheaterNr"),
                                     QStringLiteral("VPFFirmaID"),
                                     QStringLiteral("EDeliveryLagerID")};

QString TheaterInsertStatement()
{
  QStringList spalten = kTheaterSpalten;
  QStringList werte;
  for (const QString& spalte : kTheaterSpalten)
    werte << QLatin1Char(':') + spalte;
  spalten.insert(2, QStringLiteral("DispoKontaktID"));
  werte.insert(2, QStringLiteral(":KontaktID"));
  return QStringLiteral("INSERT INTO Theater (%1) VALUES (%2)")
      .arg(spalten.join(QStringLiteral(", ")), werte.join(QStringLiteral(", ")));
}

QString TheaterUpdateStatement()
{
  QStringList zuweisungen;
  for (const QString& spalte : kTheaterSpalten)
    zuweisungen << spalte + QStringLiteral(" = :") + spalte;
  return QStringLiteral("UPDATE Theater SET %1 WHERE TheaterID = :Old_TheaterID")
      .arg(zuweisungen.join(QStringLiteral(", ")));
}

// A pick list left without choice stands for the "none" row 0, an empty number field for the
// column's default 0.
void LeerIstNull(QSqlRecord& record, const QString& field)
{
  if (record.value(field).isNull() || record.value(field).toInt() < 0)
    record.setValue(field, 0);
}

// One open booking confirmation to queue again: the jobs of an engagement that differ only in their
// recipient become one request.
struct TTBAuftrag
{
  int EinsatzID;
  int VerrechnungID;
  int Art;
  QString Drucktext;
};

} // namespace

int NaechsteTheaterNr(TnoxGlobals& session)
{
  // Outside a transaction the lock would end with the statement that took it.
  if (!session.InTransaction())
    throw ENoxError(QStringLiteral("Die Theaternummer wird nur innerhalb einer Transaktion vergeben."));
  session.Run(QStringLiteral("SELECT pg_advisory_xact_lock(hashtext('Theater.TheaterNr'))"));
  QSqlQuery query = session.Run(QStringLiteral("SELECT COALESCE(MAX(TheaterNr), 0) + 1 FROM Theater"));
  query.next();
  return query.value(0).toInt();
}

QString AutoBetreiberName(const QString& theater)
{
  return QString(QStringLiteral("FTB ") + theater).left(kBetreiberNameLaenge);
}

TTheaterDatenForm::TTheaterDatenForm(QWidget* parent)
    : TnoxDatenBasisForm(parent), fUi(std::make_unique<Ui::TheaterDatenPanel>())
{
  setObjectName(QStringLiteral("TheaterDatenForm"));
  setWindowTitle(QStringLiteral("Theater"));
  fUi->setupUi(ContentPanel());
  ContentPanel()->setObjectName(QStringLiteral("ContentPanel"));
  fKontaktFrame = fUi->KontaktBearbeitenFrame;
  fKontaktFrame->Initialize();
  // the contact's note is one of several fields here, not the space that takes what is left
  fKontaktFrame->NotizMemo()->setMaximumHeight(60);
  QuerySQL = QStringLiteral("SELECT * FROM Theater WHERE TheaterID = :ID");
  InsertSQL = TheaterInsertStatement();
  ModifySQL = TheaterUpdateStatement();
  SetTablename(QStringLiteral("Theater"));

  fUi->BetreiberIDSearchList->SetListSQL(QStringLiteral("SELECT * FROM qryBetreiberListe where ID >0"));
  fUi->KlassifizierungIDComboBox->SetListSQL(QStringLiteral("SELECT * FROM qryKlassifizierungListe"));
  fUi->StatusIDComboBox->SetListSQL(QStringLiteral("SELECT StatusID ID, Bezeichnung FROM Status"));
  fUi->ProgrammIDComboBox->SetListSQL(QStringLiteral("SELECT ProgrammID ID, Programm Bezeichnung FROM Programm"));
  fUi->BearbeiterIDComboBox->SetListSQL(QStringLiteral("SELECT * FROM qryBearbeiterListe"));
  fUi->VPFFirmaIDComboBox->SetListSQL(
      QStringLiteral("SELECT VPFFirmaID ID, VPFFirma Bezeichnung FROM VPFFirma ORDER BY VPFFirma"));
  fUi->EDeliveryLagerIDComboBox->SetListSQL(
      QStringLiteral("SELECT FilmlagerID ID,Filmlager Bezeichnung FROM Filmlager ORDER by Filmlager"));
  // the town "none" is no town: a cinema must lie somewhere
  fUi->OrtIDComboBox->SetShowID0(false);
  fUi->OrtIDComboBox->SetListSQL(kAlleOrte);

  // The e-delivery depots are kept elsewhere; the depot read is written back as it was.
  fUi->EDeliveryLagerIDComboBox->hide();
  fUi->EDeliveryLagerLabel->hide();
  fUi->TheaterNrEdit->hide();

  fUi->ZoneEdit->OnValidate = &TTheaterDatenForm::PruefeZone;
  OnValidate = [this](QObject*, bool& isValid, QString& errorText) { PruefeEingaben(isValid, errorText); };
  connect(fUi->TheaterEdit, &QLineEdit::textEdited, this, [this](const QString& name) { NameGeaendert(name); });
  fUi->OrtIDComboBox->OnExitChange = [this](QObject*) { LandAnzeigen(); };
  fUi->BetreiberIDSearchList->OnOK = [this](QObject*) { BetreiberGewaehlt(); };
  connect(fUi->KontaktWieBetreiberCheckBox, &QCheckBox::toggled, this,
          [this](bool wieBetreiber) { fKontaktFrame->setVisible(!wieBetreiber); });
  connect(fUi->HausNeuButton, &QPushButton::clicked, this, [this] { HausNeuButtonClick(); });
  connect(fUi->HausBearbeitenButton, &QPushButton::clicked, this, [this] { HausBearbeitenButtonClick(); });
  connect(fUi->HausNeuMehrereButton, &QPushButton::clicked, this, [this] { HausNeuMehrereButtonClick(); });
  InitBasisForm();
}

TTheaterDatenForm::~TTheaterDatenForm() = default;

// ---- showing -------------------------------------------------------------------------------------

void TTheaterDatenForm::showEvent(QShowEvent* event)
{
  if (!event->spontaneous()) {
    fErzeugeBetreiber = false;
    fTBsAnpassen = false;
    // the town list is chosen before the base fills the lists and shows the record
    OrtListeEinschraenken();
  }
  TnoxDatenBasisForm::showEvent(event);
  if (!event->spontaneous())
    Anzeigen();
}

void TTheaterDatenForm::OrtListeEinschraenken()
{
  fUi->OrtIDComboBox->SetListSQL(kAlleOrte);
  if (Modus() != bmBearbeitung)
    return;
  try {
    // A cinema with booked engagements stays in its distribution country: the engagements' play
    // weeks and prices belong to it.
    const int gebucht = ExecSQL(
        QStringLiteral("SELECT Count(EinsatzID) FROM qryEinsatz WHERE TBStatusNeu > 0 AND TheaterID = ?"), {ID()});
    if (gebucht <= 0)
      return;
    const int land = ExecSQL(QStringLiteral("SELECT b.VerleihlandID FROM Theater t "
                                            "JOIN Adresse a ON a.AdresseID = t.AdresseID "
                                            "JOIN Ort o ON o.OrtID = a.OrtID "
                                            "JOIN Bezirk b ON b.BezirkID = o.BezirkID WHERE t.TheaterID = ?"),
                             {ID()});
    fUi->OrtIDComboBox->SetListSQL(QStringLiteral(" SELECT OrtID AS ID, Ort AS Bezeichnung  FROM Ort "
                                                  " INNER JOIN Bezirk ON Ort.BezirkID = Bezirk.BezirkID "
                                                  " WHERE VerleihlandID = %1 ORDER BY Ort ")
                                       .arg(land));
  } catch (const std::exception& error) {
    // without the count the cinema keeps its town: nothing may move a cinema that could be booked
    fUi->OrtIDComboBox->SetListSQL(QStringLiteral("SELECT o.OrtID ID, o.Ort Bezeichnung FROM Ort o "
                                                  "JOIN Adresse a ON a.OrtID = o.OrtID "
                                                  "JOIN Theater t ON t.AdresseID = a.AdresseID WHERE t.TheaterID = %1")
                                       .arg(ID()));
    noxFormServices().ShowDatabaseError(QString(), error);
  }
}

void TTheaterDatenForm::Anzeigen()
{
  const noxBearbeitungsModus modus = Modus();
  const bool neu = modus == bmNeuaufnahme;
  const bool kopie = modus == bmKlonung;
  fUi->BetreiberIDSearchList->SetReadOnly(!neu);
  fUi->KontaktWieBetreiberCheckBox->setChecked(false);
  fUi->KontaktWieBetreiberCheckBox->setVisible(neu || kopie);
  fUi->KontaktGroupBox->setTitle(kKontaktCaption);
  fKontaktFrame->KontaktID = 0;
  for (QPushButton* button : {fUi->HausNeuButton, fUi->HausBearbeitenButton, fUi->HausNeuMehrereButton})
    button->setEnabled(modus == bmBearbeitung);
  fUi->HausListBox->clear();
  fUi->LandLabel->clear();
  if (neu) {
    // without an operator handed in, none is chosen: the list would otherwise offer its first row
    fUi->BetreiberIDSearchList->SetItemKey(ID2() > 0 ? ID2() : -1);
    fUi->AbrechnungszielEdit->setText(QStringLiteral("0"));
    fUi->ZahlungszielEdit->setText(QStringLiteral("0"));
    fUi->TBVersandartRadioGroup->SetValue(QStringLiteral("2"));
    fUi->TheaterEdit->setFocus();
  } else if (kopie) {
    // the copy gets its own number, office contact and address
    fUi->TheaterEdit->setText(NextCopyName(fUi->TheaterEdit->text()));
    for (TnoxEdit* edit : {fUi->EDINrEdit, fUi->FFANrEdit, fUi->TheaterNrEdit, fUi->StrasseEdit, fUi->PLZEdit})
      edit->clear();
    fUi->OrtIDComboBox->SetItemKey(-1);
  } else {
    RunStep([&] {
      AdresseLaden();
      KontaktLaden();
      HaeuserLaden();
    });
  }
  TBEmpfaengerMerker = fUi->TBEmpfaengerRadioGroup->ItemIndex();
  BetreiberGewaehlt();
  InitFocusControl();
}

void TTheaterDatenForm::AdresseLaden()
{
  QSqlQuery adresse =
      noxGlobals->Run(QStringLiteral("SELECT Adresse.Strasse, Adresse.PLZ, Adresse.OrtID, Verleihland "
                                     "FROM Adresse INNER JOIN Ort ON Ort.OrtID = Adresse.OrtID "
                                     "INNER JOIN Bezirk ON Bezirk.BezirkID = Ort.BezirkID "
                                     "INNER JOIN Verleihland ON Bezirk.VerleihlandID = Verleihland.VerleihlandID "
                                     "WHERE AdresseID = ?"),
                      {Record().value(QStringLiteral("AdresseID"))});
  if (!adresse.next())
    return;
  fUi->StrasseEdit->setText(adresse.value(0).toString());
  fUi->PLZEdit->setText(adresse.value(1).toString());
  fUi->OrtIDComboBox->SetItemKey(adresse.value(2).toInt());
  fUi->LandLabel->setText(adresse.value(3).toString());
}

void TTheaterDatenForm::KontaktLaden()
{
  const int kontaktID = Record().value(QStringLiteral("KontaktID")).toInt();
  // A cinema without office contact gets one when it is saved; the none row is never edited.
  if (kontaktID <= 0)
    return;
  fKontaktFrame->KontaktID = kontaktID;
  fKontaktFrame->Load();
  // The roles are read from the cinema's contact table, built here so that the caption does not
  // depend on the window that opened the dialog.
  CreateKontaktFunktionTempTable(-1, -1, kfdmTheater, ID());
  const QString rollen = ExecSQLString(QStringLiteral("SELECT Funktion FROM %1 WHERE KontaktID = ? LIMIT 1")
                                           .arg(KontaktFunktionTempTableName(kfdmTheater)),
                                       {kontaktID});
  if (!rollen.isEmpty())
    fUi->KontaktGroupBox->setTitle(QStringLiteral("Ansprechpartner ") + rollen + QLatin1Char(':'));
}

void TTheaterDatenForm::HaeuserLaden()
{
  const int gewaehlt = HausID();
  fUi->HausListBox->clear();
  QSqlQuery haeuser = noxGlobals->Run(
      QStringLiteral("Select HausID ID, Haus Bezeichnung from qryHaus where TheaterID = ? order by bezeichnung"),
      {ID()});
  while (haeuser.next()) {
    auto* eintrag = new QListWidgetItem(haeuser.value(1).toString(), fUi->HausListBox);
    eintrag->setData(Qt::UserRole, haeuser.value(0).toInt());
    if (eintrag->data(Qt::UserRole).toInt() == gewaehlt)
      fUi->HausListBox->setCurrentItem(eintrag);
  }
}

int TTheaterDatenForm::HausID() const
{
  const QListWidgetItem* eintrag = fUi->HausListBox->currentItem();
  return eintrag ? eintrag->data(Qt::UserRole).toInt() : -1;
}

void TTheaterDatenForm::LandAnzeigen()
{
  RunStep([&] {
    fUi->LandLabel->setText(ExecSQLString(QStringLiteral("select Verleihland FROM qryOrt where OrtID = ?"),
                                          {fUi->OrtIDComboBox->ItemKey()}));
  });
}

void TTheaterDatenForm::BetreiberGewaehlt()
{
  WieBetreiberAnpassen();
  // the chosen row is read from its start, where the operator's name stands (reading the key wrote
  // the row's text again, which leaves the cursor at its end)
  fUi->BetreiberIDSearchList->DisplayField()->setCursorPosition(0);
}

void TTheaterDatenForm::WieBetreiberAnpassen()
{
  const bool mitBetreiber = fUi->BetreiberIDSearchList->ItemKey() >= 1;
  if (!mitBetreiber)
    fUi->KontaktWieBetreiberCheckBox->setChecked(false);
  fUi->KontaktWieBetreiberCheckBox->setEnabled(mitBetreiber && Modus() != bmReadOnly);
}

void TTheaterDatenForm::NameGeaendert(const QString& name)
{
  TnoxEdit* kontakt = fKontaktFrame->KontaktEdit();
  kontakt->setText(BueroKontaktName(kontakt->text(), name));
}

// ---- checks --------------------------------------------------------------------------------------

void TTheaterDatenForm::PruefeZone(QObject* sender, bool& isValid, QString& errorText)
{
  const QString zone = static_cast<TnoxEdit*>(sender)->text();
  if (zone.size() == 1 && zone.at(0) >= QLatin1Char('0') && zone.at(0) <= QLatin1Char('6'))
    return;
  isValid = false;
  errorText = QStringLiteral("Zone muss zwischen 0 und 6 liegen");
}

// Every question is asked here, before the save transaction begins.
void TTheaterDatenForm::PruefeEingaben(bool& isValid, QString& errorText)
{
  fErzeugeBetreiber = false;
  fTBsAnpassen = false;
  if (Modus() == bmBearbeitung && fUi->TBEmpfaengerRadioGroup->ItemIndex() != TBEmpfaengerMerker)
    fTBsAnpassen = noxFormServices().AskYesNo(kTBFrage, QStringLiteral("Achtung!"));
  const bool wieBetreiber = fUi->KontaktWieBetreiberCheckBox->isChecked();
  TnoxEdit* kontakt = fKontaktFrame->KontaktEdit();
  if (!wieBetreiber && !kontakt->IsValid()) {
    isValid = false;
    errorText = QStringLiteral("Ansprechpartner: ") + kontakt->ErrorText();
    return;
  }
  // An edited cinema changes its operator only through the change of operator, so an operator is
  // made only for a new or copied cinema.
  const bool ohneBetreiber = fUi->BetreiberIDSearchList->ItemKey() < 1;
  if (Modus() == bmBearbeitung || !ohneBetreiber || fUi->OrtIDComboBox->ItemKey() < 1
      || kontakt->text().trimmed().isEmpty())
    return;
  if (noxFormServices().AskYesNoCancel(kBetreiberFrage, QStringLiteral("Achtung!")) == TnoxAntwort::Ja) {
    fErzeugeBetreiber = true;
    return;
  }
  isValid = false;
  errorText.clear();
}

// ---- saving --------------------------------------------------------------------------------------

bool TTheaterDatenForm::Post()
{
  if (!TnoxDatenBasisForm::Post())
    return false;
  // the jobs take the dispatch kind the cinema has now, so they are queued after its row is written
  if (fTBsAnpassen)
    TBsAnpassen(EditRecord().value(QStringLiteral("TBEmpfaenger")).toInt());
  return true;
}

void TTheaterDatenForm::BeforePost()
{
  QSqlRecord& record = EditRecord();
  for (const QString& field : {QStringLiteral("VPFFirmaID"), QStringLiteral("EDeliveryLagerID"),
                               QStringLiteral("AbspielringNr"), QStringLiteral("Garantie")})
    LeerIstNull(record, field);
  if (Modus() == bmBearbeitung)
    record.setValue(QStringLiteral("BetreiberID"), Record().value(QStringLiteral("BetreiberID")));
  else
    LeerIstNull(record, QStringLiteral("BetreiberID"));
  SpeichereAdresseUndKontakt();
  if (record.value(QStringLiteral("TheaterNr")).isNull())
    record.setValue(QStringLiteral("TheaterNr"), NaechsteTheaterNr(*noxGlobals));
}

void TTheaterDatenForm::SpeichereAdresseUndKontakt()
{
  QSqlRecord& record = EditRecord();
  const TNetzwerkAdresse adresse{fUi->StrasseEdit->text(), fUi->PLZEdit->text(), fUi->OrtIDComboBox->ItemKey(), {}};
  if (Modus() == bmBearbeitung) {
    record.setValue(QStringLiteral("AdresseID"), SaveAdresse(TAdresseHalter::Theater, ID(), adresse));
    // the key as read inside this save: a contact inserted by a save that then failed is gone
    fKontaktFrame->KontaktID = Record().value(QStringLiteral("KontaktID")).toInt();
    if (fKontaktFrame->KontaktID > 0)
      fKontaktFrame->DoUpdate();
    else
      fKontaktFrame->DoInsert();
    record.setValue(QStringLiteral("KontaktID"), fKontaktFrame->KontaktID);
    return;
  }
  const int adresseID = SaveAdresse(TAdresseHalter::Theater, 0, adresse);
  int betreiberID = record.value(QStringLiteral("BetreiberID")).toInt();
  int kontaktID = 0;
  if (fUi->KontaktWieBetreiberCheckBox->isChecked() && betreiberID > 0) {
    kontaktID = ExecSQLInt(QStringLiteral("SELECT KontaktID FROM Betreiber WHERE BetreiberID = ?"), {betreiberID});
  } else {
    fKontaktFrame->KontaktID = 0;
    fKontaktFrame->DoInsert();
    kontaktID = fKontaktFrame->KontaktID;
  }
  if (fErzeugeBetreiber)
    betreiberID = ErzeugeBetreiber(adresseID, kontaktID);
  record.setValue(QStringLiteral("AdresseID"), adresseID);
  record.setValue(QStringLiteral("KontaktID"), kontaktID);
  record.setValue(QStringLiteral("BetreiberID"), betreiberID);
}

// The operator made from a cinema shares the cinema's address row and office contact, which is its
// accounting contact too; dunning letters go to its chain, which it does not have yet.
int TTheaterDatenForm::ErzeugeBetreiber(int adresseID, int kontaktID)
{
  const QString theater = EditRecord().value(QStringLiteral("Theater")).toString();
  return ExecSQLInt(QStringLiteral("INSERT INTO Betreiber (Betreiber, AdresseID, KonzernID, KontaktID, BuHKontaktID, "
                                   "Gesperrt, Organschaft, MahnungEmpfaenger, Notiz) "
                                   "VALUES (?, ?, 0, ?, ?, 0, 0, 0, ?) RETURNING BetreiberID"),
                    {AutoBetreiberName(theater), adresseID, kontaktID, kontaktID,
                     QString(QStringLiteral("Automatisch erzeugt aus Theater: ") + theater)});
}

// The unprinted booking confirmations of the cinema's live engagements are queued again for the new
// recipient. Jobs of other kinds, printed ones and the engagements' own recipient stay as they are.
void TTheaterDatenForm::TBsAnpassen(int tbEmpfaenger)
{
  // Deleting first and queuing what was deleted leaves out a job that another workstation prints
  // meanwhile: the delete waits for it and then no longer finds it open.
  QSqlQuery geloescht =
      noxGlobals->Run(QStringLiteral("DELETE FROM TBDruck d USING Einsatz e "
                                     "WHERE d.EinsatzID = e.EinsatzID AND e.TheaterID = ? AND e.Stornodatum IS NULL "
                                     "AND d.Art IN (")
                          + noxCodeListe({noxDruckart::TBgross, noxDruckart::TBklein})
                          + QStringLiteral(") AND d.Datum IS NULL "
                                           "RETURNING d.TBDruckID, d.EinsatzID, d.VerrechnungID, d.Art, d.Drucktext"),
                      {ID()});
  std::map<int, TTBAuftrag> nachAlter;
  while (geloescht.next())
    nachAlter.emplace(geloescht.value(0).toInt(),
                      TTBAuftrag{geloescht.value(1).toInt(), geloescht.value(2).toInt(), geloescht.value(3).toInt(),
                                 geloescht.value(4).toString()});
  std::vector<std::tuple<int, int, int, QString>> gequeued;
  for (const auto& [tbDruckID, auftrag] : nachAlter) {
    const auto schluessel = std::make_tuple(auftrag.EinsatzID, auftrag.VerrechnungID, auftrag.Art, auftrag.Drucktext);
    if (std::find(gequeued.begin(), gequeued.end(), schluessel) != gequeued.end())
      continue;
    gequeued.push_back(schluessel);
    QueueTBDruck(auftrag.EinsatzID, auftrag.VerrechnungID, tbEmpfaenger, static_cast<noxDruckart>(auftrag.Art),
                 auftrag.Drucktext);
  }
}

// ---- related records and screens -----------------------------------------------------------------

std::unique_ptr<TnoxDatenBasisForm> TTheaterDatenForm::CreateDatenForm(noxDatenForm newForm)
{
  return DatenFormFactory::CreateDatenForm(newForm, {dfOrt, dfBetreiber});
}

std::unique_ptr<TnoxDatenBasisForm> TTheaterDatenForm::CreateHausDatenForm()
{
  return std::make_unique<THausDatenForm>(this);
}

void TTheaterDatenForm::HausNeuButtonClick()
{
  if (!fHausDatenForm)
    fHausDatenForm = CreateHausDatenForm();
  int hausID = -1;
  fHausDatenForm->ShowMe(hausID, bmNeuaufnahme, QStringLiteral("Theater"), ID());
  HaeuserLaden();
}

void TTheaterDatenForm::HausBearbeitenButtonClick()
{
  int hausID = HausID();
  if (hausID < 1) {
    ShowMessage(QStringLiteral("Bitte ein Haus auswählen!"));
    return;
  }
  if (!fHausDatenForm)
    fHausDatenForm = CreateHausDatenForm();
  fHausDatenForm->ShowMe(hausID, bmBearbeitung, QStringLiteral("Theater"), -1);
  HaeuserLaden();
}

void TTheaterDatenForm::HausNeuMehrereButtonClick()
{
  THausNeuMultiForm dialog(this);
  if (dialog.exec() != QDialog::Accepted)
    return;
  int anzahl = 0;
  if (!RunStep([&] { anzahl = dialog.Anzahl(); }))
    return;
  if (!noxFormServices().AskYesNo(QStringLiteral("Es werden %1 neue Häuser eingefügt").arg(anzahl),
                                  QStringLiteral("Achtung")))
    return;
  RunStep([&] { HaeuserAnlegen(ID(), dialog.Name(), anzahl); });
  HaeuserLaden();
}

void TTheaterDatenForm::HaeuserAnlegen(int theaterID, const QString& name, int anzahl)
{
  TTransactionScope transaction(*noxGlobals);
  for (int nummer = 1; nummer <= anzahl; ++nummer)
    noxGlobals->Run(QStringLiteral("INSERT INTO Haus (TheaterID, Haus) VALUES (?, ?)"),
                    {theaterID, QString(name.trimmed() + QLatin1Char(' ') + QString::number(nummer))});
  transaction.Commit();
}
