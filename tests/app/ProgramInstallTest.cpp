// What the program's install list registers: the module windows and dialogs behind the program
// module's actions, the actions that stay disabled, the filter dialogs of the query engine's contexts
// and the service members the areas set for each other. The install runs on a program module of its
// own with every global it touches emptied first and given back afterwards, so the lists show what
// the install sets and nothing that another test left behind.

#include "app/MirandolProgramUnit.h"
#include "app/ProgramInstallUnit.h"
#include "documents/designer/GRIMFavoritenFormUnit.h"
#include "documents/engine/GRIMDataUnit.h"
#include "documents/engine/GRIMFilterStep.h"
#include "engagements/DispoBuchUnit.h"
#include "engagements/EinsatzServices.h"
#include "framework/forms/noxAction.h"
#include "framework/forms/noxMainWindowServices.h"
#include "framework/script/noxScriptServices.h"
#include "masterdata/StammdatenServices.h"
#include "payments/accounting/FibuServices.h"
#include "payments/collection/LastschriftDruckenUnit.h"
#include "payments/module/ZahlungseingangServices.h"
#include "payments/statements/KontoauszugServices.h"
#include "settlement/BoxofficeServices.h"
#include "settlement/ETransferMailFormUnit.h"
#include "settlement/ETransferServices.h"
#include "settlement/RechnungServices.h"
#include "shell/SilentModeServices.h"
#include "shell/TBSuchenUnit.h"
#include "support/SessionCaches.h"
#include "support/TestDatabase.h"

#include <QtWidgets/QApplication>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>

namespace {

// Every global the install list writes to, copied, emptied for the install and given back.
class TInstallGlobals
{
public:
  // Runs in two steps: the filter dialogs are moved out of their registry into fFilterDialogs,
  // then Leeren saves and empties the service structs. Once the constructor is done, a dialog or
  // routine found in one of these places was put there later. The registry is visited by
  // KnownContexts, so an entry under a context that is not in that list would be neither saved nor
  // removed.
  TInstallGlobals()
  {
    // Find gives a null pointer for a context without a dialog. Such a context is skipped here and
    // leaves no entry in the map, which is how the destructor knows to leave it without one.
    for (const QString& kontext : TGRIMFilterDialogs::KnownContexts())
      if (const TGRIMFilterDialog* dialog = TGRIMFilterDialogs::Instance().Find(kontext)) {
        // The entry is copied by value before Unregister takes it out of the registry, because the
        // pointer from Find must not be relied on after that.
        fFilterDialogs.emplace(kontext, *dialog);
        TGRIMFilterDialogs::Instance().Unregister(kontext);
      }
    Leeren();
  }
  // Gives back the state the constructor found, for the filter dialogs as well as for the
  // services. It has to run after the program module that was installed over the emptied globals
  // is gone; TInstalliertesProgramm sees to that by its member order.
  ~TInstallGlobals()
  {
    // Clears each known context, not just the saved ones. Registering the saved dialogs alone
    // would leave behind those the install added under contexts that had none before.
    for (const QString& kontext : TGRIMFilterDialogs::KnownContexts())
      TGRIMFilterDialogs::Instance().Unregister(kontext);
    for (const auto& [kontext, dialog] : fFilterDialogs)
      TGRIMFilterDialogs::Instance().Register(kontext, dialog);
    // Whole structs are assigned, so a member that was empty before the install becomes empty
    // again and keeps no routine that might refer to the program module just destroyed.
    Zurueck(fGesichert);
  }
  // A copy would carry the same saved state and write it back a second time when it is destroyed,
  // perhaps over values set in the meantime. Deleting the copy operations also keeps the class
  // from being moved, so whatever holds it must construct it in place.
  TInstallGlobals(const TInstallGlobals&) = delete;
  TInstallGlobals& operator=(const TInstallGlobals&) = delete;

private:
  // One complete set of the exchanged globals. A default-constructed one is the emptied state,
  // apart from the main window hooks that Leeren carries over. A further service struct needs a
  // member here, a line in Zurueck and a value at the same position in the list in Leeren. A value
  // missing at the end of that list still compiles and leaves the member empty, so the destructor
  // would then wipe the global instead of restoring it.
  struct TStand
  {
    TEinsatzServices Einsatz;
    TDispoBuchServices DispoBuch;
    TStammdatenServices Stammdaten;
    TTBSuchenServices TBSuchen;
    TSilentModeServices SilentMode;
    TBoxofficeServices Boxoffice;
    TeTransferServices ETransfer;
    TeTransferMailServices ETransferMail;
    TRechnungServices Rechnung;
    TZahlungseingangServices Zahlungseingang;
    TFibuServices Fibu;
    TKontoauszugServices Kontoauszug;
    TLastschriftServices Lastschrift;
    TnoxScriptServices Script;
    TnoxMainWindowServices MainWindow;
    // This is a single member of TGRIMData's Steps and not the whole struct: other members of
    // Steps are neither saved nor emptied, so an install that sets another one would leave it set
    // after the test.
    std::function<bool(const QString&, const QString&)> CreateETransfer;
    std::function<TGRIMFavoritenForm*()> Favoriten;
  };

  // Writes one complete state into the globals and serves both directions: Leeren passes an empty
  // state to clear them, the destructor passes fGesichert to restore them. It is static because it
  // depends on nothing but the state it is given.
  static void Zurueck(const TStand& stand)
  {
    EinsatzServices() = stand.Einsatz;
    DispoBuchServices() = stand.DispoBuch;
    StammdatenServices() = stand.Stammdaten;
    TBSuchenServices() = stand.TBSuchen;
    SilentModeServices() = stand.SilentMode;
    BoxofficeServices() = stand.Boxoffice;
    ETransferServices() = stand.ETransfer;
    ETransferMailServices() = stand.ETransferMail;
    RechnungServices() = stand.Rechnung;
    ZahlungseingangServices() = stand.Zahlungseingang;
    FibuServices() = stand.Fibu;
    KontoauszugServices() = stand.Kontoauszug;
    LastschriftServices() = stand.Lastschrift;
    noxScriptServices() = stand.Script;
    noxMainWindowServices() = stand.MainWindow;
    TGRIMData::Instance().Steps.CreateETransfer = stand.CreateETransfer;
    GRIMFavoritenFenster() = stand.Favoriten;
  }

  // Saves first and empties afterwards. It may run just once per object, since a second call would
  // replace fGesichert with the emptied state and the original routines would be lost.
  void Leeren()
  {
    // The values are matched to TStand's members by position, not by name, so their order here
    // must follow the declaration order there.
    fGesichert = {EinsatzServices(),       DispoBuchServices(),
                  StammdatenServices(),    TBSuchenServices(),
                  SilentModeServices(),    BoxofficeServices(),
                  ETransferServices(),     ETransferMailServices(),
                  RechnungServices(),      ZahlungseingangServices(),
                  FibuServices(),          KontoauszugServices(),
                  LastschriftServices(),   noxScriptServices(),
                  noxMainWindowServices(), TGRIMData::Instance().Steps.CreateETransfer,
                  GRIMFavoritenFenster()};
    // the main window's hooks stay: the program module's constructor sets its own one
    TStand leer;
    // Starts from the hooks in force now and clears two of them below. Leaving this copy out would
    // make Zurueck(leer) empty every main window hook.
    leer.MainWindow = noxMainWindowServices();
    // These are the two hooks that GesetzteDienste reports. With both cleared here, finding them
    // set later shows that the program module or its install has set them, not an earlier test.
    leer.MainWindow.ProtokollEinblendenChecked = nullptr;
    leer.MainWindow.SetProtokollEinblendenChecked = nullptr;
    Zurueck(leer);
  }

  // Filled by Leeren and read by the destructor; nothing changes it in between.
  TStand fGesichert;
  // Holds an entry just for those contexts that had a dialog registered when the object was made.
  std::map<QString, TGRIMFilterDialog> fFilterDialogs;
};

// The service members that hold a routine, each named "struct.member".
QStringList GesetzteDienste(TMirandolProgram& program)
{
  // The array is deliberately not static in effect: its flags are worked out anew on each call, so
  // the result shows the globals as they are at that moment. A service member without a row here
  // goes unnoticed by the test, so a new one needs a row as well as its place in the expected
  // list. Rows for members that stay empty are useful too, as they make the test fail once the
  // install begins to set them.
  const std::pair<const char*, bool> dienste[] = {
      {"Einsatz.Abrechnung", bool(EinsatzServices().Abrechnung)},
      {"Einsatz.Verrechnung", bool(EinsatzServices().Verrechnung)},
      {"Einsatz.Zahlung", bool(EinsatzServices().Zahlung)},
      {"Einsatz.Verzugszins", bool(EinsatzServices().Verzugszins)},
      {"Einsatz.ZEBearbeiten", bool(EinsatzServices().ZEBearbeiten)},
      {"Einsatz.ZEKomplett", bool(EinsatzServices().ZEKomplett)},
      {"Einsatz.ProtokollEinblenden", bool(EinsatzServices().ProtokollEinblenden)},
      {"Einsatz.ProtokollZuruecksetzen", bool(EinsatzServices().ProtokollZuruecksetzen)},
      {"Einsatz.SummeFestlegen", bool(EinsatzServices().SummeFestlegen)},
      {"Einsatz.Drucken", bool(EinsatzServices().Drucken)},
      {"Einsatz.Sonderdruck", bool(EinsatzServices().Sonderdruck)},
      {"Einsatz.ETransferImport", bool(EinsatzServices().ETransferImport)},
      {"Einsatz.ETransferExport", bool(EinsatzServices().ETransferExport)},
      {"Einsatz.ETransferMail", bool(EinsatzServices().ETransferMail)},
      {"Einsatz.BuHAnzeigen", bool(EinsatzServices().BuHAnzeigen)},
      {"Einsatz.BuHUebertragen", bool(EinsatzServices().BuHUebertragen)},
      {"Einsatz.Reklame", bool(EinsatzServices().Reklame)},
      {"Einsatz.InBoxofficeOeffnen", bool(EinsatzServices().InBoxofficeOeffnen)},
      {"Einsatz.DokumenteZusammenfassen", bool(EinsatzServices().DokumenteZusammenfassen)},
      {"DispoBuch.AktuellerFilm", bool(DispoBuchServices().AktuellerFilm)},
      {"DispoBuch.AktuellesSpieldatum", bool(DispoBuchServices().AktuellesSpieldatum)},
      {"DispoBuch.FensterZeigen", bool(DispoBuchServices().FensterZeigen)},
      {"Stammdaten.BelegartDaten", bool(StammdatenServices().BelegartDaten)},
      {"Stammdaten.EDeliveryDaten", bool(StammdatenServices().EDeliveryDaten)},
      {"Stammdaten.EinsatzFilterAusSQLWhere", bool(StammdatenServices().EinsatzFilterAusSQLWhere)},
      {"Stammdaten.AktuellerEinsatz", bool(StammdatenServices().AktuellerEinsatz)},
      {"Stammdaten.MahnungFilterDialog", bool(StammdatenServices().MahnungFilterDialog)},
      {"Stammdaten.Einsatz", bool(StammdatenServices().Einsatz)},
      {"Stammdaten.LizenzabrechnungFilter", bool(StammdatenServices().LizenzabrechnungFilter)},
      {"Stammdaten.LizenzDruckWiederholen", bool(StammdatenServices().LizenzDruckWiederholen)},
      {"Stammdaten.LizenzabrechnungNeuBerechnen", bool(StammdatenServices().LizenzabrechnungNeuBerechnen)},
      {"Stammdaten.LizenzabrechnungenNeuBerechnen", bool(StammdatenServices().LizenzabrechnungenNeuBerechnen)},
      {"Stammdaten.FassungenDialog", bool(StammdatenServices().FassungenDialog)},
      {"Stammdaten.EtikettenExport", bool(StammdatenServices().EtikettenExport)},
      {"TBSuchen.Dialog", bool(TBSuchenServices().Dialog)},
      {"TBSuchen.EinsatzAnzeigen", bool(TBSuchenServices().EinsatzAnzeigen)},
      {"SilentMode.BoxofficeImport", bool(SilentModeServices().BoxofficeImport)},
      {"Boxoffice.Prolongation", bool(BoxofficeServices().Prolongation)},
      {"Boxoffice.Massenprolongation", bool(BoxofficeServices().Massenprolongation)},
      {"Boxoffice.Drucken", bool(BoxofficeServices().Drucken)},
      {"Boxoffice.SpielwocheWahl", bool(BoxofficeServices().SpielwocheWahl)},
      {"Boxoffice.FassungFarbe", bool(BoxofficeServices().FassungFarbe)},
      {"Boxoffice.FilterWeitergeben", bool(BoxofficeServices().FilterWeitergeben)},
      {"ETransfer.EinsatzFenster", bool(ETransferServices().EinsatzFenster)},
      {"ETransfer.FilterAusETransferModul", bool(ETransferServices().FilterAusETransferModul)},
      {"ETransfer.EinsatzID", bool(ETransferServices().EinsatzID)},
      {"ETransfer.EinsatzSQLWhere", bool(ETransferServices().EinsatzSQLWhere)},
      {"ETransfer.AbrechnungAktualisieren", bool(ETransferServices().AbrechnungAktualisieren)},
      {"ETransferMail.Spielwoche", bool(ETransferMailServices().Spielwoche)},
      {"ETransferMail.EMailDialog", bool(ETransferMailServices().EMailDialog)},
      {"Rechnung.TempTabelleErstellen", bool(RechnungServices().TempTabelleErstellen)},
      {"Rechnung.Vorlage", bool(RechnungServices().Vorlage)},
      {"Rechnung.Rendern", bool(RechnungServices().Rendern)},
      {"Rechnung.PDFsZusammenfuegen", bool(RechnungServices().PDFsZusammenfuegen)},
      {"Rechnung.Drucken", bool(RechnungServices().Drucken)},
      {"Rechnung.EinsatzAnzeigen", bool(RechnungServices().EinsatzAnzeigen)},
      {"Zahlungseingang.EinsatzAnzeigen", bool(ZahlungseingangServices().EinsatzAnzeigen)},
      {"Zahlungseingang.Verzugszins", bool(ZahlungseingangServices().Verzugszins)},
      {"Zahlungseingang.BetreiberKontoauszug", bool(ZahlungseingangServices().BetreiberKontoauszug)},
      {"Fibu.EinsatzAnzeigen", bool(FibuServices().EinsatzAnzeigen)},
      {"Kontoauszug.TempTabelleErstellen", bool(KontoauszugServices().TempTabelleErstellen)},
      {"Lastschrift.EMailDialog", bool(LastschriftServices().EMailDialog)},
      {"Script.AbrechnungenBuH", bool(noxScriptServices().AbrechnungenBuH)},
      {"Script.LizTempTable", bool(noxScriptServices().LizTempTable)},
      {"MainWindow.ProtokollEinblendenChecked", bool(noxMainWindowServices().ProtokollEinblendenChecked)},
      {"MainWindow.SetProtokollEinblendenChecked", bool(noxMainWindowServices().SetProtokollEinblendenChecked)},
      {"GRIMSteps.CreateETransfer", bool(TGRIMData::Instance().Steps.CreateETransfer)},
      {"GRIMFavoritenFenster", bool(GRIMFavoritenFenster())},
      {"Program.PaymentCallbacks.ShowEinsatz", bool(program.PaymentCallbacks().ShowEinsatz)},
      {"Program.PaymentCallbacks.NeuerZahlungseingang", bool(program.PaymentCallbacks().NeuerZahlungseingang)},
  };
  QStringList gesetzt;
  // Keeps the order of the table, which the expected list must therefore follow. For example,
  // after the install "Einsatz.Abrechnung" has a true flag and is appended, while
  // "DispoBuch.AktuellerFilm" has a false one and is dropped.
  for (const auto& [name, gesetztJa] : dienste)
    if (gesetztJa)
      gesetzt.append(QString::fromLatin1(name));
  return gesetzt;
}

// A program module of its own as the install list leaves it, over emptied globals that are given
// back once it is gone.
struct TInstalliertesProgramm
{
  // The body runs after both members are built, so by then the globals are empty and the program
  // module's constructor has already set its own hook.
  TInstalliertesProgramm() { InstallProgramModules(Program); }

  // Must stay declared before Program. Members are built in declaration order and destroyed in
  // reverse, so the globals are emptied before the program module exists and given back after it
  // is gone. The other way round, the saved state would already contain the hook set by the
  // module's constructor, and restoring it would leave that hook in place after the module's end.
  TInstallGlobals Globals;
  TMirandolProgram Program;
};

// The install happens while the fixture is constructed, and GoogleTest makes a new fixture for
// each test, so no test sees what another one did to the program module. The tests here read names
// and flags and create no filter dialog, which is why they manage without the database session.
class ProgramInstallTest : public ::testing::Test
{
protected:
  TInstalliertesProgramm fInstalliert;
  // A short name for the program module inside fInstalliert, which owns it.
  TMirandolProgram& fProgram = fInstalliert.Program;
};

// Compares complete lists, so a registration that is missing fails the test just as one that was
// added without being entered here. It checks names and the enabled state; no window or dialog is
// opened.
TEST_F(ProgramInstallTest, RegistersTheModuleWindowsAndDialogsOfEveryArea)
{
  // The names are expected in character code order, with upper case before lower case:
  // "DispoBuchFenster" stands before "DispobuchmodulAction" because 'B' sorts before 'b', and
  // "eTransferModulAction" comes last, after the names with a capital. A new name has to be
  // inserted at that place.
  EXPECT_EQ(fProgram.ModuleWindowNames(),
            QStringList({"BetreiberModulAction", "BoxofficeModuleAction",     "DispoBuchFenster",
                         "DispobuchmodulAction", "EinsatzModulAction",        "FavoritenModulAction",
                         "FibuModulAction",      "FilmModulAction",           "KDMAction",
                         "KontaktModulAction",   "KonzernModulAction",        "OrtModulAction",
                         "ProtokollModulAction", "QueryExecutorModulAction",  "RADOModulAction",
                         "RechnungModulAction",  "ReklameversandModulAction", "StammdatenModulAction",
                         "TBSuchenDialog",       "TheaterModulAction",        "ZahlungseingangModulAction",
                         "eTransferModulAction"}));
  // Ordered like the windows above: "VPFListeAction" stands before "VersandlisteDruckenAction"
  // because 'P' sorts before 'e'. The keys are not all action names; menus and the dotted
  // "TEinsatzForm.Reklame" are registered in the same way.
  EXPECT_EQ(fProgram.DialogNames(), QStringList({"AbrechnungenBuHAction",
                                                 "DB2XMLExportMenu",
                                                 "DispochefAction",
                                                 "EinsatzlisteDruckenAction",
                                                 "FFAMeldungAction",
                                                 "FibuExportBuHAction",
                                                 "LastschriftDruckenAction",
                                                 "LastschriftV2DruckenAction",
                                                 "LizAgenturAction",
                                                 "MahnungDruckenAction",
                                                 "OffenePostenBuHAction",
                                                 "OffenePostenDruckenAction",
                                                 "QuibrantAbschluesseMenu",
                                                 "ReklamelisteDruckenAction",
                                                 "RuecklauflisteDruckenAction",
                                                 "SuchenMenu",
                                                 "TEinsatzForm.Reklame",
                                                 "TrailerlisteDruckenAction",
                                                 "VPFListeAction",
                                                 "VersandlisteDruckenAction"}));
  // what the install leaves without a window or dialog says that it is not available yet
  QStringList ohne;
  // Collects the disabled actions in the order of ModulActionList, which is not alphabetical, so
  // the expected list below follows the program's own order.
  for (const TnoxAction* action : fProgram.ModulActionList())
    if (!action->isEnabled())
      ohne.append(action->objectName());
  // None of these five appears in the two lists above. When one of them gets a window or dialog
  // and becomes enabled, its name belongs in the matching list there and no longer here.
  EXPECT_EQ(ohne, QStringList({"MonatsauswertungDruckenAction", "WeeklyBillingsAction", "BenutzerreportDruckenAction",
                               "KDMDruckenAction", "eTransferExportAction"}));
}

// Checks which members hold a routine, without calling any of them. What a routine does when it is
// called is not covered by this test.
TEST_F(ProgramInstallTest, SetsTheServicesTheAreasOfferEachOther)
{
  // Three rows of the table in GesetzteDienste are expected to be absent, since the install leaves
  // them empty: "DispoBuch.AktuellerFilm", "DispoBuch.AktuellesSpieldatum" and
  // "Stammdaten.EinsatzFilterAusSQLWhere". The remaining names follow the order of that table.
  EXPECT_EQ(GesetzteDienste(fProgram), QStringList({"Einsatz.Abrechnung",
                                                    "Einsatz.Verrechnung",
                                                    "Einsatz.Zahlung",
                                                    "Einsatz.Verzugszins",
                                                    "Einsatz.ZEBearbeiten",
                                                    "Einsatz.ZEKomplett",
                                                    "Einsatz.ProtokollEinblenden",
                                                    "Einsatz.ProtokollZuruecksetzen",
                                                    "Einsatz.SummeFestlegen",
                                                    "Einsatz.Drucken",
                                                    "Einsatz.Sonderdruck",
                                                    "Einsatz.ETransferImport",
                                                    "Einsatz.ETransferExport",
                                                    "Einsatz.ETransferMail",
                                                    "Einsatz.BuHAnzeigen",
                                                    "Einsatz.BuHUebertragen",
                                                    "Einsatz.Reklame",
                                                    "Einsatz.InBoxofficeOeffnen",
                                                    "Einsatz.DokumenteZusammenfassen",
                                                    "DispoBuch.FensterZeigen",
                                                    "Stammdaten.BelegartDaten",
                                                    "Stammdaten.EDeliveryDaten",
                                                    "Stammdaten.AktuellerEinsatz",
                                                    "Stammdaten.MahnungFilterDialog",
                                                    "Stammdaten.Einsatz",
                                                    "Stammdaten.LizenzabrechnungFilter",
                                                    "Stammdaten.LizenzDruckWiederholen",
                                                    "Stammdaten.LizenzabrechnungNeuBerechnen",
                                                    "Stammdaten.LizenzabrechnungenNeuBerechnen",
                                                    "Stammdaten.FassungenDialog",
                                                    "Stammdaten.EtikettenExport",
                                                    "TBSuchen.Dialog",
                                                    "TBSuchen.EinsatzAnzeigen",
                                                    "SilentMode.BoxofficeImport",
                                                    "Boxoffice.Prolongation",
                                                    "Boxoffice.Massenprolongation",
                                                    "Boxoffice.Drucken",
                                                    "Boxoffice.SpielwocheWahl",
                                                    "Boxoffice.FassungFarbe",
                                                    "Boxoffice.FilterWeitergeben",
                                                    "ETransfer.EinsatzFenster",
                                                    "ETransfer.FilterAusETransferModul",
                                                    "ETransfer.EinsatzID",
                                                    "ETransfer.EinsatzSQLWhere",
                                                    "ETransfer.AbrechnungAktualisieren",
                                                    "ETransferMail.Spielwoche",
                                                    "ETransferMail.EMailDialog",
                                                    "Rechnung.TempTabelleErstellen",
                                                    "Rechnung.Vorlage",
                                                    "Rechnung.Rendern",
                                                    "Rechnung.PDFsZusammenfuegen",
                                                    "Rechnung.Drucken",
                                                    "Rechnung.EinsatzAnzeigen",
                                                    "Zahlungseingang.EinsatzAnzeigen",
                                                    "Zahlungseingang.Verzugszins",
                                                    "Zahlungseingang.BetreiberKontoauszug",
                                                    "Fibu.EinsatzAnzeigen",
                                                    "Kontoauszug.TempTabelleErstellen",
                                                    "Lastschrift.EMailDialog",
                                                    "Script.AbrechnungenBuH",
                                                    "Script.LizTempTable",
                                                    "MainWindow.ProtokollEinblendenChecked",
                                                    "MainWindow.SetProtokollEinblendenChecked",
                                                    "GRIMSteps.CreateETransfer",
                                                    "GRIMFavoritenFenster",
                                                    "Program.PaymentCallbacks.ShowEinsatz",
                                                    "Program.PaymentCallbacks.NeuerZahlungseingang"}));
}

// The filter dialogs need the session: their lists read the database when they are made.
class ProgramInstallFilterTest : public TDatabaseTest
{
protected:
  // The order matters: the base class prepares the database test, the caches are loaded from its
  // session, and the install comes last, so that session and caches are in place before any filter
  // dialog is made.
  void SetUp() override
  {
    TDatabaseTest::SetUp();
    fCaches = LoadSessionCaches(Session());
    // Builds the object inside the optional, because its TInstallGlobals member can be neither
    // copied nor moved.
    fInstalliert.emplace();
  }
  // Takes everything down in the reverse order of SetUp, so the program module goes and the
  // globals are given back while the caches and the session still exist.
  void TearDown() override
  {
    // Needed explicitly: left to the fixture's own destructor, the program module would outlive
    // the base class's TearDown.
    fInstalliert.reset();
    fCaches.reset();
    TDatabaseTest::TearDown();
  }

  // Owned by the fixture so that the caches last for the whole test, including the time in which
  // the dialogs are made.
  std::unique_ptr<TVirtualTableData> fCaches;
  // Optional, because a plain member would be built together with the fixture, before SetUp has
  // prepared the session.
  std::optional<TInstalliertesProgramm> fInstalliert;
};

// Makes each registered dialog once and notes its class under its context. Comparing the whole map
// at the end catches a missing context, an additional one and a wrong class alike.
TEST_F(ProgramInstallFilterTest, RegistersTheFilterDialogOfEachAreasContexts)
{
  std::map<QString, QString> klassen;
  for (const QString& kontext : TGRIMFilterDialogs::KnownContexts()) {
    const TGRIMFilterDialog* dialog = TGRIMFilterDialogs::Instance().Find(kontext);
    // A context without a dialog is no failure at this point. It just gets no entry, and if the
    // expected map names it, the comparison at the end reports the difference.
    if (!dialog)
      continue;
    // Made without a parent, so the unique_ptr is the sole owner and the dialog is destroyed at
    // the end of each pass, before the next one is made.
    std::unique_ptr<TFilterForm> made(dialog->Create(nullptr));
    // The meta object gives the class of the object actually made, although the pointer is of the
    // base type TFilterForm.
    klassen[kontext] = QString::fromLatin1(made->metaObject()->className());
    // Create and IsInstance of one registration have to agree: a dialog must be recognised by the
    // entry that made it. As an EXPECT it names the context and lets the remaining ones be checked
    // too.
    EXPECT_TRUE(dialog->IsInstance(*made)) << kontext.toStdString();
  }
  // "Rücklaufliste" and "Versandliste" share one class, so the class alone does not tell which
  // context a dialog was made for. QString reads these literals as UTF-8, so the umlaut in the key
  // matches only if the source is compiled with that encoding.
  const std::map<QString, QString> erwartet = {
      {"Boxoffice", "TBoxofficeFilterFormV2"},
      {"Buchhaltung", "TFibuFilterForm"},
      {"Einsatz", "TEinsatzFilterFormV2"},
      {"Lizenzabrechnung", "TLizenzabrechnungFilterFormV2"},
      {"Reklameversand", "TReklameversandFilterForm"},
      {"Rücklaufliste", "TVersandlisteFilterFormV3"},
      {"Versandliste", "TVersandlisteFilterFormV3"},
      {"Zahlung", "TZahlungFilterForm"},
      {"Zahlungseingang", "TZahlungseingangFilterForm"},
  };
  EXPECT_EQ(klassen, erwartet);
}

} // namespace
